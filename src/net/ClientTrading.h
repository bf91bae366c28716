#pragma once
// TClientTrading: the trading service. One operation per message of the
// trading protocol, the dispatch of the server's pushes into the lists, and
// the re-login (307) after the connection reopened by itself.
//
// Payloads: a record payload is one record in the binary layout, a list
// payload a run of records (possibly none), a text payload the bytes of an
// identifier without length or terminator. An error reply carries an int32
// error code in its first 4 bytes; the code is also the key of the text
// resource that explains it.
//
// Everything runs on the GUI thread. SendData pumps the event loop while it
// waits, so pushes (and other requests) are handled inside any operation that
// waits for a reply.

#include "net/IPClientTrading.h"
#include "net/OrderReceipt.h"

#include "model/CustBills.h"
#include "model/Products.h"
#include "model/Protocol.h"
#include "model/Records.h"
#include "model/SysParams.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace zeb {

class TClientConfig;
class TSYSResources;
class TTickContainer;

// Window message that ends the application (the first user message + 101).
inline constexpr int kMsgSessionEnd = 1024 + 101;

// Requests are built in a buffer of this size; a record that does not fit is
// not sent.
inline constexpr std::size_t kRequestBufferSize = 8187;

// Default texts (UTF-8 literals, given out as GBK).
std::string DefaultErrorText(int32_t Code);
std::string LoginFailedText(); // "帐号或密码错误，登录失败."
std::string RegisterFailedText(); // "新建账户未知错误."
std::string PasswordFailedText(); // "修改密码失败"
std::string TradeFailedText(); // "交易发生未知错误."

class TClientTrading : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TClientTrading* Sender)>;
    using TRawDataEvent = std::function<void(TClientTrading* Sender, const uint8_t* Data, int Len)>;
    using TPostMessageEvent = std::function<void(TClientTrading* Sender, int Msg)>;

    explicit TClientTrading(QObject* Parent = nullptr);
    ~TClientTrading() override;

    // Owned; Compress and AutoReconnect on.
    TIPClientTrading* Trading;
    // Copied into Trading->TimeOut at every SetConnected(true).
    int32_t TimeOut = 5000;

    // Owned by the application data module; set once after construction.
    TClientConfig* Config = nullptr;
    TCompParams* CompParams = nullptr;
    TProducts* Products = nullptr;
    TCompanyItem* Company = nullptr;
    TCustomerItem* Customer = nullptr;
    TSYSParams* SysParams = nullptr;
    TSYSResources* Resources = nullptr;
    TTickContainer* TickContainer = nullptr;
    TCustBills* Positions = nullptr;
    TCustBills* PendingOrders = nullptr;
    TCustTradeLogs* TradeLogs = nullptr;
    TCustHistorys* History = nullptr;
    TMails* Mails = nullptr;

    // 0 until the first successful customer login, 1 from then on.
    uint8_t LoginKind = 0;
    // The order dialog that is open, or null; receipts go to it.
    TOrderReceiptTarget* OrderDialog = nullptr;

    TNotifyEvent OnCompanyChanged;
    TNotifyEvent OnCustomerChanged;
    TNotifyEvent OnProductsChanged;
    TNotifyEvent OnPositionsChanged;
    TNotifyEvent OnPendingChanged;
    TNotifyEvent OnHistoryChanged;
    TNotifyEvent OnMailsChanged;
    TRawDataEvent OnRawData;
    // Posted (queued) window messages to the main window: kMsgSessionEnd.
    TPostMessageEvent OnPostMessage;
    // Raised after every re-login attempt, with its result; for monitoring.
    std::function<void(TClientTrading* Sender, bool Ok)> OnRelogin;

    // Virtual, like CustomerLogin and TestLine, so that the login procedures
    // can be tried against a scripted service.
    virtual bool Connected() const;
    virtual void SetConnected(bool Value);

    // The text of an error code: the text resource of Code in the empty
    // scope with Default, or Default when there are no resources.
    std::string ErrorText(int32_t Code, const std::string& Default) const;
    std::string ErrorText(int32_t Code) const { return ErrorText(Code, DefaultErrorText(Code)); }

    virtual bool CustomerLogin(TCustomerItem& Cust, int32_t& ErrCode);
    bool CustomerRelogin(TCustomerItem& Cust, std::string& ErrText);
    bool GetSysParams(TSYSParams& Params, std::string& ErrText);
    bool GetCompany(const std::string& CompId, TCompanyItem& Comp, std::string& ErrText);
    bool GetCustomer(const std::string& CustId, TCustomerItem& Cust, std::string& ErrText);
    bool GetProducts(TProducts& Prods, std::string& ErrText);
    bool GetCompParams(const std::string& CompId, TCompParams& Params);
    bool QueryBills(const TCustBill_Query& Query, TCustBills& Bills);
    bool QueryBillsByState(
        const std::string& CustId, int32_t BillState, std::string& ErrText, TCustBills& Bills);
    bool QueryHistory(const TCustBill_Query& Query, TCustHistorys& Historys);
    bool QueryHistoryRange(const std::string& CustId, int32_t BillState, TCustHistorys& Historys,
        double DateFrom, double DateTo);
    bool QueryFunds(const TCustFund_Query& Query, TCustFunds& Funds);
    bool QueryFundSumms(const TCustFund_Query& Query, TCustFundSumms& Summs);
    bool RegisterCustomer(TCustomerItem& Cust, std::string& ErrText);
    bool ChangePassword(
        const std::string& CustId, uint8_t Kind, const std::string& NewDigest, std::string& ErrText);
    // Receipt: the decoded 24 bytes when the reply had them.
    bool DeletePendingOrder(
        const TCustBillItem& Bill, std::string& ErrText, TOrderReceipt* Receipt = nullptr);
    bool ModifyOrder(const TCustBillItem& Bill, std::string& ErrText, TOrderReceipt* Receipt = nullptr);
    bool SendNewOrder(const TCustBillItem& Bill, std::string& ErrText);
    bool SendCloseOrder(const TCustBillItem& Bill, std::string& ErrText);
    bool RefreshAccount(const std::string& CustId);
    bool CloseAll(const std::string& CustId);
    bool NotifyReady();

    // Pushed messages (and late replies) by code.
    void DoPushData(uint16_t Code, int Len, const uint8_t* Data);

    // Line test: a temporary connection (time-out 1000 ms, compression and
    // the configured proxy) times one echo request. Elapsed in ms.
    virtual bool TestLine(const std::string& Host, int Port, int& ElapsedMs);
    // 0 no line, 1 line A, 2 line B; identical texts give 1 untested.
    int CompareLines(const std::string& HostA, const std::string& HostB, int Port);

private:
    // The reply to one request; Data stays valid until the next request.
    struct TReply {
        uint16_t Code = 0;
        int Len = 0;
        const uint8_t* Data = nullptr;
    };
    // Send a payload (a text, or a record in the binary layout) and wait for
    // the reply. False when the record does not fit the request buffer
    // (kErrSerialize; nothing is sent) or no reply came (kErrNetwork); the
    // text of that code goes to ErrText when one is given.
    bool request(
        uint16_t Code, const void* Payload, std::size_t Len, TReply& Reply, std::string* ErrText = nullptr);
    bool request(uint16_t Code, const std::string& Text, TReply& Reply, std::string* ErrText = nullptr);
    bool requestRecord(
        uint16_t Code, const TCollectionItemEx& Item, TReply& Reply, std::string* ErrText = nullptr);
    bool orderReply(uint16_t Code, const TCustBillItem& Bill, std::string& ErrText, TOrderReceipt* Receipt);
    bool postRecord(uint16_t Code, const TCollectionItemEx& Item, std::string& ErrText);
    // Sends one query record and reads a list reply whose code is one of
    // Accepted into Into (cleared first when ClearOnRead).
    bool queryList(uint16_t Code, const TCollectionItemEx& Query, std::initializer_list<uint16_t> Accepted,
        TCollectionEx& Into, bool ClearOnRead);
    void onConnected();
    // Read a record or list into its target and raise its change event; false
    // for a payload that does not read.
    bool readCustomer(const uint8_t* Data, int Len, TCustomerItem& Cust);
    bool readCompany(const uint8_t* Data, int Len, TCompanyItem& Comp);
    bool readProducts(const uint8_t* Data, int Len, TProducts& Prods);
    void mergeBills(const uint8_t* Data, int Len, TCustBills* Target, int Kind);
};

} // namespace zeb
