#pragma once
// What the windows need of the application state: the lists they show, the
// services they call and the login procedures. The windows reach it through
// App(); the terminal's entry and the tests set it.

#include <functional>
#include <string>

namespace zeb {

class TClientConfig;
class TSoftDistribution;
class TSYSResources;
class TCustomerItem;
class TCompanyItem;
class TSYSParams;
class TProducts;
class TCustBills;
class TCustHistorys;
class TTickContainer;
class TClientTrading;
class TAppSession;

class TAppState {
public:
    virtual ~TAppState() = default;

    TClientConfig* Config = nullptr;
    TSoftDistribution* Distribution = nullptr;
    TSYSResources* Resources = nullptr;
    TCustomerItem* Customer = nullptr;
    TCompanyItem* RootCompany = nullptr;
    TSYSParams* SysParams = nullptr;
    TProducts* Products = nullptr;
    TCustBills* Positions = nullptr;
    TCustBills* PendingOrders = nullptr;
    TCustHistorys* History = nullptr;
    TTickContainer* TickContainer = nullptr;
    TClientTrading* Trading = nullptr;

    virtual bool BatchCloseAll() const = 0;
    virtual bool Login(const std::string& UserId, const std::string& Password, std::string& ErrText,
        int& ServerIndex, int& NetLine, int AccountType)
        = 0;
    virtual bool LoadAccount(std::string& ErrText, const std::function<void(int Step)>& OnProgress,
        const std::function<void()>& OnDone, const std::function<void(int Steps)>& OnStart)
        = 0;
    virtual bool PrepareRegistration(std::string& ErrText) = 0;
    virtual void ConnectQuotes(bool Value) = 0;
    virtual void RegisterQuoteListeners() = 0;
    virtual void RefreshAccount() = 0;
    // The account reports of a date range, in their preview (or the layout
    // designer with ReportDesign).
    virtual void ShowCustomerReport(double DateFrom, double DateTo);
    virtual void ShowActivityReport(double DateFrom, double DateTo);
};

// The state of the running terminal; null before the entry sets it.
TAppState* App();
void SetApp(TAppState* State);

// The state over a session and the configuration, descriptor and text
// resources that it was made with.
class TSessionState : public TAppState {
public:
    explicit TSessionState(TAppSession& Session);
    bool BatchCloseAll() const override;
    bool Login(const std::string& UserId, const std::string& Password, std::string& ErrText, int& ServerIndex,
        int& NetLine, int AccountType) override;
    bool LoadAccount(std::string& ErrText, const std::function<void(int Step)>& OnProgress,
        const std::function<void()>& OnDone, const std::function<void(int Steps)>& OnStart) override;
    bool PrepareRegistration(std::string& ErrText) override;
    void ConnectQuotes(bool Value) override;
    void RegisterQuoteListeners() override;
    void RefreshAccount() override;

private:
    TAppSession& m_session;
};

} // namespace zeb
