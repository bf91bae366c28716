// The quote store: message 401, history, listeners, activation.
#include "ModelTestUtil.h"

#include "model/CustBills.h"
#include "model/TickContainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <utility>

namespace zeb {
namespace {

// Link given to the store in each test: it counts Open calls, can be made to throw from Open, and
// Push hands a frame's size, bytes and code straight to the receiver's OnIPClientRecvDataX.
class FakeLink : public TTickLink {
public:
    void Open() override
    {
        ++Opens;
        // The throw comes before m_open is set, so a failed Open leaves IsOpen false;
        // FailingOpenIsSwallowed relies on the store staying Active anyway.
        if (FailOpen)
            throw std::runtime_error("no route");
        m_open = true;
    }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }

    // What the network layer does with each pushed frame.
    void Push(int32_t Code, const std::vector<uint8_t>& Body)
    {
        Receiver()->OnIPClientRecvDataX(Body.size(), Body.data(), Code);
    }

    int Opens = 0;
    bool FailOpen = false;

private:
    bool m_open = false;
};

// Records what it was handed; can be told to throw.
class Recorder : public TCollectionEx, public TQuoteListener {
public:
    // Journal may be null, and then only Ticks is filled; with a journal each call also appends
    // "name:symbol", which gives the order in which several recorders were called.
    explicit Recorder(std::vector<std::string>* Journal = nullptr, std::string Name = {})
        : m_journal(Journal)
        , m_name(std::move(Name))
    {
    }
    // This name is what the store writes into its listener-failure log line, as
    // FailingListenerIsLoggedAndSkipped checks.
    const char* ClassName() const override { return "TRecorderListener"; }
    std::unique_ptr<TCollectionItemEx> NewItem() const override
    {
        return std::make_unique<TCollectionItemEx>();
    }
    // The tick is stored before the throw, so a failing listener can still be shown to have
    // received the record.
    void UpdateTick(const TTickRec& Tick) override
    {
        if (m_journal)
            m_journal->push_back(m_name + ":" + std::string(Tick.SymbolView()));
        Ticks.push_back(Tick);
        if (Throw)
            throw std::runtime_error("listener failed");
    }
    std::vector<TTickRec> Ticks;
    bool Throw = false;

private:
    std::vector<std::string>* m_journal;
    std::string m_name;
};

// The fixture registers three symbols and the recorder but leaves the store inactive; each test
// that wants records applied calls SetActive(true) itself.
class TickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto link = std::make_unique<FakeLink>();
        // The raw pointer is taken before the move, because after std::move into SetLink the
        // unique_ptr is empty and the store owns the link.
        fake = link.get();
        store.SetLink(std::move(link));
        store.AddSymbol("EURUSD", "EURUSD.d", 0.0001, 2);
        store.AddSymbol("USDJPY", "USDJPY", 0.01, 3);
        // XAUUSD12 fills all eight symbol bytes, so SymbolMatching can test a symbol with no
        // terminator.
        store.AddSymbol("XAUUSD12", "GOLD", 0.01, 50); // 8 characters
        store.AddListener(&recorder);
    }
    // Records are framed by test::frame and delivered with code 401 unless a test asks for another
    // code.
    void push(std::initializer_list<TTickRec> Ticks, int32_t Code = 401)
    {
        fake->Push(Code, test::frame(Ticks));
    }

    TTickContainer store;
    FakeLink* fake = nullptr;
    Recorder recorder;
};

TEST_F(TickTest, AddSymbolKeepsTheFirstEntry)
{
    // Adding "eurusd" returns the existing EURUSD entry unchanged (DSymbol stays "EURUSD.d", the
    // count stays 3), so matching ignores case and the first entry wins.
    TSymbolTicks* s = store.AddSymbol("eurusd", "other", 1, 9);
    EXPECT_EQ(s->DSymbol, "EURUSD.d");
    EXPECT_EQ(store.Count(), 3);
    const struct {
        double Unit;
        int32_t Digit;
    } rows[] = { { 0.0001, 4 }, { 0.001, 3 }, { 0.01, 2 }, { 0.1, 1 }, { 1, 0 }, { 0, 0 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Unit);
        // std::to_string gives a distinct name per unit ("S0.000100", "S0.000000"), so each row
        // adds a new symbol.
        EXPECT_EQ(store.AddSymbol("S" + std::to_string(row.Unit), "", row.Unit, 0)->Digit, row.Digit);
    }
}

TEST_F(TickTest, MessagesOf401)
{
    store.SetActive(true);
    const struct {
        const char* Name;
        int32_t Code;
        std::size_t Length;
        std::size_t Applied;
        std::size_t Failures;
    } rows[] = {
        { "two records", 401, 90, 2, 0 },
        { "one record", 401, 45, 1, 0 },
        { "not a multiple of 45", 401, 100, 0, 1 },
        { "44 bytes", 401, 44, 0, 1 },
        { "empty", 401, 0, 0, 0 },
        { "another code", 402, 90, 0, 0 },
    };
    // The body always starts as three 45-byte records (135 bytes) and is cut to Length. 90 keeps
    // two whole records and 45 keeps one. 100 is two records plus 10 bytes, and still none are
    // applied, so a partial tail rejects the whole message and logs one failure. An empty body
    // applies nothing and logs nothing, and code 402 is ignored.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        recorder.Ticks.clear();
        std::vector<uint8_t> body = test::frame({ test::makeTick("EURUSD", 1.1, 1.2),
            test::makeTick("USDJPY", 150, 150.02), test::makeTick("EURUSD", 1.3, 1.4) });
        body.resize(row.Length);
        test::LogWatch log;
        fake->Push(row.Code, body);
        EXPECT_EQ(recorder.Ticks.size(), row.Applied);
        EXPECT_EQ(test::countOf(log.Appended(), "TTickContainer.OnIPClientRecvDataX  Failed"), row.Failures);
    }
}

TEST_F(TickTest, RecordsApplyInOrder)
{
    store.SetActive(true);
    // Records in one message reach listeners in wire order.
    push({ test::makeTick("EURUSD", 1.1, 1.2), test::makeTick("USDJPY", 150, 150.02) });
    ASSERT_EQ(recorder.Ticks.size(), 2u);
    EXPECT_EQ(recorder.Ticks[0].SymbolView(), "EURUSD");
    EXPECT_EQ(recorder.Ticks[1].SymbolView(), "USDJPY");
    EXPECT_EQ(recorder.Ticks[1].Bid, 150);
}

TEST_F(TickTest, FieldsAndStampedTime)
{
    store.SetActive(true);
    TTickRec t = test::makeTick("EURUSD", 1.1, 1.2);
    t.High = 1.5;
    t.Low = 1.0;
    t.Direction = -1;
    t.Time = 7;
    // High, Low and Direction pass through unchanged, but Time is replaced by the store before
    // listeners and history see the record.
    push({ t });
    ASSERT_EQ(recorder.Ticks.size(), 1u);
    const TTickRec& got = recorder.Ticks[0];
    EXPECT_EQ(got.High, 1.5);
    EXPECT_EQ(got.Low, 1.0);
    EXPECT_EQ(got.Direction, -1);
    EXPECT_NE(got.Time, 7u); // replaced by the local clock
    // The stamped value is far above the 7 that was sent, so the clock set it and the wire did
    // not.
    EXPECT_GT(got.Time, 1600000000u);
    // The history keeps the record the listeners were handed, time included.
    TTickRec kept;
    ASSERT_TRUE(store.GetLastTick("EURUSD", kept));
    uint8_t keptBytes[TTickRec::kSize];
    uint8_t gotBytes[TTickRec::kSize];
    kept.Encode(keptBytes);
    got.Encode(gotBytes);
    // Byte-for-byte equality of the encoded forms shows that history and listeners hold the same
    // record, including the new time.
    EXPECT_EQ(std::memcmp(keptBytes, gotBytes, TTickRec::kSize), 0);
}

// The listeners are handed the store's resolution of the symbol: its packed
// key and the symbol's position; a record handed on directly has none.
TEST_F(TickTest, DroppedRecords)
{
    store.SetActive(true);
    // The first record has a Bid of 0 and GBPUSD is not registered; both are dropped.
    push({ test::makeTick("EURUSD", 0, 1.2), test::makeTick("GBPUSD", 1.3, 1.31) });
    EXPECT_TRUE(recorder.Ticks.empty());
    TTickRec last;
    last.Bid = 42;
    EXPECT_TRUE(store.GetLastTick("EURUSD", last));
    // The sentinel 42 survives: GetLastTick returns true for a known symbol with no history and
    // leaves the output untouched.
    EXPECT_EQ(last.Bid, 42); // nothing kept
}

TEST_F(TickTest, HistoryKeepsTheNewest30)
{
    store.SetActive(true);
    // The limit is 30. After bids 1..31 the oldest kept is 2; after 75 pushes it is 75 - 29 = 46.
    // Tick(i) counts from the oldest.
    for (int i = 1; i <= 31; ++i)
        push({ test::makeTick("EURUSD", i, i + 0.5) });
    TSymbolTicks* s = nullptr;
    ASSERT_TRUE(store.FindSymbol("EURUSD", s));
    ASSERT_EQ(s->TickCount(), 30);
    EXPECT_EQ(s->Tick(0).Bid, 2);
    EXPECT_EQ(s->Tick(29).Bid, 31);
    for (int i = 32; i <= 75; ++i)
        push({ test::makeTick("EURUSD", i, i + 0.5) });
    EXPECT_EQ(s->TickCount(), 30);
    EXPECT_EQ(s->Tick(0).Bid, 46);
    // Tick throws out_of_range at index TickCount, and on an empty history at index 0.
    EXPECT_THROW(s->Tick(30), std::out_of_range);
    TSymbolTicks* empty = nullptr;
    ASSERT_TRUE(store.FindSymbol("USDJPY", empty));
    EXPECT_THROW(empty->Tick(0), std::out_of_range);
    TTickRec last;
    ASSERT_TRUE(store.GetLastTick("EURUSD", last));
    EXPECT_EQ(last.Bid, 75);
}

// A full history whose limit changes: lowered, the next record leaves the
// newest ones up to the new limit; raised, it grows again; 0 keeps all.
TEST_F(TickTest, HistoryFollowsAChangedLimit)
{
    store.SetActive(true);
    TSymbolTicks* s = nullptr;
    ASSERT_TRUE(store.FindSymbol("EURUSD", s));
    EXPECT_EQ(s->MaxTicks(), 30);
    int bid = 0;
    const auto pushSome = [&](int N) {
        for (int i = 0; i < N; ++i) {
            ++bid;
            push({ test::makeTick("EURUSD", bid, bid + 0.5) });
        }
    };
    const auto oldestAndNewest = [&] {
        // Tick(0) is the oldest kept record and Tick(TickCount()-1) the newest.
        return std::pair { s->Tick(0).Bid, s->Tick(s->TickCount() - 1).Bid };
    };
    // After 35 pushes the history holds bids 6..35 and its start has moved off slot 0, so the
    // limit changes below reshape a wrapped ring.
    pushSome(35); // full, and the ring has turned
    s->SetMaxTicks(5);
    // Lowering the limit to 5 takes effect on the next record: with 36 added, 32..36 remain.
    pushSome(1);
    EXPECT_EQ(s->TickCount(), 5);
    EXPECT_EQ(oldestAndNewest(), std::pair(32.0, 36.0));
    pushSome(3);
    EXPECT_EQ(s->TickCount(), 5);
    EXPECT_EQ(oldestAndNewest(), std::pair(35.0, 39.0));
    s->SetMaxTicks(8);
    // After raising to 8, the kept 35..39 grow with 40..43 and the oldest drops, leaving 36..43 (8
    // records).
    pushSome(4);
    EXPECT_EQ(s->TickCount(), 8);
    EXPECT_EQ(oldestAndNewest(), std::pair(36.0, 43.0));
    s->SetMaxTicks(0);
    pushSome(2);
    // A limit of 0 trims nothing, so 44 and 45 are added on top: 10 records, 36..45.
    EXPECT_EQ(s->TickCount(), 10);
    EXPECT_EQ(oldestAndNewest(), std::pair(36.0, 45.0));
}

TEST_F(TickTest, SymbolMatching)
{
    store.SetActive(true);
    const struct {
        const char* Sent; // as it comes on the wire, up to 8 bytes
        const char* Stored;
    } rows[] = {
        { "eurusd", "EURUSD" },
        { "UsdJpy", "USDJPY" },
        { "XAUUSD12", "XAUUSD12" }, // 8 characters, no terminator
        { "xauusd12", "XAUUSD12" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Sent);
        recorder.Ticks.clear();
        std::vector<uint8_t> body = test::frame({ test::makeTick("", 2.5, 2.6) });
        // The sent name overwrites the start of an empty-symbol record. Lookup ignores case, and
        // the record is kept under the registered spelling.
        std::memcpy(body.data(), row.Sent, std::strlen(row.Sent));
        fake->Push(401, body);
        ASSERT_EQ(recorder.Ticks.size(), 1u);
        TTickRec last;
        ASSERT_TRUE(store.GetLastTick(row.Stored, last));
        EXPECT_EQ(last.Bid, 2.5);
    }
    // An 8-byte symbol is not cut, nor read past its 8 bytes.
    std::vector<uint8_t> body = test::frame({ test::makeTick("", 3, 3.1) });
    // "XAUUSD1" is followed by a zero byte, so it does not match XAUUSD12 and is dropped: the
    // match uses the full eight bytes, not a prefix.
    std::memcpy(body.data(), "XAUUSD1", 7); // a 7-character prefix is another symbol
    recorder.Ticks.clear();
    fake->Push(401, body);
    EXPECT_TRUE(recorder.Ticks.empty());
}

TEST_F(TickTest, FailingListenerIsLoggedAndSkipped)
{
    Recorder failing;
    failing.Throw = true;
    Recorder after;
    // The fixture's recorder is removed so that only these two listeners take part.
    store.RemoveListener(&recorder);
    store.AddListener(&failing);
    store.AddListener(&after);
    store.SetActive(true);
    test::LogWatch log;
    push({ test::makeTick("EURUSD", 1.1, 1.2) });
    EXPECT_EQ(failing.Ticks.size(), 1u);
    EXPECT_EQ(after.Ticks.size(), 1u);
    // The failing listener still received the record, the next listener still ran, and one log
    // line names the failing listener by its ClassName.
    EXPECT_EQ(test::countOf(log.Appended(), "!!! Except TTickContainer.DoUpdateTick  TRecorderListener"), 1u);
}

TEST_F(TickTest, ListenersRunInRegistrationOrder)
{
    std::vector<std::string> journal;
    Recorder a(&journal, "a"), b(&journal, "b"), c(&journal, "c");
    store.RemoveListener(&recorder);
    store.AddListener(&a);
    store.AddListener(&b);
    // Re-adding a listener that is already registered is ignored, so a keeps first place and is
    // called once.
    store.AddListener(&a); // already there
    store.AddListener(&c);
    store.RemoveListener(&b);
    // Removing b and adding it again moves it to the end, which gives the order a, c, b.
    store.AddListener(&b);
    store.SetActive(true);
    push({ test::makeTick("EURUSD", 1.1, 1.2) });
    EXPECT_EQ(journal, (std::vector<std::string> { "a:EURUSD", "c:EURUSD", "b:EURUSD" }));
}

TEST_F(TickTest, OnlyWhileActive)
{
    // Before activation a message reaches neither the listeners nor the history.
    push({ test::makeTick("EURUSD", 1.1, 1.2) }); // before activation
    EXPECT_TRUE(recorder.Ticks.empty());
    TSymbolTicks* s = nullptr;
    ASSERT_TRUE(store.FindSymbol("EURUSD", s));
    EXPECT_EQ(s->TickCount(), 0);

    store.SetActive(true);
    // SetActive(true) opens the link.
    EXPECT_TRUE(fake->IsOpen());
    push({ test::makeTick("EURUSD", 1.1, 1.2) });
    EXPECT_EQ(recorder.Ticks.size(), 1u);

    store.SetActive(false);
    EXPECT_FALSE(fake->IsOpen());
    push({ test::makeTick("EURUSD", 1.3, 1.4) });
    // After SetActive(false) the link is closed, and later messages change neither listeners nor
    // history (count stays 1).
    EXPECT_EQ(recorder.Ticks.size(), 1u);
    EXPECT_EQ(s->TickCount(), 1);
}

TEST_F(TickTest, ActivationConfiguresAndOpensOnce)
{
    store.ZEB_Host = "quotes.example";
    store.Tick_Port = 4792;
    store.ProxyIs = 3;
    store.ProxyHost = "proxy";
    store.ProxyPort = 1080;
    store.ProxyUser = "u";
    store.ProxyPassword = "p";
    store.SetActive(true);
    // The second SetActive(true) finds the link open and does not call Open again.
    store.SetActive(true); // already open: left alone
    EXPECT_EQ(fake->Opens, 1);
    // Settings are copied from the store's fields at activation: ZEB_Host to Host, Tick_Port to
    // Port, ProxyIs to ProxyType, and the proxy fields by name.
    EXPECT_EQ(fake->Settings.Host, "quotes.example");
    EXPECT_EQ(fake->Settings.Port, 4792);
    EXPECT_EQ(fake->Settings.ProxyType, 3);
    EXPECT_EQ(fake->Settings.ProxyHost, "proxy");
    EXPECT_EQ(fake->Settings.ProxyPort, 1080);
    EXPECT_EQ(fake->Settings.ProxyUser, "u");
    EXPECT_EQ(fake->Settings.ProxyPassword, "p");
}

TEST_F(TickTest, FailingOpenIsSwallowed)
{
    fake->FailOpen = true;
    // SetActive catches the exception from Open, and Active() reports true even though the link
    // never opened.
    EXPECT_NO_THROW(store.SetActive(true));
    EXPECT_TRUE(store.Active());
}

TEST_F(TickTest, GetLastTick)
{
    TTickRec t = test::makeTick("SENTINEL", 9, 9);
    // An unknown symbol returns false, and t keeps its sentinel values.
    EXPECT_FALSE(store.GetLastTick("GBPUSD", t));
    EXPECT_TRUE(store.GetLastTick("EURUSD", t)); // known, no records yet
    EXPECT_EQ(t.SymbolView(), "SENTINEL");
    EXPECT_EQ(t.Bid, 9);
}

TEST_F(TickTest, WriteToBufGivesTheNewestPerSymbol)
{
    store.SetActive(true);
    push({ test::makeTick("USDJPY", 150, 150.1), test::makeTick("EURUSD", 1.1, 1.2),
        test::makeTick("EURUSD", 1.3, 1.4) });
    uint8_t buf[3 * TTickRec::kSize] = {};
    std::size_t len = 0;
    ASSERT_TRUE(store.WriteToBuf(buf, sizeof(buf), len));
    // One record is written per symbol that has history. The order is the collection order
    // (EURUSD, then USDJPY), not arrival order.
    ASSERT_EQ(len, 2 * TTickRec::kSize); // XAUUSD12 has none
    EXPECT_EQ(TTickRec::Decode(buf).Bid, 1.3); // collection order
    // Each record takes TTickRec::kSize bytes, 45 as the other tests use it, so the second record
    // starts at offset 45.
    EXPECT_EQ(TTickRec::Decode(buf + 45).Bid, 150);
    // A buffer for one record only: no overrun.
    EXPECT_FALSE(store.WriteToBuf(buf, 60, len));
    EXPECT_EQ(len, TTickRec::kSize);
}

TEST(TickRec, DecodesFromAnyAddress)
{
    // Decode starts at raw + 1, so a record need not be aligned.
    uint8_t raw[1 + TTickRec::kSize] = {};
    // Layout in the order the checks below follow: 8 symbol bytes, four little-endian doubles
    // (Bid, Ask, High, Low), a 4-byte time and a 1-byte direction, 45 bytes in all.
    const uint8_t bytes[TTickRec::kSize] = {
        'E', 'U', 'R', 'U', 'S', 'D', 0, 0, // symbol
        0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0xF3, 0x3F, // 1.2
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF4, 0x3F, // 1.25
        0, 0, 0, 0, 0, 0, 0, 0x40, // 2
        0, 0, 0, 0, 0, 0, 0xF0, 0x3F, // 1
        0x78, 0x56, 0x34, 0x12, // time
        0xFF, // fell
    };
    std::memcpy(raw + 1, bytes, sizeof(bytes)); // odd address
    const TTickRec t = TTickRec::Decode(raw + 1);
    EXPECT_EQ(t.SymbolView(), "EURUSD");
    EXPECT_EQ(t.Bid, 1.2);
    EXPECT_EQ(t.Ask, 1.25);
    EXPECT_EQ(t.High, 2);
    EXPECT_EQ(t.Low, 1);
    EXPECT_EQ(t.Time, 0x12345678u);
    EXPECT_EQ(t.Direction, -1);
    uint8_t back[TTickRec::kSize];
    t.Encode(back);
    // Encode gives back exactly the bytes Decode read.
    EXPECT_EQ(std::memcmp(back, bytes, sizeof(bytes)), 0);
}

TEST(TickObserver, CallsItsEvent)
{
    TTickUpdateObserver observer;
    // With OnUpdateTick unset, UpdateTick does nothing.
    observer.UpdateTick(test::makeTick("X", 1, 2)); // no event: nothing
    int calls = 0;
    observer.OnUpdateTick = [&](TTickUpdateObserver* Sender, const TTickRec& Tick) {
        EXPECT_EQ(Sender, &observer);
        EXPECT_EQ(Tick.SymbolView(), "X");
        ++calls;
    };
    observer.UpdateTick(test::makeTick("X", 1, 2));
    // Once set, the event is called once per UpdateTick, with the observer as Sender.
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace zeb
