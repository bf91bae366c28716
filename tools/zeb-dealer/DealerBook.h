#pragma once
// TDealerBook: the dealer's accounts, bills and prices, and the handling of
// every trading request. No sockets here: replies are returned, pushes go to
// a callback by account, so the whole book runs on one thread.

#include "DealerData.h"

#include "model/Protocol.h"
#include "model/TickRec.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zeb::dealer {

// Bill states beyond the two the terminal keeps: a closed position, a
// cancelled pending order. Any of them takes the bill out of the lists.
inline constexpr int32_t kBillClosed = 3;
inline constexpr int32_t kBillCancelled = 4;
// Largest quantity of one order, in quantity steps.
inline constexpr int32_t kMaxOrderQty = 1000;

struct TAccount {
    TCustomerItem Customer;
    std::string Digest; // password digest
    bool Disabled = false;
    std::unique_ptr<TCustBills> Positions;
    std::unique_ptr<TCustBills> Pending;
    TCustHistorys History;
    TCustFunds Funds;
    TMails Mails;
};

struct TReply {
    uint16_t Code = 0;
    std::string Payload;
};

class TDealerBook {
public:
    // Push(CustId, Code, Payload): a message for every session of the account.
    using TPushFn = std::function<void(const std::string& CustId, uint16_t Code, const std::string& Payload)>;

    TDealerBook(TDealerData& Data, TPushFn Push);
    ~TDealerBook();

    TDealerData& Data() { return m_data; }
    TAccount* FindAccount(std::string_view CustId);
    TProductItem* FindProduct(std::string_view Symbol);

    // 306 and 307: 0 and CustId set on success, else the error code.
    int32_t Login(const uint8_t* P, int Len, std::string& CustId);
    // A request of a logged-in session (CustId empty when not logged in).
    // Requests that expect a reply fill Reply; one-way messages leave its
    // code 0.
    void Handle(const std::string& CustId, uint16_t Code, const uint8_t* P, int Len, TReply& Reply);

    // A new quote: product prices and rates, bill figures, pending orders that
    // the market crossed, stop-loss and take-profit levels.
    void ApplyQuote(const TTickRec& Tick);

    // Control channel: a message to one account (texts UTF-8). False for an
    // unknown account.
    bool SendMail(std::string_view CustId, std::string_view Subject, std::string_view Text);

    // Encoders of record payloads.
    static std::string EncodeItem(const TCollectionItemEx& Item);
    static std::string EncodeList(const TCollectionEx& List);

private:
    TAccount& addAccount(const TAccountEntry& Entry);
    std::string nextBillId();
    int32_t nextFId() { return ++m_fid; }

    void pushCustomer(TAccount& A);
    void pushBill(TAccount& A, uint16_t Code, const TCustBillItem& Bill);
    void pushReceipt(TAccount& A, uint16_t Code, const TOrderReceipt& R);

    void newOrder(TAccount& A, const uint8_t* P, int Len);
    // The bill a new order request makes for A (the request as it came when
    // its product is unknown).
    static void fillBill(
        const TAccount& A, const TCustBillItem& Req, const TProductItem* Product, TCustBillItem& Bill);
    // The stop-loss, take-profit and entry levels of a new order against the
    // product's bounds; 0 or an error code.
    static int32_t checkOrderLevels(
        const TCustBillItem& Req, const TProductItem& Product, bool Market, bool StopEntry);
    // Books Bill as a pending order at its entry price.
    void placePending(TAccount& A, TCustBillItem& Bill, const TProductItem& Product, double MarketPrice);
    void closeOrder(TAccount& A, const uint8_t* P, int Len);
    void closeAll(TAccount& A);
    void deletePending(TAccount& A, const uint8_t* P, int Len, TReply& Reply);
    void modifyOrder(TAccount& A, const uint8_t* P, int Len, TReply& Reply);
    void refresh(TAccount& A);

    // Checks common to every new bill; 0 or an error code.
    int32_t checkTradable(TAccount& A, const TProductItem* Product);
    // Margin a bill of Amount units needs at the current rate.
    static double marginOf(const TCustBillItem& Bill, const TProductItem& Product);
    int32_t checkMargin(TAccount& A, double Needed);
    // Opens Bill as a position at Price: commission, margin and figures.
    void openPosition(TAccount& A, TCustBillItem& Bill, const TProductItem& Product, double Price);
    // Closes Qty steps of Position at the market (all of it when Qty is the
    // open quantity); books profit, commission and history. The position is
    // removed when nothing stays open. Returns the closing bill number and
    // price in the receipt.
    TOrderReceipt closePosition(TAccount& A, TCustBillItem& Position, int32_t Qty,
        std::string& HistoryPayload, std::string& BillPayload);
    void addFund(TAccount& A, const char* Type, double Amount, const TCustBillItem* Bill, double ClosePrice,
        std::string_view Text);
    void fillPending(TAccount& A, int Index, const TProductItem& Product);

    void getCustomer(TAccount& A, const uint8_t* P, int Len, TReply& Reply);
    void queryBills(TAccount& A, const uint8_t* P, int Len, TReply& Reply);
    void queryHistory(TAccount& A, const uint8_t* P, int Len, TReply& Reply);
    void queryFunds(TAccount& A, const uint8_t* P, int Len, TReply& Reply);
    void queryFundSumms(TAccount& A, const uint8_t* P, int Len, TReply& Reply);
    void changePassword(TAccount& A, const uint8_t* P, int Len, TReply& Reply);
    void registerCustomer(const uint8_t* P, int Len, TReply& Reply);

    TDealerData& m_data;
    TPushFn m_push;
    // Keyed by the upper-cased account number.
    std::map<std::string, std::unique_ptr<TAccount>> m_accounts;
    int64_t m_billSeq = 10000000;
    int32_t m_fid = 0;
    int32_t m_nextRegistered = 2001;
};

} // namespace zeb::dealer
