#pragma once
// The terminal's connection settings and the remembered state of the login
// dialog.
//
// Files, both in the program's folder (GetExeDir), GBK text:
//   "CntConfig.ini": section SvrConfig holds the published properties by name
//     (read only with the DEBUG switch); section Client key Debug (the report
//     designer switch, read by the application data module).
//   "user.cfg": written back by the login dialog after every login:
//     [userConfig] SYSResourceFile, lastuser, LastUserType, LastServer, LastNet,
//                  savepassword ("1" or empty), userpassword
//     [userlisg]   one key per remembered account, value = key (sic: "userlisg")
//     [NetSetting] FirewallTypes, FirewallHost, FirewallPort (default 1080),
//                  FirewallUser, FirewallPassword
//
// Precedence of the server and proxy settings, weakest first: built-in
// defaults; CntConfig.ini (DEBUG only); user.cfg for the proxy; the
// distribution descriptor for the servers without DEBUG (set by the data
// module); the server a login picks; the proxy fields of the login dialog.
// Only user.cfg is ever written, readable by its owner only: it holds the
// proxy password.

#include "Public/Props.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zeb {

// Program-wide switches, set at start-up.
extern bool DebugMode; // the command line holds DEBUG
extern bool ReportDesign; // CntConfig.ini [Client] Debug
extern int32_t CachedLine; // network line found by the first automatic line comparison

inline constexpr const char* kCntConfigFile = "CntConfig.ini";
inline constexpr const char* kUserConfigFile = "user.cfg";

class TClientConfig : public TPersistentEx {
    ZEB_PERSISTENT(TClientConfig)
public:
    // Published: also the keys of [SvrConfig] in CntConfig.ini.
    std::string ZEB_Host;
    int32_t Trade_Port = 0;
    int32_t Tick_Port = 0;
    int32_t Tick_Interval = 0;
    std::string TickCenter_Host;
    int32_t TickCenter_Port = 0;
    int32_t ProxyIs = 0; // 0 none, 1 HTTP tunnel, 2 SOCKS4, 3 SOCKS5
    std::string ProxyHost;
    int32_t ProxyPort = 0;
    std::string ProxyUser;
    std::string ProxyPassword;

    std::string SYSResourceFile;
    std::string LastUser;
    int32_t LastUserType = 0; // 0 practice, 1 live
    int32_t LastServer = 0; // 1..5; 0 automatic
    int32_t LastNet = 0; // 0 automatic, 1 line A, 2 line B
    std::vector<std::string> UserList;
    bool SavePassword = false;
    std::string UserPassword;

    // With DebugMode: [SvrConfig] of CntConfig.ini (a missing key clears its
    // property); then LoadUser and ApplyDefaults.
    void Load();
    // Reads user.cfg; a missing file reads as all defaults.
    void LoadUser();
    // Built-in defaults for every zero or empty server/proxy property.
    void ApplyDefaults();
    // Writes user.cfg atomically, keeping its other sections. False when the
    // file cannot be written.
    bool Save();

    static std::string CntConfigFileName();
    static std::string UserConfigFileName();
};

} // namespace zeb
