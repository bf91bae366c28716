/*
 * Keeps a bounded history of quote records for each registered symbol and hands each accepted
 * record to the registered listeners. Quote messages from the owned link arrive in
 * OnIPClientRecvDataX. They are split into 45-byte records, then filtered and time-stamped in
 * ApplyTick, appended to the symbol's TSymbolTicks and passed to DoUpdateTick. A symbol must be
 * added with AddSymbol before its records are kept, and nothing is accepted until SetActive(true).
 * Three locks guard the data: the collection lock guards symbol lookup and insertion, each
 * symbol's own lock guards its history, and m_listenerLock guards the listener list.
 */
#include "model/TickContainer.h"

#include "Public/Codec.h"
#include "Public/Log.h"
#include "Public/Utils.h"

#include <algorithm>
#include <stdexcept>

namespace zeb {

const TPropTable& TSymbolTicks::ClassProps()
{
    // The table is built once, on the first call, and chained to the base item's table. Only these
    // five fields are persistent properties, so the kept history and MaxTicks are not among them.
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
    // A limit of 0 or less keeps every record. Example: with a limit of 30 and 30 records kept,
    // the push makes 31 and one pop brings the count back to 30. If the limit is lowered to 10,
    // the next push leaves 31 and the loop pops 21 of them.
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
    // The whole lookup happens under the symbol's lock, so a record cannot be trimmed between the
    // bounds check and the read.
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
    // This closes the link and stops accepting records before the link is freed.
    SetActive(false);
    m_link.reset();
}

void TTickContainer::SetLink(std::unique_ptr<TTickLink> Link)
{
    // A Close that throws is ignored so that the replacement still goes ahead. The old link is
    // destroyed by the move assignment below.
    if (m_link) {
        try {
            m_link->Close();
        } catch (...) {
        }
    }
    m_link = std::move(Link);
    // From here the link delivers its messages to this store. The store owns the link, so the
    // receiver pointer stays valid for the link's lifetime.
    if (m_link)
        m_link->SetReceiver(this);
}

TSymbolTicks* TTickContainer::AddSymbol(
    std::string_view Symbol, std::string_view DSymbol, double dUnit, int32_t Pips)
{
    std::lock_guard lock(Mutex());
    TSymbolTicks* item = nullptr;
    // An existing entry wins: its DSymbol, dUnit and Pips are not updated by a second call.
    if (FindSymbol(Symbol, item))
        return item;
    item = Add();
    item->Symbol = std::string(Symbol);
    item->DSymbol = std::string(DSymbol);
    item->dUnit = dUnit;
    item->Pips = Pips;
    // A zero dUnit skips DigitsOfUnit and stores 0.
    item->Digit = dUnit == 0 ? 0 : DigitsOfUnit(dUnit);
    item->SetMaxTicks(kDefaultMaxTicks);
    return item;
}

bool TTickContainer::FindSymbol(std::string_view Symbol, TSymbolTicks*& Item)
{
    // The mutex is recursive, so AddSymbol and ApplyTick can call this while they already hold it.
    // The scan is linear, and the first entry that SameText matches is returned.
    std::lock_guard lock(Mutex());
    for (int i = 0; i < Count(); ++i) {
        if (SameText(Items(i)->Symbol, Symbol)) {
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
    // LastTick's result is ignored, so Tick is left unchanged for a symbol that has no records
    // yet.
    item->LastTick(Tick);
    return true;
}

bool TTickContainer::WriteToBuf(uint8_t* Buf, std::size_t MaxLen, std::size_t& Len)
{
    // Holding the collection lock keeps the symbol set fixed while the buffer is filled. Example:
    // MaxLen 100 and three symbols with records. The first fits (100 ≥ 45, Len 45), the second
    // fits (55 ≥ 45, Len 90), and the third gets only 10 bytes, so the call returns false with Len
    // 90.
    std::lock_guard lock(Mutex());
    Len = 0;
    for (int i = 0; i < Count(); ++i) {
        TTickRec tick;
        if (!Items(i)->LastTick(tick))
            continue;
        // Len never passes MaxLen, so the subtraction cannot wrap.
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
    // Duplicates are ignored, so a listener added twice is still called once per record.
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
        // Accepting starts even when there is no link or the open fails.
        m_active = true;
        if (!m_link)
            return;
        try {
            if (!m_link->IsOpen()) {
                // The settings are copied from the store's fields only when the link is not open
                // yet. Changes to these fields take effect at the next open.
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
    // The header check comes first, so the length check below only logs quote messages.
    if (Code != kQuoteCode || Length == 0 || !Data)
        return;
    if (Length % TTickRec::kSize != 0) {
        WriteLog("TTickContainer.OnIPClientRecvDataX  Failed");
        return;
    }
    // Example: Length 90 gives records at offsets 0 and 45.
    for (std::size_t off = 0; off < Length; off += TTickRec::kSize)
        ApplyTick(TTickRec::Decode(Data + off));
}

void TTickContainer::ApplyTick(TTickRec Tick)
{
    // Records with a zero Bid are dropped before any lock is taken.
    if (Tick.Bid == 0)
        return;
    // The received Time is replaced with the local NowUnix() value, so kept and forwarded records
    // carry the time of arrival.
    Tick.Time = static_cast<uint32_t>(NowUnix());
    std::lock_guard lock(Mutex());
    // An inactive store drops records even though the link may still deliver them.
    if (!m_active)
        return;
    TSymbolTicks* item = nullptr;
    if (!FindSymbol(Tick.SymbolView(), item))
        return;
    // The record is appended before the listeners run, so a listener that reads this symbol's
    // history already sees it.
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
        // m_active is checked again for each listener, so a deactivation during the loop skips the
        // remaining listeners.
        if (!m_active || !listener)
            continue;
        try {
            listener->UpdateTick(Tick);
        } catch (...) {
            // The exception is swallowed after logging, so the remaining listeners still get the
            // record.
            WriteLog(std::string("!!! Except TTickContainer.DoUpdateTick  ") + listener->ClassName());
        }
    }
}

std::unique_ptr<TCollectionItemEx> TTickUpdateObserver::NewItem() const
{
    // The item type is plain TCollectionItemEx.
    return std::make_unique<TCollectionItemEx>();
}

void TTickUpdateObserver::UpdateTick(const TTickRec& Tick)
{
    std::lock_guard lock(Mutex());
    // With no handler assigned, the record is ignored.
    if (OnUpdateTick)
        OnUpdateTick(this, Tick);
}

} // namespace zeb
