/*
 * Logs in, loads the account and opens the quote feed for the running terminal. TAppSession keeps
 * the account lists as members and links them to each other and to the trading service in its
 * constructor. Login picks a server and a network line from the distribution descriptor, writes
 * them into the shared configuration through ConnectServer, and then logs the customer in.
 * LoadAccount runs after a successful login and fills the lists in nine dependent steps. The quote
 * store is started by ConnectQuotes and feeds the lists that RegisterQuoteListeners adds.
 */
#include "app/AppLogin.h"

#include "net/TickLinkX.h"

#include "Public/Log.h"
#include "Public/Utils.h"

#include <QElapsedTimer>

namespace zeb {

namespace {

// Reported to OnStart; step 9 does no work and only completes the progress count.
constexpr int kLoadSteps = 9;
constexpr int kTriesPerStep = 3;
constexpr int kSearchPasses = 3;
constexpr const char* kRootCompany = "root";

// The search gives up on a pass at the first unset server from 2 on; a pass
// in which all five are set and none answers counts as failed.
constexpr int kSearchFailed = -1;

} // namespace

TAppSession::TAppSession(TClientConfig* Config, TSoftDistribution* Distribution, TSYSResources* Resources)
    : Config(Config)
    , Distribution(Distribution)
    , Resources(Resources)
    , TickContainer(std::make_unique<TTickContainer>())
    , Trading(std::make_unique<TClientTrading>())
{
    // These links are set before any list is filled, so the lists can read each other from the
    // first load.
    Products.SetCompParams(&CompParams);
    Positions.SetLists(&Products, &SysParams);
    PendingOrders.SetLists(&Products, &SysParams);
    Customer.SetBills(&Positions, &PendingOrders);
    TickContainer->SetLink(std::make_unique<TTickLinkX>());
    // The service made in the initializer goes through SetTrading, so it is wired exactly like a
    // replacement; the move empties the member only until SetTrading stores the pointer back.
    SetTrading(std::move(Trading));
}

void TAppSession::SetTrading(std::unique_ptr<TClientTrading> Service)
{
    Trading = std::move(Service);
    TClientTrading& t = *Trading;
    t.Config = Config;
    t.CompParams = &CompParams;
    t.Products = &Products;
    t.Company = &Company;
    t.Customer = &Customer;
    t.SysParams = &SysParams;
    t.Resources = Resources;
    t.TickContainer = TickContainer.get();
    t.Positions = &Positions;
    t.PendingOrders = &PendingOrders;
    t.TradeLogs = &TradeLogs;
    t.History = &History;
    t.Mails = &Mails;
    t.TimeOut = 25000;
}

TAppSession::~TAppSession()
{
    // The quote store goes first: its listeners are the lists below.
    TickContainer.reset();
    // The trading service is freed before the list members, which are destroyed after this body in
    // reverse declaration order.
    Trading.reset();
}

void TAppSession::ConnectServer(int K, int Line)
{
    const TSoftDistribution& d = *Distribution;
    // The service keeps a pointer to this same configuration (see SetTrading), so it is
    // disconnected while the host and port fields change and reconnected afterwards.
    Trading->SetConnected(false);
    Config->ZEB_Host = Line == 1 ? d.TradeHostOf(K) : d.TradeHostBOf(K);
    Config->Trade_Port = d.TradePortOf(K);
    Config->Tick_Port = d.TickPortOf(K);
    // Any line other than 1, including 0, selects the line-B trade host and the second data host.
    Config->TickCenter_Host = Line == 1 ? d.DataHost : d.DataHost2;
    Config->TickCenter_Port = d.DataPort;
    Trading->SetConnected(true);
}

// Returns the first nonzero line CompareLines reports, or 0 when a pass stops at an unset server.
// For example, with servers 1 and 2 set and 3 empty, a pass tries 1 and 2 and then returns 0,
// which ConnectServer treats as line B. Only three full passes over five set, silent servers give
// kSearchFailed.
int TAppSession::searchLine()
{
    const TSoftDistribution& d = *Distribution;
    bool failed = false;
    for (int pass = 0; pass < kSearchPasses; ++pass) {
        failed = true;
        for (int k = 1; k <= 5; ++k) {
            if (k > 1 && d.TradeHostOf(k).empty()) {
                failed = false;
                break;
            }
            if (const int line = Trading->CompareLines(d.TradeHostOf(k), d.TradeHostBOf(k), d.TradePortOf(k)))
                return line;
        }
        if (!failed)
            return 0;
    }
    return failed ? kSearchFailed : 0;
}

bool TAppSession::Login(const std::string& UserId, const std::string& Password, std::string& ErrText,
    int& ServerIndex, int& NetLine, int AccountType)
{
    // The customer record is filled before any network call and keeps these values even when the
    // login fails.
    Customer.CustId = UserId;
    Customer.password = PasswordDigest(Password);
    Customer.itype = AccountType;

    int32_t code = 0;
    // Without a descriptor, or in debug mode, no line is chosen and the configuration is used as
    // it stands.
    if (DebugMode || !Distribution) {
        Trading->SetConnected(true);
        if (!Trading->CustomerLogin(Customer, code)) {
            ErrText = Trading->ErrorText(code, LoginFailedText());
            return false;
        }
        Customer.bOnline = 1;
        ServerIndex = 1;
        NetLine = 0;
        return true;
    }

    const TSoftDistribution& d = *Distribution;
    const bool live = AccountType == kLive;
    // A live account uses server 2 as its home only when the descriptor names a second trade host;
    // otherwise every account starts at server 1.
    const bool liveHome = live && !d.TradeHost2.empty();
    const int home = liveHome ? 2 : 1;

    int line = NetLine;
    // A line chosen by the caller is tested only when the home server's hosts apply. A live
    // account without a second trade host keeps the requested line untested.
    if (line == 1 || line == 2) {
        if (!live || liveHome) {
            const std::string host = line == 1 ? d.TradeHostOf(home) : d.TradeHostBOf(home);
            int ms = 0;
            if (!Trading->TestLine(host, d.TradePortOf(home), ms))
                line = 0;
        }
    } else {
        line = 0;
        // The automatic choice is stored in CachedLine and reused by later logins, even when that
        // choice came from another call.
        if (CachedLine != 0) {
            line = CachedLine;
        } else if (!live || liveHome) {
            line = Trading->CompareLines(d.TradeHostOf(home), d.TradeHostBOf(home), d.TradePortOf(home));
            if (line != 0)
                CachedLine = line;
        }
    }
    if (line == 0) {
        // A search that ends at an unset server gives 0, which still connects on line B.
        line = searchLine();
        if (line == kSearchFailed) {
            ErrText = Trading->ErrorText(kErrNetwork);
            return false;
        }
    }

    ConnectServer(home, line);
    if (Trading->CustomerLogin(Customer, code)) {
        ServerIndex = home;
        NetLine = line;
        return true;
    }
    if (home == 2) {
        // The loop goes on only while the last attempt failed with an unknown account or a network
        // error; any other code ends the fallback and that code is reported.
        for (int k = 3; k <= 5 && (code == kErrUnknownAccount || code == kErrNetwork); ++k) {
            const std::string host = d.TradeHostOf(k);
            // Empty hosts are skipped, and so is a server-5 host of four characters or fewer.
            if (host.empty() || (k == 5 && host.size() <= 4))
                continue;
            ConnectServer(k, line);
            if (Trading->CustomerLogin(Customer, code)) {
                ServerIndex = k;
                NetLine = line;
                return true;
            }
        }
    }
    ErrText = Trading->ErrorText(code, LoginFailedText());
    return false;
}

bool TAppSession::LoadAccount(std::string& ErrText, const std::function<void(int Step)>& OnProgress,
    const std::function<void()>& OnDone, const std::function<void(int Steps)>& OnStart)
{
    QElapsedTimer clock;
    clock.start();
    TClientTrading& t = *Trading;
    if (OnStart)
        OnStart(kLoadSteps);

    // One step: up to three tries; the last error text when all fail.
    auto step = [&](int N, const std::function<bool(std::string&)>& Run) {
        if (OnProgress)
            OnProgress(N);
        std::string err;
        for (int i = 0; i < kTriesPerStep; ++i) {
            err.clear();
            if (Run(err))
                return true;
        }
        // Some operations fail without a text (an unexpected reply code).
        ErrText = err.empty() ? t.ErrorText(t.Connected() ? kErrUnknown : kErrNetwork) : err;
        return false;
    };

    // The steps are joined with &&, so the first step that fails stops the chain and its error
    // stays in ErrText. Step 3 needs PendBillUseMrg from step 1, and steps 4 and 6 need
    // Customer.CompId from step 3.
    const bool ok = step(1, [&](std::string& e) {
        if (!t.GetSysParams(SysParams, e))
            return false;
        PendBillUseMrg = SysParams.GetParamInt(kParamPendBillUseMrg, 0);
        BatchCloseAll = SysParams.GetParamBool(kParamBatchCloseAll, false);
        return true;
    }) && step(2, [&](std::string& e) {
        return t.GetCompany(kRootCompany, RootCompany, e);
    }) && step(3, [&](std::string& e) {
        if (!t.GetCustomer(Customer.CustId, Customer, e))
            return false;
        Customer.IncludePendingMargin = PendBillUseMrg == 1;
        return true;
    }) && step(4, [&](std::string& e) {
        return t.GetCompany(Customer.CompId, Company, e);
    }) && step(5, [&](std::string& e) {
        return t.GetProducts(Products, e);
    }) && step(6, [&](std::string&) {
        // GetCompParams gives no text, so a failure here always falls back to the unknown or
        // network error chosen from Connected().
        return t.GetCompParams(Customer.CompId, CompParams);
    }) && step(7, [&](std::string& e) {
        return t.QueryBillsByState(Customer.CustId, kBillOpen, e, Positions);
    }) && step(8, [&](std::string& e) {
        return t.QueryBillsByState(Customer.CustId, kBillPending, e, PendingOrders);
    }) && step(9, [](std::string&) { return true; });
    if (!ok)
        return false;

    // The product filter and OnDone run only after all nine steps succeed.
    Products.ApplyCompanyFilter(Customer.CompId);
    if (OnDone)
        OnDone();
    // The elapsed load time is logged in milliseconds.
    WriteLogFmt("0000000   %d", static_cast<int>(clock.elapsed()));
    return true;
}

bool TAppSession::PrepareRegistration(std::string& ErrText)
{
    if (DebugMode || !Distribution) {
        Trading->SetConnected(true);
    } else {
        const TSoftDistribution& d = *Distribution;
        // A registration always goes through server 1; CompareLines returning 0 means neither of
        // its lines answered.
        const int line = Trading->CompareLines(d.TradeHostOf(1), d.TradeHostBOf(1), d.TradePortOf(1));
        if (line == 0) {
            ErrText = Trading->ErrorText(kErrNetwork);
            return false;
        }
        ConnectServer(1, line);
    }
    // This check also covers debug mode, where the service is only marked as connected.
    if (!Trading->Connected()) {
        ErrText = Trading->ErrorText(kErrNetwork);
        return false;
    }
    return true;
}

void TAppSession::ConnectQuotes(bool Value)
{
    // Switching off keeps the quote store's earlier host and proxy settings; only switching on
    // copies the configuration.
    if (Value) {
        TTickContainer& q = *TickContainer;
        q.ZEB_Host = Config->ZEB_Host;
        q.Tick_Port = Config->Tick_Port;
        q.ProxyIs = Config->ProxyIs;
        q.ProxyHost = Config->ProxyHost;
        q.ProxyPort = Config->ProxyPort;
        q.ProxyUser = Config->ProxyUser;
        q.ProxyPassword = Config->ProxyPassword;
    }
    TickContainer->SetActive(Value);
}

void TAppSession::RegisterQuoteListeners()
{
    TickContainer->AddListener(&Products);
    TickContainer->AddListener(&Positions);
    TickContainer->AddListener(&PendingOrders);
}

void TAppSession::RefreshAccount()
{
    // Before a login has stored a customer id, nothing is refreshed.
    if (!Customer.CustId.empty())
        Trading->RefreshAccount(Customer.CustId);
}

} // namespace zeb
