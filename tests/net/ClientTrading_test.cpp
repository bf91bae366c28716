// The trading service against a scripted loopback server, and its push
// dispatch fed directly.

#include "NetTestSupport.h"

#include "net/ClientTrading.h"

#include "Public/ClientConfig.h"
#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/SYSResources.h"
#include "model/TickContainer.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace zeb {
namespace {

using test::TFrameServer;

// Tests the trading client service in three ways: request and reply calls against a scripted
// loopback server, push payloads handed straight to DoPushData, and line comparison with TestLine
// either scripted or run against an echo server. The helpers at the top serialise records with
// WriteToBuf and receipts with Encode, so each scripted reply holds exactly the bytes the service
// parses. TScriptedServer records every request frame and answers only codes that have a script
// and carry a non-zero token, so unscripted requests go unanswered. ClientTradingTest wires one
// service to its own lists and that server, while PushTest wires the lists only and never
// connects.
QByteArray recordBytes(const TCollectionItemEx& Item)
{
    std::vector<uint8_t> buf(kRequestBufferSize);
    std::size_t len = 0;
    EXPECT_TRUE(Item.WriteToBuf(buf.data(), buf.size(), len));
    return QByteArray(reinterpret_cast<const char*>(buf.data()), static_cast<qsizetype>(len));
}

// Concatenates the serialised records back to back, in argument order, which is the list payload
// layout the list replies and pushes below are parsed from.
template <class... TItems> QByteArray listBytes(const TItems&... Items)
{
    QByteArray out;
    (out.append(recordBytes(Items)), ...);
    return out;
}

// Builds a receipt payload of exactly 24 bytes; the order tests cut or extend it by one byte to
// show that any other length is refused.
QByteArray receiptBytes(const std::string& BillId, double Price, uint16_t Status, uint16_t MessageId)
{
    TOrderReceipt r;
    r.BillId = BillId;
    r.Price = Price;
    r.Status = Status;
    r.MessageId = MessageId;
    QByteArray out(24, '\0');
    r.Encode(reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

// One bill row for billsBytes and fillBill; Amount defaults to 1000 so rows only name it when a
// merge must show a changed value.
struct TBillRow {
    std::string Id;
    int32_t State;
    int32_t Amount = 1000;
};

// Symbol and CustId are fixed so every bill belongs to the fixture's customer D100; only id, state
// and amount vary between rows.
void fillBill(TCustBillItem& B, const TBillRow& S)
{
    B.BillId = S.Id;
    B.State = S.State;
    B.Amount = S.Amount;
    B.Symbol = "XAU";
    B.CustId = "D100";
}

// Serialises one TCustBillItem per row in the given order; merge tests rely on that order to check
// where new bills land.
QByteArray billsBytes(std::initializer_list<TBillRow> Rows)
{
    QByteArray out;
    for (const TBillRow& s : Rows) {
        TCustBillItem b;
        fillBill(b, s);
        out.append(recordBytes(b));
    }
    return out;
}

// One request as the server decoded it, kept so tests can count codes, check tokens and parse the
// sent payload.
struct TRequest {
    uint32_t Token;
    uint16_t Code;
    QByteArray Payload;
};

// A server that answers each request code with a scripted (code, payload),
// or not at all when the code has no script.
class TScriptedServer {
public:
    struct TAnswer {
        uint16_t Code;
        QByteArray Payload;
    };
    TFrameServer Server;
    std::map<uint16_t, TAnswer> Answers;
    std::vector<TRequest> Requests;

    // The handler runs for each frame body the server receives, in arrival order.
    TScriptedServer()
    {
        Server.OnFrame = [this](TFrameServer& S, const QByteArray& Body) {
            // Frames shorter than token plus code are ignored entirely and are not recorded.
            if (Body.size() < 6)
                return;
            const auto* p = reinterpret_cast<const uint8_t*>(Body.constData());
            // Reads the first four bytes as the token and the next two as the request code;
            // everything after byte 6 is the payload.
            TRequest r { readLe32(p), readLe16(p + 4), Body.mid(6) };
            Requests.push_back(r);
            auto it = Answers.find(r.Code);
            // Token 0 marks a message that expects no reply, so it is recorded but never answered
            // even when its code has a script.
            if (it != Answers.end() && r.Token != 0)
                S.sendFrame(test::tradingBody(r.Token, it->second.Code, it->second.Payload));
        };
    }
    // Counts recorded requests with this code; the login test uses it to tell a single attempt
    // from the three retries made without a reply.
    int count(uint16_t Code) const
    {
        int n = 0;
        for (const auto& r : Requests)
            n += r.Code == Code;
        return n;
    }
};

class ClientTradingTest : public ::testing::Test {
protected:
    TClientConfig Config;
    TSYSResources Resources;
    TCustomerItem Customer;
    TCompanyItem Company;
    TSYSParams SysParams;
    TCompParams CompParams;
    TProducts Products;
    TCustBills Positions { TCustBills::kPositions };
    TCustBills Pending { TCustBills::kPendingOrders };
    TCustHistorys History;
    TMails Mails;
    TTickContainer Ticks;
    // Script is declared before Svc so the server and its port exist before SetUp points the
    // service at them.
    std::unique_ptr<TScriptedServer> Script = std::make_unique<TScriptedServer>();
    std::unique_ptr<TClientTrading> Svc = std::make_unique<TClientTrading>();

    void SetUp() override
    {
        Resources.AddBuiltins();
        Products.SetCompParams(&CompParams);
        Positions.SetLists(&Products, &SysParams);
        Pending.SetLists(&Products, &SysParams);
        Customer.SetBills(&Positions, &Pending);
        Customer.CustId = "D100";
        Config.ZEB_Host = "127.0.0.1";
        // The loopback server picks its own port, so the config is filled in only after the server
        // is built.
        Config.Trade_Port = Script->Server.port();
        Svc->Config = &Config;
        Svc->Resources = &Resources;
        Svc->Customer = &Customer;
        Svc->Company = &Company;
        Svc->SysParams = &SysParams;
        Svc->CompParams = &CompParams;
        Svc->Products = &Products;
        Svc->Positions = &Positions;
        Svc->PendingOrders = &Pending;
        Svc->History = &History;
        Svc->Mails = &Mails;
        Svc->TickContainer = &Ticks;
        // A short timeout keeps the unanswered cases quick; LateReplyUpdatesAsAPush relies on its
        // reply, delayed by 600 ms, arriving after this timeout has expired.
        Svc->TimeOut = 400;
        // Connects to the scripted server at once; every test in this fixture starts from a live
        // link.
        Svc->SetConnected(true);
        ASSERT_TRUE(Svc->Connected());
    }
    void TearDown() override
    {
        // Releases the client before the server so the link is closed from the client side first.
        Svc.reset();
        Script.reset();
    }
    // Replaces any earlier script for the same request code, so a test can change the answer
    // between calls.
    void answer(uint16_t Request, uint16_t Code, const QByteArray& Payload = {})
    {
        Script->Answers[Request] = { Code, Payload };
    }
    // Looks up the text of an error code the same way the service is expected to, with "?" when
    // the code has no text.
    std::string res(int Code) { return Resources.GetResCode("", Code, "?"); }
};

TEST_F(ClientTradingTest, LoginTriesThreeTimesOnlyWithoutReply)
{
    struct Row {
        const char* Name;
        bool Answer;
        uint16_t Code;
        int32_t Error;
        bool Ok;
        int32_t WantErr;
        int Attempts;
    };
    // Only the unanswered row retries: three attempts, ending in kErrNetwork, while any reply,
    // refusing or accepting, ends after one attempt.
    const Row rows[] = {
        { "accepted", true, tcLoginOk, 0, true, 0, 1 },
        { "wrong password", true, 500, 20005, false, 20005, 1 },
        { "unknown account", true, 500, 20003, false, 20003, 1 },
        { "no reply", false, 0, 0, false, kErrNetwork, 3 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Requests and scripts are cleared per row so the attempt count and reply belong to that
        // row alone.
        Script->Requests.clear();
        Script->Answers.clear();
        if (row.Answer)
            answer(tcCustomerLogin, row.Code, test::le32(static_cast<uint32_t>(row.Error)));
        // Reset each row because a successful login sets bOnline to 1 and a later failing row must
        // show it stays 0.
        Customer.bOnline = 0;
        int32_t err = 0;
        const bool ok = Svc->CustomerLogin(Customer, err);
        EXPECT_EQ(ok, row.Ok);
        if (!ok) {
            EXPECT_EQ(err, row.WantErr);
        }
        EXPECT_EQ(Customer.bOnline, row.Ok ? 1 : 0);
        EXPECT_EQ(Script->count(tcCustomerLogin), row.Attempts);
    }
    // Each CustomerLogin call in this test leaves LoginKind at 1.
    EXPECT_EQ(Svc->LoginKind, 1);
}

TEST_F(ClientTradingTest, LoginRequestCarriesTheCustomerRecord)
{
    Customer.password = PasswordDigest("secret");
    Customer.itype = kLive;
    answer(tcCustomerLogin, tcLoginOk);
    int32_t err = 0;
    ASSERT_TRUE(Svc->CustomerLogin(Customer, err));
    ASSERT_EQ(Script->Requests.size(), 1u);
    TCustomerItem sent;
    std::size_t used = 0;
    const QByteArray& p = Script->Requests[0].Payload;
    // The login payload must parse back as a whole TCustomerItem, so the test reads it with the
    // same record reader the service uses.
    ASSERT_TRUE(sent.ReadObjectFromBuf(reinterpret_cast<const uint8_t*>(p.constData()), p.size(), used));
    EXPECT_EQ(sent.CustId, "D100");
    EXPECT_EQ(sent.password, PasswordDigest("secret"));
    EXPECT_EQ(sent.itype, kLive);
}

TEST_F(ClientTradingTest, ListRepliesAcceptedCodes)
{
    struct Row {
        const char* Name;
        uint16_t ReplyCode;
        bool Ok;
    };
    // The service accepts its own request code and three list reply codes, and refuses anything
    // else, here tcOk.
    const Row rows[] = {
        { "own code", tcQueryBills, true },
        { "106", tcListReply, true },
        { "6030", tcPositionsReplace, true },
        { "6031", tcPendingReplace, true },
        { "other", tcOk, false },
    };
    const QByteArray two = billsBytes({ { "B1", 1 }, { "B2", 1 } });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        answer(tcQueryBills, row.ReplyCode, two);
        TCustBills bills;
        // The stale item shows the list is cleared before the request: a refused reply leaves 0
        // items, not 1.
        bills.Add()->BillId = "OLD";
        std::string err;
        EXPECT_EQ(Svc->QueryBillsByState("D100", 1, err, bills), row.Ok);
        EXPECT_EQ(bills.Count(), row.Ok ? 2 : 0); // cleared before the request
    }
}

TEST_F(ClientTradingTest, QueryBillsSendsTheStateQuery)
{
    // An empty payload under the query's own code is enough for success; the test only inspects
    // what was sent.
    answer(tcQueryBills, tcQueryBills);
    TCustBills bills;
    std::string err;
    ASSERT_TRUE(Svc->QueryBillsByState("D100", 2, err, bills));
    TCustBill_Query q;
    std::size_t used = 0;
    const QByteArray& p = Script->Requests.back().Payload;
    ASSERT_TRUE(q.ReadObjectFromBuf(reinterpret_cast<const uint8_t*>(p.constData()), p.size(), used));
    EXPECT_EQ(q.BillState, 2);
    EXPECT_EQ(q.CustId, "D100");
    // CustiType, subCust and CompId are not passed to QueryBillsByState, so these are the values
    // the service fills in itself.
    EXPECT_EQ(q.CustiType, -1);
    EXPECT_EQ(q.subCust, 1);
    EXPECT_TRUE(q.CompId.empty());
}

TEST_F(ClientTradingTest, FundQueriesAccept106)
{
    TCustFundItem f;
    f.FUNDTYPE = "DV";
    f.AMOUNT = 12.5;
    // Both fund queries accept tcListReply; each answer carries a different record type.
    answer(tcQueryFunds, tcListReply, listBytes(f, f));
    TCustFundSummItem s;
    s.Balance = 99;
    answer(tcQueryFundSumms, tcListReply, listBytes(s));
    TCustFund_Query q;
    TCustFunds funds;
    TCustFundSumms summs;
    EXPECT_TRUE(Svc->QueryFunds(q, funds));
    EXPECT_EQ(funds.Count(), 2);
    EXPECT_TRUE(Svc->QueryFundSumms(q, summs));
    ASSERT_EQ(summs.Count(), 1);
    EXPECT_EQ(summs[0]->Balance, 99);
}

TEST_F(ClientTradingTest, HistoryQueryCountsOnlyItsOwnCode)
{
    TCustHistoryItem h;
    h.OPENBILLID = "B7";
    answer(tcQueryHistory, tcListReply, listBytes(h));
    TCustHistorys hist;
    // Unlike the fund queries, the history query refuses tcListReply and succeeds only when the
    // reply repeats its own code.
    EXPECT_FALSE(Svc->QueryHistoryRange("D100", 1, hist, 46000, 46001));
    answer(tcQueryHistory, tcQueryHistory, listBytes(h));
    EXPECT_TRUE(Svc->QueryHistoryRange("D100", 1, hist, 46000, 46001));
    EXPECT_EQ(hist.Count(), 1);
}

TEST_F(ClientTradingTest, CompanyReplyKeepsLocalOnline)
{
    TCompanyItem sent;
    sent.CompId = "C1";
    sent.Online = 0;
    sent.QtyList = "1,2,5";
    // The record sent has Online 0, while the local company has Online 1; the test checks that the
    // local flag survives the copy.
    answer(tcGetCompany, tcGetCompany, recordBytes(sent));
    Company.Online = 1;
    int changed = 0;
    Svc->OnCompanyChanged = [&](TClientTrading*) { ++changed; };
    std::string err;
    ASSERT_TRUE(Svc->GetCompany("C1", Company, err));
    EXPECT_EQ(Company.Online, 1);
    EXPECT_EQ(Company.QtyList, "1,2,5");
    EXPECT_EQ(changed, 1);
    // The company id is sent as plain text bytes, not wrapped in a serialised record.
    EXPECT_EQ(Script->Requests.back().Payload, QByteArray("C1")); // text payload, bare
}

TEST_F(ClientTradingTest, CustomerReplyKeepsLocalOnlineAndRecomputes)
{
    TCustomerItem sent;
    sent.CustId = "D100";
    sent.Balance = 5000;
    sent.bOnline = 0;
    answer(tcGetCustomer, tcGetCustomer, recordBytes(sent));
    Customer.bOnline = 1;
    std::string err;
    ASSERT_TRUE(Svc->GetCustomer("D100", Customer, err));
    EXPECT_EQ(Customer.bOnline, 1);
    EXPECT_EQ(Customer.Balance, 5000);
    // With no positions loaded, the recomputed equity equals the balance taken from the reply.
    EXPECT_EQ(Customer.Equity, 5000); // no positions: equity is the balance
}

TEST_F(ClientTradingTest, ReadFailuresAndWrongCodesGiveTheirTexts)
{
    struct Row {
        const char* Name;
        uint16_t Request;
        uint16_t Code;
        QByteArray Payload;
        std::string Text; // expected error text; empty: none
    };
    // The expected text depends on the call: a wrong reply code gives no text for sysparams and
    // company but kErrUnknown's text for customer, and an unparsable payload gives kErrUnknown's
    // text.
    const Row rows[] = {
        { "sysparams wrong code", tcGetSysParams, tcOk, {}, "" },
        { "sysparams garbage", tcGetSysParams, tcGetSysParams, QByteArray("\x05\0\0\0ab", 6),
            res(kErrUnknown) },
        { "company wrong code", tcGetCompany, tcOk, {}, "" },
        { "customer wrong code", tcGetCustomer, tcOk, {}, res(kErrUnknown) },
        { "products garbage", tcGetProducts, tcGetProducts, QByteArray("\xff\xff\xff\x7f", 4),
            res(kErrUnknown) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Each row scripts its own request code, so the switch below makes only the call that
        // row's script answers.
        answer(row.Request, row.Code, row.Payload);
        std::string err;
        bool ok = true;
        switch (row.Request) {
        case tcGetSysParams:
            ok = Svc->GetSysParams(SysParams, err);
            break;
        case tcGetCompany:
            ok = Svc->GetCompany("C1", Company, err);
            break;
        case tcGetCustomer:
            ok = Svc->GetCustomer("D100", Customer, err);
            break;
        case tcGetProducts:
            ok = Svc->GetProducts(Products, err);
            break;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(err, row.Text);
    }
}

// No answer is scripted in a fresh fixture, so the call waits out TimeOut and reports the network
// text.
TEST_F(ClientTradingTest, NoReplyGivesTheNetworkText)
{
    std::string err;
    EXPECT_FALSE(Svc->GetSysParams(SysParams, err));
    EXPECT_EQ(err, res(kErrNetwork));
    EXPECT_EQ(err, Utf8ToGbk("网络连接无效或操作超时网络连接无效或操作超时"));
}

TEST_F(ClientTradingTest, ProductsAreRegisteredInTheQuoteStore)
{
    TProductItem a, b;
    a.Symbol = "XAU";
    a.DSymbol = "XAUUSD";
    a.dUnit = 0.01;
    a.Pips = 50;
    b.Symbol = "EUR";
    b.dUnit = 0.0001;
    answer(tcGetProducts, tcGetProducts, listBytes(a, b));
    int changed = 0;
    Svc->OnProductsChanged = [&](TClientTrading*) { ++changed; };
    std::string err;
    ASSERT_TRUE(Svc->GetProducts(Products, err));
    EXPECT_EQ(Products.Count(), 2);
    TSymbolTicks* s = nullptr;
    ASSERT_TRUE(Ticks.FindSymbol("XAU", s));
    EXPECT_EQ(s->DSymbol, "XAUUSD");
    EXPECT_EQ(s->Pips, 50);
    EXPECT_TRUE(Ticks.FindSymbol("EUR", s));
    EXPECT_EQ(changed, 1);
}

TEST_F(ClientTradingTest, OrderRepliesNeed24BytesCode101AndStatus5001)
{
    struct Row {
        const char* Name;
        uint16_t Code;
        QByteArray Payload;
        bool Ok;
        std::string Text;
    };
    // A receipt must be exactly 24 bytes, come under tcOk and carry status 5001; otherwise the
    // error text is taken from the receipt's MessageId, or kErrTrade's text when the length is
    // wrong.
    const Row rows[] = {
        { "accepted", tcOk, receiptBytes("B1", 1.5, 5001, 0), true, "" },
        { "23 bytes", tcOk, receiptBytes("B1", 1.5, 5001, 0).left(23), false, res(kErrTrade) },
        { "25 bytes", tcOk, receiptBytes("B1", 1.5, 5001, 0) + QByteArray(1, '\0'), false, res(kErrTrade) },
        { "rejected", tcOk, receiptBytes("B1", 0, 30009, 30009), false, res(30009) },
        { "accepted status, other code", 500, receiptBytes("B1", 0, 5001, 30013), false, res(30013) },
    };
    for (const Row& row : rows) {
        // Both calls go through the same receipt check, so every row is run for each of them.
        for (uint16_t request : { uint16_t(tcModifyOrder), uint16_t(tcDeletePendingOrder) }) {
            SCOPED_TRACE(std::string(row.Name) + " " + std::to_string(request));
            answer(request, row.Code, row.Payload);
            std::string err;
            TCustBillItem b;
            fillBill(b, { "B1", 2 });
            const bool ok
                = request == tcModifyOrder ? Svc->ModifyOrder(b, err) : Svc->DeletePendingOrder(b, err);
            EXPECT_EQ(ok, row.Ok);
            EXPECT_EQ(err, row.Text);
        }
    }
    EXPECT_EQ(res(30009), Utf8ToGbk("无效的订单，操作失败."));
}

TEST_F(ClientTradingTest, ErrorRepliesUseTheTextsOfTheirCodes)
{
    // Each refusal carries its error code as a four-byte payload, and the test expects the text of
    // that code from the resources.
    answer(tcChangePassword, 500, test::le32(20006));
    answer(tcRegisterCustomer, 500, test::le32(20104));
    answer(tcCustomerRelogin, 500, test::le32(20005));
    std::string err;
    EXPECT_FALSE(Svc->ChangePassword("D100", 0, PasswordDigest("x"), err));
    EXPECT_EQ(err, Utf8ToGbk("修改密码失败"));
    EXPECT_FALSE(Svc->RegisterCustomer(Customer, err));
    EXPECT_EQ(err, Utf8ToGbk("新建账户重复."));
    EXPECT_FALSE(Svc->CustomerRelogin(Customer, err));
    EXPECT_EQ(err, Utf8ToGbk("密码错误,登录失败"));

    // Without text resources the defaults of the operation are used.
    Svc->Resources = nullptr;
    EXPECT_FALSE(Svc->RegisterCustomer(Customer, err));
    EXPECT_EQ(err, Utf8ToGbk("新建账户未知错误."));
    EXPECT_FALSE(Svc->CustomerRelogin(Customer, err));
    EXPECT_EQ(err, Utf8ToGbk("帐号或密码错误，登录失败."));
    // One byte is too short to read a four-byte code, and the call still falls back to its fixed
    // text.
    answer(tcChangePassword, 500, QByteArray("\1", 1)); // too short for a code
    EXPECT_FALSE(Svc->ChangePassword("D100", 0, "d", err));
    EXPECT_EQ(err, Utf8ToGbk("修改密码失败"));
}

TEST_F(ClientTradingTest, RegistrationReadsTheNewAccount)
{
    TCustomerItem created;
    created.CustId = "D777";
    created.FirstName = "Li";
    // A successful registration replies with the created account record, whose id is copied back
    // into the form.
    answer(tcRegisterCustomer, tcOk, recordBytes(created));
    TCustomerItem form;
    form.FirstName = "Li";
    std::string err;
    ASSERT_TRUE(Svc->RegisterCustomer(form, err));
    EXPECT_EQ(form.CustId, "D777");
}

TEST_F(ClientTradingTest, PasswordChangeRecordLayout)
{
    answer(tcChangePassword, tcOk);
    std::string err;
    // The payload is a fixed 41-byte record: a 20-byte id field, one byte for the second argument,
    // then a 20-byte digest field.
    ASSERT_TRUE(Svc->ChangePassword("D100", 0, "0123456789abcdef", err));
    const QByteArray p = Script->Requests.back().Payload;
    ASSERT_EQ(p.size(), 41);
    EXPECT_EQ(QByteArray(p.constData()), QByteArray("D100"));
    // Byte 20 holds the second argument, which is 0 here.
    EXPECT_EQ(p[20], '\0');
    EXPECT_EQ(QByteArray(p.constData() + 21), QByteArray("0123456789abcdef"));
    // Over-long texts stay terminated inside their fields.
    const std::string rec = BuildPasswordChange(std::string(30, 'A'), 7, std::string(30, 'b'));
    EXPECT_EQ(rec[19], '\0');
    EXPECT_EQ(rec[20], 7);
    EXPECT_EQ(rec[40], '\0');
}

TEST_F(ClientTradingTest, OneWayMessagesCarryTokenZero)
{
    std::string err;
    TCustBillItem open, close;
    fillBill(open, { "", 1 });
    fillBill(close, { "B1", 1 });
    // These calls return without waiting for a reply, so the test must pump events until the
    // server has seen all five frames.
    EXPECT_TRUE(Svc->SendNewOrder(open, err));
    EXPECT_TRUE(Svc->SendCloseOrder(close, err));
    EXPECT_TRUE(Svc->RefreshAccount("D100"));
    EXPECT_TRUE(Svc->CloseAll("D100"));
    EXPECT_TRUE(Svc->NotifyReady());
    ASSERT_TRUE(test::pumpUntil([&] { return Script->Requests.size() >= 5; }));
    const uint16_t codes[] = { tcNewOrder, tcCloseOrder, tcRefreshAccount, tcCloseAll, tcNotifyReady };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Script->Requests[i].Code, codes[i]);
        EXPECT_EQ(Script->Requests[i].Token, 0u);
    }
    // RefreshAccount sends the customer id as plain text, and NotifyReady sends no payload at all.
    EXPECT_EQ(Script->Requests[2].Payload, QByteArray("D100"));
    EXPECT_TRUE(Script->Requests[4].Payload.isEmpty());
}

TEST_F(ClientTradingTest, LateReplyUpdatesAsAPush)
{
    // The reply to 301 comes after the request gave up.
    Script->Server.OnFrame = [](TFrameServer& S, const QByteArray& Body) {
        if (Body.size() < 6
            || readLe16(reinterpret_cast<const uint8_t*>(Body.constData()) + 4) != tcGetCustomer)
            return;
        const uint32_t token = readLe32(reinterpret_cast<const uint8_t*>(Body.constData()));
        TCustomerItem late;
        late.CustId = "D100";
        late.Balance = 4321;
        const QByteArray reply = test::tradingBody(token, tcGetCustomer, recordBytes(late));
        // The 600 ms delay makes the reply arrive after the request's 400 timeout, so it must be
        // handled as a push.
        QTimer::singleShot(600, &S, [&S, reply] { S.sendFrame(reply); });
    };
    std::string err;
    EXPECT_FALSE(Svc->GetCustomer("D100", Customer, err));
    // The late reply is applied even though the call already failed, raising the balance to 4321.
    EXPECT_TRUE(test::pumpUntil([&] { return Customer.Balance == 4321; }, 5000));
}

TEST_F(ClientTradingTest, ReloginAfterTheLinkCameBack)
{
    // A first login must succeed so the service has credentials to repeat after the link drops.
    answer(tcCustomerLogin, tcLoginOk);
    answer(tcCustomerRelogin, tcLoginOk);
    Customer.password = PasswordDigest("pw");
    int32_t code = 0;
    ASSERT_TRUE(Svc->CustomerLogin(Customer, code));
    int relogins = 0;
    Svc->OnRelogin = [&](TClientTrading*, bool Ok) { relogins += Ok; };
    // Dropping the client makes the service reconnect and send tcCustomerRelogin on its own; the
    // test waits up to 15 s for a successful relogin.
    Script->Server.dropClient();
    ASSERT_TRUE(test::pumpUntil([&] { return relogins == 1; }, 15000));
    // Exactly one relogin is sent for one drop.
    ASSERT_EQ(Script->count(tcCustomerRelogin), 1);
    TCustomerItem sent;
    std::size_t used = 0;
    const QByteArray& p = Script->Requests.back().Payload;
    ASSERT_TRUE(sent.ReadObjectFromBuf(reinterpret_cast<const uint8_t*>(p.constData()), p.size(), used));
    EXPECT_EQ(sent.CustId, "D100");
    // The relogin payload is the same customer record the login sent, with the stored password
    // digest.
    EXPECT_EQ(sent.password, PasswordDigest("pw"));
}

TEST_F(ClientTradingTest, NoReloginBeforeTheFirstLogin)
{
    // Without an earlier successful login, the drop and the manual reconnect must not produce a
    // relogin request.
    Script->Server.dropClient();
    Svc->SetConnected(false);
    Svc->SetConnected(true);
    ASSERT_TRUE(Svc->Connected());
    test::pumpFor(200);
    EXPECT_EQ(Script->count(tcCustomerRelogin), 0);
}

// ---- pushes, fed directly ----

class RecordingDialog : public TOrderReceiptTarget {
public:
    // Collects receipts in arrival order so the test can check which codes reached the dialog.
    std::vector<TOrderReceipt> Got;
    void DoOrderReceipt(const TOrderReceipt& R) override { Got.push_back(R); }
};

// PushTest builds a service with no config or server; pushes are fed to DoPushData by hand and
// each change callback counts into Events by name.
class PushTest : public ::testing::Test {
protected:
    TCustomerItem Customer;
    TCompanyItem Company;
    TSYSParams SysParams;
    TProducts Products;
    TCustBills Positions { TCustBills::kPositions };
    TCustBills Pending { TCustBills::kPendingOrders };
    TCustHistorys History;
    TMails Mails;
    TClientTrading Svc;
    std::map<std::string, int> Events;

    void SetUp() override
    {
        Positions.SetLists(&Products, &SysParams);
        Pending.SetLists(&Products, &SysParams);
        Customer.SetBills(&Positions, &Pending);
        Svc.Customer = &Customer;
        Svc.Company = &Company;
        Svc.SysParams = &SysParams;
        Svc.Products = &Products;
        Svc.Positions = &Positions;
        Svc.PendingOrders = &Pending;
        Svc.History = &History;
        Svc.Mails = &Mails;
        Svc.OnPositionsChanged = [this](TClientTrading*) { ++Events["positions"]; };
        Svc.OnPendingChanged = [this](TClientTrading*) { ++Events["pending"]; };
        Svc.OnHistoryChanged = [this](TClientTrading*) { ++Events["history"]; };
        Svc.OnMailsChanged = [this](TClientTrading*) { ++Events["mails"]; };
        Svc.OnCustomerChanged = [this](TClientTrading*) { ++Events["customer"]; };
        Svc.OnCompanyChanged = [this](TClientTrading*) { ++Events["company"]; };
        Svc.OnProductsChanged = [this](TClientTrading*) { ++Events["products"]; };
    }
    void push(uint16_t Code, const QByteArray& Payload)
    {
        // The payload size is passed as an int; an empty QByteArray gives length 0.
        Svc.DoPushData(
            Code, static_cast<int>(Payload.size()), reinterpret_cast<const uint8_t*>(Payload.constData()));
    }
    // Returns the bill ids in list order, so tests compare order as well as content.
    std::vector<std::string> ids(const TCustBills& Bills)
    {
        std::vector<std::string> out;
        for (int i = 0; i < Bills.Count(); ++i)
            out.push_back(Bills[i]->BillId);
        return out;
    }
};

TEST_F(PushTest, BillListsMergeOrReplace)
{
    struct Row {
        const char* Name;
        uint16_t Code;
        QByteArray Payload;
        std::vector<std::string> Positions;
        std::vector<std::string> Pending;
        const char* Event;
        int Events;
    };
    // Each row starts from positions P1 and pending E1, E2. A merge updates matching bills in
    // place, appends new ones and drops state-2 positions, while a replace swaps the whole list;
    // unparsable merges change nothing and raise no event, but a replace still clears and signals.
    const Row rows[] = {
        { "5105 adds and updates", tcPositionsMerge, billsBytes({ { "P2", 1 }, { "P1", 1, 500 } }),
            { "P1", "P2" }, { "E1", "E2" }, "positions", 1 },
        { "5105 state 2 removes", tcPositionsMerge, billsBytes({ { "P1", 2 } }), {}, { "E1", "E2" },
            "positions", 1 },
        { "5105 garbage: no change, no event", tcPositionsMerge, QByteArray("\x01\x02", 2), { "P1" },
            { "E1", "E2" }, "positions", 0 },
        { "6030 replaces", tcPositionsReplace, billsBytes({ { "P9", 1 } }), { "P9" }, { "E1", "E2" },
            "positions", 1 },
        { "6030 garbage: event all the same", tcPositionsReplace, QByteArray("\x01\x02", 2), {},
            { "E1", "E2" }, "positions", 1 },
        { "5106 fill removes pending", tcPendingMerge, billsBytes({ { "E1", 1 } }), { "P1" }, { "E2" },
            "pending", 1 },
        { "6031 replaces pending", tcPendingReplace, billsBytes({ { "E7", 2 } }), { "P1" }, { "E7" },
            "pending", 1 },
        { "6031 empty clears", tcPendingReplace, QByteArray(), { "P1" }, {}, "pending", 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Lists and event counts are reset so each row is checked from the same start.
        Positions.Clear();
        fillBill(*Positions.Add(), { "P1", 1 });
        Pending.Clear();
        fillBill(*Pending.Add(), { "E1", 2 });
        fillBill(*Pending.Add(), { "E2", 2 });
        Events.clear();
        push(row.Code, row.Payload);
        EXPECT_EQ(ids(Positions), row.Positions);
        EXPECT_EQ(ids(Pending), row.Pending);
        EXPECT_EQ(Events[row.Event], row.Events);
    }
}

TEST_F(PushTest, MergeCopiesTheFields)
{
    fillBill(*Positions.Add(), { "P1", 1, 1000 });
    // The pushed id is lowercase p1, yet it must update P1 rather than add a bill, so ids are
    // expected to match regardless of case.
    push(tcPositionsMerge, billsBytes({ { "p1", 1, 300 } }));
    ASSERT_EQ(Positions.Count(), 1);
    EXPECT_EQ(Positions[0]->Amount, 300);
}

TEST_F(PushTest, HistoryAppendsOrReplaces)
{
    TCustHistoryItem h;
    h.OPENBILLID = "B1";
    // tcHistoryAppend adds records to the list, while tcQueryHistory below replaces it: 2, then 3,
    // then 1, with one event per push.
    push(tcHistoryAppend, listBytes(h, h));
    EXPECT_EQ(History.Count(), 2);
    push(tcHistoryAppend, listBytes(h));
    EXPECT_EQ(History.Count(), 3);
    push(tcQueryHistory, listBytes(h));
    EXPECT_EQ(History.Count(), 1);
    EXPECT_EQ(Events["history"], 3);
}

TEST_F(PushTest, MailsAppend)
{
    TMailItem m;
    m.subject = Utf8ToGbk("通知");
    push(tcMails, listBytes(m));
    push(tcMails, listBytes(m));
    EXPECT_EQ(Mails.Count(), 2);
    EXPECT_EQ(Events["mails"], 2);
    // With no mail list attached, the push is dropped and no event is raised.
    Svc.Mails = nullptr;
    push(tcMails, listBytes(m));
    EXPECT_EQ(Events["mails"], 2);
}

TEST_F(PushTest, CustomerCompanyAndSysParamsAreRead)
{
    TCustomerItem c;
    c.CustId = "D100";
    c.Balance = 777;
    Customer.bOnline = 1;
    // The pushed record has bOnline 0, yet the local online flag must survive as it does for
    // replies.
    push(tcGetCustomer, listBytes(c));
    EXPECT_EQ(Customer.Balance, 777);
    EXPECT_EQ(Customer.bOnline, 1);
    TCompanyItem co;
    co.CompId = "C9";
    Company.Online = 1;
    push(tcGetCompany, listBytes(co));
    EXPECT_EQ(Company.CompId, "C9");
    EXPECT_EQ(Company.Online, 1);
    TSYSParamItem p;
    p.ParamId = "BatchCloseAll";
    p.ParamValue = "1";
    p.State = 1;
    push(tcGetSysParams, listBytes(p));
    // The sysparams push fills the parameter list so the flag can be read; no event count is
    // checked for it.
    EXPECT_TRUE(SysParams.GetParamBool("BatchCloseAll", false));
    EXPECT_EQ(Events["customer"], 1);
    EXPECT_EQ(Events["company"], 1);
}

TEST_F(PushTest, CustomerRecordWithoutDigestKeepsTheLocalOne)
{
    Customer.password = "0123456789abcdef";
    TCustomerItem c;
    c.CustId = "D100";
    // An empty password in the pushed record keeps the stored digest, and a non-empty one replaces
    // it.
    push(tcGetCustomer, listBytes(c));
    EXPECT_EQ(Customer.password, "0123456789abcdef");
    c.password = "fedcba9876543210";
    push(tcGetCustomer, listBytes(c));
    EXPECT_EQ(Customer.password, "fedcba9876543210");
}

TEST_F(PushTest, ReceiptsGoToTheOpenDialogOnly)
{
    RecordingDialog dlg;
    // Receipts are only passed to an attached dialog; with none, this one is lost and not replayed
    // later.
    push(tcNewOrderReceipt, receiptBytes("B1", 1.25, 5001, 0)); // no dialog: dropped
    Svc.OrderDialog = &dlg;
    for (uint16_t code :
        { tcNewOrderReceipt, tcPendingOrderReceipt, tcCloseOrderReceipt, tcCloseOrderReceipt2 })
        push(code, receiptBytes("B2", 2.5, 5001, 0));
    // A 23-byte receipt is dropped, so only the four receipts pushed in the loop arrive.
    push(tcNewOrderReceipt, receiptBytes("B3", 0, 30008, 30008).left(23));
    ASSERT_EQ(dlg.Got.size(), 4u);
    EXPECT_EQ(dlg.Got[0].BillId, "B2");
    EXPECT_EQ(dlg.Got[0].Price, 2.5);
    EXPECT_TRUE(dlg.Got[3].Accepted());
}

TEST_F(PushTest, SessionEndIsPostedAndRawDataPassed)
{
    int posted = 0;
    Svc.OnPostMessage = [&](TClientTrading*, int Msg) {
        EXPECT_EQ(Msg, 1125);
        ++posted;
    };
    push(tcSessionEnd, QByteArray("bye"));
    // The message is queued rather than delivered during the push, so it only arrives once events
    // are pumped.
    EXPECT_EQ(posted, 0); // posted, not called from inside the push
    EXPECT_TRUE(test::pumpUntil([&] { return posted == 1; }, 2000));
    QByteArray raw;
    Svc.OnRawData = [&](TClientTrading*, const uint8_t* Data, int Len) {
        raw = QByteArray(reinterpret_cast<const char*>(Data), Len);
    };
    // Raw data is passed to OnRawData with its exact bytes and length.
    push(tcRawData, QByteArray("xyz"));
    EXPECT_EQ(raw, QByteArray("xyz"));
    // An unknown code must be ignored without calling any callback.
    push(4242, QByteArray("ignored"));
}

// ---- line comparison ----

class ScriptedLines : public TClientTrading {
public:
    // Hosts missing from the map make TestLine fail, which is how a row says that a line does not
    // answer.
    std::map<std::string, int> Ms; // host -> elapsed; absent: no answer
    int Tests = 0;
    // Overrides the network probe so CompareLines can be tested without sockets; every call is
    // counted in Tests.
    bool TestLine(const std::string& Host, int, int& ElapsedMs) override
    {
        ++Tests;
        auto it = Ms.find(Host);
        if (it == Ms.end())
            return false;
        ElapsedMs = it->second;
        return true;
    }
};

TEST(LineComparison, PicksTheFasterAnsweringLine)
{
    struct Row {
        const char* Name;
        std::map<std::string, int> Ms;
        std::string A, B;
        int Line;
        int Tests;
    };
    // Returns 1 or 2 for the line that answered faster, B on a tie, the one that answered if only
    // one did, and 0 if neither did; identical host texts return 1 without testing.
    const Row rows[] = {
        { "same text, untested", {}, "h", "h", 1, 0 },
        { "A faster", { { "a", 5 }, { "b", 9 } }, "a", "b", 1, 2 },
        { "B faster", { { "a", 9 }, { "b", 5 } }, "a", "b", 2, 2 },
        { "tie goes to B", { { "a", 5 }, { "b", 5 } }, "a", "b", 2, 2 },
        { "only A", { { "a", 50 } }, "a", "b", 1, 2 },
        { "only B", { { "b", 50 } }, "a", "b", 2, 2 },
        { "neither", {}, "a", "b", 0, 2 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        ScriptedLines svc;
        svc.Ms = row.Ms;
        // The port is passed through to TestLine but ignored by the override.
        EXPECT_EQ(svc.CompareLines(row.A, row.B, 4791), row.Line);
        EXPECT_EQ(svc.Tests, row.Tests);
    }
}

TEST(LineComparison, RealEchoAgainstLoopback)
{
    TFrameServer server;
    // The echo server answers each request, so a probe of the loopback address succeeds and
    // measures a non-negative time.
    server.echoRequests();
    TClientTrading svc;
    int ms = -1;
    EXPECT_TRUE(svc.TestLine("127.0.0.1", server.port(), ms));
    EXPECT_GE(ms, 0);
    // An empty host must fail the probe.
    EXPECT_FALSE(svc.TestLine("", server.port(), ms));
    // Both names lead to the loopback echo server, so at least one line answers and the result is
    // not 0.
    EXPECT_EQ(svc.CompareLines("127.0.0.1", "localhost", server.port()) != 0, true);
}

} // namespace
} // namespace zeb
