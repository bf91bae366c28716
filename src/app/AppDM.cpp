#include "app/AppDM.h"

#include "Public/Log.h"
#include "Public/Utils.h"

#include <chrono>
#include <thread>

namespace zeb {

TAppDM* AppDM = nullptr;

namespace {

constexpr int kLauncherPauseMs = 500;
constexpr double kDayEnd = 6.0 / 24; // 06:00

} // namespace

TAppDM::TAppDM()
    : Distribution(std::make_unique<TSoftDistribution>())
    , Config(std::make_unique<TClientConfig>())
    , Resources(std::make_unique<TSYSResources>())
    , Session(std::make_unique<TAppSession>(Config.get(), Distribution.get(), Resources.get()))
{
    Distribution->LoadDistribution(PathJoin({ GetExeDir(), kDistributionFile }));
    ApplyLauncherUpdate();
    LoadSettings();
}

TAppDM::~TAppDM()
{
    // With ReportDesign the text resources are saved to their file first.
    // Then, in this order: the quote store, the descriptor, the trading
    // service (closing the trading connection), the configuration, the
    // customer, the system parameters, both companies, the products, the
    // company parameters, both bill lists, the text resources, the messages.
    if (ReportDesign && Resources)
        Resources->SaveResources();
    Session.reset(); // the quote store first, then the trading service
    Distribution.reset();
    Config.reset();
    Resources.reset();
}

bool TAppDM::Login(const std::string& UserId, const std::string& Password, std::string& ErrText,
    int& ServerIndex, int& NetLine, int AccountType)
{
    return Session->Login(UserId, Password, ErrText, ServerIndex, NetLine, AccountType);
}

bool TAppDM::LoadAccount(std::string& ErrText, const std::function<void(int Step)>& OnProgress,
    const std::function<void()>& OnDone, const std::function<void(int Steps)>& OnStart)
{
    const bool ok = Session->LoadAccount(ErrText, OnProgress, OnDone, OnStart);
    PendBillUseMrg = Session->PendBillUseMrg;
    BatchCloseAll = Session->BatchCloseAll;
    return ok;
}

bool TAppDM::PrepareRegistration(std::string& ErrText)
{
    return Session->PrepareRegistration(ErrText);
}

void TAppDM::ConnectQuotes(bool Value)
{
    Session->ConnectQuotes(Value);
}

void TAppDM::RegisterQuoteListeners()
{
    Session->RegisterQuoteListeners();
}

void TAppDM::RefreshAccount()
{
    Session->RefreshAccount();
}

void TAppDM::ApplyLauncherUpdate()
{
    ApplyLauncherUpdate(GetExeDir(), kLauncherPauseMs);
}

void TAppDM::ApplyLauncherUpdate(const std::string& Folder, int PauseMs)
{
    std::string newFile = PathJoin({ Folder, kLauncherNew });
    std::string exeFile = PathJoin({ Folder, kLauncherExe });
    if (!FileExists(newFile))
        return;
    auto pause = [&] { std::this_thread::sleep_for(std::chrono::milliseconds(PauseMs)); };
    if (FileExists(exeFile)) {
        KillProcessByName(kLauncherExe);
        pause();
        DeleteFile(exeFile);
        pause();
    }
    if (!CopyFile(newFile, exeFile))
        WriteLog("TAppDM.ApplyLauncherUpdate: copy of zebtum.new failed");
}

void TAppDM::LoadSettings()
{
    Config->Load();
    if (!DebugMode) {
        Config->ZEB_Host = Distribution->TradeHost;
        Config->Trade_Port = Distribution->TradePort;
        Config->Tick_Port = Distribution->TickPort;
        Config->TickCenter_Host = Distribution->DataHost;
        Config->TickCenter_Port = Distribution->DataPort;
    }
    // The login dialog later switches to the language file it shows.
    Resources->FileName = PathJoin({ GetExeDir(), Config->SYSResourceFile });
    if (FileExists(Resources->FileName))
        Resources->LoadResources();
    else
        Resources->AddBuiltins();
    std::string cntConfig = TClientConfig::CntConfigFileName();
    if (FileExists(cntConfig))
        ReportDesign = IniReadBool(cntConfig, "Client", "Debug", false);
}

double TAppDM::DayEndTime()
{
    return kDayEnd;
}

} // namespace zeb
