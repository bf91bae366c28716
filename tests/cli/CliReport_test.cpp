// zeb-cli report against zeb-dealer: the datasets of both reports (their
// columns and row order), the PDF read back with pdftotext, and the usage
// errors that write nothing.

#include "CliSupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zeb::clitest {
namespace {

// Drives zeb-cli's report command against a zeb-dealer started for each test. It checks the JSON
// line the command prints: the report's name, its datasets with their columns written as one
// compact string, and the row order of the lists. It also reads the written PDF back as text with
// pdftotext. Each test goes through the fixture's cli or cliJson, which append the dealer's
// connection options for the practice account, and writes its files into the fixture's temporary
// folder. json parses one stdout line, giving an empty object for text that is not a JSON object.
// The last test checks that bad arguments end with exit code 2 and leave no PDF behind.
QJsonObject json(const std::string& Line)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(Line)).object();
}

// Runs pdftotext with -layout writing to stdout and waits up to 30 s. If it does not finish in
// that time or cannot start, a message is returned instead of the text, so the caller's contains
// checks fail and print it.
QString pdfText(const QString& File)
{
    QProcess p;
    p.start("pdftotext", { "-layout", File, "-" });
    if (!p.waitForFinished(30000))
        return "pdftotext (poppler-utils) did not run";
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "name:type[size]" of every column, in order.
std::string columns(const QJsonObject& DataSet)
{
    std::string out;
    for (const auto& v : DataSet["columns"].toArray()) {
        const QJsonObject c = v.toObject();
        // For example, a column named BillId whose type starts with t and has size 20 gives
        // BillId:t20, while Qty with a type starting with i and no size gives Qty:i; entries are
        // joined by single spaces.
        out += (out.empty() ? "" : " ") + c["name"].toString().toStdString() + ":"
            + c["type"].toString().left(1).toStdString();
        if (c.contains("size"))
            out += std::to_string(c["size"].toInt());
    }
    return out;
}

// Reads the Name value of every row as text through QVariant, in row order. A row without that key
// gives an empty string, so the result has one entry per row.
std::vector<std::string> column(const QJsonObject& DataSet, const char* Name)
{
    std::vector<std::string> out;
    for (const auto& r : DataSet["rows"].toArray())
        out.push_back(r.toObject()[Name].toVariant().toString().toStdString());
    return out;
}

// The columns that the test requires of both the open positions and the pending orders of the
// customer report.
const char* const kBills
    = "FId:i BillId:t20 CustId:t20 Symbol:t20 itype:i stype:t4 Qty:i CloseQty:i dUnit:f "
      "UnitSize:i Amount:i CloseAmount:i OpenPrice:f Stop:f ClosePrice:f pips:i Comm:f Prms:f "
      "MTMpl:f Leverage:i usedMrg:f Price:f dtOpen:d StopMPips:i AlertAlias:t50 "
      "AlertEmail:t100 ReOpenDt:d validDt:d RefBillId:t20 State:i TradeNum:f";

// Each test gets its own dealer, its own temporary folder for report files, and the practice
// account looked up in SetUp.
class CliReport : public ::testing::Test {
protected:
    TDealer Dealer;
    const TAccount* Practice = nullptr;
    QTemporaryDir Dir;

    // When either program was not built, the test is skipped before the dealer starts; a failed
    // start or a missing practice account stops the test with the error.
    void SetUp() override
    {
#if !defined(ZEB_CLI) || !defined(ZEB_DEALER)
        GTEST_SKIP() << "zeb-cli or zeb-dealer not built";
#endif
        std::string error;
        ASSERT_TRUE(Dealer.Start({}, error)) << error;
        Practice = Dealer.First("practice");
        ASSERT_NE(Practice, nullptr);
    }
    // The command comes first and the connection options follow it, with the practice account's
    // own password.
    TCliResult cli(const QStringList& Command)
    {
        return runCli(Command + connection(Dealer, *Practice));
    }
    // Expects exit 0 and exactly one non-empty stdout line, but returns in any case: the last
    // line, or an empty object when there is none. This lets the caller's checks report the
    // failure instead of crashing.
    QJsonObject cliJson(const QStringList& Command)
    {
        const TCliResult r = cli(Command);
        EXPECT_EQ(r.Exit, 0) << r.Err;
        const auto lines = r.Lines();
        EXPECT_EQ(lines.size(), 1u) << r.Out;
        return lines.empty() ? QJsonObject() : json(lines.back());
    }
    QString file(const char* Name) const
    {
        return Dir.filePath(Name);
    }
};

TEST_F(CliReport, CustomerReportOfTheAccountsTradesAndPositions)
{
    // The account's first product gives the symbol to trade and, later, the name expected in the
    // history.
    const QJsonObject acc = cliJson({ "account" });
    const QJsonObject product = acc["products"].toArray().at(0).toObject();
    const QString sym = product["Symbol"].toString();
    ASSERT_FALSE(sym.isEmpty());
    std::string closedBill;
    // Three one-lot orders: buy, sell, buy (i == 1 is the sell). The first bill is closed below,
    // so two positions stay open and one trade goes to the history.
    for (int i = 0; i < 3; ++i) {
        const QJsonObject o
            = cliJson({ "order", "--symbol", sym, "--side", i == 1 ? "sell" : "buy", "--lots", "1" });
        // Each order must come back with status 5001 before its bill is used.
        ASSERT_EQ(o["receipt"].toObject()["Status"].toInt(), 5001);
        if (i == 0)
            closedBill = o["receipt"].toObject()["BillId"].toString().toStdString();
    }
    cliJson({ "close", "--bill", QString::fromStdString(closedBill) });

    // The range is wide enough to take in every trade of the run; the report writes both a PDF and
    // an HTML file.
    const QJsonObject r = cliJson({ "report", "customer", "--from", "2000-01-01", "--to", "2100-12-31",
        "--pdf", file("c.pdf"), "--html", file("c.html") });
    EXPECT_EQ(r["report"].toString(), "zeb_RptCustSingle");
    EXPECT_EQ(r["layout"].toString(), "built-in");
    const QJsonObject sets = r["datasets"].toObject();
    // QJsonObject keeps its keys sorted, so the expected list is in alphabetical order, not report
    // order.
    EXPECT_EQ(sets.keys(),
        QStringList({ "DBCompany", "DBCustBills", "DBCustPendBills", "DBCustomer", "DBFundSummary",
            "DBHistoryList" }));
    EXPECT_EQ(columns(sets["DBCustBills"].toObject()), kBills);
    EXPECT_EQ(columns(sets["DBCustPendBills"].toObject()), kBills);
    EXPECT_EQ(columns(sets["DBHistoryList"].toObject()),
        "FId:i OPENBILLID:t20 CLOSEBILLID:t20 CustId:t20 Symbol:t20 itype:i Qty:i dUnit:f UnitSize:i "
        "Amount:i "
        "OpenPrice:f OPENDT:d CLOSEPRICE:f CLOSEDT:d Stop:f Limit:f pips:i MTMpl:f Comm:f Prms:f Netpl:f "
        "LEVERAGE:i STATE:i TradeNum:f");
    EXPECT_EQ(columns(sets["DBCustomer"].toObject()),
        "CustId:t20 password:t20 itype:i CompId:t20 FirstName:t20 LastName:t20 IDCard:t20 BankName:t50 "
        "BankCode:t50 Tel:t50 Fax:t50 Email:t50 Mobile:t50 Area:t20 Address:t100 State:i bOnline:i "
        "CommScale:f "
        "MnmtScale:f dtOpen:d dtLogin:d dtLogout:d IPLogin:t20 Currency:t20 UnitSize:i Leverage:i "
        "DefaultQty:i "
        "Balance:f Equity:f Qty:i Amount:i usedMrg:f usedMrgScale:f usblMrg:f usblMrgScale:f MC:f MinMC:f "
        "Comm:f "
        "Mnmt:f Prms:f MTMpl:f Netpl:f OpenTrades:i");
    EXPECT_EQ(columns(sets["DBCompany"].toObject()),
        "CompId:t20 PCompID:t20 Password:t50 Grade:i CName:t100 ShortName:t100 HomePage:t100 Email:t100 "
        "Address:t100 PostCode:t10 Fax:t50 Tel:t20 Linker:t20 Mobile:t50 Comm:f Mnmt:f PCustIdPrefix:t2 "
        "POrderIdPrefix:t2 CustIdPrefix:t2 OrderIdPrefix:t2 state:i");
    EXPECT_EQ(columns(sets["DBFundSummary"].toObject()),
        "iCustId:i CustId:t20 compid:t20 CompName:t100 custname:t100 dtStart:d dtEnd:d Balance_Start:f "
        "Amount_DP:f Amount_WH:f Amount_PL:f Amount_CF:f Amount_PF:f Amount_FC:f Amount_AD:f Amount_DV:f "
        "Balance_End:f Balance:f Equity:f usedMrg:f MTMpl:f");

    // The company and the fund summary hold one row each, and the customer set holds the practice
    // account alone.
    EXPECT_EQ(sets["DBCompany"].toObject()["rows"].toArray().size(), 1);
    EXPECT_EQ(column(sets["DBCustomer"].toObject(), "CustId"), std::vector<std::string> { Practice->Id });
    EXPECT_EQ(sets["DBFundSummary"].toObject()["rows"].toArray().size(), 1);
    // Open positions by opening time, the product's name in place of its symbol.
    const QJsonObject bills = sets["DBCustBills"].toObject();
    // dtOpen values are compared as text, so the sorted check relies on the date text sorting the
    // same way as time.
    const auto opened = column(bills, "dtOpen");
    EXPECT_GE(opened.size(), 2u);
    EXPECT_TRUE(std::is_sorted(opened.begin(), opened.end()));
    const std::string name = product["sName"].toString().toStdString();
    const QJsonObject hist = sets["DBHistoryList"].toObject();
    const auto closedAt = column(hist, "CLOSEDT");
    ASSERT_FALSE(closedAt.empty());
    EXPECT_TRUE(std::is_sorted(closedAt.begin(), closedAt.end()));
    // Finds the history row whose opening bill is the closed one, then reads that row by the same
    // index.
    const auto ids = column(hist, "OPENBILLID");
    const auto at = std::find(ids.begin(), ids.end(), closedBill);
    ASSERT_NE(at, ids.end());
    const QJsonObject trade = hist["rows"].toArray().at(static_cast<int>(at - ids.begin())).toObject();
    EXPECT_DOUBLE_EQ(trade["TradeNum"].toDouble(), 1);
    EXPECT_EQ(trade["Symbol"].toString().toStdString(), name);

    // The PDF must show the account id, the closed bill and the start of the range; the HTML only
    // has to be non-empty.
    const QString text = pdfText(file("c.pdf"));
    EXPECT_TRUE(text.contains(QString::fromStdString(Practice->Id))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(closedBill)));
    EXPECT_TRUE(text.contains("2000-01-01"));
    EXPECT_TRUE(QFileInfo(file("c.html")).size() > 0);
}

TEST_F(CliReport, ActivityReportListsFundMovementsWithNegativesInParentheses)
{
    // Only a PDF is written for this report.
    const QJsonObject r = cliJson(
        { "report", "activity", "--from", "2000-01-01", "--to", "2100-12-31", "--pdf", file("a.pdf") });
    const QJsonObject sets = r["datasets"].toObject();
    EXPECT_EQ(sets.keys(), QStringList({ "DBCompany", "DBCustomer", "DBFundList", "DBFundSummary" }));
    const QJsonObject funds = sets["DBFundList"].toObject();
    EXPECT_EQ(columns(funds),
        "FId:i CustId:t20 BillId:t20 Symbol:t10 itype:i Qty:i OpenPrice:f ClosePrice:f dtOpen:d dtClose:d "
        "stype:t10 Fundtype:t10 BillType:t10 des:t20 BefAmount:f Amount:f LastAmount:f dtLog:d autodo:i "
        "Active:i");
    const auto logged = column(funds, "dtLog");
    EXPECT_GE(logged.size(), 3u); // the demo account's deposit, interest and dividend
    EXPECT_TRUE(std::is_sorted(logged.begin(), logged.end()));
    const QString text = pdfText(file("a.pdf"));
    EXPECT_TRUE(text.contains("(3.20)")) << text.toStdString(); // the interest of -3.2
    EXPECT_FALSE(text.contains("-3.2"));
}

TEST_F(CliReport, RangeWithoutActivityGivesEmptyListsAndAReport)
{
    // Both reports run over a single month in which the test expects no trades or fund movements.
    for (const char* kind : { "customer", "activity" }) {
        SCOPED_TRACE(kind);
        // The PDF goes to the temporary folder under the report kind's name, such as customer.pdf.
        const QString pdf = file(kind) + ".pdf";
        const QJsonObject r
            = cliJson({ "report", kind, "--from", "2001-01-01", "--to", "2001-01-31", "--pdf", pdf });
        const QJsonObject sets = r["datasets"].toObject();
        // Each report has only one of these lists (the customer report the history, the activity
        // report the fund list), so a missing key is skipped rather than failed.
        for (const char* list : { "DBHistoryList", "DBFundList" })
            if (sets.contains(list)) {
                EXPECT_TRUE(sets[list].toObject()["rows"].toArray().isEmpty()) << list;
            }
        // The reply echoes the requested range as startdt and enddt.
        EXPECT_EQ(r["startdt"].toString(), "2001-01-01");
        EXPECT_EQ(r["enddt"].toString(), "2001-01-31");
        const QString text = pdfText(pdf);
        // Even with empty lists the PDF must be written and carry the report's no-records text.
        EXPECT_TRUE(text.contains(QStringLiteral("无记录"))) << text.toStdString();
    }
}

TEST_F(CliReport, WrongUsageWritesNoFile)
{
    struct Case {
        const char* Name;
        QStringList Args;
    };
    const QString pdf = file("x.pdf");
    // Each case is well formed except for one fault: the end before the start, month 13, or an
    // unknown report kind.
    const Case cases[] = {
        { "ends before it starts", { "report", "customer", "--from", "2026-02-01", "--to", "2026-01-31" } },
        { "not a date", { "report", "activity", "--from", "2026-13-01", "--to", "2026-12-31" } },
        { "no such report", { "report", "weekly", "--from", "2026-01-01", "--to", "2026-01-31" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCliResult r = cli(c.Args + QStringList { "--pdf", pdf });
        EXPECT_EQ(r.Exit, 2);
        // rfind at position 0 tests that stderr begins with the prefix naming the command.
        EXPECT_EQ(r.Err.rfind("zeb-cli: report: ", 0), 0u) << r.Err;
        // The PDF named in the arguments must not exist afterwards, so the usage error is caught
        // before any file is written.
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
    // A report with neither --pdf nor --html is also a usage error.
    const TCliResult noFile = cli({ "report", "customer", "--from", "2026-01-01", "--to", "2026-01-31" });
    EXPECT_EQ(noFile.Exit, 2);
}

} // namespace
} // namespace zeb::clitest
