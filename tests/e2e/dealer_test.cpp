// The demo dealer over loopback, driven with the terminal's own connection
// classes and records.

#include "DealerFixture.h"

#include "Public/Utils.h"

#include "model/CustBills.h"
#include "model/Products.h"
#include "model/SoftDistribution.h"
#include "model/SysParams.h"
#include "net/Framing.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <unistd.h>

namespace zeb::e2e {

namespace {

// Each test works on accounts of its own, so the tests do not depend on
// their order.
const char* const kAccounts = "login1 secret1 practice 100000\n"
                              "live1 secret2 live 20000\n"
                              "off1 secret3 practice 1000 disabled\n"
                              "seq1 pw practice\n"
                              "mkt1 pw practice\n"
                              "pend1 pw practice\n"
                              "close1 pw practice\n"
                              "mod1 pw practice\n"
                              "rej1 pw practice\n"
                              "poor1 pw practice 10\n"
                              "hist1 pw practice\n"
                              "mail1 pw practice\n"
                              "kick1 pw practice\n"
                              "drop1 pw practice\n"
                              "misc1 pw practice\n"
                              "pass1 oldpw practice\n"
                              "many1 pw practice\n"
                              "all1 pw practice\n";

// 101 answers modify, delete, password change and registration requests in these tests; 103
// accepts a login.
enum : uint16_t {
    kOk = 101,
    kLoginOk = 103,
};

// Shares one dealer process across the whole suite. Each test logs into its own account from
// kAccounts and restores any price it forces, so the tests don't depend on their order.
class DealerTest : public ::testing::Test {
protected:
    // Runs once before the first test. If the start fails, the error is kept and the pointer is
    // left null, so SetUp fails every test with the reason instead of dereferencing null.
    static void SetUpTestSuite()
    {
        s_dealer = new TDealerProcess;
        std::string error;
        // No random walk: prices move only when a test forces them.
        if (!s_dealer->Start(kAccounts, { "--rate", "0", "--seed", "7" }, error)) {
            s_startError = error;
            delete s_dealer;
            s_dealer = nullptr;
        }
    }
    // Runs after the last test; if the start failed, the pointer is already null and the delete
    // does nothing.
    static void TearDownTestSuite()
    {
        delete s_dealer;
        s_dealer = nullptr;
    }
    // A failed ASSERT in SetUp skips the test body, so no test reaches dealer() with a null
    // pointer.
    void SetUp() override { ASSERT_NE(s_dealer, nullptr) << s_startError; }

    TDealerProcess& dealer() { return *s_dealer; }

    // A logged-in session with the products and the company parameters.
    struct TSession {
        // Held on the heap so the client keeps a fixed address, because its push callback captures
        // this.
        std::unique_ptr<TTradeClient> Client;
        TProducts Products;
        TCompParams Params;
    };
    // Uses EXPECT for connect and login because ASSERT can only return from a void function. An
    // ASSERT that fails inside refreshProducts only leaves that helper, so login still goes on to
    // request the parameters.
    std::unique_ptr<TSession> login(const std::string& Id, const std::string& Password = "pw")
    {
        auto s = std::make_unique<TSession>();
        s->Client = std::make_unique<TTradeClient>(dealer().TradePort);
        EXPECT_TRUE(s->Client->Connect());
        EXPECT_EQ(s->Client->Login(Id, Password, kPractice), 0);
        refreshProducts(*s);
        uint16_t code = 0;
        std::string reply;
        // Company parameters are fetched for the id "demo"; product() reads their CanTrade flags
        // to tell tradable symbols from refused ones.
        EXPECT_TRUE(s->Client->Request(2501, "demo", code, reply));
        EXPECT_TRUE(decodeList(reply, s->Params));
        return s;
    }
    void refreshProducts(TSession& S)
    {
        uint16_t code = 0;
        std::string reply;
        // The dealer answers 2012 with the same code; an empty product list would leave product()
        // nothing to return.
        ASSERT_TRUE(S.Client->Request(2012, {}, code, reply));
        ASSERT_EQ(code, 2012);
        ASSERT_TRUE(decodeList(reply, S.Products));
        ASSERT_GT(S.Products.Count(), 0);
    }
    // A product the demo company may trade; with Refused, one it may not.
    TProductItem* product(TSession& S, bool Refused = false)
    {
        // Returns the first product with State 1 whose tradability matches the request. A product
        // with no company parameter counts as tradable, and if several parameters match one symbol
        // the last one decides. Returns null when none fits, which callers assert against.
        for (int i = 0; i < S.Products.Count(); ++i) {
            TProductItem* p = S.Products[i];
            bool canTrade = true;
            for (int j = 0; j < S.Params.Count(); ++j)
                if (SameText(S.Params[j]->Symbol, p->Symbol))
                    canTrade = S.Params[j]->CanTrade == 1;
            if (canTrade != Refused && p->State == 1)
                return p;
        }
        return nullptr;
    }
    static void marketOrder(TCustBillItem& b, const TProductItem& P, int32_t Side, int32_t Qty)
    {
        b.Symbol = P.Symbol;
        b.itype = Side;
        b.stype = kStypeMarket;
        b.Qty = Qty;
        b.State = kBillOpen;
        // BidOrAsk is asked with whether the side is a sell; the tests then expect a buy to fill
        // at the ask.
        b.OpenPrice = P.BidOrAsk(Side == kSell);
    }
    static std::string marketOrder(const TProductItem& P, int32_t Side, int32_t Qty)
    {
        TCustBillItem b;
        marketOrder(b, P, Side, Qty);
        return encodeItem(b);
    }
    // Forces a quote and waits for the dealer to confirm it.
    void forcePrice(const TProductItem& P, double Bid, double Ask)
    {
        char line[200];
        // Prints both prices with the product's own number of digits, e.g. Digit 2 and bid 1.5
        // give "1.50". The exact text check fails the test if the dealer rejects the command.
        std::snprintf(line, sizeof(line), "price %s %.*f %.*f", P.Symbol.c_str(), P.Digit, Bid, P.Digit, Ask);
        ASSERT_EQ(dealer().Command(line), "ok price " + P.Symbol);
    }
    // Opens a market position and returns it as the dealer pushed it.
    void openPosition(TCustBillItem& out, TSession& S, const TProductItem& P, int32_t Side, int32_t Qty)
    {
        // Expects the receipt push 5302 with status 5001, then the position push 5105 whose bill
        // id matches the receipt. Clearing afterwards drops the customer push and anything else,
        // so the caller's next WaitPush sees only new pushes.
        EXPECT_TRUE(S.Client->Post(5301, marketOrder(P, Side, Qty)));
        TPush push;
        EXPECT_TRUE(S.Client->WaitPush(5302, push));
        TReceipt r;
        EXPECT_TRUE(decodeReceipt(push.Payload, r));
        EXPECT_EQ(r.Status, 5001);
        EXPECT_TRUE(S.Client->WaitPush(5105, push));
        EXPECT_TRUE(decodeItem(push.Payload, out));
        EXPECT_EQ(out.BillId, r.BillId);
        S.Client->ClearPushes();
    }

    static TDealerProcess* s_dealer;
    static std::string s_startError;
};

TDealerProcess* DealerTest::s_dealer = nullptr;
std::string DealerTest::s_startError;

// ---------------------------------------------------------------- login

struct TLoginRow {
    const char* Name;
    const char* Id;
    const char* Password;
    int32_t Type;
    uint16_t Code;
    // 0 means the dealer answered with 103; any other value is the error code read from the reply.
    int32_t Expected; // 0: reply 103
};

TEST_F(DealerTest, LoginAnswersWith103OrTheErrorCode)
{
    // The expected codes follow the rows: 20003 for an unknown account or a practice account asked
    // for as live, 20004 for a disabled account, and 20005 for a wrong password, on both 306 and
    // 307.
    const TLoginRow rows[] = {
        { "right password", "login1", "secret1", kPractice, 306, 0 },
        { "password with blanks and lower case", "login1", "  SECRET1 ", kPractice, 306, 0 },
        { "relogin", "login1", "secret1", kPractice, 307, 0 },
        { "live account", "live1", "secret2", kLive, 306, 0 },
        { "wrong password", "login1", "secret2", kPractice, 306, 20005 },
        { "unknown account", "nobody", "secret1", kPractice, 306, 20003 },
        { "practice account asked as live", "login1", "secret1", kLive, 306, 20003 },
        { "disabled account", "off1", "secret3", kPractice, 306, 20004 },
        { "relogin with a wrong password", "login1", "x", kPractice, 307, 20005 },
    };
    for (const TLoginRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Each row gets a new client that is destroyed, and so disconnected, at the end of its
        // iteration, so no login state carries into the next row.
        TTradeClient c(dealer().TradePort);
        ASSERT_TRUE(c.Connect());
        EXPECT_EQ(c.Login(row.Id, row.Password, row.Type, row.Code), row.Expected);
    }
}

TEST_F(DealerTest, StartUpLinesNameEveryAccount)
{
    // The first two start-up lines match the first two entries of kAccounts; all three ports must
    // have been filled in.
    EXPECT_EQ(dealer().AccountLines.front(), "account login1 password secret1 type practice");
    EXPECT_EQ(dealer().AccountLines[1], "account live1 password secret2 type live");
    EXPECT_GT(dealer().TradePort, 0);
    EXPECT_GT(dealer().TickPort, 0);
    EXPECT_GT(dealer().DataPort, 0);
}

TEST_F(DealerTest, RequestsBeforeLoginAreRefused)
{
    TTradeClient c(dealer().TradePort);
    ASSERT_TRUE(c.Connect());
    uint16_t code = 0;
    std::string reply;
    // Before any login, 301 is answered with some other code, and the first four bytes of that
    // reply hold 20006.
    ASSERT_TRUE(c.Request(301, "seq1", code, reply));
    EXPECT_NE(code, 301);
    EXPECT_EQ(errorCodeOf(reply), 20006);
}

// The requests of a normal start, in the terminal's order.
TEST_F(DealerTest, LoadingSequenceRepliesWithTheRecords)
{
    TTradeClient c(dealer().TradePort);
    ASSERT_TRUE(c.Connect());
    ASSERT_EQ(c.Login("seq1", "pw", kPractice), 0);
    uint16_t code = 0;
    std::string reply;

    // 2041 returns the system parameter list; every key the terminal looks up must be present.
    ASSERT_TRUE(c.Request(2041, {}, code, reply));
    EXPECT_EQ(code, 2041);
    TSYSParams params;
    ASSERT_TRUE(decodeList(reply, params));
    for (const char* key : { kParamServerTimeZone, kParamPendBillUseMrg, kParamBatchCloseAll,
             kParamDisablePendBill, kParamAccountForceSell, kParamSYSBalancePF }) {
        TSYSParamItem* item = nullptr;
        EXPECT_TRUE(params.FindParam(key, item)) << key;
    }

    // The root company is asked for by name first; the customer's own company is asked for later,
    // using the CompId from the 301 reply.
    ASSERT_TRUE(c.Request(2001, "root", code, reply));
    EXPECT_EQ(code, 2001);
    TCompanyItem root;
    ASSERT_TRUE(decodeItem(reply, root));
    EXPECT_EQ(root.CompId, "root");

    ASSERT_TRUE(c.Request(301, "seq1", code, reply));
    EXPECT_EQ(code, 301);
    TCustomerItem cust;
    ASSERT_TRUE(decodeItem(reply, cust));
    EXPECT_EQ(cust.CustId, "seq1");
    EXPECT_EQ(cust.itype, kPractice);
    // seq1's line in kAccounts gives no balance, yet 100000 is expected.
    EXPECT_DOUBLE_EQ(cust.Balance, 100000);
    EXPECT_GT(cust.UnitSize, 0);

    ASSERT_TRUE(c.Request(2001, cust.CompId, code, reply));
    EXPECT_EQ(code, 2001);
    TCompanyItem own;
    ASSERT_TRUE(decodeItem(reply, own));
    EXPECT_EQ(own.CompId, cust.CompId);
    EXPECT_FALSE(own.QtyList.empty());

    ASSERT_TRUE(c.Request(2012, {}, code, reply));
    EXPECT_EQ(code, 2012);
    TProducts products;
    ASSERT_TRUE(decodeList(reply, products));
    EXPECT_GE(products.Count(), 4);
    std::set<int32_t> types;
    for (int i = 0; i < products.Count(); ++i) {
        types.insert(products[i]->itype);
        EXPECT_GT(products[i]->Bid, 0) << products[i]->Symbol;
        EXPECT_GE(products[i]->Ask, products[i]->Bid) << products[i]->Symbol;
    }
    // All four product types 1 to 4 must appear among the products.
    EXPECT_EQ(types, (std::set<int32_t> { 1, 2, 3, 4 }));

    ASSERT_TRUE(c.Request(2501, cust.CompId, code, reply));
    EXPECT_EQ(code, 2501);
    TCompParams compParams;
    ASSERT_TRUE(decodeList(reply, compParams));
    int refused = 0;
    for (int i = 0; i < compParams.Count(); ++i)
        refused += compParams[i]->CanTrade == 0;
    // At least one refused product must exist; RejectedOrdersGetAReceiptWithTheReason relies on it
    // through product(*s, true).
    EXPECT_GE(refused, 1);

    // Queries first the open bills and then the pending ones; a fresh account must have none of
    // either.
    for (int32_t state : { kBillOpen, kBillPending }) {
        TCustBill_Query q;
        q.BillState = state;
        q.CustId = "seq1";
        q.CustiType = -1;
        q.subCust = 1;
        ASSERT_TRUE(c.Request(6021, encodeItem(q), code, reply));
        EXPECT_EQ(code, 6021);
        TCustBills bills;
        EXPECT_TRUE(decodeList(reply, bills));
        EXPECT_EQ(bills.Count(), 0);
    }
}

// ---------------------------------------------------------------- orders

TEST_F(DealerTest, MarketOrderIsAnsweredByReceiptPositionAndCustomer)
{
    auto s = login("mkt1");
    TProductItem* p = product(*s);
    ASSERT_NE(p, nullptr);
    // The post gets no direct reply; all answers come as pushes.
    ASSERT_TRUE(s->Client->Post(5301, marketOrder(*p, kBuy, 10)));

    TPush receiptPush, positionPush, customerPush;
    // Waits for them in the order receipt 5302, position 5105, customer 301. WaitPush drops the
    // pushes before the one it takes, so waiting out of order would lose pushes.
    ASSERT_TRUE(s->Client->WaitPush(5302, receiptPush));
    TReceipt r;
    ASSERT_TRUE(decodeReceipt(receiptPush.Payload, r));
    EXPECT_EQ(r.Status, 5001);
    EXPECT_FALSE(r.BillId.empty());
    // A buy fills at the ask.
    EXPECT_DOUBLE_EQ(r.Price, p->Ask);

    ASSERT_TRUE(s->Client->WaitPush(5105, positionPush));
    TCustBills positions;
    ASSERT_TRUE(decodeList(positionPush.Payload, positions));
    ASSERT_EQ(positions.Count(), 1);
    const TCustBillItem& b = *positions[0];
    EXPECT_EQ(b.BillId, r.BillId);
    EXPECT_EQ(b.State, kBillOpen);
    EXPECT_EQ(b.CustId, "mkt1");
    EXPECT_EQ(b.Qty, 10);
    // Amount is Qty times UnitSize, and margin is Amount / Leverage × MRate; e.g. 10 × 1000 =
    // 10000 at leverage 100 and MRate 1 gives 100.
    EXPECT_EQ(b.Amount, b.Qty * b.UnitSize);
    EXPECT_DOUBLE_EQ(b.OpenPrice, p->Ask);
    EXPECT_DOUBLE_EQ(b.usedMrg, b.Amount / static_cast<double>(b.Leverage) * p->MRate);

    ASSERT_TRUE(s->Client->WaitPush(301, customerPush));
    TCustomerItem cust;
    ASSERT_TRUE(decodeItem(customerPush.Payload, cust));
    EXPECT_EQ(cust.OpenTrades, 1);
    EXPECT_DOUBLE_EQ(cust.usedMrg, b.usedMrg);
    // The pushed customer's equity must equal balance plus net P/L minus MC.
    EXPECT_DOUBLE_EQ(cust.Equity, cust.Balance + cust.Netpl - cust.MC);

    // The open positions now hold the bill.
    TCustBill_Query q;
    // The query has no CustiType or subCust set, unlike the loading sequence, and still returns
    // the new bill.
    q.BillState = kBillOpen;
    q.CustId = "mkt1";
    uint16_t code = 0;
    std::string reply;
    ASSERT_TRUE(s->Client->Request(6021, encodeItem(q), code, reply));
    ASSERT_TRUE(decodeList(reply, positions));
    ASSERT_EQ(positions.Count(), 1);
    EXPECT_EQ(positions[0]->BillId, r.BillId);
}

TEST_F(DealerTest, PendingOrderIsFilledWhenThePriceCrossesIt)
{
    auto s = login("pend1");
    TProductItem* p = product(*s);
    ASSERT_NE(p, nullptr);
    const double spread = p->Ask - p->Bid;
    TCustBillItem order;
    marketOrder(order, *p, kBuy, 10);
    order.stype = kStypeStopEntry;
    order.State = kBillPending;
    // Puts the stop-entry price HangPips+10 units above the ask; e.g. ask 1.2000, HangPips 5 and
    // dUnit 0.0001 give 1.2015.
    order.OpenPrice = p->Ask + (p->HangPips + 10) * p->dUnit;
    ASSERT_TRUE(s->Client->Post(5301, encodeItem(order)));

    TPush push;
    // A pending order is answered with receipt 5303 and push 5106, not 5302 and 5105.
    ASSERT_TRUE(s->Client->WaitPush(5303, push));
    TReceipt r;
    ASSERT_TRUE(decodeReceipt(push.Payload, r));
    EXPECT_EQ(r.Status, 5001);
    ASSERT_TRUE(s->Client->WaitPush(5106, push));
    TCustBillItem pending;
    ASSERT_TRUE(decodeItem(push.Payload, pending));
    EXPECT_EQ(pending.State, kBillPending);
    EXPECT_EQ(pending.BillId, r.BillId);
    // Clears the pushes so the 5106 awaited after the price moves is the fill, not the creation.
    s->Client->ClearPushes();

    // Not yet: the ask stays below the entry price.
    forcePrice(*p, order.OpenPrice - spread - p->dUnit, order.OpenPrice - p->dUnit);
    // Now the ask reaches it.
    forcePrice(*p, order.OpenPrice, order.OpenPrice + spread);
    // The first forced ask stays one unit below the entry; the second reaches it, so the order
    // moves out of the pending state and comes back as a 5105 open position.
    ASSERT_TRUE(s->Client->WaitPush(5106, push));
    ASSERT_TRUE(decodeItem(push.Payload, pending));
    EXPECT_EQ(pending.BillId, r.BillId);
    EXPECT_NE(pending.State, kBillPending);
    ASSERT_TRUE(s->Client->WaitPush(5105, push));
    TCustBillItem position;
    ASSERT_TRUE(decodeItem(push.Payload, position));
    EXPECT_EQ(position.BillId, r.BillId);
    EXPECT_EQ(position.State, kBillOpen);
    // The fill is expected at the forced ask, entry price plus spread; a tenth of a unit absorbs
    // the rounding of the printed prices.
    EXPECT_NEAR(position.OpenPrice, order.OpenPrice + spread, p->dUnit / 10);
    ASSERT_TRUE(s->Client->WaitPush(301, push));
    // p still holds the quote read at login, so this puts the shared dealer back where the other
    // tests expect it.
    forcePrice(*p, p->Bid, p->Ask);
}

TEST_F(DealerTest, CloseWholeOrPartAnswersReceiptPositionHistoryAndCustomer)
{
    auto s = login("close1");
    TProductItem* p = product(*s);
    ASSERT_NE(p, nullptr);
    TCustBillItem position;
    // Opens a sell of 10 to close in two steps.
    openPosition(position, *s, *p, kSell, 10);

    struct {
        int32_t Qty;
        int32_t State; // of the pushed position
        int32_t CloseQty;
    } steps[] = { { 4, kBillOpen, 4 }, { 6, 3, 10 } };
    int histories = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Qty);
        TCustBillItem req;
        // The close copies the position but clears FId and BillId so it becomes a new bill.
        // RefBillId points it at the position, and itype kBuy closes the sell.
        req.Assign(position);
        req.FId = 0;
        req.BillId.clear();
        req.stype = kStypeClose;
        req.itype = kBuy;
        req.Qty = step.Qty;
        req.Amount = step.Qty * position.UnitSize;
        req.RefBillId = position.BillId;
        ASSERT_TRUE(s->Client->Post(5304, encodeItem(req)));
        TPush push;
        ASSERT_TRUE(s->Client->WaitPush(5305, push));
        TReceipt r;
        ASSERT_TRUE(decodeReceipt(push.Payload, r));
        EXPECT_EQ(r.Status, 5001);
        // A sell is closed at the ask.
        EXPECT_DOUBLE_EQ(r.Price, p->Ask);
        ASSERT_TRUE(s->Client->WaitPush(5105, push));
        TCustBillItem b;
        ASSERT_TRUE(decodeItem(push.Payload, b));
        EXPECT_EQ(b.BillId, position.BillId);
        EXPECT_EQ(b.State, step.State);
        EXPECT_EQ(b.CloseQty, step.CloseQty);
        // Each close adds one history push 5108, naming the opening and closing bills and the
        // quantity closed.
        ASSERT_TRUE(s->Client->WaitPush(5108, push));
        TCustHistoryItem h;
        ASSERT_TRUE(decodeItem(push.Payload, h));
        ++histories;
        EXPECT_EQ(h.OPENBILLID, position.BillId);
        EXPECT_EQ(h.CLOSEBILLID, r.BillId);
        EXPECT_EQ(h.QTY, step.Qty);
        EXPECT_DOUBLE_EQ(h.CLOSEPRICE, p->Ask);
        ASSERT_TRUE(s->Client->WaitPush(301, push));
    }

    // The history query gives both closing trades.
    TCustBill_Query q;
    q.CustId = "close1";
    uint16_t code = 0;
    std::string reply;
    // 6022 returns the history; its count must match the number of closes made above.
    ASSERT_TRUE(s->Client->Request(6022, encodeItem(q), code, reply));
    EXPECT_EQ(code, 6022);
    TCustHistorys history;
    ASSERT_TRUE(decodeList(reply, history));
    EXPECT_EQ(history.Count(), histories);
}

TEST_F(DealerTest, ModifyAndDeleteAreAnsweredWith101AndAReceipt)
{
    auto s = login("mod1");
    TProductItem* p = product(*s);
    ASSERT_NE(p, nullptr);
    TCustBillItem position;
    openPosition(position, *s, *p, kBuy, 10);
    uint16_t code = 0;
    std::string reply;
    TReceipt r;
    TPush push;

    struct TModifyRow {
        const char* Name;
        double Stop;
        uint16_t Status;
        uint16_t MessageId;
    } rows[] = {
        { "stop below the bid", p->Bid - (p->StopPips + 50) * p->dUnit, 5001, 0 },
        { "stop above the bid", p->Bid + p->dUnit, 5002, 30009 },
    };
    for (const TModifyRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TCustBillItem req;
        req.Assign(position);
        req.Stop = row.Stop;
        // 5205 answers synchronously with a receipt, not through a push.
        ASSERT_TRUE(s->Client->Request(5205, encodeItem(req), code, reply));
        EXPECT_EQ(code, kOk);
        ASSERT_TRUE(decodeReceipt(reply, r));
        EXPECT_EQ(r.Status, row.Status);
        EXPECT_EQ(r.MessageId, row.MessageId);
    }
    // The accepted change is pushed as a 5105 position holding the new stop.
    ASSERT_TRUE(s->Client->WaitPush(5105, push));
    ASSERT_TRUE(decodeItem(push.Payload, position));
    EXPECT_DOUBLE_EQ(position.Stop, rows[0].Stop);
    s->Client->ClearPushes();

    // The stop-loss closes the position when the bid falls to it.
    forcePrice(*p, rows[0].Stop - p->dUnit, rows[0].Stop - p->dUnit + (p->Ask - p->Bid));
    // The bid was forced one unit below the stop with the spread kept, so the stop fires; the
    // closed position arrives as 5105, then its history as 5108.
    ASSERT_TRUE(s->Client->WaitPush(5105, push));
    TCustBillItem closed;
    ASSERT_TRUE(decodeItem(push.Payload, closed));
    EXPECT_EQ(closed.BillId, position.BillId);
    EXPECT_NE(closed.State, kBillOpen);
    ASSERT_TRUE(s->Client->WaitPush(5108, push));
    // Restores the quote read at login for the tests that follow.
    forcePrice(*p, p->Bid, p->Ask);

    // A pending order deleted.
    TCustBillItem order;
    marketOrder(order, *p, kSell, 10);
    order.stype = kStypeLimitEntry;
    // A sell limit entry HangPips+20 units above the bid.
    order.OpenPrice = p->Bid + (p->HangPips + 20) * p->dUnit;
    ASSERT_TRUE(s->Client->Post(5301, encodeItem(order)));
    ASSERT_TRUE(s->Client->WaitPush(5303, push));
    ASSERT_TRUE(decodeReceipt(push.Payload, r));
    ASSERT_EQ(r.Status, 5001);
    ASSERT_TRUE(s->Client->WaitPush(5106, push)); // the new pending order
    // The delete names the order by the bill id from its receipt; 5203 is answered synchronously
    // with code 101 and a 24-byte receipt.
    order.BillId = r.BillId;
    ASSERT_TRUE(s->Client->Request(5203, encodeItem(order), code, reply));
    EXPECT_EQ(code, kOk);
    EXPECT_EQ(reply.size(), 24u);
    TReceipt deleted;
    ASSERT_TRUE(decodeReceipt(reply, deleted));
    EXPECT_EQ(deleted.Status, 5001);
    EXPECT_EQ(deleted.BillId, r.BillId);
    // The deleted order is pushed once more, now out of the pending state.
    ASSERT_TRUE(s->Client->WaitPush(5106, push));
    TCustBillItem gone;
    ASSERT_TRUE(decodeItem(push.Payload, gone));
    EXPECT_EQ(gone.BillId, r.BillId);
    EXPECT_NE(gone.State, kBillPending);

    // Deleting it again is refused.
    ASSERT_TRUE(s->Client->Request(5203, encodeItem(order), code, reply));
    // A second delete of the same bill gets a receipt whose status is not 5001.
    ASSERT_TRUE(decodeReceipt(reply, deleted));
    EXPECT_NE(deleted.Status, 5001);
}

TEST_F(DealerTest, RejectedOrdersGetAReceiptWithTheReason)
{
    auto s = login("rej1");
    // poor1 starts with a balance of 10, so its order's margin exceeds what it can use.
    auto poor = login("poor1");
    TProductItem* p = product(*s);
    TProductItem* refused = product(*s, true);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(refused, nullptr);

    struct TRejectRow {
        const char* Name;
        TSession* Session;
        std::function<void(TCustBillItem&)> Change;
        uint16_t MessageId;
    } rows[] = {
        { "quantity 0", s.get(), [](TCustBillItem& b) { b.Qty = 0; }, 30007 },
        { "quantity above the largest", s.get(), [](TCustBillItem& b) { b.Qty = 1001; }, 30007 },
        { "margin above the usable", poor.get(), [](TCustBillItem&) {}, 30008 },
        { "product the company may not trade", s.get(), [&](TCustBillItem& b) { b.Symbol = refused->Symbol; },
            30001 },
        { "unknown product", s.get(), [](TCustBillItem& b) { b.Symbol = "NOSUCH"; }, 30009 },
        { "unknown order kind", s.get(), [](TCustBillItem& b) { b.stype = "XX"; }, 30009 },
        { "stop above the ask of a buy", s.get(), [&](TCustBillItem& b) { b.Stop = p->Ask + p->dUnit; },
            30009 },
        { "entry order on the wrong side", s.get(),
            [&](TCustBillItem& b) {
                // A stop entry for a buy below the ask is on the wrong side of the market.
                b.stype = kStypeStopEntry;
                b.OpenPrice = p->Ask - 10 * p->dUnit;
            },
            30009 },
    };
    for (const TRejectRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TCustBillItem order;
        marketOrder(order, *p, kBuy, 10);
        // Each row starts from the same valid buy of 10 and changes one field.
        row.Change(order);
        ASSERT_TRUE(row.Session->Client->Post(5301, encodeItem(order)));
        TPush push;
        // Stop-entry orders are answered with the pending receipt code 5303, all others with 5302,
        // as for accepted orders.
        const uint16_t receiptCode = order.stype == kStypeStopEntry ? 5303 : 5302;
        ASSERT_TRUE(row.Session->Client->WaitPush(receiptCode, push));
        TReceipt r;
        ASSERT_TRUE(decodeReceipt(push.Payload, r));
        EXPECT_NE(r.Status, 5001);
        EXPECT_EQ(r.MessageId, row.MessageId);
        // A rejected order gets no bill id, so decodeReceipt yields an empty one.
        EXPECT_TRUE(r.BillId.empty());
    }
    // Nothing was opened.
    TCustBill_Query q;
    // Only the rej1 session is queried; poor1's rejection is covered by its receipt alone.
    q.BillState = kBillOpen;
    uint16_t code = 0;
    std::string reply;
    ASSERT_TRUE(s->Client->Request(6021, encodeItem(q), code, reply));
    TCustBills bills;
    ASSERT_TRUE(decodeList(reply, bills));
    EXPECT_EQ(bills.Count(), 0);
}

TEST_F(DealerTest, CloseAllClosesEveryPosition)
{
    auto s = login("all1");
    TProductItem* p = product(*s);
    ASSERT_NE(p, nullptr);
    TCustBillItem a, b;
    openPosition(a, *s, *p, kBuy, 10);
    openPosition(b, *s, *p, kSell, 20);
    // The post carries the account id; one request closes every position.
    ASSERT_TRUE(s->Client->Post(5307, "all1"));
    TPush push;
    // A single 5105 push lists both positions, none of them still open.
    ASSERT_TRUE(s->Client->WaitPush(5105, push));
    TCustBills closed;
    ASSERT_TRUE(decodeList(push.Payload, closed));
    ASSERT_EQ(closed.Count(), 2);
    for (int i = 0; i < closed.Count(); ++i)
        EXPECT_NE(closed[i]->State, kBillOpen);
    ASSERT_TRUE(s->Client->WaitPush(5108, push));
    ASSERT_TRUE(s->Client->WaitPush(301, push));
    TCustomerItem cust;
    ASSERT_TRUE(decodeItem(push.Payload, cust));
    EXPECT_EQ(cust.OpenTrades, 0);
    // After the history push, the customer push shows no open trades and no margin in use.
    EXPECT_DOUBLE_EQ(cust.usedMrg, 0);
}

TEST_F(DealerTest, RefreshPushesCustomerPositionsAndPendingOrders)
{
    auto s = login("misc1");
    // Drops the pushes left from login, so the codes below must come from the 323 post.
    s->Client->ClearPushes();
    ASSERT_TRUE(s->Client->Post(323, "misc1"));
    TPush push;
    // Each of 301, 6030 and 6031 must arrive; the order of waiting matters, because WaitPush drops
    // earlier pushes.
    for (uint16_t code : { 301, 6030, 6031 })
        EXPECT_TRUE(s->Client->WaitPush(code, push)) << code;
}

// ---------------------------------------------------------------- queries

TEST_F(DealerTest, FundMovementsAndSummary)
{
    auto s = login("hist1");
    uint16_t code = 0;
    std::string reply;

    struct TFundRow {
        const char* Type;
        int Count;
    } rows[] = { { "", 3 }, { "DV", 1 }, { "DP", 1 }, { "WH", 0 } };
    for (const TFundRow& row : rows) {
        SCOPED_TRACE(row.Type);
        TCustFund_Query q;
        q.CustId = "hist1";
        q.stype = row.Type;
        q.SubCust = 1;
        ASSERT_TRUE(s->Client->Request(6003, encodeItem(q), code, reply));
        EXPECT_EQ(code, 6003);
        TCustFunds funds;
        ASSERT_TRUE(decodeList(reply, funds));
        EXPECT_EQ(funds.Count(), row.Count);
    }

    TCustFund_Query q;
    q.CustId = "hist1";
    ASSERT_TRUE(s->Client->Request(6001, encodeItem(q), code, reply));
    EXPECT_EQ(code, 6001);
    TCustFundSumms summs;
    ASSERT_TRUE(decodeList(reply, summs));
    ASSERT_EQ(summs.Count(), 1);
    const TCustFundSummItem& sum = *summs[0];
    EXPECT_EQ(sum.CustId, "hist1");
    EXPECT_GT(sum.Amount_DV, 0);
    EXPECT_DOUBLE_EQ(sum.Balance, 100000);
    // The summary's balance equals the sum of its DP, DV and PF amounts.
    EXPECT_NEAR(sum.Amount_DP + sum.Amount_DV + sum.Amount_PF, sum.Balance, 1e-6);
}

TEST_F(DealerTest, EchoAnswersWithItsOwnCode)
{
    TTradeClient c(dealer().TradePort);
    ASSERT_TRUE(c.Connect());
    uint16_t code = 0;
    std::string reply;
    // 0xFFFF is answered with its own code, even before login and with 1024 zero bytes.
    ASSERT_TRUE(c.Request(0xFFFF, std::string(1024, '\0'), code, reply));
    EXPECT_EQ(code, 0xFFFF);
    int elapsed = -1;
    // TestLink opens its own link on a separate client and reports the elapsed time, which must
    // not be negative.
    TIPClientTrading probe;
    probe.Compress = true;
    EXPECT_TRUE(probe.TestLink("127.0.0.1", dealer().TradePort, elapsed));
    EXPECT_GE(elapsed, 0);
}

TEST_F(DealerTest, PasswordChangeAndRegistration)
{
    auto s = login("pass1", "oldpw");
    // The record is 41 bytes: the account id from offset 0, padded with zeros, and the digest of
    // the new password from offset 21.
    std::string record(41, '\0');
    std::memcpy(record.data(), "pass1", 5);
    const std::string digest = PasswordDigest("newpw");
    std::memcpy(record.data() + 21, digest.data(), digest.size());
    uint16_t code = 0;
    std::string reply;
    ASSERT_TRUE(s->Client->Request(20, record, code, reply));
    EXPECT_EQ(code, kOk);
    {
        // A scoped client, disconnected before the rest of the test; its first login uses the old
        // password and must fail with 20005.
        TTradeClient c(dealer().TradePort);
        ASSERT_TRUE(c.Connect());
        EXPECT_EQ(c.Login("pass1", "oldpw", kPractice), 20005);
        EXPECT_EQ(c.Login("pass1", "newpw", kPractice), 0);
    }

    // Another account's password cannot be changed.
    std::memcpy(record.data(), "mkt1\0", 6);
    // Copying the 6 bytes of "mkt1\0" writes mkt1 and two zeros, so no trailing '1' from pass1
    // remains; sent from pass1's session, the change is refused.
    ASSERT_TRUE(s->Client->Request(20, record, code, reply));
    EXPECT_NE(code, kOk);

    TTradeClient c(dealer().TradePort);
    ASSERT_TRUE(c.Connect());
    TCustomerItem reg;
    reg.FirstName = "Tester";
    reg.Email = "t@example.invalid";
    reg.bCanTrade = 1;
    // Registration needs no login; the reply is the created customer record.
    ASSERT_TRUE(c.Request(303, encodeItem(reg), code, reply));
    EXPECT_EQ(code, kOk);
    TCustomerItem created;
    ASSERT_TRUE(decodeItem(reply, created));
    ASSERT_FALSE(created.CustId.empty());
    EXPECT_EQ(created.FirstName, "Tester");
    EXPECT_EQ(created.itype, kPractice);
    // Its password is its number.
    EXPECT_EQ(c.Login(created.CustId, created.CustId, kPractice), 0);
}

// ---------------------------------------------------------------- control channel

TEST_F(DealerTest, MailReachesEverySessionOfTheAccount)
{
    // Two sessions of mail1 and one of misc1, so the mail must reach both of the former and not
    // the latter.
    TTradeClient a(dealer().TradePort), b(dealer().TradePort), other(dealer().TradePort);
    for (TTradeClient* c : { &a, &b })
        ASSERT_TRUE(c->Connect() && c->Login("mail1", "pw", kPractice) == 0);
    ASSERT_TRUE(other.Connect() && other.Login("misc1", "pw", kPractice) == 0);
    EXPECT_EQ(dealer().Command("mail mail1 Notice market closes early today"), "ok mail mail1");
    for (TTradeClient* c : { &a, &b }) {
        TPush push;
        ASSERT_TRUE(c->WaitPush(6514, push));
        TMails mails;
        ASSERT_TRUE(decodeList(push.Payload, mails));
        ASSERT_EQ(mails.Count(), 1);
        EXPECT_EQ(mails[0]->subject, "Notice");
        EXPECT_EQ(mails[0]->content, "market closes early today");
    }
    TPush push;
    // 300 ms is long enough to show the other account got no 6514, without slowing the test much.
    EXPECT_FALSE(other.WaitPush(6514, push, 300));
    // rfind with position 0 tests whether the reply starts with "error".
    EXPECT_EQ(dealer().Command("mail nobody Hi there").rfind("error", 0), 0u);
}

TEST_F(DealerTest, KickPushes108AndEndsTheSession)
{
    TTradeClient c(dealer().TradePort);
    ASSERT_TRUE(c.Connect());
    ASSERT_EQ(c.Login("kick1", "pw", kPractice), 0);
    EXPECT_EQ(dealer().Command("kick kick1"), "ok kick kick1 1");
    TPush push;
    ASSERT_TRUE(c.WaitPush(108, push));
    // After the 108 push, the dealer closes the link; pumpUntil waits for the client to notice.
    EXPECT_TRUE(pumpUntil([&] { return !c.Connected(); }));
}

TEST_F(DealerTest, DropClosesEveryLinkAndReloginWorks)
{
    TTradeClient c(dealer().TradePort);
    ASSERT_TRUE(c.Connect());
    ASSERT_EQ(c.Login("drop1", "pw", kPractice), 0);
    TIPClientX quotes;
    quotes.RemoteHost = "127.0.0.1";
    quotes.RemotePort = dealer().TickPort;
    quotes.Compress = true;
    quotes.SetConnected(true);
    ASSERT_TRUE(quotes.Connected());

    // drop must cut the trading link and the quote link alike.
    EXPECT_EQ(dealer().Command("drop").rfind("ok drop", 0), 0u);
    EXPECT_TRUE(pumpUntil([&] { return !c.Connected() && !quotes.Connected(); }));

    ASSERT_TRUE(c.Connect());
    // Logs in again with code 307 on a new connection of the same client.
    EXPECT_EQ(c.Login("drop1", "pw", kPractice, 307), 0);
    uint16_t code = 0;
    std::string reply;
    ASSERT_TRUE(c.Request(301, "drop1", code, reply));
    EXPECT_EQ(code, 301);
}

TEST_F(DealerTest, UnknownControlCommandsAreAnsweredWithAnError)
{
    // Each line is malformed or names nothing the dealer has, and each must be answered with an
    // error.
    const char* rows[] = { "fly away", "price NOSUCH 1 2", "price EURUSD x y", "kick nobody", "mail" };
    for (const char* row : rows)
        EXPECT_EQ(dealer().Command(row).rfind("error", 0), 0u) << row;
    // Resumes right after pausing, so the shared dealer is not left paused for later tests.
    EXPECT_EQ(dealer().Command("pause"), "ok pause");
    EXPECT_EQ(dealer().Command("resume"), "ok resume");
}

// ---------------------------------------------------------------- robustness

TEST_F(DealerTest, MalformedFramesAreDroppedWithoutHarmingOthers)
{
    TTradeClient good(dealer().TradePort);
    ASSERT_TRUE(good.Connect());
    ASSERT_EQ(good.Login("misc1", "pw", kPractice), 0);

    // A plain Qt socket, so the bytes below go out exactly as written, past the client's framing.
    QTcpSocket bad;
    bad.connectToHost("127.0.0.1", static_cast<quint16>(dealer().TradePort));
    ASSERT_TRUE(pumpUntil([&] { return bad.state() == QAbstractSocket::ConnectedState; }));
    // Each row uses an explicit length where it holds zero bytes, so they are not cut at the first
    // zero.
    const QByteArray rows[] = {
        QByteArray("not a zlib stream at allSendOK"),
        QByteArray("\xff\xff\xff\x7f"
                   "abcdefSendOK",
            16), // absurd length
        QByteArray("\x10\x00\x00\x00\x78\x9c"
                   "xxSendOK",
            14), // broken stream
        QByteArray("\x01SendOK", 7), // too short to hold a length
    };
    for (const QByteArray& row : rows)
        bad.write(row);
    // A frame that inflates to fewer than 6 bytes.
    QByteArray tiny;
    // appendFrame builds a properly framed, compressed message around just two bytes.
    ASSERT_TRUE(appendFrame(tiny, "\x01\x02", 2, true));
    bad.write(tiny);
    bad.flush();

    uint16_t code = 0;
    std::string reply;
    // The logged-in client must still get its echo and its 301, so the bad frames harmed no other
    // session.
    ASSERT_TRUE(good.Request(0xFFFF, std::string(16, 'x'), code, reply));
    EXPECT_EQ(code, 0xFFFF);
    ASSERT_TRUE(good.Request(301, "misc1", code, reply));
    EXPECT_EQ(code, 301);
    // The sender of the bad frames keeps its link too.
    EXPECT_EQ(bad.state(), QAbstractSocket::ConnectedState);
}

TEST_F(DealerTest, DozensOfSessionsAtOnce)
{
    // 40 sessions of the same account, all logged in before any is used.
    constexpr int kClients = 40;
    std::vector<std::unique_ptr<TTradeClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<TTradeClient>(dealer().TradePort));
        ASSERT_TRUE(clients.back()->Connect()) << i;
        ASSERT_EQ(clients.back()->Login("many1", "pw", kPractice), 0) << i;
    }
    // Every link is still open: one push reaches them all.
    ASSERT_EQ(dealer().Command("mail many1 Hello everybody"), "ok mail many1");
    // The mail reaches every session, which shows none of the 40 links was dropped.
    for (int i = 0; i < kClients; ++i) {
        TPush push;
        EXPECT_TRUE(clients[static_cast<std::size_t>(i)]->WaitPush(6514, push)) << i;
    }
    for (auto& c : clients) {
        uint16_t code = 0;
        std::string reply;
        ASSERT_TRUE(c->Request(301, "many1", code, reply));
        EXPECT_EQ(code, 301);
    }
}

// ---------------------------------------------------------------- chart history

struct TChartReply {
    bool Got = false;
    std::string Body;
};

// Builds 4 leading bytes, the first of them 100, then a 148-byte header. The header holds the
// symbol (at most 11 bytes, zero-padded) at offset 68 and the period as a little-endian int32 at
// offset 80; period 60 gives bytes 3C 00 00 00.
std::string chartRequest(const std::string& Symbol, int32_t Period)
{
    std::string body(4 + 148, '\0');
    body[0] = 100;
    std::memcpy(body.data() + 4 + 68, Symbol.data(), std::min<std::size_t>(Symbol.size(), 11));
    for (int i = 0; i < 4; ++i)
        body[static_cast<std::size_t>(4 + 80 + i)] = static_cast<char>((Period >> (8 * i)) & 0xFF);
    return body;
}

TEST_F(DealerTest, ChartHistoryRepliesWithHeaderAndBars)
{
    auto s = login("misc1");
    // Refreshes again before p->Bid is read, since the newest bar's close must equal it.
    refreshProducts(*s);
    TProductItem* p = product(*s);
    ASSERT_NE(p, nullptr);

    // Periods up to a day give exactly 1489 bars; weeks and months give a range. The last row asks
    // the tick port instead of the data port.
    struct TChartRow {
        int32_t Period;
        bool OnTickPort;
        int MinBars;
        int MaxBars;
    } rows[] = {
        { 1, false, 1489, 1489 },
        { 5, false, 1489, 1489 },
        { 60, false, 1489, 1489 },
        { 240, false, 1489, 1489 },
        { 1440, false, 1489, 1489 },
        { 10080, false, 200, 270 },
        { 43200, false, 50, 61 },
        { 1, true, 1489, 1489 },
    };
    for (const TChartRow& row : rows) {
        SCOPED_TRACE(row.Period);
        TIPClientBase chart;
        chart.RemoteHost = "127.0.0.1";
        chart.RemotePort = row.OnTickPort ? dealer().TickPort : dealer().DataPort;
        chart.Compress = true;
        TChartReply reply;
        // Keeps the last reply; pumpUntil below waits until one has arrived.
        chart.OnRevData = [&](TIPClientBase*, const std::string&, int Size, const uint8_t* Data, int) {
            reply.Got = true;
            reply.Body.assign(reinterpret_cast<const char*>(Data), static_cast<std::size_t>(Size));
        };
        chart.SetConnected(true);
        ASSERT_TRUE(chart.Connected());
        const std::string req = chartRequest(p->DSymbol, row.Period);
        ASSERT_TRUE(chart.SendRaw(req.data(), static_cast<int>(req.size())));
        ASSERT_TRUE(pumpUntil([&] { return reply.Got; }));

        // The reply echoes the 148-byte header, then 44-byte bars: a 4-byte time, then open, low,
        // high and close as doubles at 4, 12, 20 and 28. 1489 bars make 148 + 1489 × 44 = 65664
        // bytes.
        ASSERT_GE(reply.Body.size(), 148u);
        EXPECT_EQ(reply.Body.substr(0, 148), req.substr(4));
        const std::size_t bars = (reply.Body.size() - 148) / 44;
        EXPECT_EQ((reply.Body.size() - 148) % 44, 0u);
        EXPECT_GE(static_cast<int>(bars), row.MinBars);
        EXPECT_LE(static_cast<int>(bars), row.MaxBars);
        const auto* b = reinterpret_cast<const uint8_t*>(reply.Body.data()) + 148;
        auto dbl = [](const uint8_t* P) {
            double d;
            std::memcpy(&d, P, 8);
            return d;
        };
        uint32_t lastTime = 0;
        for (std::size_t i = 0; i < bars; ++i, b += 44) {
            uint32_t t;
            std::memcpy(&t, b, 4);
            const double open = dbl(b + 4), low = dbl(b + 12), high = dbl(b + 20), close = dbl(b + 28);
            // Bar times must rise strictly, and each bar must enclose its open and close.
            ASSERT_GT(t, lastTime) << i;
            lastTime = t;
            ASSERT_GT(low, 0) << i;
            ASSERT_LE(low, std::min(open, close)) << i;
            ASSERT_GE(high, std::max(open, close)) << i;
            if (i + 1 == bars) {
                EXPECT_DOUBLE_EQ(close, p->Bid);
            }
        }
    }

    // An unknown symbol gets the header alone.
    TIPClientBase chart;
    chart.RemoteHost = "127.0.0.1";
    chart.RemotePort = dealer().DataPort;
    chart.Compress = true;
    TChartReply reply;
    chart.OnRevData = [&](TIPClientBase*, const std::string&, int Size, const uint8_t* Data, int) {
        reply.Got = true;
        reply.Body.assign(reinterpret_cast<const char*>(Data), static_cast<std::size_t>(Size));
    };
    chart.SetConnected(true);
    const std::string req = chartRequest("NOSUCH", 60);
    ASSERT_TRUE(chart.SendRaw(req.data(), static_cast<int>(req.size())));
    ASSERT_TRUE(pumpUntil([&] { return reply.Got; }));
    EXPECT_EQ(reply.Body.size(), 148u);
}

// ---------------------------------------------------------------- quotes

TEST(DealerQuotes, QuotesArriveAs401FramesOfValidRecords)
{
    // A dealer of its own with a running walk, since the shared one has rate 0; the empty account
    // list leaves only the accounts the dealer has of its own.
    TDealerProcess dealer;
    std::string error;
    ASSERT_TRUE(dealer.Start({}, { "--rate", "20", "--seed", "3" }, error)) << error;

    TTradeClient trade(dealer.TradePort);
    ASSERT_TRUE(trade.Connect());
    ASSERT_EQ(trade.Login("80001001", "123456", kPractice), 0);
    uint16_t code = 0;
    std::string reply;
    ASSERT_TRUE(trade.Request(2012, {}, code, reply));
    TProducts products;
    ASSERT_TRUE(decodeList(reply, products));

    TIPClientX quotes;
    quotes.RemoteHost = "127.0.0.1";
    quotes.RemotePort = dealer.TickPort;
    quotes.Compress = true;
    int frames = 0;
    std::vector<TTickRec> ticks;
    bool allMultiples = true;
    // Each frame must carry code 401 and a whole number of 45-byte tick records.
    quotes.OnClientRevData
        = [&](TIPClientX*, const std::string&, int, uint16_t Code, const uint8_t* Data, int Len) {
              EXPECT_EQ(Code, 401);
              ++frames;
              allMultiples = allMultiples && Len > 0 && Len % 45 == 0;
              for (int at = 0; at + 45 <= Len; at += 45)
                  ticks.push_back(TTickRec::Decode(Data + at));
          };
    quotes.SetConnected(true);
    ASSERT_TRUE(quotes.Connected());
    // Waits up to 10000 ms for at least 3 frames and twice as many ticks as there are products.
    ASSERT_TRUE(pumpUntil([&] { return frames >= 3 && ticks.size() >= 2u * products.Count(); }, 10000));
    EXPECT_TRUE(allMultiples);
    std::set<std::string> symbols;
    for (const TTickRec& t : ticks) {
        TProductItem* p = products.ProductOf(t.SymbolView());
        ASSERT_NE(p, nullptr) << t.SymbolView();
        symbols.insert(p->Symbol);
        EXPECT_GT(t.Bid, 0);
        EXPECT_GE(t.Ask, t.Bid);
        EXPECT_GE(t.High, t.Low);
        // Each bid must already be rounded to its product's digits.
        EXPECT_NEAR(t.Bid, std::round(t.Bid * std::pow(10, p->Digit)) / std::pow(10, p->Digit), 1e-9);
    }
    EXPECT_EQ(static_cast<int>(symbols.size()), products.Count());

    // A forced price arrives as it was given.
    ASSERT_EQ(dealer.Command("pause"), "ok pause");
    const TProductItem* p = products[0];
    // Clears the ticks collected so far, so only ticks after the pause are searched for the forced
    // price.
    ticks.clear();
    char line[100];
    // Forces the bid 1% above the current one, with the ask Pips units higher.
    std::snprintf(line, sizeof(line), "price %s %.*f %.*f", p->Symbol.c_str(), p->Digit, p->Bid * 1.01,
        p->Digit, p->Bid * 1.01 + p->Pips * p->dUnit);
    ASSERT_EQ(dealer.Command(line), "ok price " + p->Symbol);
    ASSERT_TRUE(pumpUntil([&] {
        for (const TTickRec& t : ticks)
            if (SameText(t.SymbolView(), p->Symbol) && t.Direction == 1)
                return true;
        return false;
    }));

    // With the walk paused, the account's figures are those of its bills.
    TCustBill_Query q;
    // The open bills of 80001001 are summed, and the customer record must agree with them on open
    // trades, mark-to-market P/L and margin.
    q.BillState = kBillOpen;
    q.CustId = "80001001";
    ASSERT_TRUE(trade.Request(6021, encodeItem(q), code, reply));
    TCustBills positions;
    ASSERT_TRUE(decodeList(reply, positions));
    ASSERT_TRUE(trade.Request(301, "80001001", code, reply));
    TCustomerItem cust;
    ASSERT_TRUE(decodeItem(reply, cust));
    double mtm = 0, margin = 0;
    for (int i = 0; i < positions.Count(); ++i) {
        EXPECT_EQ(positions[i]->State, kBillOpen);
        mtm += positions[i]->MTMpl;
        margin += positions[i]->usedMrg;
    }
    EXPECT_EQ(cust.OpenTrades, positions.Count());
    EXPECT_NEAR(cust.MTMpl, mtm, 1e-6);
    EXPECT_NEAR(cust.usedMrg, margin, 1e-6);
    EXPECT_NEAR(cust.Equity, cust.Balance + cust.Netpl - cust.MC, 1e-6);
}

TEST(DealerDistribution, DescriptorNamesTheDealersPorts)
{
    // The process id in the name keeps runs of the test apart.
    const std::string file = "/tmp/zeb-dealer-test-" + std::to_string(::getpid()) + ".dst";
    {
        // Scoped so the dealer ends before the file is removed.
        TDealerProcess dealer;
        std::string error;
        ASSERT_TRUE(
            dealer.Start({}, { "--rate", "0", "--write-distribution", QString::fromStdString(file) }, error))
            << error;
        TSoftDistribution d;
        d.LoadDistribution(file);
        // Entries 1 and 2 must both name the dealer's loopback trade and tick ports.
        for (int k : { 1, 2 }) {
            SCOPED_TRACE(k);
            EXPECT_EQ(d.TradeHostOf(k), "127.0.0.1");
            EXPECT_EQ(d.TradeHostBOf(k), "127.0.0.1");
            EXPECT_EQ(d.TradePortOf(k), dealer.TradePort);
            EXPECT_EQ(d.TickPortOf(k), dealer.TickPort);
        }
        EXPECT_EQ(d.DataHost, "127.0.0.1");
        EXPECT_EQ(d.DataPort, dealer.DataPort);
        EXPECT_FALSE(d.SoftName.empty());
        EXPECT_FALSE(d.SoftStatement.empty());
    }
    std::remove(file.c_str());
}

} // namespace

} // namespace zeb::e2e
