#include "model/TickContainer.h"

#include "Public/Codec.h"
#include "Public/Log.h"
#include "Public/Utils.h"
#include "model/Keys.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace zeb {

namespace {

uint32_t recordTime();

// The 45-byte record at P with Time in place of its own. Its 48 bytes are
// written as three 16-byte stores where the processor allows, so that the
// copies made of it next (into the history) read back whole stores instead
// of waiting for pieces of several.
TTickRec decodeStamped(const uint8_t* P, uint32_t Time)
{
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        TTickRec r;
        uint64_t low = 0;
        std::memcpy(&low, P + 32, 8);
        const uint64_t tail = uint64_t(Time) | uint64_t(P[44]) << 32;
        auto* out = reinterpret_cast<unsigned char*>(&r);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + 16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32),
            _mm_set_epi64x(static_cast<long long>(tail), static_cast<long long>(low)));
        return r;
    }
#endif
    TTickRec r = TTickRec::Decode(P);
    r.Time = Time;
    return r;
}

} // namespace

const TPropTable& TSymbolTicks::ClassProps()
{
    static const TPropTable table(
        {
            ZEB_PROP(TSymbolTicks, Symbol),
            ZEB_PROP(TSymbolTicks, DSymbol),
            ZEB_PROP(TSymbolTicks, Pips),
            ZEB_PROP(TSymbolTicks, dUnit),
            ZEB_PROP(TSymbolTicks, Digit),
        },
        &TCollectionItemEx::ClassProps());
    return table;
}

void TSymbolTicks::AddTick(const TTickRec& Tick)
{
    std::lock_guard lock(TickLock());
    m_ticks.push_back(Tick);
    if (m_maxTicks > 0)
        while (m_ticks.size() > static_cast<std::size_t>(m_maxTicks))
            m_ticks.pop_front();
}

int TSymbolTicks::TickCount()
{
    std::lock_guard lock(TickLock());
    return static_cast<int>(m_ticks.size());
}

TTickRec TSymbolTicks::Tick(int Index)
{
    std::lock_guard lock(TickLock());
    if (Index < 0 || static_cast<std::size_t>(Index) >= m_ticks.size())
        throw std::out_of_range("TSymbolTicks::Tick");
    return m_ticks[static_cast<std::size_t>(Index)];
}

bool TSymbolTicks::LastTick(TTickRec& Tick)
{
    std::lock_guard lock(TickLock());
    if (m_ticks.empty())
        return false;
    Tick = m_ticks.back();
    return true;
}

TTickContainer::~TTickContainer()
{
    SetActive(false);
    m_link.reset();
}

void TTickContainer::SetLink(std::unique_ptr<TTickLink> Link)
{
    if (m_link) {
        try {
            m_link->Close();
        } catch (...) {
        }
    }
    m_link = std::move(Link);
    if (m_link)
        m_link->SetReceiver(this);
}

TSymbolTicks* TTickContainer::AddSymbol(
    std::string_view Symbol, std::string_view DSymbol, double dUnit, int32_t Pips)
{
    std::lock_guard lock(Mutex());
    TSymbolTicks* item = nullptr;
    if (FindSymbol(Symbol, item))
        return item;
    item = Add();
    item->Symbol = std::string(Symbol);
    item->DSymbol = std::string(DSymbol);
    item->dUnit = dUnit;
    item->Pips = Pips;
    item->Digit = dUnit == 0 ? 0 : DigitsOfUnit(dUnit);
    item->SetMaxTicks(kDefaultMaxTicks);
    return item;
}

bool TTickContainer::FindSymbol(std::string_view Symbol, TSymbolTicks*& Item)
{
    std::lock_guard lock(Mutex());
    for (int i = 0; i < Count(); ++i) {
        if (SameKey(Items(i)->Symbol, Symbol)) {
            Item = Items(i);
            return true;
        }
    }
    Item = nullptr;
    return false;
}

bool TTickContainer::GetLastTick(std::string_view Symbol, TTickRec& Tick)
{
    TSymbolTicks* item = nullptr;
    if (!FindSymbol(Symbol, item))
        return false;
    item->LastTick(Tick);
    return true;
}

bool TTickContainer::WriteToBuf(uint8_t* Buf, std::size_t MaxLen, std::size_t& Len)
{
    std::lock_guard lock(Mutex());
    Len = 0;
    for (int i = 0; i < Count(); ++i) {
        TTickRec tick;
        if (!Items(i)->LastTick(tick))
            continue;
        if (MaxLen - Len < TTickRec::kSize)
            return false;
        tick.Encode(Buf + Len);
        Len += TTickRec::kSize;
    }
    return true;
}

void TTickContainer::AddListener(TQuoteListener* Listener)
{
    std::lock_guard lock(m_listenerLock);
    if (std::find(m_listeners.begin(), m_listeners.end(), Listener) == m_listeners.end())
        m_listeners.push_back(Listener);
}

void TTickContainer::RemoveListener(TQuoteListener* Listener)
{
    std::lock_guard lock(m_listenerLock);
    auto it = std::find(m_listeners.begin(), m_listeners.end(), Listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

void TTickContainer::SetActive(bool Value)
{
    if (Value) {
        m_active = true;
        if (!m_link)
            return;
        try {
            if (!m_link->IsOpen()) {
                TTickLinkSettings& s = m_link->Settings;
                s.Host = ZEB_Host;
                s.Port = Tick_Port;
                s.ProxyType = ProxyIs;
                s.ProxyHost = ProxyHost;
                s.ProxyPort = ProxyPort;
                s.ProxyUser = ProxyUser;
                s.ProxyPassword = ProxyPassword;
                m_link->Open();
            }
        } catch (...) {
            // The connection reports its own state and reconnects by itself.
        }
        return;
    }
    m_active = false;
    if (m_link) {
        try {
            m_link->Close();
        } catch (...) {
        }
    }
}

void TTickContainer::OnIPClientRecvDataX(std::size_t Length, const uint8_t* Data, int32_t Code)
{
    if (Code != kQuoteCode || Length == 0 || !Data)
        return;
    if (Length % TTickRec::kSize != 0) {
        WriteLog("TTickContainer.OnIPClientRecvDataX  Failed");
        return;
    }
    // The records of one message arrived together and share one reading of
    // the clock.
    const uint32_t time = recordTime();
    for (std::size_t off = 0; off < Length; off += TTickRec::kSize) {
        const TTickRec tick = decodeStamped(Data + off, time);
        if (tick.Bid != 0)
            applyStamped(tick);
    }
}

namespace {

// The coarse clock: it costs no hardware read, and it advances once per
// kernel tick (a few milliseconds).
int64_t coarseMillis()
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A record's time is NowUnix(), the local time rounded to the second; its
// conversion through the local time costs more than the rest of a record's
// handling, and quotes come in bursts. A result is reused for the records
// read while the coarse clock shows the same tick (so a record near a
// half second may be stamped with the second of a few milliseconds earlier).
// It is kept only when the tick did not change during the call.
uint32_t recordTime()
{
    thread_local int64_t cachedTick = -1;
    thread_local int64_t cachedValue = 0;
    const int64_t tick = coarseMillis();
    if (tick == cachedTick)
        return static_cast<uint32_t>(cachedValue);
    const int64_t value = NowUnix();
    if (coarseMillis() == tick) {
        cachedTick = tick;
        cachedValue = value;
    }
    return static_cast<uint32_t>(value);
}

} // namespace

void TTickContainer::ApplyTick(TTickRec Tick)
{
    if (Tick.Bid == 0)
        return;
    Tick.Time = recordTime();
    applyStamped(Tick);
}

void TTickContainer::applyStamped(const TTickRec& Tick)
{
    std::lock_guard lock(Mutex());
    if (!m_active)
        return;
    TSymbolTicks* item = nullptr;
    if (!FindSymbol(Tick.SymbolView(), item))
        return;
    item->AddTick(Tick);
    DoUpdateTick(Tick, item->DSymbol);
}

void TTickContainer::DoUpdateTick(const TTickRec& Tick, const std::string& DSymbol)
{
    (void)DSymbol; // the listeners find their data by the record's symbol
    std::lock_guard lock(m_listenerLock);
    // By index: a listener that removes one from inside UpdateTick (which it
    // must not) makes the loop skip an entry instead of crashing.
    for (std::size_t i = 0; i < m_listeners.size(); ++i) {
        TQuoteListener* listener = m_listeners[i];
        if (!m_active || !listener)
            continue;
        try {
            listener->UpdateTick(Tick);
        } catch (...) {
            WriteLog(std::string("!!! Except TTickContainer.DoUpdateTick  ") + listener->ClassName());
        }
    }
}

std::unique_ptr<TCollectionItemEx> TTickUpdateObserver::NewItem() const
{
    return std::make_unique<TCollectionItemEx>();
}

void TTickUpdateObserver::UpdateTick(const TTickRec& Tick)
{
    std::lock_guard lock(Mutex());
    if (OnUpdateTick)
        OnUpdateTick(this, Tick);
}

} // namespace zeb
