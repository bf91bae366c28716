#pragma once
// The two account reports: the customer report (company, customer, fund
// summary, closed trades, open positions, pending orders) and the activity
// report (company, customer, fund summary, fund movements) of a date range.
//
// The data are in-memory datasets under fixed names. A layout is HTML with
// Mustache sections over those names: every row gives its columns as display
// texts (money as "##,###,###,##0.00" with negatives in parentheses, prices
// with the decimals of the bill's dUnit, dates "yyyy-mm-dd hh:nn:ss"), plus
// Side ("卖"/"买") where there is an itype, FundTypeText for a fund movement
// and Amount_Fund (deposits, withdrawals and adjustments summed) in the fund
// summary; "startdt" and "enddt" are the range. A template file in the
// program folder replaces the built-in layout of its report.

#include "Public/DataSet.h"

#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QTextDocument;

namespace zeb {

class TClientTrading;
class TCompanyItem;
class TCustomerItem;
class TProducts;
class TCustBills;
class TCustHistorys;
class TCustFunds;
class TCustFundSumms;

enum class TReportKind { Customer, Activity };

// "zeb_RptCustSingle" or "zeb_RptCustTrade".
std::string ReportName(TReportKind Kind);
// The template file: the program folder, the report's name and "_cs.dat".
std::string ReportTemplateFile(TReportKind Kind);
// "客户报表" or "活动报表".
QString ReportTitle(TReportKind Kind);

// The empty, open datasets of each kind of rows.
std::unique_ptr<TMemDataSet> NewBillsDataSet(std::string Name);
std::unique_ptr<TMemDataSet> NewHistoryDataSet();
std::unique_ptr<TMemDataSet> NewCustomerDataSet();
std::unique_ptr<TMemDataSet> NewCompanyDataSet();
std::unique_ptr<TMemDataSet> NewFundListDataSet();
std::unique_ptr<TMemDataSet> NewFundSummaryDataSet();

// Rows of the lists. Products may be null (symbols stay, TradeNum 0).
// Bills: sorted by dtOpen; TradeNum from Amount - CloseAmount for open
// positions, Amount for pending orders.
void FillBills(TMemDataSet& DataSet, TCustBills& Bills, TProducts* Products, bool OpenPositions);
// Sorted by CLOSEDT; TradeNum from Amount.
void FillHistory(TMemDataSet& DataSet, TCustHistorys& History, TProducts* Products);
// Sorted by DTLOG.
void FillFunds(TMemDataSet& DataSet, TCustFunds& Funds, TProducts* Products);
void FillFundSummary(TMemDataSet& DataSet, TCustFundSumms& Summs);

// What a report is made from. Any of them may be null: its datasets stay
// without rows.
struct TReportSources {
    TClientTrading* Trading = nullptr;
    const TCompanyItem* Company = nullptr; // the root company
    const TCustomerItem* Customer = nullptr;
    TProducts* Products = nullptr;
    TCustBills* Positions = nullptr;
    TCustBills* PendingOrders = nullptr;
};

class TAccountReport {
public:
    TAccountReport(TReportKind Kind, double DateFrom, double DateTo);
    // Fetches what the server supplies and fills the report's datasets; a
    // failed query leaves its dataset empty.
    void Build(const TReportSources& Sources);

    TReportKind Kind;
    double DateFrom, DateTo;
    // In the order the report names them.
    std::vector<std::unique_ptr<TMemDataSet>> DataSets;
    TMemDataSet* DataSet(std::string_view Name) const;
};

// Display texts of the layouts.
std::string FormatMoney(double Value); // "1,234.50", "(12.50)"
int PriceDecimals(double Unit); // 4 for 0.0001, 2 for 0.01, 1 for 0.1, else 4

// The built-in layout of a report.
const std::string& BuiltInLayout(TReportKind Kind);
// False with a message when Text is not a layout (not UTF-8 text, or not
// valid Mustache).
bool CheckLayout(const std::string& Text, std::string& Error);
// The template file's text when it exists and is a layout; otherwise the
// built-in layout. An unusable file writes one line to the debug log.
std::string LoadLayout(TReportKind Kind, bool* FromFile = nullptr);
// The HTML of Report through Layout; the built-in layout when Layout fails.
QString RenderReport(const TAccountReport& Report, const std::string& Layout);
// The document printed and previewed: HTML with the report's default font.
void SetReportHtml(QTextDocument& Document, const QString& Html);
// A4 pages, landscape for the customer report; false when the file cannot
// be written.
bool WriteReportPdf(const QString& Html, TReportKind Kind, const QString& FileName);
bool WriteReportHtml(const QString& Html, const QString& FileName);

} // namespace zeb
