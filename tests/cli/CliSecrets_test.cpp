// What zeb-cli does with the password: where it takes it from, and that
// neither it nor its digest (which logs in as well) reaches the output.

#include "CliSupport.h"

#include "Public/Utils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace zeb::clitest {
namespace {

// Parses one stdout line; text that is not a JSON object gives an empty object, which then fails
// the callers' contains checks.
QJsonObject json(const std::string& Line)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(Line)).object();
}

// Each test starts a dealer with one account line given to Start, so the practice account's plain
// password is known and the searches below can look for it.
class CliSecrets : public ::testing::Test {
protected:
    TDealer Dealer;
    const TAccount* Practice = nullptr;

    void SetUp() override
    {
#if !defined(ZEB_CLI) || !defined(ZEB_DEALER)
        GTEST_SKIP() << "zeb-cli or zeb-dealer not built";
#endif
        std::string error;
        // A password that no other text of the output or the files holds.
        ASSERT_TRUE(Dealer.Start("DEMO1 Zq9-old-secret practice 100000\n", {}, error)) << error;
        Practice = Dealer.First("practice");
        ASSERT_NE(Practice, nullptr);
    }
    // Only the three port options; each test adds --user and the password source, which is what
    // these tests vary.
    QStringList ports() const
    {
        return { "--trade-port", QString::number(Dealer.TradePort), "--tick-port",
            QString::number(Dealer.TickPort), "--data-port", QString::number(Dealer.DataPort) };
    }
};

TEST_F(CliSecrets, NoCommandPrintsThePasswordDigest)
{
    const std::string digest = PasswordDigest(Practice->Password);
    const QTemporaryDir dir;
    const QString pdf = dir.filePath("r.pdf");
    using TCustomerOf = std::function<QJsonObject(const QJsonObject&)>;
    // Most commands put the customer record under the top-level customer key, while the report row
    // reads the first row of its DBCustomer dataset instead.
    const TCustomerOf top = [](const QJsonObject& O) { return O["customer"].toObject(); };
    const struct {
        const char* Name;
        QStringList Args;
        // False only for register, which runs without --user and --password.
        bool Login;
        TCustomerOf Customer;
    } rows[] = {
        { "account", { "account" }, true, top },
        { "refresh", { "refresh" }, true, top },
        { "closeall", { "closeall" }, true, top },
        { "report", { "report", "customer", "--from", "2000-01-01", "--to", "2100-01-01", "--pdf", pdf },
            true,
            [](const QJsonObject& O) {
                return O["datasets"].toObject()["DBCustomer"].toObject()["rows"].toArray().at(0).toObject();
            } },
        { "register", { "register", "--name", "someone" }, false, top },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        QStringList args = r.Args + ports();
        if (r.Login)
            args << "--user" << QString::fromStdString(Practice->Id) << "--password"
                 << QString::fromStdString(Practice->Password);
        const TCliResult out = runCli(args);
        ASSERT_EQ(out.Exit, 0) << out.Err;
        const QJsonObject customer = r.Customer(json(out.Lines().at(0)));
        // The key must stay in the record but hold an empty string, for the practice account and
        // for the newly registered one alike.
        ASSERT_TRUE(customer.contains("password")) << out.Out; // the key stays
        EXPECT_EQ(customer["password"], QJsonValue(QString()));
        // A new account's password is its number.
        const std::string id = customer["CustId"].toString().toStdString();
        // Neither the practice password's digest nor the digest of this row's customer id may
        // appear in stdout or stderr; for register, the latter covers the new account.
        for (const std::string& d : { digest, PasswordDigest(id) }) {
            EXPECT_EQ(out.Out.find(d), std::string::npos) << d;
            EXPECT_EQ(out.Err.find(d), std::string::npos) << d;
        }
    }
}

TEST_F(CliSecrets, PasswordFromTheEnvironmentOrAFile)
{
    const QString good = QString::fromStdString(Practice->Password);
    const test::TProgramHome home;
    // Writes Text into the test's home folder and returns its path. crlf has a second line after
    // CR LF, bare has no line end, and wrong holds a password that fails.
    const auto file = [&](const char* Name, const QString& Text) {
        const QString path = home.Path() + "/" + Name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text.toUtf8());
        return path;
    };
    const QString crlf = file("crlf", good + "\r\nsecond line\n");
    const QString bare = file("bare", good);
    const QString wrong = file("wrong", "wrong\n");
    const QString user = QString::fromStdString(Practice->Id);
    // Each row gives extra arguments, the ZEB_PASSWORD value, and the expected exit code and exact
    // stderr. Together the rows fix the order: --password-file and --password each win over the
    // environment, and the two options together give exit 2. A rejected password gives exit 1 with
    // the login message, and an empty ZEB_PASSWORD counts as none.
    const struct {
        const char* Name;
        QStringList Args;
        const char* Env; // ZEB_PASSWORD; null: unset
        int Exit;
        std::string Err;
    } rows[] = {
        { "environment", {}, Practice->Password.c_str(), 0, "" },
        { "file, first line", { "--password-file", crlf }, nullptr, 0, "" },
        { "file without a line end", { "--password-file", bare }, nullptr, 0, "" },
        { "file before the environment", { "--password-file", bare }, "wrong", 0, "" },
        { "option before the environment", { "--password", good }, "wrong", 0, "" },
        { "wrong password in the environment", {}, "wrong", 1, "zeb-cli: account: 密码错误,登录失败\n" },
        { "wrong password in the file", { "--password-file", wrong }, nullptr, 1,
            "zeb-cli: account: 密码错误,登录失败\n" },
        { "unreadable file", { "--password-file", home.Path() + "/none" }, nullptr, 1,
            "zeb-cli: account: cannot read " + home.Path().toStdString() + "/none\n" },
        { "file and option", { "--password-file", bare, "--password", good }, nullptr, 2,
            "zeb-cli: account: --password and --password-file exclude each other\n" },
        { "none and no terminal", {}, nullptr, 2,
            "zeb-cli: account: --password-file, ZEB_PASSWORD or --password is required\n" },
        { "empty environment", {}, "", 2,
            "zeb-cli: account: --password-file, ZEB_PASSWORD or --password is required\n" },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        QProcessEnvironment env;
        if (r.Env)
            env.insert("ZEB_PASSWORD", r.Env);
        // A fresh program folder for each row, so nothing from one run reaches the next.
        const test::TProgramHome runHome;
        QStringList args = QStringList { "account", "--user", user } + ports() + r.Args;
        // The test's own environment must not lend a password.
        const QByteArray outer = qgetenv("ZEB_PASSWORD");
        qunsetenv("ZEB_PASSWORD");
        const TCliResult out = runCli(args, runHome, env);
        // The outer value is put back right after the run, so later tests see the environment
        // unchanged.
        if (!outer.isNull())
            qputenv("ZEB_PASSWORD", outer);
        EXPECT_EQ(out.Exit, r.Exit) << out.Err;
        // A success is checked only by the customer key in stdout; a failure must match stderr
        // exactly.
        if (r.Exit == 0)
            EXPECT_NE(out.Out.find("\"customer\""), std::string::npos);
        else
            EXPECT_EQ(out.Err, r.Err);
    }
}

// Reads from Fd until Done() holds or the program has nothing more within
// Ms; returns what came.
std::string readPty(int Fd, const std::function<bool(const std::string&)>& Done, int Ms = 60000)
{
    std::string got;
    // Done is checked before every read, so enough text ends the loop at once. Ms limits each
    // single wait, not the whole read, and a timeout, end of file or read error returns what came
    // so far.
    while (!Done(got)) {
        pollfd p { Fd, POLLIN, 0 };
        if (::poll(&p, 1, Ms) <= 0)
            break;
        char buf[4096];
        const ssize_t n = ::read(Fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// On a terminal zeb-cli asks for the password with the echo off and turns
// the echo back on.
TEST_F(CliSecrets, PasswordAskedOnATerminalWithoutEcho)
{
#ifdef ZEB_CLI
    const test::TProgramHome home;
    // argv[0] is the zeb-cli path itself, since execve takes a path and does not search for a
    // name.
    std::vector<std::string> args { ZEB_CLI, "account", "--user", Practice->Id };
    for (const QString& a : ports())
        args.push_back(a.toStdString());
    // With ZEB_PASSWORD removed and no password option, the terminal is the only source left.
    QProcessEnvironment env = home.Environment();
    env.remove("ZEB_PASSWORD");
    std::vector<std::string> vars;
    for (const QString& k : env.keys())
        vars.push_back((k + "=" + env.value(k)).toStdString());
    // The char* arrays point into args and vars, which outlive the child's start. They are built
    // before the fork so the child only calls execve, and _exit on failure so none of the test's
    // cleanup runs in it.
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    int master = -1;
    // forkpty gives the child a new pseudo-terminal as its terminal and leaves the master side in
    // master for the parent.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // A second handle on the terminal shows its modes while zeb-cli runs and after.
    char name[128] = {};
    // The slave's path comes from the master; O_NOCTTY keeps the test process from taking it as
    // its controlling terminal.
    ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);

    // The mode is read only after the prompt shows, when the echo must already be off.
    const std::string prompt
        = readPty(master, [](const std::string& S) { return S.find("Password: ") != std::string::npos; });
    ASSERT_NE(prompt.find("Password: "), std::string::npos) << prompt;
    termios t {};
    ASSERT_EQ(::tcgetattr(slave, &t), 0);
    EXPECT_EQ(t.c_lflag & ECHO, 0u);
    // The password goes in through the master as typed input, ended by a newline.
    const std::string line = Practice->Password + "\n";
    ASSERT_EQ(::write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    // The terminal turns each newline of zeb-cli's output into CR LF, so the end of the JSON
    // object shows as }\r\n.
    const std::string rest
        = readPty(master, [](const std::string& S) { return S.find("}\r\n") != std::string::npos; });
    int status = -1;
    // Reaps the child so its exit status can be checked.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << prompt << rest;
    EXPECT_NE(rest.find("\"customer\""), std::string::npos) << rest;
    EXPECT_EQ(rest.find(Practice->Password), std::string::npos) << rest; // not echoed
    // After zeb-cli exits, the echo flag must be set again.
    ASSERT_EQ(::tcgetattr(slave, &t), 0);
    EXPECT_NE(t.c_lflag & ECHO, 0u);
    ::close(slave);
    ::close(master);
#endif
}

TEST_F(CliSecrets, PasswordOptionsHelpWarnsOfTheProcessList)
{
    // --help needs no dealer, ports or password and must exit 0.
    const TCliResult r = runCli({ "account", "--help" });
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const QString help = QString::fromStdString(r.Out).simplified(); // Qt wraps the descriptions
    EXPECT_TRUE(help.contains("--password-file <FILE>")) << r.Out;
    EXPECT_TRUE(help.contains("visible to other users of this machine")) << r.Out;
}

// Every file of Dir (and below) that holds one of Texts, with the text.
std::vector<std::string> filesHolding(const QString& Dir, const std::vector<std::string>& Texts)
{
    std::vector<std::string> found;
    // Walks every regular file, hidden ones included, in Dir and all its subfolders.
    QDirIterator it(Dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // Files that cannot be opened are skipped, not reported.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Both the file and each text are lowercased, so a text written in another letter case is
        // still found.
        const QByteArray bytes = f.readAll().toLower();
        for (const std::string& t : Texts)
            if (bytes.contains(QByteArray::fromStdString(t).toLower()))
                found.push_back(path.toStdString() + ": " + t);
    }
    return found;
}

// A login, an order and a password change leave neither password nor digest
// in the program folder, whose debug log zeb-cli writes.
TEST_F(CliSecrets, NothingSecretInTheProgramFolder)
{
    const test::TProgramHome home;
    const QString user = QString::fromStdString(Practice->Id);
    const QString oldPw = QString::fromStdString(Practice->Password);
    const QString newPw = "Zq9-new-secret";
    // Every run shares home, so the log and any other files zeb-cli keeps build up over the four
    // runs; the empty environment adds nothing to the home's own.
    const auto run = [&](const QStringList& Command, const QString& Password) {
        const TCliResult r
            = runCli(Command + ports() + QStringList { "--user", user, "--password", Password }, home,
                QProcessEnvironment());
        EXPECT_EQ(r.Exit, 0) << r.Err;
        return r;
    };
    // The order matters: the order needs the symbol from this first call, and the last login with
    // newPw can exit 0 only if passwd changed the password.
    const TCliResult account = run({ "account" }, oldPw);
    const QString symbol
        = json(account.Lines().at(0))["products"].toArray().at(0).toObject()["Symbol"].toString();
    run({ "order", "--symbol", symbol, "--side", "buy", "--lots", "1" }, oldPw);
    run({ "passwd", "--new", newPw }, oldPw);
    run({ "account" }, newPw);
    ASSERT_TRUE(QFileInfo::exists(home.Path() + "/zeb-cli.log")); // the debug log is searched too
    // Both passwords and both digests are searched for.
    const std::vector<std::string> secrets { Practice->Password, PasswordDigest(Practice->Password),
        newPw.toStdString(), PasswordDigest(newPw.toStdString()) };
    const auto found = filesHolding(home.Path(), secrets);
    // On failure only the first hit is printed.
    EXPECT_TRUE(found.empty()) << (found.empty() ? "" : found.front());
}

} // namespace
} // namespace zeb::clitest
