// zeb-cli against the real zeb-dealer, both as processes on loopback.

#include "CliSupport.h"

#include "Public/Codec.h"
#include "model/SoftDistribution.h"
#include "support/ProxyProcess.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace zeb::clitest {
namespace {

// Parses one stdout line of the CLI as a JSON object. A line that is not a JSON object gives an
// empty QJsonObject, so later field lookups read as empty strings or zeros instead of throwing.
QJsonObject json(const std::string& Line)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(Line)).object();
}

// Gathers the BillId of each entry in a positions or pending array into a set. Tests can then
// compare which bills exist before and after a command, whatever their order; duplicate ids
// collapse to one.
std::set<QString> billIds(const QJsonArray& Bills)
{
    std::set<QString> out;
    for (const auto& b : Bills)
        out.insert(b.toObject()["BillId"].toString());
    return out;
}

// Each test gets its own dealer process, started with "--rate 20", and uses the first practice
// account the dealer reports. Every call through cli() and cliJson() logs in as that account.
class CliE2E : public ::testing::Test {
protected:
    TDealer Dealer;
    // Stays null if SetUp skips or fails before the lookup, so nothing may dereference it in that
    // case.
    const TAccount* Practice = nullptr;

    void SetUp() override
    {
#if !defined(ZEB_CLI) || !defined(ZEB_DEALER)
        GTEST_SKIP() << "zeb-cli or zeb-dealer not built";
#endif
        std::string error;
        // An ASSERT, not an EXPECT, so a dealer that fails to start ends SetUp before Practice is
        // looked up or used.
        ASSERT_TRUE(Dealer.Start({ "--rate", "20" }, error)) << error;
        Practice = Dealer.First("practice");
        ASSERT_NE(Practice, nullptr);
    }
    // Builds the connection options for the practice account. A non-empty Password lets a test log
    // in with a different one, as ReportsAndPassword does after changing it.
    QStringList conn(const std::string& Password = {})
    {
        return connection(Dealer, *Practice, Password);
    }
    // The connection options go after the command word; CommandLineConventions shows that options
    // are accepted on either side of it.
    TCliResult cli(const QStringList& Command, const std::string& Password = {})
    {
        return runCli(Command + conn(Password));
    }
    // Runs a command that prints one JSON object; fails the test otherwise.
    QJsonObject cliJson(const QStringList& Command)
    {
        const TCliResult r = cli(Command);
        EXPECT_EQ(r.Exit, 0) << r.Err;
        const auto lines = r.Lines();
        EXPECT_EQ(lines.size(), 1u) << r.Out;
        // With no output this returns an empty object, so callers read default values instead of
        // indexing an empty list. If several lines came, the last one is parsed, after the size
        // check has already failed the test.
        return lines.empty() ? QJsonObject() : json(lines.back());
    }
};

TEST_F(CliE2E, LoginOutcomesShowTheServersText)
{
    struct Row {
        const char* Name;
        std::string User;
        std::string Password;
        int Exit;
        std::string Err; // UTF-8
    };
    // The unknown-account row uses an id the dealer does not have. Failure rows expect stderr to
    // be exactly the server's refusal text, prefixed with the program and command names.
    const Row rows[] = {
        { "right password", Practice->Id, Practice->Password, 0, "" },
        { "wrong password", Practice->Id, "wrong", 1, "zeb-cli: account: 密码错误,登录失败\n" },
        { "unknown account", "00000000", "x", 1, "zeb-cli: account: 帐号不存在,操作失败\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Builds an account from arbitrary credentials, so wrong logins go through the same
        // connection() helper as the real account.
        TAccount acc { row.User, row.Password, "practice" };
        const TCliResult r = runCli(QStringList { "account" } + connection(Dealer, acc));
        EXPECT_EQ(r.Exit, row.Exit) << r.Err;
        // On success the printed customer id must match the user that logged in. On failure only
        // stderr is compared.
        if (row.Exit == 0)
            EXPECT_EQ(
                json(r.Lines().at(0))["customer"].toObject()["CustId"].toString().toStdString(), row.User);
        else
            EXPECT_EQ(r.Err, row.Err);
    }
}

// The conventions of a command-line tool: options on either side of the
// command, --help everywhere, one error line naming the command typed, exit
// 0 done, 1 failed, 2 wrong usage.
TEST_F(CliE2E, CommandLineConventions)
{
    const QString user = QString::fromStdString(Practice->Id);
    const QString password = QString::fromStdString(Practice->Password);
    const QStringList ports { "--trade-port", QString::number(Dealer.TradePort), "--tick-port",
        QString::number(Dealer.TickPort) };
    // A port from freePort with nothing listening on it. Used as the trade or tick port, it makes
    // the CLI's network failure happen.
    const QString dead = QString::number(test::freePort());
    // The expected network-failure text is this phrase written twice in a row, exactly as the CLI
    // prints it on stderr.
    const std::string network = "网络连接无效或操作超时网络连接无效或操作超时";
    struct Row {
        const char* Name;
        QStringList Args;
        int Exit;
        std::string Err; // the whole of stderr
        std::string Out; // a part of stdout
    };
    // Err must match the whole of stderr. Out is searched as a substring, so an empty Out accepts
    // any stdout.
    const Row rows[] = {
        { "connection options before the command",
            QStringList { "--user", user, "--password", password } + ports + QStringList { "account" }, 0, "",
            "\"customer\":" },
        { "on both sides", QStringList { "--user", user, "account", "--password", password } + ports, 0, "",
            "\"customer\":" },
        { "a command's help", { "account", "--help" }, 0, "", "Usage: zeb-cli account [options]" },
        { "help before the command", { "--help", "order" }, 0, "", "--symbol <S>" },
        { "help as a command", { "help", "quotes" }, 0, "", "--count <N>" },
        { "the program's help lists the commands", { "--help" }, 0, "", "  closeall  " },
        { "-h", { "-h" }, 0, "", "Commands:" },
        { "no command", {}, 2, "zeb-cli: no command given; 'zeb-cli --help' lists the commands\n", "" },
        { "unknown command", { "acount" }, 2,
            "zeb-cli: unknown command 'acount'; 'zeb-cli --help' lists the commands\n", "" },
        { "unknown option", { "account", "--bogus" }, 2, "zeb-cli: account: Unknown option 'bogus'.\n", "" },
        { "a command's option before the command", { "--count", "3", "quotes" }, 2,
            "zeb-cli: Unknown option 'count'.\n", "" },
        { "missing value", { "account", "--user" }, 2, "zeb-cli: account: Missing value after '--user'.\n",
            "" },
        { "stray word", { "account", "now" }, 2, "zeb-cli: account: unexpected argument 'now'\n", "" },
        { "missing password names the command typed",
            QStringList { "quotes", "--count", "1", "--user", user }, 2,
            "zeb-cli: quotes: --password-file, ZEB_PASSWORD or --password is required\n", "" },
        { "bad count before connecting", QStringList { "quotes", "--count", "0" }, 2,
            "zeb-cli: quotes: --count takes a positive number\n", "" },
        { "network failure",
            QStringList { "account", "--trade-port", dead, "--user", user, "--password", password }, 1,
            "zeb-cli: account: " + network + "\n", "" },
        { "quote link down",
            QStringList { "quotes", "--count", "1", "--seconds", "1", "--user", user, "--password", password,
                "--trade-port", QString::number(Dealer.TradePort), "--tick-port", dead },
            1, "zeb-cli: quotes: " + network + "\n", "" },
        { "server refusal", QStringList { "account", "--user", user, "--password", "wrong" } + ports, 1,
            "zeb-cli: account: 密码错误,登录失败\n", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TCliResult r = runCli(row.Args);
        EXPECT_EQ(r.Exit, row.Exit) << r.Err;
        EXPECT_EQ(r.Err, row.Err);
        // find of an empty string returns 0, so rows with an empty Out always pass here. The check
        // below then requires stdout to be empty for every failing row.
        EXPECT_NE(r.Out.find(row.Out), std::string::npos) << r.Out;
        if (row.Exit != 0) {
            EXPECT_EQ(r.Out, "");
        }
    }
}

TEST_F(CliE2E, AccountFiguresFollowTheProductsPrices)
{
    // Two of the account's own besides what the demo account holds.
    for (const char* side : { "buy", "sell" })
        ASSERT_EQ(cliJson({ "order", "--symbol", "EURUSD", "--side", side, "--lots", "1" })["receipt"]
                      .toObject()["Status"]
                      .toInt(),
            5001);
    // The account is read after both orders are placed, so its positions include the two new ones.
    const QJsonObject a = cliJson({ "account" });
    // Products are keyed by Symbol so each position can find its product's quote. products.at
    // throws if a position's symbol is missing from the list, which turns that case into a test
    // error.
    std::map<QString, QJsonObject> products;
    for (const auto& p : a["products"].toArray())
        products[p.toObject()["Symbol"].toString()] = p.toObject();
    const QJsonArray positions = a["positions"].toArray();
    ASSERT_GE(positions.size(), 2);
    double profit = 0, comm = 0, prms = 0, margin = 0;
    for (const auto& v : positions) {
        const QJsonObject b = v.toObject();
        const QJsonObject p = products.at(b["Symbol"].toString());
        // A buy closes at the bid, a sell at the ask.
        const bool buy = b["itype"].toInt() == 1;
        // For example, a buy opened at 1.1000 with the bid at 1.1010 gives diff 0.0010. A sell
        // opened at 1.1000 with the ask at 1.1010 gives diff −0.0010.
        const double close = buy ? p["Bid"].toDouble() : p["Ask"].toDouble();
        const double diff = buy ? close - b["OpenPrice"].toDouble() : b["OpenPrice"].toDouble() - close;
        // The open amount is what has not been closed yet: Amount 3 with CloseAmount 1 leaves 2.
        const double open = b["Amount"].toDouble() - b["CloseAmount"].toDouble();
        EXPECT_DOUBLE_EQ(b["ClosePrice"].toDouble(), close);
        // The profit is open × Rate × diff. For example, an open amount of 1, a Rate of 100000 and
        // a diff of 0.0010 give 100.
        EXPECT_NEAR(b["MTMpl"].toDouble(), open * p["Rate"].toDouble() * diff, 1e-6);
        profit += b["MTMpl"].toDouble();
        comm += b["Comm"].toDouble();
        prms += b["Prms"].toDouble();
        margin += b["usedMrg"].toDouble();
    }
    const QJsonObject c = a["customer"].toObject();
    EXPECT_EQ(c["OpenTrades"].toInt(), positions.size());
    EXPECT_GT(margin, 0);
    EXPECT_NEAR(c["usedMrg"].toDouble(), margin, 1e-6);
    EXPECT_NEAR(c["MTMpl"].toDouble(), profit, 1e-6);
    // Equity is the balance plus the summed Prms, Comm and MTMpl of the positions, minus MC. For
    // example, 10000 + (−2) + (−7) + 100 − 0 = 10091.
    const double equity = c["Balance"].toDouble() + prms + comm + profit - c["MC"].toDouble();
    EXPECT_NEAR(c["Equity"].toDouble(), equity, 1e-6);
    // Requires equity to differ from the balance, so the check above cannot pass with every figure
    // at zero.
    EXPECT_NE(c["Equity"].toDouble(), c["Balance"].toDouble());
    // Usable margin is equity minus the margin the positions use: 10091 − 500 = 9591.
    EXPECT_NEAR(c["usblMrg"].toDouble(), equity - margin, 1e-6);
}

TEST_F(CliE2E, QuotesEndWithTheTimeLimit)
{
    // A quiet market: the feed stands still, so fewer quotes come than asked for.
    ASSERT_EQ(Dealer.Command("pause").rfind("ok", 0), 0u);
    // The count is far more than the paused feed can give in 1 second, so the time limit ends the
    // run instead of the count.
    const TCliResult r = cli({ "quotes", "--count", "100000", "--seconds", "1" });
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // A shortfall still exits 0. stderr must name the number of lines actually printed, for
    // example "only 3 of 100000 quotes came within 1 s".
    EXPECT_EQ(r.Err,
        "zeb-cli: quotes: only " + std::to_string(r.Lines().size()) + " of 100000 quotes came within 1 s\n");
}

TEST_F(CliE2E, AccountHasEveryList)
{
    const QJsonObject a = cliJson({ "account" });
    for (const char* key : { "customer", "company", "rootCompany", "sysParams", "products", "compParams",
             "positions", "pending" })
        EXPECT_TRUE(a.contains(key)) << key;
    // The root company is expected under the id "root", and the account's company must be the
    // customer's own.
    EXPECT_EQ(a["rootCompany"].toObject()["CompId"].toString(), "root");
    EXPECT_EQ(a["company"].toObject()["CompId"], a["customer"].toObject()["CompId"]);
    EXPECT_FALSE(a["products"].toArray().isEmpty());
    // The product the company may not trade is filtered out.
    std::set<QString> refused;
    // Collects the symbols whose CanTrade is 0. None of them may appear in products.
    for (const auto& c : a["compParams"].toArray())
        if (c.toObject()["CanTrade"].toInt() == 0)
            refused.insert(c.toObject()["Symbol"].toString());
    for (const auto& p : a["products"].toArray())
        EXPECT_FALSE(refused.count(p.toObject()["Symbol"].toString()));
}

TEST_F(CliE2E, NormalStartSendsTheLoginSequence)
{
    // The relay listens on a port the system picks (0) and forwards to the dealer's trade port. It
    // records the message codes that pass through it in Codes.
    TRelay relay(QHostAddress::LocalHost, 0, "127.0.0.1", Dealer.TradePort);
    ASSERT_TRUE(relay.Listening());
    QStringList args = QStringList { "account" } + conn();
    // Only the trade port value is replaced by the relay's port, so the trade link goes through
    // the relay while the tick link stays direct.
    args[args.indexOf("--trade-port") + 1] = QString::number(relay.Port());
    const TCliResult r = runCli(args);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // The exact order of codes a normal start produces. Adding, dropping or reordering any request
    // fails the comparison.
    const std::vector<uint16_t> want { 306, 2041, 2001, 301, 2001, 2012, 2501, 6021, 6021 };
    EXPECT_EQ(relay.Codes, want);
}

class CliOrders : public CliE2E {
protected:
    // The first product's symbol, used by every order test in this fixture.
    std::string Symbol;
    void SetUp() override
    {
        CliE2E::SetUp();
        // A skip or an ASSERT failure in CliE2E::SetUp only returns from that function. This check
        // keeps the derived SetUp from running on with a null Practice.
        if (IsSkipped() || HasFatalFailure())
            return;
        const QJsonObject a = cliJson({ "account" });
        // If the product list is empty, Symbol stays empty and the assertion below reports it.
        if (!a["products"].toArray().isEmpty())
            Symbol = a["products"].toArray().at(0).toObject()["Symbol"].toString().toStdString();
        ASSERT_FALSE(Symbol.empty());
    }
    QString sym() const { return QString::fromStdString(Symbol); }
};

TEST_F(CliOrders, QuotesMoveProfitAndEquity)
{
    // An open buy makes the account's profit depend on each new quote.
    const QJsonObject order = cliJson({ "order", "--symbol", sym(), "--side", "buy", "--lots", "1" });
    ASSERT_EQ(order["receipt"].toObject()["Status"].toInt(), 5001);
    const TCliResult r = cli({ "quotes", "--count", "40", "--seconds", "30" });
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto lines = r.Lines();
    // 40 quotes with a 30-second limit. Each line pairs a tick with the account figures recomputed
    // at that moment.
    ASSERT_EQ(lines.size(), 40u);
    std::set<double> profits, equities;
    for (const std::string& l : lines) {
        const QJsonObject o = json(l);
        ASSERT_TRUE(o["tick"].toObject().contains("Bid")) << l;
        const QJsonObject acc = o["account"].toObject();
        profits.insert(acc["MTMpl"].toDouble());
        equities.insert(acc["Equity"].toDouble());
    }
    // More than one distinct value proves that profit and equity are recomputed as prices move,
    // not printed once.
    EXPECT_GT(profits.size(), 1u);
    EXPECT_GT(equities.size(), 1u);
}

TEST_F(CliOrders, OpenAndCloseFollowThePushes)
{
    const QJsonObject open = cliJson({ "order", "--symbol", sym(), "--side", "buy", "--lots", "1" });
    const QJsonObject receipt = open["receipt"].toObject();
    ASSERT_EQ(receipt["Status"].toInt(), 5001) << open["text"].toString().toStdString();
    const QString bill = receipt["BillId"].toString();
    // The order command's own output must already list the new bill among the positions and name
    // it in its text.
    EXPECT_TRUE(billIds(open["positions"].toArray()).count(bill));
    EXPECT_TRUE(open["text"].toString().contains(bill));

    const QJsonObject closed = cliJson({ "close", "--bill", bill });
    EXPECT_EQ(closed["receipt"].toObject()["Status"].toInt(), 5001);
    // After the close, the bill must be gone from the positions printed with the close receipt.
    EXPECT_FALSE(billIds(closed["positions"].toArray()).count(bill));
}

TEST_F(CliOrders, PendingOrderModifyAndCancel)
{
    const QJsonObject a = cliJson({ "account" });
    // If the symbol is not found, ask stays 0 and the assertion below stops the test. digits then
    // keeps its default of 2.
    double ask = 0, unit = 0;
    int digits = 2;
    for (const auto& p : a["products"].toArray())
        if (p.toObject()["Symbol"].toString() == sym()) {
            ask = p.toObject()["Ask"].toDouble();
            unit = p.toObject()["dUnit"].toDouble();
            digits = p.toObject()["Digit"].toInt();
        }
    ASSERT_GT(ask, 0);
    // A limit buy well below the market stays pending.
    const double entry = ask - 2000 * unit;
    const QJsonObject placed = cliJson({ "order", "--symbol", sym(), "--side", "buy", "--lots", "1",
        "--entry", QString::number(entry, 'f', digits) });
    ASSERT_EQ(placed["receipt"].toObject()["Status"].toInt(), 5001)
        << placed["text"].toString().toStdString();
    QString bill;
    // Takes the BillId of the last entry in pending as the bill just placed.
    for (const auto& b : placed["pending"].toArray())
        bill = b.toObject()["BillId"].toString();
    ASSERT_FALSE(bill.isEmpty());

    // The stop sits 500 units below the entry: 1.08000 − 0.00500 = 1.07500 in the example above.
    const double stop = entry - 500 * unit;
    const QJsonObject modified
        = cliJson({ "modify", "--bill", bill, "--stop", QString::number(stop, 'f', digits) });
    EXPECT_EQ(modified["receipt"].toObject()["Status"].toInt(), 5001);
    bool found = false;
    for (const auto& b : modified["pending"].toArray())
        if (b.toObject()["BillId"].toString() == bill) {
            found = true;
            // A tolerance of half a unit allows for rounding the stop to Digit places.
            EXPECT_NEAR(b.toObject()["Stop"].toDouble(), stop, unit / 2);
        }
    EXPECT_TRUE(found);

    const QJsonObject cancelled = cliJson({ "cancel", "--bill", bill });
    EXPECT_EQ(cancelled["receipt"].toObject()["Status"].toInt(), 5001);
    EXPECT_FALSE(billIds(cancelled["pending"].toArray()).count(bill));
}

TEST_F(CliOrders, InvalidRequestsAreRefusedBeforeSending)
{
    struct Row {
        const char* Name;
        QStringList Args;
        int Exit;
        std::string Err;
    };
    // 99999999 is above the market, which is the wrong side for a buy's stop or a sell's limit.
    // The lots row stays below one unit. Value errors exit 1, while the missing side is a usage
    // error and exits 2.
    const Row rows[] = {
        { "stop on the wrong side", { "--side", "buy", "--lots", "1", "--stop", "99999999" }, 1,
            "zeb-cli: order: invalid --stop 99999999\n" },
        { "limit on the wrong side", { "--side", "sell", "--lots", "1", "--limit", "99999999" }, 1,
            "zeb-cli: order: invalid --limit 99999999\n" },
        { "entry of 0", { "--side", "buy", "--lots", "1", "--entry", "0" }, 1,
            "zeb-cli: order: invalid --entry 0\n" },
        { "lots below one unit", { "--side", "buy", "--lots", "0.0001" }, 1,
            "zeb-cli: order: invalid --lots 0.0001\n" },
        { "no side", { "--lots", "1" }, 2, "zeb-cli: order: --side takes buy or sell\n" },
    };
    // The positions must be the same before and after the rows run, showing that none of the
    // refused orders opened a position.
    const std::set<QString> before = billIds(cliJson({ "account" })["positions"].toArray());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TCliResult r = cli(QStringList { "order", "--symbol", sym() } + row.Args);
        EXPECT_EQ(r.Exit, row.Exit) << r.Err;
        if (!row.Err.empty()) {
            EXPECT_EQ(r.Err, row.Err);
        }
    }
    EXPECT_EQ(billIds(cliJson({ "account" })["positions"].toArray()), before);
}

TEST_F(CliE2E, ReloginAfterDropThenKick)
{
    // The CLI runs as a background process while the test continues. Its stdout lines are
    // collected in Lines as they come, and the limits are high enough that it keeps running until
    // the kick.
    TCliProcess quotes(QStringList { "quotes", "--count", "1000000", "--seconds", "60" } + conn());
    ASSERT_TRUE(quotes.WaitLine("\"tick\"", 30000));
    // The dealer drops the connection. The CLI must log in again by itself and print a relogin
    // event with ok true.
    EXPECT_EQ(Dealer.Command("drop").rfind("ok", 0), 0u);
    ASSERT_TRUE(quotes.WaitLine(R"({"event":"relogin","ok":true})", 30000));
    const std::size_t before = quotes.Lines.size();
    // More than two lines after the relogin event show that quotes resumed on the new session.
    EXPECT_TRUE(pumpUntil([&] { return quotes.Lines.size() > before + 2; }, 30000)); // quotes resume
    // Kicking the account ends the session. The CLI prints sessionEnd and exits 0, so a kick is
    // not an error.
    EXPECT_EQ(Dealer.Command("kick " + Practice->Id).rfind("ok", 0), 0u);
    ASSERT_TRUE(quotes.WaitLine("sessionEnd", 20000));
    int exit = -1;
    ASSERT_TRUE(quotes.WaitExit(exit));
    EXPECT_EQ(exit, 0) << quotes.Err;
}

TEST_F(CliE2E, ReportsAndPassword)
{
    // A date range wide enough to include any record.
    EXPECT_TRUE(cliJson({ "history", "--from", "2000-01-01", "--to", "2100-01-01" }).contains("history"));
    EXPECT_TRUE(cliJson({ "funds", "--from", "2000-01-01", "--to", "2100-01-01" })["funds"].isArray());
    EXPECT_TRUE(cliJson({ "summary", "--from", "2000-01-01", "--to", "2100-01-01" })["summary"].isArray());
    // Month 13 is rejected as wrong usage, with exit 2.
    EXPECT_EQ(cli({ "history", "--from", "2000-13-01", "--to", "2100-01-01" }).Exit, 2);

    // The password is changed on this test's own dealer, so other tests, each with its own dealer,
    // still use the original password.
    const QJsonObject changed = cliJson({ "passwd", "--new", "newpass" });
    EXPECT_EQ(changed["text"].toString().toStdString(), "修改密码成功。");
    EXPECT_EQ(cli({ "account" }).Exit, 1); // the old password no longer works
    EXPECT_EQ(cli({ "account" }, "newpass").Exit, 0);
}

TEST_F(CliE2E, RegisterGivesANewPracticeAccount)
{
    // No user or password is given; register needs only the trade port.
    const TCliResult r = runCli({ "register", "--trade-port", QString::number(Dealer.TradePort), "--name",
        "张三", "--email", "z@example.com" });
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // The new account's number must appear in the server text that is printed.
    const QJsonObject o = json(r.Lines().at(0));
    const QString id = o["customer"].toObject()["CustId"].toString();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(o["text"].toString().contains(id));
    // The new account logs in with its number as the password.
    TAccount acc { id.toStdString(), id.toStdString(), "practice" };
    EXPECT_EQ(runCli(QStringList { "account" } + connection(Dealer, acc)).Exit, 0);
}

TEST_F(CliE2E, BarsFromTheChartDataPort)
{
    const QJsonObject a = cliJson({ "account" });
    const QString symbol = a["products"].toArray().at(0).toObject()["Symbol"].toString();
    const TCliResult r = cli({ "bars", "--symbol", symbol, "--period", "5" });
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto lines = r.Lines();
    ASSERT_FALSE(lines.empty());
    // At most 1489 bars are expected from one request.
    EXPECT_LE(lines.size(), 1489u);
    double last = 0;
    // Bar times may repeat but must never go backwards, starting from 0. Each bar's Low must not
    // exceed its High.
    for (const std::string& l : lines) {
        const QJsonObject b = json(l);
        EXPECT_GE(b["Time"].toDouble(), last);
        last = b["Time"].toDouble();
        EXPECT_LE(b["Low"].toDouble(), b["High"].toDouble());
    }
}

// A program folder whose descriptor names two lines of server 1 on the
// dealer's trade port: one relayed with a delay, one direct.
class CliLines : public CliE2E {
protected:
    // The temporary folder is removed together with the fixture.
    QTemporaryDir Dir;
    // Writes Distribution.dst into Dir with the two given trade hosts, both on the dealer's trade
    // port. The data hosts point to loopback and the data port to the dealer's. The ASSERT only
    // returns from this helper, but the fatal failure still fails the test.
    void writeDistribution(const std::string& LineA, const std::string& LineB)
    {
        TSoftDistribution d;
        d.SoftName = "zeb";
        d.TradeHost = LineA;
        d.TradeHostB = LineB;
        d.TradePort = Dealer.TradePort;
        d.TickPort = Dealer.TickPort;
        d.DataHost = "127.0.0.1";
        d.DataHost2 = "127.0.0.1";
        d.DataPort = Dealer.DataPort;
        ASSERT_TRUE(d.SaveDistribution(QDir(Dir.path()).filePath("Distribution.dst").toStdString()));
    }
    TCliResult runDir()
    {
        // --dir makes the CLI take the hosts and ports from the descriptor, so connection() is not
        // used here.
        return runCli({ "account", "--dir", Dir.path(), "--user", QString::fromStdString(Practice->Id),
            "--password", QString::fromStdString(Practice->Password) });
    }
};

TEST_F(CliLines, TheFasterLineIsChosen)
{
    // 127.0.0.2 is loopback too; the dealer listens on 127.0.0.1 only.
    TRelay slow(QHostAddress("127.0.0.2"), Dealer.TradePort, "127.0.0.1", Dealer.TradePort, 300);
    if (!slow.Listening())
        GTEST_SKIP() << "cannot listen on 127.0.0.2";
    struct Row {
        const char* Name;
        std::string A, B;
        int SlowConnections; // 1: only the line test went to the slow line
    };
    const Row rows[] = {
        { "line B faster", "127.0.0.2", "127.0.0.1", 1 },
        { "line A faster", "127.0.0.1", "127.0.0.2", 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // The counter is reset for each row, because the relay is shared by both rows.
        slow.Connections = 0;
        writeDistribution(row.A, row.B);
        const TCliResult r = runDir();
        EXPECT_EQ(r.Exit, 0) << r.Err;
        // In both orders the slow line gets only its line test and the login uses the faster line.
        // This shows the choice does not depend on whether the line is A or B.
        EXPECT_EQ(slow.Connections, row.SlowConnections);
    }
}

TEST_F(CliLines, ADeadLineIsAvoided)
{
    writeDistribution("127.0.0.3", "127.0.0.1"); // nothing listens on line A
    const TCliResult r = runDir();
    // Exit 0 shows that the CLI logged in through line B after line A failed its test.
    EXPECT_EQ(r.Exit, 0) << r.Err;
}

} // namespace
} // namespace zeb::clitest
