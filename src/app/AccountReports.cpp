/*
 * Builds the two account reports as in-memory datasets and turns them into HTML through a Mustache
 * layout, for preview, PDF or an HTML file. Build always fills the company, customer and
 * fund-summary datasets, then either closed trades, positions and pending orders (customer report)
 * or fund movements (activity report). The Fill functions copy a list's items under its lock, sort
 * them stably and append one row per item, with computed columns added after the item writes its
 * own. reportData turns every dataset into a list of rows of display texts under the dataset's
 * name, plus the range and title. LoadLayout chooses the template file or the built-in layout
 * after CheckLayout, and RenderReport falls back to the built-in layout when the chosen one fails.
 */
#include "app/AccountReports.h"

#include "Public/Codec.h"
#include "Public/Log.h"
#include "Public/Utils.h"
#include "model/CustBills.h"
#include "model/Products.h"
#include "model/Records.h"
#include "net/ClientTrading.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QStringDecoder>
#include <QTextDocument>

#include <kainjow/mustache.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zeb {

namespace {

// One column of a dataset; in the tables below only string columns give a Size, so the others keep
// 0.
struct TColumn {
    const char* Name;
    TFieldType Type;
    int Size = 0;
};

constexpr TFieldType I = TFieldType::Integer, F = TFieldType::Float, D = TFieldType::DateTime,
                     S = TFieldType::String;

// Fields are added in table order and the set is opened, so callers can append at once; rowData
// later walks the fields in this same order.
std::unique_ptr<TMemDataSet> makeDataSet(std::string Name, std::initializer_list<TColumn> Columns)
{
    auto ds = std::make_unique<TMemDataSet>(std::move(Name));
    for (const TColumn& c : Columns)
        ds->AddField(c.Name, c.Type, c.Size);
    ds->Open();
    return ds;
}

// Appends Item as one row; Extra sets the computed columns.
template <class TItem, class TExtra> void appendRow(TMemDataSet& DataSet, const TItem& Item, TExtra Extra)
{
    // A new row is started; if the item cannot write itself, Cancel drops it, so Extra never runs
    // and no half-filled row is posted. Extra runs after the item's own columns, so it can
    // overwrite them, as FillBills does with Symbol.
    DataSet.Append();
    if (!Item.WriteToDataSet(&DataSet)) {
        DataSet.Cancel();
        return;
    }
    Extra(DataSet);
    DataSet.Post();
}

// For items that need no computed columns.
template <class TItem> void appendRow(TMemDataSet& DataSet, const TItem& Item)
{
    appendRow(DataSet, Item, [](TMemDataSet&) {});
}

// The items of List under its lock, in a stable order by Key.
template <class TList, class TKey> auto sortedItems(TList& List, TKey Key)
{
    // The lock is held only while the item pointers are copied; the sort runs on the copy. Because
    // the sort is stable, two bills with the same dtOpen keep their list order.
    std::lock_guard lock(List.Mutex());
    std::vector<decltype(List[0])> items;
    for (int i = 0; i < List.Count(); ++i)
        items.push_back(List[i]);
    std::stable_sort(items.begin(), items.end(), [&](auto* A, auto* B) { return Key(*A) < Key(*B); });
    return items;
}

} // namespace

std::string ReportName(TReportKind Kind)
{
    return Kind == TReportKind::Customer ? "zeb_RptCustSingle" : "zeb_RptCustTrade";
}

std::string ReportTemplateFile(TReportKind Kind)
{
    // For example, a program folder "/opt/zeb" gives "/opt/zeb/zeb_RptCustSingle_cs.dat".
    return GetExeDir() + "/" + ReportName(Kind) + "_cs.dat";
}

QString ReportTitle(TReportKind Kind)
{
    return Kind == TReportKind::Customer ? QStringLiteral("客户报表") : QStringLiteral("活动报表");
}

// The name is a parameter so that one column set serves both "DBCustBills" and "DBCustPendBills".
std::unique_ptr<TMemDataSet> NewBillsDataSet(std::string Name)
{
    return makeDataSet(std::move(Name),
        { { "FId", I }, { "BillId", S, 20 }, { "CustId", S, 20 }, { "Symbol", S, 20 }, { "itype", I },
            { "stype", S, 4 }, { "Qty", I }, { "CloseQty", I }, { "dUnit", F }, { "UnitSize", I },
            { "Amount", I }, { "CloseAmount", I }, { "OpenPrice", F }, { "Stop", F }, { "ClosePrice", F },
            { "pips", I }, { "Comm", F }, { "Prms", F }, { "MTMpl", F }, { "Leverage", I }, { "usedMrg", F },
            { "Price", F }, { "dtOpen", D }, { "StopMPips", I }, { "AlertAlias", S, 50 },
            { "AlertEmail", S, 100 }, { "ReOpenDt", D }, { "validDt", D }, { "RefBillId", S, 20 },
            { "State", I }, { "TradeNum", F } });
}

std::unique_ptr<TMemDataSet> NewHistoryDataSet()
{
    return makeDataSet("DBHistoryList",
        { { "FId", I }, { "OPENBILLID", S, 20 }, { "CLOSEBILLID", S, 20 }, { "CustId", S, 20 },
            { "Symbol", S, 20 }, { "itype", I }, { "Qty", I }, { "dUnit", F }, { "UnitSize", I },
            { "Amount", I }, { "OpenPrice", F }, { "OPENDT", D }, { "CLOSEPRICE", F }, { "CLOSEDT", D },
            { "Stop", F }, { "Limit", F }, { "pips", I }, { "MTMpl", F }, { "Comm", F }, { "Prms", F },
            { "Netpl", F }, { "LEVERAGE", I }, { "STATE", I }, { "TradeNum", F } });
}

std::unique_ptr<TMemDataSet> NewCustomerDataSet()
{
    return makeDataSet("DBCustomer",
        { { "CustId", S, 20 }, { "password", S, 20 }, { "itype", I }, { "CompId", S, 20 },
            { "FirstName", S, 20 }, { "LastName", S, 20 }, { "IDCard", S, 20 }, { "BankName", S, 50 },
            { "BankCode", S, 50 }, { "Tel", S, 50 }, { "Fax", S, 50 }, { "Email", S, 50 },
            { "Mobile", S, 50 }, { "Area", S, 20 }, { "Address", S, 100 }, { "State", I }, { "bOnline", I },
            { "CommScale", F }, { "MnmtScale", F }, { "dtOpen", D }, { "dtLogin", D }, { "dtLogout", D },
            { "IPLogin", S, 20 }, { "Currency", S, 20 }, { "UnitSize", I }, { "Leverage", I },
            { "DefaultQty", I }, { "Balance", F }, { "Equity", F }, { "Qty", I }, { "Amount", I },
            { "usedMrg", F }, { "usedMrgScale", F }, { "usblMrg", F }, { "usblMrgScale", F }, { "MC", F },
            { "MinMC", F }, { "Comm", F }, { "Mnmt", F }, { "Prms", F }, { "MTMpl", F }, { "Netpl", F },
            { "OpenTrades", I } });
}

std::unique_ptr<TMemDataSet> NewCompanyDataSet()
{
    return makeDataSet("DBCompany",
        { { "CompId", S, 20 }, { "PCompID", S, 20 }, { "Password", S, 50 }, { "Grade", I },
            { "CName", S, 100 }, { "ShortName", S, 100 }, { "HomePage", S, 100 }, { "Email", S, 100 },
            { "Address", S, 100 }, { "PostCode", S, 10 }, { "Fax", S, 50 }, { "Tel", S, 20 },
            { "Linker", S, 20 }, { "Mobile", S, 50 }, { "Comm", F }, { "Mnmt", F }, { "PCustIdPrefix", S, 2 },
            { "POrderIdPrefix", S, 2 }, { "CustIdPrefix", S, 2 }, { "OrderIdPrefix", S, 2 },
            { "state", I } });
}

std::unique_ptr<TMemDataSet> NewFundListDataSet()
{
    return makeDataSet("DBFundList",
        { { "FId", I }, { "CustId", S, 20 }, { "BillId", S, 20 }, { "Symbol", S, 10 }, { "itype", I },
            { "Qty", I }, { "OpenPrice", F }, { "ClosePrice", F }, { "dtOpen", D }, { "dtClose", D },
            { "stype", S, 10 }, { "Fundtype", S, 10 }, { "BillType", S, 10 }, { "des", S, 20 },
            { "BefAmount", F }, { "Amount", F }, { "LastAmount", F }, { "dtLog", D }, { "autodo", I },
            { "Active", I } });
}

std::unique_ptr<TMemDataSet> NewFundSummaryDataSet()
{
    return makeDataSet("DBFundSummary",
        { { "iCustId", I }, { "CustId", S, 20 }, { "compid", S, 20 }, { "CompName", S, 100 },
            { "custname", S, 100 }, { "dtStart", D }, { "dtEnd", D }, { "Balance_Start", F },
            { "Amount_DP", F }, { "Amount_WH", F }, { "Amount_PL", F }, { "Amount_CF", F },
            { "Amount_PF", F }, { "Amount_FC", F }, { "Amount_AD", F }, { "Amount_DV", F },
            { "Balance_End", F }, { "Balance", F }, { "Equity", F }, { "usedMrg", F }, { "MTMpl", F } });
}

void FillBills(TMemDataSet& DataSet, TCustBills& Bills, TProducts* Products, bool OpenPositions)
{
    for (const TCustBillItem* b : sortedItems(Bills, [](const TCustBillItem& B) { return B.dtOpen; })) {
        appendRow(DataSet, *b, [&](TMemDataSet& Ds) {
            // Open positions count only the part not yet closed: Amount 100000 with CloseAmount
            // 30000 gives 70000, which AmountToLots converts to lots. Without Products, TradeNum
            // is 0 and the symbol stays as the item wrote it.
            const double amount = OpenPositions ? b->Amount - b->CloseAmount : b->Amount;
            Ds.FieldByName("TradeNum").SetFloat(Products ? Products->AmountToLots(b->Symbol, amount) : 0);
            if (Products)
                Ds.FieldByName("Symbol").SetString(Products->ProductName(b->Symbol));
        });
    }
}

void FillHistory(TMemDataSet& DataSet, TCustHistorys& History, TProducts* Products)
{
    for (const TCustHistoryItem* h :
        sortedItems(History, [](const TCustHistoryItem& H) { return H.CLOSEDT; })) {
        appendRow(DataSet, *h, [&](TMemDataSet& Ds) {
            Ds.FieldByName("TradeNum").SetFloat(Products ? Products->AmountToLots(h->SYMBOL, h->AMOUNT) : 0);
            if (Products)
                Ds.FieldByName("SYMBOL").SetString(Products->ProductName(h->SYMBOL));
        });
    }
}

void FillFunds(TMemDataSet& DataSet, TCustFunds& Funds, TProducts* Products)
{
    for (const TCustFundItem* f : sortedItems(Funds, [](const TCustFundItem& F) { return F.DTLOG; })) {
        // The symbol is renamed on a copy, so the list's own item keeps the raw symbol; movements
        // with an empty symbol are left as they are.
        TCustFundItem copy;
        copy.Assign(*f);
        if (Products && !copy.SYMBOL.empty())
            copy.SYMBOL = Products->ProductName(copy.SYMBOL);
        appendRow(DataSet, copy);
    }
}

void FillFundSummary(TMemDataSet& DataSet, TCustFundSumms& Summs)
{
    // Summaries are not sorted: the rows keep the order the server returned.
    std::lock_guard lock(Summs.Mutex());
    for (int i = 0; i < Summs.Count(); ++i)
        appendRow(DataSet, *Summs[i]);
}

// ---- the report ----

TAccountReport::TAccountReport(TReportKind Kind, double DateFrom, double DateTo)
    : Kind(Kind)
    , DateFrom(DateFrom)
    , DateTo(DateTo)
{
}

TMemDataSet* TAccountReport::DataSet(std::string_view Name) const
{
    // The name match ignores case and the first match wins; nullptr when no dataset has the name.
    for (const auto& ds : DataSets)
        if (SameText(ds->Name(), Name))
            return ds.get();
    return nullptr;
}

void TAccountReport::Build(const TReportSources& Src)
{
    // Earlier datasets are dropped, so building again replaces the whole report.
    DataSets.clear();
    auto company = NewCompanyDataSet();
    if (Src.Company)
        appendRow(*company, *Src.Company);
    auto customer = NewCustomerDataSet();
    if (Src.Customer)
        appendRow(*customer, *Src.Customer);

    // One fund query serves both the summary and the fund list. Without a customer its account
    // fields keep their defaults, but canQuery is then false, so the query is never sent.
    TCustFund_Query fq;
    if (Src.Customer) {
        fq.CustId = Src.Customer->CustId;
        fq.CompId = Src.Customer->CompId;
        fq.CustiType = Src.Customer->itype;
    }
    fq.SubCust = 1;
    fq.dtStart = DateFrom;
    fq.dtEnd = DateTo;
    // The server queries need both a connection and a customer; positions and pending orders come
    // from the in-memory lists and fill even when this is false.
    const bool canQuery = Src.Trading && Src.Customer;

    auto summary = NewFundSummaryDataSet();
    TCustFundSumms summs;
    if (canQuery && Src.Trading->QueryFundSumms(fq, summs))
        FillFundSummary(*summary, summs);

    // The push order (company, customer, summary, then the kind's own sets) is the order of
    // DataSets.
    DataSets.push_back(std::move(company));
    DataSets.push_back(std::move(customer));
    DataSets.push_back(std::move(summary));

    if (Kind == TReportKind::Customer) {
        auto history = NewHistoryDataSet();
        TCustBill_Query hq;
        if (Src.Customer) {
            hq.CustId = Src.Customer->CustId;
            hq.CompId = Src.Customer->CompId;
        }
        hq.subCust = 1;
        hq.CustiType = -1;
        hq.BillState = -1;
        hq.dtStart = DateFrom;
        hq.dtEnd = DateTo;
        TCustHistorys list;
        if (canQuery && Src.Trading->QueryHistory(hq, list))
            FillHistory(*history, list, Src.Products);
        auto bills = NewBillsDataSet("DBCustBills");
        if (Src.Positions)
            FillBills(*bills, *Src.Positions, Src.Products, true);
        auto pending = NewBillsDataSet("DBCustPendBills");
        if (Src.PendingOrders)
            FillBills(*pending, *Src.PendingOrders, Src.Products, false);
        DataSets.push_back(std::move(history));
        DataSets.push_back(std::move(bills));
        DataSets.push_back(std::move(pending));
    } else {
        auto funds = NewFundListDataSet();
        TCustFunds list;
        if (canQuery && Src.Trading->QueryFunds(fq, list))
            FillFunds(*funds, list, Src.Products);
        DataSets.push_back(std::move(funds));
    }
}

// ---- display texts ----

std::string FormatMoney(double Value)
{
    // Rounding comes first, so -0.004 becomes -0.0, which is not below zero and prints "0.00"
    // rather than "(0.00)"; -12.5 gives "(12.50)".
    const double v = RoundTo(Value, -2);
    if (v < 0)
        return "(" + FormatAmount(2, false, "", -v) + ")";
    return FormatAmount(2, false, "", v);
}

int PriceDecimals(double Unit)
{
    // A unit of 0.0001 gives 4 decimals, 0.01 gives 2 and 0.1 gives 1. Any other unit, including 0
    // for a row without dUnit, gives 4.
    if (SameValue6(Unit, 0.0001))
        return 4;
    if (SameValue6(Unit, 0.01))
        return 2;
    if (SameValue6(Unit, 0.1))
        return 1;
    return 4;
}

// ---- layouts ----

namespace {

namespace mu = kainjow::mustache;

// These columns are formatted with the row's price decimals instead of as money.
bool isPriceColumn(std::string_view Name)
{
    for (const char* p : { "OpenPrice", "ClosePrice", "Stop", "Limit", "Price" })
        if (SameText(Name, p))
            return true;
    return false;
}

// A row's columns as display texts, and the computed keys.
mu::data rowData(const TMemDataSet& Ds, int Row)
{
    // The cast is needed only to read field definitions; the values are read through the const Ds.
    auto& ds = const_cast<TMemDataSet&>(Ds);
    mu::data row { mu::data::type::object };
    double unit = 0, sum = 0;
    bool hasType = false;
    int itype = 0;
    std::string fundType;
    // A first pass finds dUnit, so the unit is known before any price column is formatted,
    // whatever the column order.
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Fields(i).FieldName() == "dUnit")
            if (auto v = std::get_if<double>(&Ds.Value(Row, i)))
                unit = *v;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField& f = ds.Fields(i);
        const TFieldValue& v = Ds.Value(Row, i);
        std::string text;
        if (auto p = std::get_if<int64_t>(&v)) {
            text = std::to_string(*p);
            if (SameText(f.FieldName(), "itype")) {
                hasType = true;
                itype = static_cast<int>(*p);
            }
        } else if (auto p = std::get_if<bool>(&v)) {
            text = *p ? "1" : "0";
        } else if (auto p = std::get_if<double>(&v)) {
            // Date-time columns hold a double and are printed as a full date and time.
            if (f.DataType() == TFieldType::DateTime)
                text = FormatDateTimeEx("yyyy-mm-dd hh:nn:ss", '-', *p);
            else if (isPriceColumn(f.FieldName()))
                text = FormatPrice(PriceDecimals(unit),
                    SameText(f.FieldName(), "Stop") || SameText(f.FieldName(), "Limit")
                        || SameText(f.FieldName(), "Price"),
                    "", *p);
            else if (SameText(f.FieldName(), "dUnit"))
                text = GeneralNumber(*p);
            else if (SameText(f.FieldName(), "TradeNum"))
                text = FormatAmount(2, false, "", *p);
            else
                text = FormatMoney(*p);
            // Only the fund summary has these columns; their raw values are summed into
            // Amount_Fund. For example, 1000, 200, 0, 0 and 50 give 1250, shown as "1,250.00".
            for (const char* k : { "Amount_DP", "Amount_WH", "Amount_FC", "Amount_AD", "Amount_DV" })
                if (f.FieldName() == k)
                    sum += *p;
        } else if (auto p = std::get_if<std::string>(&v)) {
            // Stored strings are GBK and are converted for the UTF-8 layout; the raw GBK Fundtype
            // is kept because FundTypeName takes it unconverted.
            text = GbkToUtf8(*p);
            if (SameText(f.FieldName(), "Fundtype"))
                fundType = *p;
        }
        row.set(f.FieldName(), text);
    }
    // Only datasets with an itype column get Side; any itype other than kSell shows "买".
    if (hasType)
        row.set("Side", itype == kSell ? "卖" : "买");
    // Every row of a dataset with a Fundtype column gets FundTypeText, even when its Fundtype is
    // empty.
    if (ds.FindField("Fundtype"))
        row.set("FundTypeText", GbkToUtf8(FundTypeName(fundType)));
    if (ds.FindField("Amount_DP"))
        row.set("Amount_Fund", FormatMoney(sum));
    // Row numbers start at 1 for the template.
    row.set("RowNo", std::to_string(Row + 1));
    return row;
}

mu::data reportData(const TAccountReport& Report)
{
    mu::data root { mu::data::type::object };
    // Each dataset becomes a list under its name; an empty dataset gives an empty list, so its
    // Mustache section renders nothing.
    for (const auto& ds : Report.DataSets) {
        mu::data rows { mu::data::type::list };
        for (int r = 0; r < ds->RecordCount(); ++r)
            rows.push_back(rowData(*ds, r));
        root.set(ds->Name(), rows);
    }
    // Only the dates are shown, so a DateTo at the last second of a day prints that same day.
    root.set("startdt", FormatDateTime("yyyy-mm-dd", Report.DateFrom));
    root.set("enddt", FormatDateTime("yyyy-mm-dd", Report.DateTo));
    root.set("title", ReportTitle(Report.Kind).toStdString());
    return root;
}

} // namespace

bool CheckLayout(const std::string& Text, std::string& Error)
{
    // A NUL byte marks binary content and is checked before decoding.
    if (Text.find('\0') != std::string::npos) {
        Error = "not a text file";
        return false;
    }
    // The whole text is decoded only to see whether the decoder reports invalid UTF-8; the decoded
    // string is thrown away.
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(QByteArrayView(Text.data(), static_cast<qsizetype>(Text.size()))));
    if (utf8.hasError()) {
        Error = "not UTF-8 text";
        return false;
    }
    // Parsing as Mustache catches syntax errors, and the library's message is passed back.
    mu::mustache tmpl(Text);
    if (!tmpl.is_valid()) {
        Error = tmpl.error_message();
        return false;
    }
    return true;
}

std::string LoadLayout(TReportKind Kind, bool* FromFile)
{
    // Reset first, so every fallback path reports the built-in layout.
    if (FromFile)
        *FromFile = false;
    const std::string file = ReportTemplateFile(Kind);
    std::string text;
    // A missing or unreadable file falls back without a log line; only a file with unusable
    // content is logged.
    if (!FileExists(file) || !ReadFileBytes(file, text))
        return BuiltInLayout(Kind);
    std::string error;
    if (!CheckLayout(text, error)) {
        WriteLogFmt("report layout %s not used: %s", file.c_str(), error.c_str());
        return BuiltInLayout(Kind);
    }
    if (FromFile)
        *FromFile = true;
    return text;
}

QString RenderReport(const TAccountReport& Report, const std::string& Layout)
{
    const mu::data data = reportData(Report);
    mu::mustache tmpl(Layout);
    std::string html;
    if (tmpl.is_valid())
        html = tmpl.render(data);
    // Validity is checked again after rendering, so errors raised while rendering also switch to
    // the built-in layout.
    if (!tmpl.is_valid()) {
        WriteLogFmt(
            "report layout of %s failed: %s", ReportName(Report.Kind).c_str(), tmpl.error_message().c_str());
        mu::mustache builtIn(BuiltInLayout(Report.Kind));
        // The built-in layout is rendered without a validity check.
        html = builtIn.render(data);
    }
    return QString::fromStdString(html);
}

void SetReportHtml(QTextDocument& Document, const QString& Html)
{
    QFont font = Document.defaultFont();
    // The default font is set before setHtml, so text without its own size is 8.5 points in both
    // preview and PDF.
    font.setPointSizeF(8.5);
    Document.setDefaultFont(font);
    Document.setHtml(Html);
}

bool WriteReportPdf(const QString& Html, TReportKind Kind, const QString& FileName)
{
    {
        // Opening the file for writing first lets the function return false before any page is
        // laid out; opening it write-only also truncates an existing file. The probe closes at the
        // end of the block, before the writer opens the same file.
        QFile probe(FileName);
        if (!probe.open(QIODevice::WriteOnly))
            return false;
    }
    QPdfWriter writer(FileName);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // The customer report has more columns, so it is printed landscape; the activity report is
    // printed portrait.
    writer.setPageOrientation(Kind == TReportKind::Customer ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    writer.setTitle(ReportTitle(Kind));
    QTextDocument doc;
    SetReportHtml(doc, Html);
    doc.print(&writer);
    return true;
}

bool WriteReportHtml(const QString& Html, const QString& FileName)
{
    // The HTML is written as UTF-8 bytes, and the result is WriteFileAtomic's success.
    return WriteFileAtomic(FileName.toStdString(), Html.toStdString());
}

} // namespace zeb
