#pragma once
// TAppDM: the application data module, the one owner of the application's
// state for the whole run. Windows reach the state only through the global
// AppDM.
//
// Creation: Distribution (loaded from "Distribution.dst" in the program's
// folder; a missing or unreadable file throws and start-up stops), Config,
// then the pending launcher update, then LoadSettings. Destruction frees the
// state in the order the trading connection needs (see ~TAppDM).
//
// The program-wide switches DebugMode, ReportDesign and CachedLine live in
// Public/ClientConfig.h so the lower layers can read them.

#include "app/AppLogin.h"

#include "Public/ClientConfig.h"
#include "model/SYSResources.h"
#include "model/SoftDistribution.h"

#include <functional>

#include <cstdint>
#include <memory>
#include <string>

namespace zeb {

inline constexpr const char* kLauncherExe = "zebtum.exe";
inline constexpr const char* kLauncherNew = "zebtum.new";

class TAppDM {
public:
    TAppDM();
    ~TAppDM();
    TAppDM(const TAppDM&) = delete;
    TAppDM& operator=(const TAppDM&) = delete;

    // Owned, created in this order.
    std::unique_ptr<TSoftDistribution> Distribution;
    std::unique_ptr<TClientConfig> Config;
    std::unique_ptr<TSYSResources> Resources;
    // The account state, created in this order inside the session: Customer,
    // SysParams, RootCompany, Company, CompParams, Products, Positions,
    // PendingOrders, TradeLogs, History, Mails, TickContainer and Trading
    // (time-out 25000 ms), linked as the session describes.
    std::unique_ptr<TAppSession> Session;

    // Read from the system parameters after login.
    int32_t PendBillUseMrg = 0;
    bool BatchCloseAll = false;

    // Replaces the launcher "zebtum.exe" by "zebtum.new" when the latter is in
    // the program's folder: a running launcher is ended first (5000 ms grace),
    // then the old file deleted, each step followed by a pause. The ".new"
    // file stays. A missing file or a failed copy is not an error.
    void ApplyLauncherUpdate();
    static void ApplyLauncherUpdate(const std::string& Folder, int PauseMs);

    // Config.Load; without DebugMode the servers come from the descriptor;
    // ReportDesign from "CntConfig.ini" [Client] Debug when that file exists.
    void LoadSettings();

    // The login and account procedures (see app/AppLogin.h).
    bool Login(const std::string& UserId, const std::string& Password, std::string& ErrText, int& ServerIndex,
        int& NetLine, int AccountType);
    // Also copies PendBillUseMrg and BatchCloseAll from the session.
    bool LoadAccount(std::string& ErrText, const std::function<void(int Step)>& OnProgress = {},
        const std::function<void()>& OnDone = {}, const std::function<void(int Steps)>& OnStart = {});
    bool PrepareRegistration(std::string& ErrText);
    void ConnectQuotes(bool Value);
    void RegisterQuoteListeners();
    void RefreshAccount();

    // The end of a trading day as a time of day: 06:00.
    static double DayEndTime();
};

// The single instance, created by the program entry.
extern TAppDM* AppDM;

} // namespace zeb
