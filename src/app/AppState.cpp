/*
 * Holds the process-wide application state that the windows reach through App(), and adapts a
 * TAppSession to it. TSessionState copies the session's list and service pointers into the public
 * fields once, at construction, and forwards each login and account call to the session. SetApp
 * must be called before any window uses App().
 */
#include "app/AppState.h"

#include "app/AppLogin.h"
#include "app/ReportPreview.h"

namespace zeb {

namespace {
// Null until SetApp is called; SetApp(nullptr) clears it again.
TAppState* g_app = nullptr;
} // namespace

TAppState* App()
{
    return g_app;
}

void SetApp(TAppState* State)
{
    g_app = State;
}

void TAppState::ShowCustomerReport(double DateFrom, double DateTo)
{
    // Both report calls pass this state, so the report reads the same lists the windows show.
    ShowAccountReport(*this, TReportKind::Customer, DateFrom, DateTo);
}

void TAppState::ShowActivityReport(double DateFrom, double DateTo)
{
    ShowAccountReport(*this, TReportKind::Activity, DateFrom, DateTo);
}

// The session must outlive this state, which keeps a reference to it.
TSessionState::TSessionState(TAppSession& Session)
    : m_session(Session)
{
    Config = Session.Config;
    Distribution = Session.Distribution;
    Resources = Session.Resources;
    Customer = &Session.Customer;
    RootCompany = &Session.RootCompany;
    SysParams = &Session.SysParams;
    Products = &Session.Products;
    Positions = &Session.Positions;
    PendingOrders = &Session.PendingOrders;
    History = &Session.History;
    TickContainer = Session.TickContainer.get();
    Trading = Session.Trading.get();
}

bool TSessionState::BatchCloseAll() const
{
    // Read from the session on each call, so the value reflects the most recent LoadAccount.
    return m_session.BatchCloseAll;
}

bool TSessionState::Login(const std::string& UserId, const std::string& Password, std::string& ErrText,
    int& ServerIndex, int& NetLine, int AccountType)
{
    return m_session.Login(UserId, Password, ErrText, ServerIndex, NetLine, AccountType);
}

bool TSessionState::LoadAccount(std::string& ErrText, const std::function<void(int Step)>& OnProgress,
    const std::function<void()>& OnDone, const std::function<void(int Steps)>& OnStart)
{
    return m_session.LoadAccount(ErrText, OnProgress, OnDone, OnStart);
}

bool TSessionState::PrepareRegistration(std::string& ErrText)
{
    return m_session.PrepareRegistration(ErrText);
}

void TSessionState::ConnectQuotes(bool Value)
{
    m_session.ConnectQuotes(Value);
}

void TSessionState::RegisterQuoteListeners()
{
    m_session.RegisterQuoteListeners();
}

void TSessionState::RefreshAccount()
{
    m_session.RefreshAccount();
}

} // namespace zeb
