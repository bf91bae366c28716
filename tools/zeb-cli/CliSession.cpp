/*
 * Turns a parsed command line into a logged-in trading session, and turns records into JSON. A
 * command builds a TCliSession and then calls Configure(), which fills Config from the connection
 * options or a --dir folder and creates the TAppSession. It then calls LoginAndLoad(), which finds
 * the user and password, logs in, loads the account and recomputes the figures. The parsers, error
 * printers and waitFor() are free functions that commands also call directly. The JSON helpers
 * turn records and locked lists into QJson values, and printJson() writes each object as one line.
 */
#include "CliSession.h"

#include "Public/Codec.h"
#include "Public/Utils.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <termios.h>
#include <unistd.h>

namespace zeb::cli {

// ---- options ----

QList<QCommandLineOption> connectionOptions()
{
    // The defaults quoted in these descriptions are the values Configure() sets in its branch
    // without --dir, so the two must be changed together.
    return {
        { "host", "The trading server's address (127.0.0.1).", "H" },
        { "trade-port", "The trading port (4791).", "P" },
        { "tick-port", "The quote port (4792).", "P" },
        { "data-host", "The chart-data server's address (the --host).", "H" },
        { "data-port", "The chart-data port (4792).", "P" },
        { "proxy", "Connect through a proxy: TYPE://[USER[:PASS]@]HOST:PORT, TYPE http, socks4 or socks5.",
            "URL" },
        { "dir", "A program folder: its Distribution.dst names the servers (excludes --host and the ports).",
            "DIR" },
        { "user", "The account.", "ID" },
        { "password",
            "The account's password; visible to other users of this machine (ps): "
            "prefer --password-file, ZEB_PASSWORD or the prompt on a terminal.",
            "PW" },
        { "password-file", "A file whose first line is the account's password.", "FILE" },
        { "live", "A live account (a practice account without it)." },
    };
}

bool parseInt(const std::string& Text, int& Value)
{
    // from_chars skips no spaces and takes no leading '+'. So " 5" and "+5" fail, "12a" fails
    // because p stops short of end, and "99999999999" fails with result_out_of_range. Callers
    // check the range of the number themselves.
    const char* end = Text.data() + Text.size();
    auto [p, ec] = std::from_chars(Text.data(), end, Value);
    return ec == std::errc() && p == end && !Text.empty();
}

bool parseDouble(const std::string& Text, double& Value)
{
    // from_chars accepts "inf" and "nan", and isfinite() then rejects them. "1e400" fails as out
    // of range.
    const char* end = Text.data() + Text.size();
    auto [p, ec] = std::from_chars(Text.data(), end, Value);
    return ec == std::errc() && p == end && !Text.empty() && std::isfinite(Value);
}

bool parseDate(const std::string& Text, double& Value)
{
    // The regex guarantees that every group is made of digits, so the std::stoi calls below cannot
    // throw.
    static const std::regex form("^(\\d{4})-(\\d{2})-(\\d{2})$");
    std::smatch m;
    if (!std::regex_match(Text, m, form))
        return false;
    const int y = std::stoi(m[1]), mo = std::stoi(m[2]), d = std::stoi(m[3]);
    // February allows 29 here, and the leap-year test below narrows it. So 2024-02-29 passes,
    // while 2023-02-29 and 1900-02-29 fail: 1900 divides by 100 but not by 400.
    static const int days[] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (y < 1900 || mo < 1 || mo > 12 || d < 1 || d > days[mo - 1])
        return false;
    if (mo == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)))
        return false;
    Value = EncodeDateTime(y, mo, d);
    return true;
}

int usageError(const std::string& Command, const std::string& Text)
{
    // The flush puts the message out at once, before any output written later.
    std::fprintf(stderr, "zeb-cli: %s: %s\n", Command.c_str(), Text.c_str());
    std::fflush(stderr);
    return kExitUsage;
}

int fail(const std::string& Command, const std::string& GbkText)
{
    // The GBK text is converted to UTF-8 for the terminal. The 2 that usageError() returns is
    // dropped in favour of the error status 1.
    usageError(Command, GbkToUtf8(GbkText));
    return kExitError;
}

std::unique_ptr<QCoreApplication> ensureApplication(bool Widgets)
{
    if (QCoreApplication::instance())
        return nullptr;
    // These are static because a Q(Core)Application keeps references to argc and argv for as long
    // as it lives.
    static int argc = 1;
    static char name[] = "zeb-cli";
    static char* argv[] = { name, nullptr };
    if (Widgets) {
        // The platform must be set before the QApplication is constructed, because construction
        // chooses it. An explicit QT_QPA_PLATFORM from the caller is left as it is.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Without a desktop session Qt notes what it misses (a runtime
        // folder, say): no error of the command, and stderr has one line per
        // error.
        qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext&, const QString& Text) {
            // Debug, info and warning messages are dropped; only critical and fatal ones reach
            // stderr.
            if (Type == QtCriticalMsg || Type == QtFatalMsg)
                std::fprintf(stderr, "zeb-cli: %s\n", Text.toUtf8().constData());
        });
        return std::make_unique<QApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

bool waitFor(const std::function<bool()>& Done, int Ms)
{
    // A condition that already holds returns at once and starts no event loop.
    if (Done())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    // The loop rechecks both conditions every 5 ms, so a timeout can overrun Ms by about one
    // interval. With Ms = 0 the loop still runs until the first tick.
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (Done() || clock.elapsed() >= Ms)
            loop.quit();
    });
    poll.start();
    loop.exec();
    // Done() is asked once more, so work that finished just as the time ran out still counts as
    // success.
    return Done();
}

// ---- session ----

TCliSession::TCliSession(const TCliArgs& A)
    : m_app(ensureApplication())
    , Args(A)
{
    // The built-in texts are there before Configure() may load a resource file from --dir into the
    // same Resources.
    Resources.AddBuiltins();
}

TCliSession::~TCliSession()
{
    // The session is ended first, because it holds pointers to Config, Distribution and Resources
    // (see Configure()).
    Session.reset();
}

std::string TCliSession::Res(std::string_view Key, const char* DefaultUtf8)
{
    // The section name is empty, and the UTF-8 default is handed over converted to GBK.
    return Resources.GetRes("", Key, Utf8ToGbk(DefaultUtf8));
}

namespace {

// TYPE://[USER[:PASS]@]HOST:PORT
bool parseProxy(const std::string& Text, TClientConfig& C)
{
    static const std::regex form("^(http|socks4|socks5)://(?:([^:@]*)(?::([^@]*))?@)?([^:@/]+):(\\d+)$");
    std::smatch m;
    if (!std::regex_match(Text, m, form))
        return false;
    const std::string type = m[1];
    C.ProxyIs = type == "http" ? 1 : type == "socks4" ? 2 : 3;
    C.ProxyUser = m[2];
    C.ProxyPassword = m[3];
    C.ProxyHost = m[4];
    int port = 0;
    // A port of 0 fails the range check. A very long run of digits fails inside parseInt().
    if (!parseInt(m[5], port) || port <= 0 || port > 65535)
        return false;
    C.ProxyPort = port;
    return true;
}

bool portOption(const TCliArgs& O, const QString& Name, int32_t& Port)
{
    // An absent option succeeds and leaves Port at the default the caller set beforehand.
    if (!O.Has(Name))
        return true;
    int v = 0;
    if (!parseInt(O.Get(Name), v) || v <= 0 || v > 65535)
        return false;
    Port = v;
    return true;
}

} // namespace

int TCliSession::Configure()
{
    const TCliArgs& O = Args;
    // With --dir the servers come from the folder's descriptor, so any explicit host or port
    // option is a usage error.
    if (O.Has("dir")) {
        const std::string dir = O.Get("dir");
        for (const char* n : { "host", "trade-port", "tick-port", "data-host", "data-port" })
            if (O.Has(n))
                return Usage(std::string("--dir and --") + n + " exclude each other");
        // The program folder of this run: configuration, descriptor, log.
        ::setenv("ZEB_HOME", dir.c_str(), 1);
        DebugMode = false;
        try {
            Distribution.LoadDistribution(PathJoin({ dir, kDistributionFile }));
        } catch (const std::exception& e) {
            usageError(Args.Command, e.what());
            return kExitError; // a file that cannot be read
        }
        UseDistribution = true;
        // Config.Load() runs before the server fields are assigned, so the descriptor's servers
        // win over any loaded values.
        Config.Load();
        Config.ZEB_Host = Distribution.TradeHost;
        Config.Trade_Port = Distribution.TradePort;
        Config.Tick_Port = Distribution.TickPort;
        Config.TickCenter_Host = Distribution.DataHost;
        Config.TickCenter_Port = Distribution.DataPort;
        // The resource file is named by the loaded configuration and sits in the folder. When the
        // file is missing, only the built-in texts stay.
        const std::string lng = PathJoin({ dir, Config.SYSResourceFile });
        if (FileExists(lng)) {
            Resources.FileName = lng;
            Resources.LoadResources();
        }
    } else {
        DebugMode = true;
        Config.ZEB_Host = O.Get("host", "127.0.0.1");
        // --data-host falls back to the host already resolved, so --host alone moves both servers.
        Config.TickCenter_Host = O.Get("data-host", Config.ZEB_Host);
        // The defaults are set before portOption(), which only overwrites a port when its option
        // is given.
        Config.Trade_Port = 4791;
        Config.Tick_Port = 4792;
        Config.TickCenter_Port = 4792;
        if (!portOption(O, "trade-port", Config.Trade_Port) || !portOption(O, "tick-port", Config.Tick_Port)
            || !portOption(O, "data-port", Config.TickCenter_Port))
            return Usage("a port is a number from 1 to 65535");
        Config.ApplyDefaults();
    }
    // --proxy is applied in both branches, after the servers are known.
    if (O.Has("proxy") && !parseProxy(O.Get("proxy"), Config))
        return Usage("--proxy takes TYPE://[USER[:PASS]@]HOST:PORT with TYPE http, socks4 or socks5");
    // The session keeps the addresses of these members. Distribution is passed only with --dir.
    Session = std::make_unique<TAppSession>(&Config, UseDistribution ? &Distribution : nullptr, &Resources);
    return kExitOk;
}

namespace {

// This is global because the signal handler below is a captureless lambda and cannot reach a local
// variable.
termios g_savedTerminal {};

void restoreTerminal()
{
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
}

// Asks for the password on the terminal of standard input without echo. False
// when standard input is no terminal or ends before a line.
bool askPassword(std::string& Password)
{
    // Without a terminal there is nothing to prompt on, so the caller moves on to its usage error.
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0)
        return false;
    termios quiet = g_savedTerminal;
    // Only echo is turned off. Canonical mode stays on, so the terminal still delivers the input
    // line by line, with its editing keys.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // An interrupt at the prompt must not leave the terminal without echo.
    struct sigaction restore = {}, oldInt = {}, oldTerm = {};
    // The handler restores the terminal, puts back the default action and raises the signal again.
    // The process then ends with that signal's usual status.
    restore.sa_handler = [](int Signal) {
        restoreTerminal();
        ::signal(Signal, SIG_DFL);
        ::raise(Signal);
    };
    ::sigaction(SIGINT, &restore, &oldInt);
    ::sigaction(SIGTERM, &restore, &oldTerm);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    // The prompt goes to stderr, so stdout stays clean for the command's JSON.
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    std::string line;
    char c = 0;
    bool ended = false;
    for (;;) {
        // The input is read one byte at a time, so nothing after the newline is taken from
        // standard input. An EINTR read is retried, while end of file or any other error ends the
        // line.
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1)
            break;
        if (c == '\n') {
            ended = true;
            break;
        }
        line += c;
    }
    restoreTerminal();
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    // Echo was off, so the user's Enter printed no newline; this line supplies it.
    std::fputs("\n", stderr);
    std::fflush(stderr);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    Password = QString::fromLocal8Bit(line).toStdString();
    // Pressing Enter on an empty line gives success with an empty password. End of file with
    // nothing typed gives false.
    return ended || !line.empty();
}

} // namespace

int TCliSession::ReadPassword(std::string& Password)
{
    const TCliArgs& O = Args;
    // Both options given together is a usage error rather than a silent choice between them.
    if (O.Has("password") && O.Has("password-file"))
        return Usage("--password and --password-file exclude each other");
    if (O.Has("password")) {
        Password = O.Get("password");
        return kExitOk;
    }
    if (O.Has("password-file")) {
        std::string bytes;
        if (!ReadFileBytes(O.Get("password-file"), bytes)) {
            usageError(Args.Command, "cannot read " + O.Get("password-file"));
            return kExitError;
        }
        // When there is no newline, npos keeps the whole file. An empty file gives an empty
        // password and success.
        bytes = bytes.substr(0, bytes.find('\n'));
        if (!bytes.empty() && bytes.back() == '\r')
            bytes.pop_back();
        Password = QString::fromLocal8Bit(bytes).toStdString();
        return kExitOk;
    }
    // Set but empty counts as not set, as usual for the environment.
    if (const char* env = std::getenv("ZEB_PASSWORD"); env && *env) {
        Password = QString::fromLocal8Bit(env).toStdString();
        return kExitOk;
    }
    if (askPassword(Password))
        return kExitOk;
    // This is reached when no source gave a password and there is no terminal, or when input ended
    // at the prompt.
    return Usage("--password-file, ZEB_PASSWORD or --password is required");
}

int TCliSession::LoginAndLoad()
{
    const TCliArgs& O = Args;
    // A default user exists only with --dir: it is LastUser from the loaded configuration. The
    // user is checked before the password, so a missing --user never prompts.
    std::string user = O.Get("user", UseDistribution ? Config.LastUser : std::string());
    if (user.empty())
        return Usage("--user is required");
    std::string password;
    if (const int rc = ReadPassword(password); rc != kExitOk)
        return rc;
    const int type = O.Has("live") ? kLive : kPractice;
    int server = 0;
    int line = UseDistribution ? Config.LastNet : 0;
    std::string err;
    // Login and LoadAccount report their failure as a GBK text in err, which Fail() converts for
    // output.
    if (!Session->Login(Utf8ToGbk(user), Utf8ToGbk(password), err, server, line, type))
        return Fail(err);
    if (!Session->LoadAccount(err))
        return Fail(err);
    recalcFigures(*Session);
    return kExitOk;
}

void recalcFigures(TAppSession& A)
{
    {
        // The lock covers the count and each item together, so the list cannot change while it is
        // walked.
        std::lock_guard lock(A.Positions.Mutex());
        for (int i = 0; i < A.Positions.Count(); ++i)
            A.Positions.RecalcBill(*A.Positions.Items(i));
    }
    // This runs after every bill is recomputed and after the lock is released.
    A.Customer.RecalcAccount(false);
}

// ---- JSON ----

QString jsonText(std::string_view Gbk)
{
    // Records hold GBK text, and QJson needs a QString, so the text is converted to UTF-8 first.
    return QString::fromStdString(GbkToUtf8(Gbk));
}

QJsonObject recordJson(const TPersistentEx& Item)
{
    QJsonObject out;
    for (const TPropInfo& p : Item.Props()) {
        QJsonValue value;
        // Ordinals, including any boolean or enum kinds among them, are written as integers. A
        // property of any other kind is left out of the object.
        if (IsOrdinalKind(p.Kind))
            value = static_cast<qint64>(GetOrdProp(Item, p));
        else if (IsFloatKind(p.Kind))
            value = GetFloatProp(Item, p); // not finite: written as null
        else if (IsStringKind(p.Kind))
            value = jsonText(GetStrProp(Item, p));
        else
            continue;
        // A later property with the same name replaces the earlier one's value.
        out.insert(QString::fromUtf8(p.Name), value);
    }
    return out;
}

QJsonObject customerJson(const TCustomerItem& Customer)
{
    QJsonObject out = recordJson(Customer);
    // The key is written even when the record has no such property, so the output always shows
    // "password" as empty.
    out["password"] = QString();
    return out;
}

QJsonArray listJson(TCollectionEx& List)
{
    // The lock is held for the whole loop, so Count() and Items(i) stay consistent.
    std::lock_guard lock(List.Mutex());
    QJsonArray out;
    for (int i = 0; i < List.Count(); ++i)
        out.append(recordJson(*List.Items(i)));
    return out;
}

void printJson(const QJsonObject& Object)
{
    // The compact form together with '\n' gives exactly one line per object, which line-based
    // readers rely on.
    const QByteArray line = QJsonDocument(Object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    // The flush lets a reader on a pipe see each line as soon as it is written.
    std::fflush(stdout);
}

} // namespace zeb::cli
