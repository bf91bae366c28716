#pragma once
// The logged-in account's state and the procedures that fill it: the login
// handshake with the server and line choice, the nine-step account loading,
// the connection before a registration, and the quote connection.
//
// TAppSession owns the business lists and the two services in the order the
// application creates them; the configuration, the distribution descriptor
// and the text resources stay with the caller.

#include "net/ClientTrading.h"

#include "Public/ClientConfig.h"
#include "model/CustBills.h"
#include "model/Products.h"
#include "model/Records.h"
#include "model/SYSResources.h"
#include "model/SoftDistribution.h"
#include "model/SysParams.h"
#include "model/TickContainer.h"

#include <functional>
#include <memory>
#include <string>

namespace zeb {

class TAppSession {
public:
    // Config is required; Distribution is needed by a login without the
    // DEBUG switch; Resources may be null (default texts then).
    TAppSession(TClientConfig* Config, TSoftDistribution* Distribution, TSYSResources* Resources);
    ~TAppSession();
    TAppSession(const TAppSession&) = delete;
    TAppSession& operator=(const TAppSession&) = delete;

    TClientConfig* Config;
    TSoftDistribution* Distribution;
    TSYSResources* Resources;

    // Owned, created in this order; the links are set by the constructor.
    TCustomerItem Customer; // linked to Positions and PendingOrders
    TSYSParams SysParams;
    TCompanyItem RootCompany;
    TCompanyItem Company;
    TCompParams CompParams;
    TProducts Products; // linked to CompParams
    TCustBills Positions { TCustBills::kPositions }; // linked to Products, SysParams
    TCustBills PendingOrders { TCustBills::kPendingOrders };
    TCustTradeLogs TradeLogs;
    TCustHistorys History;
    TMails Mails;
    std::unique_ptr<TTickContainer> TickContainer; // with its quote link
    std::unique_ptr<TClientTrading> Trading; // time-out 25000 ms

    // Read from the system parameters after login.
    int32_t PendBillUseMrg = 0;
    bool BatchCloseAll = false;

    // AccountType: 0 practice, 1 live. NetLine in: 0 automatic, 1 line A,
    // 2 line B; out: the line used. ServerIndex out: 1..5.
    bool Login(const std::string& UserId, const std::string& Password, std::string& ErrText, int& ServerIndex,
        int& NetLine, int AccountType);
    bool LoadAccount(std::string& ErrText, const std::function<void(int Step)>& OnProgress = {},
        const std::function<void()>& OnDone = {}, const std::function<void(int Steps)>& OnStart = {});
    bool PrepareRegistration(std::string& ErrText);
    void ConnectQuotes(bool Value);
    void RegisterQuoteListeners();
    void RefreshAccount();

    // Replaces the trading service (wired to the lists above, time-out
    // 25000 ms); the old one is freed.
    void SetTrading(std::unique_ptr<TClientTrading> Service);

    // Closes the trading link and points the configuration at server K
    // (1..5) with Line (1: line-A hosts, otherwise line B), then connects.
    void ConnectServer(int K, int Line);

private:
    int searchLine();
};

} // namespace zeb
