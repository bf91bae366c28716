#include "CliSession.h"

#include "Public/Codec.h"
#include "Public/Utils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace zeb::cli {

// ---- options ----

bool TCliOptions::Parse(const std::vector<std::string>& Args, const std::set<std::string>& Valued,
    const std::set<std::string>& Flags, std::string& Error)
{
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& a = Args[i];
        if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
            Error = "unexpected argument '" + a + "'";
            return false;
        }
        std::string name = a.substr(2);
        std::string value;
        bool inlineValue = false;
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        if (Flags.count(name) || connectionFlags().count(name)) {
            if (inlineValue) {
                Error = "--" + name + " takes no value";
                return false;
            }
            m_flags.insert(name);
        } else if (Valued.count(name) || connectionOptions().count(name)) {
            if (!inlineValue) {
                if (i + 1 >= Args.size()) {
                    Error = "--" + name + " needs a value";
                    return false;
                }
                value = Args[++i];
            }
            m_values[name] = value;
        } else {
            Error = "unknown option --" + name;
            return false;
        }
    }
    return true;
}

std::string TCliOptions::Get(const std::string& Name, const std::string& Default) const
{
    auto it = m_values.find(Name);
    return it == m_values.end() ? Default : it->second;
}

const std::set<std::string>& connectionOptions()
{
    static const std::set<std::string> names { "host", "trade-port", "tick-port", "data-host", "data-port",
        "proxy", "user", "password", "dir" };
    return names;
}

const std::set<std::string>& connectionFlags()
{
    static const std::set<std::string> names { "live" };
    return names;
}

bool parseInt(const std::string& Text, int& Value)
{
    const char* end = Text.data() + Text.size();
    auto [p, ec] = std::from_chars(Text.data(), end, Value);
    return ec == std::errc() && p == end && !Text.empty();
}

bool parseDouble(const std::string& Text, double& Value)
{
    const char* end = Text.data() + Text.size();
    auto [p, ec] = std::from_chars(Text.data(), end, Value);
    return ec == std::errc() && p == end && !Text.empty() && std::isfinite(Value);
}

bool parseDate(const std::string& Text, double& Value)
{
    static const std::regex form("^(\\d{4})-(\\d{2})-(\\d{2})$");
    std::smatch m;
    if (!std::regex_match(Text, m, form))
        return false;
    const int y = std::stoi(m[1]), mo = std::stoi(m[2]), d = std::stoi(m[3]);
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
    std::fprintf(stderr, "zeb-cli %s: %s\n", Command.c_str(), Text.c_str());
    return kExitUsage;
}

int fail(const std::string& GbkText)
{
    std::fprintf(stderr, "%s\n", GbkToUtf8(GbkText).c_str());
    return kExitError;
}

std::unique_ptr<QCoreApplication> ensureApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    static int argc = 1;
    static char name[] = "zeb-cli";
    static char* argv[] = { name, nullptr };
    return std::make_unique<QCoreApplication>(argc, argv);
}

bool waitFor(const std::function<bool()>& Done, int Ms)
{
    if (Done())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (Done() || clock.elapsed() >= Ms)
            loop.quit();
    });
    poll.start();
    loop.exec();
    return Done();
}

// ---- session ----

TCliSession::TCliSession()
    : m_app(ensureApplication())
{
    Resources.AddBuiltins();
}

TCliSession::~TCliSession()
{
    Session.reset();
}

std::string TCliSession::Res(std::string_view Key, const char* DefaultUtf8)
{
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
    if (!parseInt(m[5], port) || port <= 0 || port > 65535)
        return false;
    C.ProxyPort = port;
    return true;
}

bool portOption(const TCliOptions& O, const std::string& Name, int32_t& Port)
{
    if (!O.Has(Name))
        return true;
    int v = 0;
    if (!parseInt(O.Get(Name), v) || v <= 0 || v > 65535)
        return false;
    Port = v;
    return true;
}

} // namespace

int TCliSession::Configure(const TCliOptions& O, const std::string& Command)
{
    if (O.Has("dir")) {
        const std::string dir = O.Get("dir");
        for (const char* n : { "host", "trade-port", "tick-port", "data-host", "data-port" })
            if (O.Has(n))
                return usageError(Command, std::string("--dir and --") + n + " exclude each other");
        // The program folder of this run: configuration, descriptor, log.
        ::setenv("ZEB_HOME", dir.c_str(), 1);
        DebugMode = false;
        try {
            Distribution.LoadDistribution(PathJoin({ dir, kDistributionFile }));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return kExitError;
        }
        UseDistribution = true;
        Config.Load();
        Config.ZEB_Host = Distribution.TradeHost;
        Config.Trade_Port = Distribution.TradePort;
        Config.Tick_Port = Distribution.TickPort;
        Config.TickCenter_Host = Distribution.DataHost;
        Config.TickCenter_Port = Distribution.DataPort;
        const std::string lng = PathJoin({ dir, Config.SYSResourceFile });
        if (FileExists(lng)) {
            Resources.FileName = lng;
            Resources.LoadResources();
        }
    } else {
        DebugMode = true;
        Config.ZEB_Host = O.Get("host", "127.0.0.1");
        Config.TickCenter_Host = O.Get("data-host", Config.ZEB_Host);
        Config.Trade_Port = 4791;
        Config.Tick_Port = 4792;
        Config.TickCenter_Port = 4792;
        if (!portOption(O, "trade-port", Config.Trade_Port) || !portOption(O, "tick-port", Config.Tick_Port)
            || !portOption(O, "data-port", Config.TickCenter_Port))
            return usageError(Command, "a port is a number from 1 to 65535");
        Config.ApplyDefaults();
    }
    if (O.Has("proxy") && !parseProxy(O.Get("proxy"), Config))
        return usageError(
            Command, "--proxy takes TYPE://[USER[:PASS]@]HOST:PORT with TYPE http, socks4 or socks5");
    Session = std::make_unique<TAppSession>(&Config, UseDistribution ? &Distribution : nullptr, &Resources);
    return kExitOk;
}

int TCliSession::LoginAndLoad(const TCliOptions& O)
{
    std::string user = O.Get("user", UseDistribution ? Config.LastUser : std::string());
    if (user.empty())
        return usageError("login", "--user is required");
    if (!O.Has("password"))
        return usageError("login", "--password is required");
    const int type = O.Has("live") ? kLive : kPractice;
    int server = 0;
    int line = UseDistribution ? Config.LastNet : 0;
    std::string err;
    if (!Session->Login(Utf8ToGbk(user), Utf8ToGbk(O.Get("password")), err, server, line, type))
        return fail(err);
    if (!Session->LoadAccount(err))
        return fail(err);
    return kExitOk;
}

// ---- JSON ----

std::string jsonString(std::string_view Utf8)
{
    std::string out = "\"";
    for (unsigned char c : Utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string jsonNumber(double V)
{
    if (!std::isfinite(V))
        return "null";
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, V);
    return ec == std::errc() ? std::string(buf, p) : "null";
}

std::string recordJson(const TPersistentEx& Item)
{
    std::string out = "{";
    bool first = true;
    for (const TPropInfo& p : Item.Props()) {
        std::string value;
        if (IsOrdinalKind(p.Kind))
            value = std::to_string(GetOrdProp(Item, p));
        else if (IsFloatKind(p.Kind))
            value = jsonNumber(GetFloatProp(Item, p));
        else if (IsStringKind(p.Kind))
            value = jsonString(GbkToUtf8(GetStrProp(Item, p)));
        else
            continue;
        out += (first ? "" : ", ") + jsonString(p.Name) + ": " + value;
        first = false;
    }
    return out + "}";
}

std::string listJson(TCollectionEx& List)
{
    std::lock_guard lock(List.Mutex());
    std::string out = "[";
    for (int i = 0; i < List.Count(); ++i)
        out += (i ? ", " : "") + recordJson(*List.Items(i));
    return out + "]";
}

} // namespace zeb::cli
