/*
 * Loads and saves the terminal's connection settings and the remembered login state. Load reads
 * the published server properties from CntConfig.ini only when DebugMode is set, then overlays
 * user.cfg, and last fills built-in defaults. ApplyDefaults has to run last so it can catch zeros
 * and empty strings left by either source. Save writes only user.cfg, and adds LastUser to
 * UserList before it rewrites the account list section.
 */
#include "Public/ClientConfig.h"

#include "Public/Ini.h"
#include "Public/Utils.h"

#include <algorithm>

namespace zeb {

bool DebugMode = false;
bool ReportDesign = false;
int32_t CachedLine = 0;

namespace {

constexpr const char* kSvrConfig = "SvrConfig";
constexpr const char* kUserSection = "userConfig";
constexpr const char* kUserListSection = "userlisg";
constexpr const char* kNetSection = "NetSetting";
constexpr const char* kDefaultHost = "127.0.0.1";
constexpr int32_t kDefaultTradePort = 4791;
constexpr int32_t kDefaultTickPort = 4792;
constexpr int32_t kDefaultTickInterval = 500;
constexpr int32_t kDefaultFirewallPort = 1080;
constexpr const char* kDefaultResourceFile = "Simplified";

} // namespace

// Built once, on the first call, as a function-local static. It chains to the TPersistentEx table,
// and the ini serializer looks these properties up by name.
const TPropTable& TClientConfig::ClassProps()
{
    static const TPropTable table(
        { ZEB_PROP(TClientConfig, ZEB_Host), ZEB_PROP(TClientConfig, Trade_Port),
            ZEB_PROP(TClientConfig, Tick_Port), ZEB_PROP(TClientConfig, Tick_Interval),
            ZEB_PROP(TClientConfig, TickCenter_Host), ZEB_PROP(TClientConfig, TickCenter_Port),
            ZEB_PROP(TClientConfig, ProxyIs), ZEB_PROP(TClientConfig, ProxyHost),
            ZEB_PROP(TClientConfig, ProxyPort), ZEB_PROP(TClientConfig, ProxyUser),
            ZEB_PROP(TClientConfig, ProxyPassword) },
        &TPersistentEx::ClassProps());
    return table;
}

std::string TClientConfig::CntConfigFileName()
{
    return PathJoin({ GetExeDir(), kCntConfigFile });
}

std::string TClientConfig::UserConfigFileName()
{
    return PathJoin({ GetExeDir(), kUserConfigFile });
}

void TClientConfig::Load()
{
    if (DebugMode)
        TIniSerializer::LoadFromIni(CntConfigFileName(), this, kSvrConfig);
    // LoadUser runs after the CntConfig.ini read, so the proxy values in user.cfg replace any that
    // the debug file set.
    LoadUser();
    // Runs last so that a zero or empty value from either file still gets its default.
    ApplyDefaults();
}

void TClientConfig::LoadUser()
{
    TIniFile ini(UserConfigFileName());
    SYSResourceFile = ini.ReadString(kUserSection, "SYSResourceFile", "");
    LastUser = ini.ReadString(kUserSection, "lastuser", "");
    LastUserType = ini.ReadInteger(kUserSection, "LastUserType", 0);
    LastServer = ini.ReadInteger(kUserSection, "LastServer", 0);
    LastNet = ini.ReadInteger(kUserSection, "LastNet", 0);
    // Only the exact text "1" counts as true; a missing key or any other value reads as false.
    SavePassword = ini.ReadString(kUserSection, "savepassword", "") == "1";
    UserPassword = ini.ReadString(kUserSection, "userpassword", "");
    UserList = ini.ReadSection(kUserListSection);
    // These five reads assign even when the key is missing, so user.cfg always decides the proxy
    // settings.
    ProxyIs = ini.ReadInteger(kNetSection, "FirewallTypes", 0);
    ProxyHost = ini.ReadString(kNetSection, "FirewallHost", "");
    ProxyPort = ini.ReadInteger(kNetSection, "FirewallPort", kDefaultFirewallPort);
    ProxyUser = ini.ReadString(kNetSection, "FirewallUser", "");
    ProxyPassword = ini.ReadString(kNetSection, "FirewallPassword", "");
}

// Zero or empty means unset. For example, Trade_Port 0 becomes 4791. TickCenter_Port takes the
// same default, 4792, as Tick_Port. Proxy fields get no default here.
void TClientConfig::ApplyDefaults()
{
    if (ZEB_Host.empty())
        ZEB_Host = kDefaultHost;
    if (Trade_Port == 0)
        Trade_Port = kDefaultTradePort;
    if (Tick_Port == 0)
        Tick_Port = kDefaultTickPort;
    if (Tick_Interval == 0)
        Tick_Interval = kDefaultTickInterval;
    if (TickCenter_Host.empty())
        TickCenter_Host = kDefaultHost;
    if (TickCenter_Port == 0)
        TickCenter_Port = kDefaultTickPort;
    if (SYSResourceFile.empty())
        SYSResourceFile = kDefaultResourceFile;
}

bool TClientConfig::Save()
{
    TIniFile ini(UserConfigFileName());
    ini.WriteString(kUserSection, "SYSResourceFile", SYSResourceFile);
    ini.WriteString(kUserSection, "lastuser", LastUser);
    ini.WriteInteger(kUserSection, "LastUserType", LastUserType);
    ini.WriteInteger(kUserSection, "LastServer", LastServer);
    ini.WriteInteger(kUserSection, "LastNet", LastNet);
    ini.WriteString(kUserSection, "savepassword", SavePassword ? "1" : "");
    ini.WriteString(kUserSection, "userpassword", UserPassword);
    // The comparison is case-sensitive, so "Abc" and "abc" are kept as two accounts.
    if (!LastUser.empty() && std::find(UserList.begin(), UserList.end(), LastUser) == UserList.end())
        UserList.push_back(LastUser);
    // The section is erased before it is rewritten, so an account removed from UserList does not
    // remain in the file.
    ini.EraseSection(kUserListSection);
    for (const std::string& user : UserList)
        ini.WriteString(kUserListSection, user, user);
    ini.WriteInteger(kNetSection, "FirewallTypes", ProxyIs);
    ini.WriteString(kNetSection, "FirewallHost", ProxyHost);
    ini.WriteInteger(kNetSection, "FirewallPort", ProxyPort);
    ini.WriteString(kNetSection, "FirewallUser", ProxyUser);
    ini.WriteString(kNetSection, "FirewallPassword", ProxyPassword);
    // Nothing reaches the disk until UpdateFile, and its result becomes the result of Save.
    return ini.UpdateFile();
}

} // namespace zeb
