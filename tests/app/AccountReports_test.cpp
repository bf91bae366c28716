// The account reports without a server: the rows the lists give, the display
// texts of the built-in layouts, the PDF read back with pdftotext, and the
// template files of the program folder.

#include "../Public/TempHome.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "app/AccountReports.h"
#include "model/CustBills.h"
#include "model/Products.h"
#include "model/Records.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace zeb;

namespace {

// Creates the one QApplication on first call and keeps it for the whole run. argc and argv are
// static because QApplication keeps referring to them after construction. The rendering and PDF
// tests call this before using Qt widgets or painting.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = { name, nullptr };
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// A product list with one product, XAUUSD, with DAmount 100 and unit 0.01. The lot counts and
// display names expected below are derived from these values.
struct Lists {
    Lists()
    {
        TProductItem* p = products.Add();
        p->Symbol = "XAUUSD";
        p->sName = Utf8ToGbk("黄金");
        p->DAmount = 100;
        p->dUnit = 0.01;
    }
    TProducts products;
};

// Finds the column by name without regard to case and turns the cell into text. Strings come back
// as they are, doubles through GeneralNumber, int64 through to_string, and any other alternative
// as an empty string. A missing column gives "<no column>", so a misspelt field name fails the
// comparison instead of matching an empty cell.
std::string text(TMemDataSet& Ds, int Row, const char* Field)
{
    for (int i = 0; i < Ds.FieldCount(); ++i)
        if (SameText(Ds.Fields(i).FieldName(), Field)) {
            const TFieldValue& v = Ds.Value(Row, i);
            if (auto s = std::get_if<std::string>(&v))
                return *s;
            if (auto d = std::get_if<double>(&v))
                return GeneralNumber(*d);
            if (auto n = std::get_if<int64_t>(&v))
                return std::to_string(*n);
            return {};
        }
    return "<no column>";
}

// A report of the given rows without a server.
TAccountReport customerReport(Lists& L, TCustBills& Positions, TCustBills& Pending)
{
    TCustomerItem cust;
    cust.CustId = "8001";
    cust.FirstName = Utf8ToGbk("张三");
    // The customer report covers one month, ending at 23:59 on its last day.
    TAccountReport r(
        TReportKind::Customer, EncodeDateTime(2026, 11, 1), EncodeDateTime(2026, 11, 30, 23, 59));
    // The first two build inputs are null, so only the customer, products, positions and pending
    // orders feed the report.
    r.Build({ nullptr, nullptr, &cust, &L.products, &Positions, &Pending });
    return r;
}

} // namespace

TEST(AccountReportRows, BillsGiveLotsOfTheOpenAmountAndProductNamesInOpeningOrder)
{
    Lists l;
    TCustBills positions(TCustBills::kPositions), pending(TCustBills::kPendingOrders);
    struct Bill {
        const char* Id;
        double Open;
        int Amount, Closed;
    };
    // B2 is listed first but opened later than B1. The expected order B1, B2 shows that rows are
    // sorted by open time, not by insertion order.
    for (const Bill& b : { Bill { "B2", 46000.5, 300, 100 }, Bill { "B1", 46000.25, 50, 0 } }) {
        TCustBillItem* p = positions.Add();
        p->BillId = b.Id;
        p->Symbol = "XAUUSD";
        p->dtOpen = b.Open;
        p->Amount = b.Amount;
        p->CloseAmount = b.Closed;
    }
    TCustBillItem* o = pending.Add();
    o->BillId = "P1";
    o->Symbol = "XAUUSD";
    o->Amount = 300;
    o->CloseAmount = 100;
    // P2's symbol has no product, so no display name or DAmount can be looked up for it.
    TCustBillItem* unknown = pending.Add();
    unknown->BillId = "P2";
    unknown->Symbol = "NOSUCH";
    unknown->Amount = 300;

    const TAccountReport r = customerReport(l, positions, pending);
    std::vector<std::string> names;
    for (const auto& ds : r.DataSets)
        names.push_back(ds->Name());
    // The data sets are in a fixed order, and each one exists even when its list stays empty.
    EXPECT_EQ(names,
        (std::vector<std::string> {
            "DBCompany", "DBCustomer", "DBFundSummary", "DBHistoryList", "DBCustBills", "DBCustPendBills" }));

    TMemDataSet& bills = *r.DataSet("DBCustBills");
    ASSERT_EQ(bills.RecordCount(), 2);
    EXPECT_EQ(text(bills, 0, "BillId"), "B1");
    EXPECT_EQ(text(bills, 1, "BillId"), "B2");
    // B2 gives TradeNum (300 - 100) / 100 = 2: the open amount divided by the product's DAmount.
    EXPECT_EQ(text(bills, 1, "TradeNum"), "2"); // (300 - 100) / 100
    EXPECT_EQ(text(bills, 1, "Symbol"), Utf8ToGbk("黄金"));
    TMemDataSet& pend = *r.DataSet("DBCustPendBills");
    ASSERT_EQ(pend.RecordCount(), 2);
    // P1 gives 300 / 100 = 3; its CloseAmount of 100 is not subtracted.
    EXPECT_EQ(text(pend, 0, "TradeNum"), "3"); // a pending order's whole amount
    // With no product, TradeNum is 0 and the symbol stays "NOSUCH" unchanged.
    EXPECT_EQ(text(pend, 1, "TradeNum"), "0");
    EXPECT_EQ(text(pend, 1, "Symbol"), "NOSUCH");
    // Without a trading service the queried lists stay empty; the customer is there.
    EXPECT_EQ(r.DataSet("DBHistoryList")->RecordCount(), 0);
    EXPECT_EQ(r.DataSet("DBFundSummary")->RecordCount(), 0);
    EXPECT_EQ(r.DataSet("DBCompany")->RecordCount(), 0);
    EXPECT_EQ(text(*r.DataSet("DBCustomer"), 0, "CustId"), "8001");
}

TEST(AccountReportRows, HistoryByCloseTimeAndFundsByLogTime)
{
    Lists l;
    TCustHistorys history;
    // Close times 3, 1, 2 must come out as 1, 2, 3. Each AMOUNT of 250 with DAmount 100 gives
    // TradeNum 2.5.
    for (double closed : { 3.0, 1.0, 2.0 }) {
        TCustHistoryItem* h = history.Add();
        h->SYMBOL = "XAUUSD";
        h->AMOUNT = 250;
        h->CLOSEDT = closed;
        h->DUNIT = 0.01;
    }
    auto hist = NewHistoryDataSet();
    FillHistory(*hist, history, &l.products);
    ASSERT_EQ(hist->RecordCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text(*hist, i, "CLOSEDT"), std::to_string(i + 1));
        EXPECT_EQ(text(*hist, i, "TradeNum"), "2.5");
        EXPECT_EQ(text(*hist, i, "SYMBOL"), Utf8ToGbk("黄金"));
        EXPECT_EQ(text(*hist, i, "dUnit"), "0.01");
    }

    TCustFunds funds;
    // Log times 5, 4 come out as 4, 5. The row with an empty symbol keeps it empty, while XAUUSD
    // is replaced by its display name.
    for (double logged : { 5.0, 4.0 }) {
        TCustFundItem* f = funds.Add();
        f->DTLOG = logged;
        f->SYMBOL = logged == 5.0 ? "XAUUSD" : "";
        f->FUNDTYPE = "PL";
    }
    auto list = NewFundListDataSet();
    FillFunds(*list, funds, &l.products);
    ASSERT_EQ(list->RecordCount(), 2);
    EXPECT_EQ(text(*list, 0, "dtLog"), "4");
    EXPECT_EQ(text(*list, 0, "Symbol"), "");
    EXPECT_EQ(text(*list, 1, "Symbol"), Utf8ToGbk("黄金"));
    EXPECT_EQ(text(*list, 1, "Fundtype"), "PL");
}

TEST(AccountReportTexts, MoneyAndPriceDecimals)
{
    struct Row {
        double Value;
        const char* Text;
    };
    // Negative amounts are shown in parentheses, with thousands separators and two decimals.
    // -0.004 rounds to 0.00 and gets no parentheses.
    for (const Row& r : { Row { -12.5, "(12.50)" }, Row { 1234567.891, "1,234,567.89" }, Row { 0, "0.00" },
             Row { -0.004, "0.00" }, Row { -1000, "(1,000.00)" } })
        EXPECT_EQ(FormatMoney(r.Value), r.Text) << r.Value;
    struct Unit {
        double Unit;
        int Decimals;
    };
    // Units 0.01 and 0.1 give 2 and 1 decimals, while 1 and 0.001 both give 4.
    for (const Unit& u :
        { Unit { 0.0001, 4 }, Unit { 0.01, 2 }, Unit { 0.1, 1 }, Unit { 1, 4 }, Unit { 0.001, 4 } })
        EXPECT_EQ(PriceDecimals(u.Unit), u.Decimals) << u.Unit;
}

TEST(AccountReportLayout, BuiltInLayoutShowsTheRulesAndEmptyLists)
{
    app();
    TAccountReport r(TReportKind::Activity, EncodeDateTime(2026, 11, 1), EncodeDateTime(2026, 11, 30));
    // An Activity report built from no inputs has a DBFundList but no DBHistoryList. The built-in
    // layout still shows both dates and the no-records text.
    r.Build({});
    TMemDataSet& funds = *r.DataSet("DBFundList");
    ASSERT_EQ(r.DataSet("DBHistoryList"), nullptr);
    QString html = RenderReport(r, BuiltInLayout(r.Kind));
    EXPECT_TRUE(html.contains("2026-11-01")) << html.toStdString();
    EXPECT_TRUE(html.contains("2026-11-30"));
    EXPECT_TRUE(html.contains(QStringLiteral("无记录")));

    TCustFunds list;
    TCustFundItem* f = list.Add();
    f->FUNDTYPE = "PF";
    f->AMOUNT = -12.5;
    f->BEFAMOUNT = 100;
    f->LASTAMOUNT = 87.5;
    f->DES = "interest";
    // With a null product list, the fund rows are filled without looking up names.
    FillFunds(funds, list, nullptr);
    TCustFundSumms summs;
    TCustFundSummItem* s = summs.Add();
    s->Amount_DP = 1000;
    s->Amount_WH = -200;
    s->Amount_FC = 1;
    s->Amount_AD = 2;
    s->Amount_DV = 3.5;
    // Amount_Fund is expected to be 1000 - 200 + 1 + 2 + 3.5 = 806.50; the 999 of Amount_PL does
    // not count.
    s->Amount_PL = 999; // not part of the deposits line
    FillFundSummary(*r.DataSet("DBFundSummary"), summs);
    // {{#name}} and {{/name}} repeat their content for each row of that data set. The row with
    // -12.5 must give "(12.50)", the fund type's name and side 卖.
    html = RenderReport(r,
        "{{#DBFundList}}[{{Amount}}|{{FundTypeText}}|{{Side}}]{{/DBFundList}}"
        "{{#DBFundSummary}}<{{Amount_Fund}}>{{/DBFundSummary}}");
    EXPECT_EQ(html.toStdString(), "[(12.50)|" + GbkToUtf8(FundTypeName("PF")) + "|卖]<806.50>");
}

TEST(AccountReportLayout, PdfReadsBackWithParenthesesForNegativeAmounts)
{
    app();
    TAccountReport r(TReportKind::Activity, EncodeDateTime(2026, 11, 1), EncodeDateTime(2026, 11, 30));
    r.Build({});
    TCustFunds list;
    TCustFundItem* f = list.Add();
    f->FUNDTYPE = "PF";
    f->AMOUNT = -12.5;
    f->BEFAMOUNT = 1234.5;
    FillFunds(*r.DataSet("DBFundList"), list, nullptr);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("r.pdf");
    // pdftotext must be on the path. Its text output is used to check that negative amounts in the
    // PDF appear in parentheses, not as "-12.5".
    ASSERT_TRUE(WriteReportPdf(RenderReport(r, BuiltInLayout(r.Kind)), r.Kind, pdf));
    QProcess p;
    p.start("pdftotext", { "-layout", pdf, "-" });
    ASSERT_TRUE(p.waitForFinished(30000)) << "pdftotext (poppler-utils) did not run";
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains("(12.50)")) << out.toStdString();
    EXPECT_TRUE(out.contains("1,234.50"));
    EXPECT_FALSE(out.contains("-12.5"));
    // Writing into a folder that does not exist makes WriteReportPdf return false.
    EXPECT_FALSE(WriteReportPdf("<p>x</p>", r.Kind, dir.filePath("no/such/folder/r.pdf")));
}

TEST(AccountReportLayout, TemplateFileReplacesTheLayoutAndABrokenOneFallsBackWithOneLogLine)
{
    app();
    test::TempHome home;
    // The template file is looked up in the temporary home under the report name plus "_cs.dat".
    const std::string file = ReportName(TReportKind::Customer) + "_cs.dat";
    EXPECT_EQ(ReportTemplateFile(TReportKind::Customer), home.Path(file));
    // fromFile starts as true, so the next check proves that LoadLayout clears it when there is no
    // file.
    bool fromFile = true;
    EXPECT_EQ(LoadLayout(TReportKind::Customer, &fromFile), BuiltInLayout(TReportKind::Customer));
    EXPECT_FALSE(fromFile);

    home.Write(file, "<p>mine {{startdt}}</p>");
    EXPECT_EQ(LoadLayout(TReportKind::Customer, &fromFile), "<p>mine {{startdt}}</p>");
    EXPECT_TRUE(fromFile);
    // The other report keeps its own layout.
    EXPECT_EQ(LoadLayout(TReportKind::Activity), BuiltInLayout(TReportKind::Activity));

    // Counts every occurrence of "report layout" across all .log files in the home folder.
    auto logLines = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(home.Dir()))
            if (e.path().extension() == ".log") {
                const std::string t = home.Read(e.path().filename().string());
                for (std::size_t at = t.find("report layout"); at != std::string::npos;
                     at = t.find("report layout", at + 1))
                    ++n;
            }
        return n;
    };
    struct Broken {
        const char* Name;
        std::string Bytes;
    };
    // The second case is built with an explicit length of 12, so its embedded NUL bytes stay in
    // the string.
    const Broken broken[] = {
        { "unclosed section", "<p>{{#DBFundList}}</p>" },
        { "not text", std::string("PK\x03\x04\0\0binary", 12) },
        { "not UTF-8", "<p>\xff\xfe</p>" },
    };
    int before = logLines();
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.Name);
        std::string error;
        EXPECT_FALSE(CheckLayout(b.Bytes, error));
        EXPECT_FALSE(error.empty());
        home.Write(file, b.Bytes);
        EXPECT_EQ(LoadLayout(TReportKind::Customer, &fromFile), BuiltInLayout(TReportKind::Customer));
        EXPECT_FALSE(fromFile);
        // Each broken file adds exactly one log line. Resetting before after each case keeps every
        // case to its own single line.
        EXPECT_EQ(logLines(), before + 1);
        before = logLines();
    }
}
