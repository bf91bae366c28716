/*
 * Runs the client side of the trading connection. It wraps a TIPClientTrading, configures it from
 * Config and turns each operation into either a blocking request with a reply or a one-way post.
 * Outgoing records are serialized through TRecordPayload into a fixed-size buffer. Replies come
 * back in a TReply, are checked against the expected codes and are read into the caller's objects;
 * failures become texts through ErrorText. Server pushes arrive in DoPushData, which updates the
 * shared customer, company, product, bill, history and mail objects and fires the matching change
 * events. After a reconnect, onConnected logs in again with the stored customer record.
 */
#include "net/ClientTrading.h"

#include "Public/ClientConfig.h"
#include "Public/Codec.h"
#include "Public/Log.h"
#include "model/SYSResources.h"
#include "model/TickContainer.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace zeb {

namespace {

using TRequestBuffer = std::array<uint8_t, kRequestBufferSize>;

std::string gbk(const char* Utf8)
{
    // The UTF-8 literal goes through Utf8ToGbk, so every default error text is returned in that
    // encoding.
    return Utf8ToGbk(Utf8);
}

} // namespace

std::string DefaultErrorText(int32_t Code)
{
    // kErrTrade shares TradeFailedText. Every code not listed, including server login rejections,
    // falls back to LoginFailedText.
    switch (Code) {
    case kErrUnknown:
        return gbk("未知的错误.");
    case kErrNetwork:
        return gbk("网络连接无效或操作超时网络连接无效或操作超时");
    case kErrSerialize:
        return gbk("对象序列化错误");
    case kErrTrade:
        return TradeFailedText();
    default:
        return LoginFailedText();
    }
}

std::string LoginFailedText()
{
    return gbk("帐号或密码错误，登录失败.");
}
std::string RegisterFailedText()
{
    return gbk("新建账户未知错误.");
}
std::string PasswordFailedText()
{
    return gbk("修改密码失败");
}
std::string TradeFailedText()
{
    return gbk("交易发生未知错误.");
}

TClientTrading::TClientTrading(QObject* Parent)
    : QObject(Parent)
    , Trading(new TIPClientTrading(this))
{
    Trading->Compress = true;
    // With AutoReconnect set, the OnConnected handler runs after each reconnection, and that is
    // where the automatic re-login starts.
    Trading->AutoReconnect = true;
    Trading->OnPushData = [this](TIPClientTrading*, uint16_t Code, int Len, const uint8_t* Data) {
        DoPushData(Code, Len, Data);
    };
    Trading->OnConnected = [this](TIPClientBase*, const std::string&, int) { onConnected(); };
    Trading->OnDisconnected = [](TIPClientBase*, const std::string&, int) {};
}

TClientTrading::~TClientTrading()
{
    // The connection's events must not reach a half-destroyed service.
    Trading->OnPushData = nullptr;
    Trading->OnConnected = nullptr;
    Trading->OnDisconnected = nullptr;
    // The connection is closed only after the handlers are cleared, so closing cannot call back
    // into this object.
    Trading->SetConnected(false);
}

bool TClientTrading::Connected() const
{
    return Trading->Connected();
}

void TClientTrading::SetConnected(bool Value)
{
    // Asking for the state it is already in does nothing, so SetConnected(true) on a live
    // connection does not reapply the Config settings.
    if (Value == Connected())
        return;
    if (!Value) {
        Trading->SetConnected(false);
        return;
    }
    // Any existing connection is dropped before the settings change. Without Config, the previous
    // host, port and proxy values are kept.
    Trading->SetConnected(false);
    Trading->TimeOut = TimeOut;
    if (Config) {
        Trading->RemoteHost = Config->ZEB_Host;
        Trading->RemotePort = Config->Trade_Port;
        Trading->FirewallType = static_cast<uint8_t>(Config->ProxyIs);
        Trading->FirewallHost = Config->ProxyHost;
        Trading->FirewallPort = Config->ProxyPort;
        Trading->FirewallUser = Config->ProxyUser;
        Trading->FirewallPassword = Config->ProxyPassword;
    }
    Trading->SetConnected(true);
}

std::string TClientTrading::ErrorText(int32_t Code, const std::string& Default) const
{
    // The lookup passes an empty section name and falls back to Default when the code has no
    // resource text.
    if (Resources)
        return Resources->GetResCode("", Code, Default);
    return Default;
}

namespace {

// A record in the binary layout, as it goes into a request.
struct TRecordPayload {
    // Members are initialized in declaration order. Buf and Len come before Ok, so both are zeroed
    // before WriteToBuf fills them; if Ok were declared first, the later zeroing would wipe what
    // was written.
    explicit TRecordPayload(const TCollectionItemEx& Item)
        : Ok(Item.WriteToBuf(Buf.data(), Buf.size(), Len))
    {
    }
    TRequestBuffer Buf {};
    std::size_t Len = 0;
    bool Ok;
};

} // namespace

bool TClientTrading::request(
    uint16_t Code, const void* Payload, std::size_t Len, TReply& Reply, std::string* ErrText)
{
    // A false return means the transport failed. The reply code is left for each caller to check.
    if (Trading->SendData(Code, Payload, static_cast<int>(Len), Reply.Len, Reply.Data, Reply.Code))
        return true;
    // ErrText is optional; passing null skips the text lookup.
    if (ErrText)
        *ErrText = ErrorText(kErrNetwork);
    return false;
}

bool TClientTrading::request(uint16_t Code, const std::string& Text, TReply& Reply, std::string* ErrText)
{
    return request(Code, Text.data(), Text.size(), Reply, ErrText);
}

bool TClientTrading::requestRecord(
    uint16_t Code, const TCollectionItemEx& Item, TReply& Reply, std::string* ErrText)
{
    const TRecordPayload rec(Item);
    // A record that does not fit the fixed request buffer is reported as a serialization error,
    // and nothing is sent.
    if (!rec.Ok) {
        if (ErrText)
            *ErrText = ErrorText(kErrSerialize);
        return false;
    }
    return request(Code, rec.Buf.data(), rec.Len, Reply, ErrText);
}

bool TClientTrading::CustomerLogin(TCustomerItem& Cust, int32_t& ErrCode)
{
    // Written once: a push handled inside a wait may change Cust, and every
    // attempt must send the same record.
    const TRecordPayload rec(Cust);
    if (!rec.Ok) {
        ErrCode = kErrSerialize;
        return false;
    }
    ErrCode = kErrNetwork;
    // Only network failures are retried, up to three attempts in total. Example: the first attempt
    // fails to send, so it is retried. On the second, the server rejects the login, ErrCode
    // becomes the server's code, and the loop ends unless that code equals kErrNetwork.
    for (int attempt = 0; attempt < 3 && ErrCode == kErrNetwork; ++attempt) {
        TReply reply;
        if (!request(tcCustomerLogin, rec.Buf.data(), rec.Len, reply)) {
            ErrCode = kErrNetwork;
            continue;
        }
        // LoginKind 1 and bOnline 1 are exactly what onConnected requires before it logs in again.
        if (reply.Code == tcLoginOk) {
            Cust.bOnline = 1;
            LoginKind = 1;
            return true;
        }
        ErrCode = ErrorCodeOf(reply.Data, reply.Len);
    }
    return false;
}

bool TClientTrading::CustomerRelogin(TCustomerItem& Cust, std::string& ErrText)
{
    TReply reply;
    if (!requestRecord(tcCustomerRelogin, Cust, reply, &ErrText))
        return false;
    if (reply.Code == tcLoginOk)
        return true;
    // The server's error code is mapped to a resource text, with LoginFailedText as the fallback.
    ErrText = ErrorText(ErrorCodeOf(reply.Data, reply.Len), LoginFailedText());
    return false;
}

bool TClientTrading::GetSysParams(TSYSParams& Params, std::string& ErrText)
{
    TReply reply;
    if (!request(tcGetSysParams, nullptr, 0, reply, &ErrText))
        return false;
    // An unexpected reply code returns false and leaves ErrText untouched.
    if (reply.Code != tcGetSysParams)
        return false;
    if (!Params.ReadFromBuf(reply.Data, static_cast<std::size_t>(reply.Len), true, false)) {
        ErrText = ErrorText(kErrUnknown);
        return false;
    }
    return true;
}

bool TClientTrading::readCompany(const uint8_t* Data, int Len, TCompanyItem& Comp)
{
    // Online is kept across the read, because the server's record would otherwise overwrite the
    // local state. It is restored whether the read succeeds or not.
    const int32_t online = Comp.Online;
    std::size_t used = 0;
    const bool ok = Comp.ReadObjectFromBuf(Data, static_cast<std::size_t>(Len), used);
    Comp.Online = online;
    if (ok && OnCompanyChanged)
        OnCompanyChanged(this);
    return ok;
}

bool TClientTrading::GetCompany(const std::string& CompId, TCompanyItem& Comp, std::string& ErrText)
{
    TReply reply;
    if (!request(tcGetCompany, CompId, reply, &ErrText))
        return false;
    if (reply.Code != tcGetCompany)
        return false;
    if (!readCompany(reply.Data, reply.Len, Comp)) {
        ErrText = ErrorText(kErrUnknown);
        return false;
    }
    return true;
}

bool TClientTrading::readCustomer(const uint8_t* Data, int Len, TCustomerItem& Cust)
{
    const int32_t online = Cust.bOnline;
    const std::string digest = Cust.password;
    std::size_t used = 0;
    const bool ok = Cust.ReadObjectFromBuf(Data, static_cast<std::size_t>(Len), used);
    Cust.bOnline = online;
    // The re-login sends this record back: a server record without the
    // password digest would make every re-login fail.
    if (Cust.password.empty())
        Cust.password = digest;
    if (!ok)
        return false;
    // The account is recalculated and the change event fired only after a successful read.
    Cust.RecalcAccount(false);
    if (OnCustomerChanged)
        OnCustomerChanged(this);
    return true;
}

bool TClientTrading::GetCustomer(const std::string& CustId, TCustomerItem& Cust, std::string& ErrText)
{
    TReply reply;
    if (!request(tcGetCustomer, CustId, reply, &ErrText))
        return false;
    if (reply.Code != tcGetCustomer || !readCustomer(reply.Data, reply.Len, Cust)) {
        ErrText = ErrorText(kErrUnknown);
        return false;
    }
    return true;
}

bool TClientTrading::readProducts(const uint8_t* Data, int Len, TProducts& Prods)
{
    if (!Prods.ReadFromBuf(Data, static_cast<std::size_t>(Len), true, false))
        return false;
    if (TickContainer) {
        // Each product is registered as a quote symbol while the product list is locked. AddSymbol
        // leaves existing symbols as they are, so re-reading the products keeps their quote
        // histories and settings.
        std::lock_guard lock(Prods.Mutex());
        for (int i = 0; i < Prods.Count(); ++i) {
            const TProductItem* p = Prods.Items(i);
            TickContainer->AddSymbol(p->Symbol, p->DSymbol, p->dUnit, p->Pips);
        }
    }
    if (OnProductsChanged)
        OnProductsChanged(this);
    return true;
}

bool TClientTrading::GetProducts(TProducts& Prods, std::string& ErrText)
{
    TReply reply;
    if (!request(tcGetProducts, nullptr, 0, reply, &ErrText))
        return false;
    if (reply.Code != tcGetProducts || !readProducts(reply.Data, reply.Len, Prods)) {
        ErrText = ErrorText(kErrUnknown);
        return false;
    }
    return true;
}

bool TClientTrading::GetCompParams(const std::string& CompId, TCompParams& Params)
{
    TReply reply;
    // The server's reply code is not turned into an error text here; a failure simply returns
    // false.
    if (!request(tcGetCompParams, CompId, reply) || reply.Code != tcGetCompParams)
        return false;
    return Params.ReadFromBuf(reply.Data, static_cast<std::size_t>(reply.Len), true, false);
}

// The reply is accepted when its code is any of the codes in Accepted. Otherwise the call returns
// false and Into is not read.
bool TClientTrading::queryList(uint16_t Code, const TCollectionItemEx& Query,
    std::initializer_list<uint16_t> Accepted, TCollectionEx& Into, bool ClearOnRead)
{
    TReply reply;
    if (!requestRecord(Code, Query, reply))
        return false;
    if (std::find(Accepted.begin(), Accepted.end(), reply.Code) == Accepted.end())
        return false;
    return Into.ReadFromBuf(reply.Data, static_cast<std::size_t>(reply.Len), ClearOnRead, false);
}

bool TClientTrading::QueryBills(const TCustBill_Query& Query, TCustBills& Bills)
{
    // Bills is emptied first, and the read passes false for the clear flag. The accepted codes
    // include the position and pending replace codes as well as the list reply.
    Bills.Clear();
    return queryList(tcQueryBills, Query, { tcQueryBills, tcListReply, tcPositionsReplace, tcPendingReplace },
        Bills, false);
}

bool TClientTrading::QueryBillsByState(
    const std::string& CustId, int32_t BillState, std::string& ErrText, TCustBills& Bills)
{
    TCustBill_Query q;
    q.BillState = BillState;
    q.CustId = CustId;
    q.CustiType = -1;
    q.subCust = 1;
    const bool ok = QueryBills(q, Bills);
    // The error text reports a network error when the connection is down, and an unknown error
    // otherwise.
    if (!ok)
        ErrText = ErrorText(Connected() ? kErrUnknown : kErrNetwork);
    return ok;
}

bool TClientTrading::QueryHistory(const TCustBill_Query& Query, TCustHistorys& Historys)
{
    Historys.Clear();
    return queryList(tcQueryHistory, Query, { tcQueryHistory }, Historys, true);
}

bool TClientTrading::QueryHistoryRange(
    const std::string& CustId, int32_t BillState, TCustHistorys& Historys, double DateFrom, double DateTo)
{
    TCustBill_Query q;
    q.BillState = BillState;
    q.CustId = CustId;
    q.CustiType = -1;
    q.subCust = 1;
    q.dtStart = DateFrom;
    q.dtEnd = DateTo;
    return QueryHistory(q, Historys);
}

bool TClientTrading::QueryFunds(const TCustFund_Query& Query, TCustFunds& Funds)
{
    // Unlike the other queries, Funds is not emptied beforehand; the read itself passes true for
    // the clear flag.
    return queryList(tcQueryFunds, Query, { tcQueryFunds, tcListReply }, Funds, true);
}

bool TClientTrading::QueryFundSumms(const TCustFund_Query& Query, TCustFundSumms& Summs)
{
    Summs.Clear();
    return queryList(tcQueryFundSumms, Query, { tcQueryFundSumms, tcListReply }, Summs, false);
}

bool TClientTrading::RegisterCustomer(TCustomerItem& Cust, std::string& ErrText)
{
    TReply reply;
    if (!requestRecord(tcRegisterCustomer, Cust, reply, &ErrText))
        return false;
    if (reply.Code != tcOk) {
        ErrText = ErrorText(ErrorCodeOf(reply.Data, reply.Len), RegisterFailedText());
        return false;
    }
    std::size_t used = 0;
    // On tcOk, the reply body is read back into Cust, so Cust takes the server's version of the
    // new account.
    if (!Cust.ReadObjectFromBuf(reply.Data, static_cast<std::size_t>(reply.Len), used)) {
        ErrText = ErrorText(kErrSerialize);
        return false;
    }
    return true;
}

bool TClientTrading::ChangePassword(
    const std::string& CustId, uint8_t Kind, const std::string& NewDigest, std::string& ErrText)
{
    TReply reply;
    if (!request(tcChangePassword, BuildPasswordChange(CustId, Kind, NewDigest), reply, &ErrText))
        return false;
    if (reply.Code == tcOk)
        return true;
    ErrText = ErrorText(ErrorCodeOf(reply.Data, reply.Len), PasswordFailedText());
    return false;
}

bool TClientTrading::orderReply(
    uint16_t Code, const TCustBillItem& Bill, std::string& ErrText, TOrderReceipt* Receipt)
{
    TReply reply;
    if (!requestRecord(Code, Bill, reply, &ErrText))
        return false;
    TOrderReceipt r;
    // The receipt is decoded before the reply code is checked. A body that does not decode gives
    // the trade error even with tcOk, and Receipt is still filled when the server rejects the
    // order.
    if (!TOrderReceipt::Decode(reply.Data, static_cast<std::size_t>(reply.Len), r)) {
        ErrText = ErrorText(kErrTrade);
        return false;
    }
    if (Receipt)
        *Receipt = r;
    if (reply.Code == tcOk && r.Accepted())
        return true;
    // The receipt's MessageId is mapped to a resource text, with TradeFailedText as the fallback.
    ErrText = ErrorText(r.MessageId, TradeFailedText());
    return false;
}

bool TClientTrading::DeletePendingOrder(
    const TCustBillItem& Bill, std::string& ErrText, TOrderReceipt* Receipt)
{
    return orderReply(tcDeletePendingOrder, Bill, ErrText, Receipt);
}

bool TClientTrading::ModifyOrder(const TCustBillItem& Bill, std::string& ErrText, TOrderReceipt* Receipt)
{
    return orderReply(tcModifyOrder, Bill, ErrText, Receipt);
}

bool TClientTrading::postRecord(uint16_t Code, const TCollectionItemEx& Item, std::string& ErrText)
{
    const TRecordPayload rec(Item);
    if (!rec.Ok) {
        ErrText = ErrorText(kErrSerialize);
        return false;
    }
    // No reply is awaited here. The result only tells whether the record could be posted.
    if (!Trading->PostData(Code, rec.Buf.data(), static_cast<int>(rec.Len))) {
        ErrText = ErrorText(kErrNetwork);
        return false;
    }
    return true;
}

bool TClientTrading::SendNewOrder(const TCustBillItem& Bill, std::string& ErrText)
{
    return postRecord(tcNewOrder, Bill, ErrText);
}

bool TClientTrading::SendCloseOrder(const TCustBillItem& Bill, std::string& ErrText)
{
    return postRecord(tcCloseOrder, Bill, ErrText);
}

bool TClientTrading::RefreshAccount(const std::string& CustId)
{
    return Trading->PostData(tcRefreshAccount, CustId.data(), static_cast<int>(CustId.size()));
}

bool TClientTrading::CloseAll(const std::string& CustId)
{
    return Trading->PostData(tcCloseAll, CustId.data(), static_cast<int>(CustId.size()));
}

bool TClientTrading::NotifyReady()
{
    return Trading->PostData(tcNotifyReady, nullptr, 0);
}

void TClientTrading::mergeBills(const uint8_t* Data, int Len, TCustBills* Target, int Kind)
{
    // The pushed bills are read into a temporary collection of the given kind and then merged into
    // Target. A bad payload or a null Target changes nothing and fires no event.
    auto pushed = std::make_unique<TCustBills>(Kind);
    if (!pushed->ReadFromBuf(Data, static_cast<std::size_t>(Len), true, false) || !Target)
        return;
    Target->MergeBills(*pushed);
    // Kind selects the event: positions fire OnPositionsChanged, any other kind fires
    // OnPendingChanged.
    const TNotifyEvent& changed = Kind == TCustBills::kPositions ? OnPositionsChanged : OnPendingChanged;
    if (changed)
        changed(this);
}

void TClientTrading::DoPushData(uint16_t Code, int Len, const uint8_t* Data)
{
    // A negative length, or a non-empty payload with no data, is dropped before any handler runs.
    if (Len < 0 || (Len > 0 && !Data))
        return;
    const auto size = static_cast<std::size_t>(Len);
    // The event follows whether the payload read or not.
    auto readList = [&](TCollectionEx* List, bool Clear, const TNotifyEvent& Changed) {
        if (!List)
            return;
        List->ReadFromBuf(Data, size, Clear, false);
        if (Changed)
            Changed(this);
    };
    switch (Code) {
    case tcSessionEnd: {
        // Posted: the main window ends the application once this handler and
        // any wait it runs in have returned.
        QPointer<TClientTrading> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && self->OnPostMessage)
                    self->OnPostMessage(self, kMsgSessionEnd);
            },
            Qt::QueuedConnection);
        break;
    }
    case tcGetCustomer:
        if (Customer)
            readCustomer(Data, Len, *Customer);
        break;
    case tcGetCompany:
        if (Company)
            readCompany(Data, Len, *Company);
        break;
    case tcGetProducts:
        if (Products)
            readProducts(Data, Len, *Products);
        break;
    case tcGetSysParams:
        // System parameters are replaced without any change event.
        readList(SysParams, true, nullptr);
        break;
    case tcPositionsMerge:
        mergeBills(Data, Len, Positions, TCustBills::kPositions);
        break;
    case tcPositionsReplace:
        readList(Positions, true, OnPositionsChanged);
        break;
    case tcPendingMerge:
        mergeBills(Data, Len, PendingOrders, TCustBills::kPendingOrders);
        break;
    case tcPendingReplace:
        // A pending replace clears the list under its lock and then merges the push, so only the
        // pushed pending orders remain.
        if (PendingOrders) {
            std::lock_guard lock(PendingOrders->Mutex());
            PendingOrders->Clear();
        }
        mergeBills(Data, Len, PendingOrders, TCustBills::kPendingOrders);
        break;
    case tcHistoryAppend:
    case tcQueryHistory:
        // tcHistoryAppend adds to the history, while tcQueryHistory clears it first.
        readList(History, Code == tcQueryHistory, OnHistoryChanged);
        break;
    case tcNewOrderReceipt:
    case tcPendingOrderReceipt:
    case tcCloseOrderReceipt:
    case tcCloseOrderReceipt2: {
        TOrderReceipt r;
        // A receipt is forwarded only when it decodes and an order dialog is set.
        if (TOrderReceipt::Decode(Data, size, r) && OrderDialog)
            OrderDialog->DoOrderReceipt(r);
        break;
    }
    case tcMails:
        readList(Mails, false, OnMailsChanged);
        break;
    case tcRawData:
        if (OnRawData)
            OnRawData(this, Data, Len);
        break;
    default:
        break;
    }
}

void TClientTrading::onConnected()
{
    // Re-login runs only after a successful CustomerLogin, with a customer record that is still
    // marked online.
    if (LoginKind != 1 || !Customer || Customer->bOnline != 1)
        return;
    std::string ignored;
    // The error text is discarded; a failure is only logged and reported through OnRelogin.
    const bool ok = CustomerRelogin(*Customer, ignored);
    if (!ok)
        WriteLog("TClientTrading relogin failed");
    if (OnRelogin)
        OnRelogin(this, ok);
}

bool TClientTrading::TestLine(const std::string& Host, int Port, int& ElapsedMs)
{
    // A separate short-lived client is used, with a 1000 ms timeout and the Config proxy settings,
    // so the main connection is not touched.
    auto probe = std::make_unique<TIPClientTrading>();
    probe->TimeOut = 1000;
    probe->Compress = true;
    if (Config) {
        probe->FirewallType = static_cast<uint8_t>(Config->ProxyIs);
        probe->FirewallHost = Config->ProxyHost;
        probe->FirewallPort = Config->ProxyPort;
        probe->FirewallUser = Config->ProxyUser;
        probe->FirewallPassword = Config->ProxyPassword;
    }
    return probe->TestLink(Host, Port, ElapsedMs);
}

int TClientTrading::CompareLines(const std::string& HostA, const std::string& HostB, int Port)
{
    // Identical hosts return 1 without being tested. Example: both hosts answer, msA 40 and msB
    // 25, so the result is 2; a tie also gives 2.
    if (HostA == HostB)
        return 1;
    int msA = 0, msB = 0;
    // The two hosts are tested one after the other, so a call can wait for both timeouts.
    const bool a = TestLine(HostA, Port, msA);
    const bool b = TestLine(HostB, Port, msB);
    if (a && b)
        return msA < msB ? 1 : 2;
    if (a)
        return 1;
    if (b)
        return 2;
    return 0;
}

} // namespace zeb
