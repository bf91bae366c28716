#pragma once
// The quote store: the last quotes per symbol and the listeners that every
// accepted quote is handed to.
//
// Locks (all recursive), in this order when nested:
//   1. the container's collection lock, held while a record is applied,
//      listeners included;
//   2. each symbol's history lock (TickLock), while a record is appended or
//      the history read; released before the listeners run;
//   3. the listener-list lock, held while the listeners run: a listener must
//      not add or remove listeners from inside UpdateTick. Each listener
//      takes its own collection lock inside UpdateTick.

#include "model/Protocol.h"
#include "model/QuoteListener.h"
#include "model/TickRec.h"

#include "Public/Collection.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zeb {

// Receives the pushed messages of a quote connection: message code, payload.
class TTickReceiver {
public:
    virtual ~TTickReceiver() = default;
    virtual void OnIPClientRecvDataX(std::size_t Length, const uint8_t* Data, int32_t Code) = 0;
};

// Where the quote connection lives, as seen from here.
struct TTickLinkSettings {
    std::string Host;
    int32_t Port = 0;
    int32_t ProxyType = 0; // 0 none, 1 HTTP tunnel, 2 SOCKS4, 3 SOCKS5
    std::string ProxyHost;
    int32_t ProxyPort = 0;
    std::string ProxyUser;
    std::string ProxyPassword;
};

// The quote connection as the store sees it; the network layer implements it
// (a TIPClientX) and the application hands one to the store. Messages are
// delivered to the receiver on the thread that runs the store.
class TTickLink {
public:
    virtual ~TTickLink() = default;
    TTickLinkSettings Settings;
    void SetReceiver(TTickReceiver* Receiver) { m_receiver = Receiver; }
    TTickReceiver* Receiver() const { return m_receiver; }
    // May throw; the store swallows it.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

private:
    TTickReceiver* m_receiver = nullptr;
};

// One tradable symbol and its last quotes, oldest first, guarded by the
// symbol's own lock (TickLock).
class TSymbolTicks : public TCollectionItemEx {
    ZEB_PERSISTENT(TSymbolTicks)
public:
    std::string Symbol;

private:
    int32_t m_maxTicks = 30;
    std::deque<TTickRec> m_ticks;
    std::recursive_mutex m_tickLock;

public:
    std::string DSymbol;
    int32_t Pips = 0;
    double dUnit = 0;
    int32_t Digit = 0;

    // Records kept at most, when > 0 (30 unless set); a lower limit drops
    // the oldest when the next record comes.
    int32_t MaxTicks() const { return m_maxTicks; }
    void SetMaxTicks(int32_t Value)
    {
        std::lock_guard lock(TickLock());
        m_maxTicks = Value;
    }
    // Appends a copy, dropping the oldest beyond MaxTicks (when > 0).
    void AddTick(const TTickRec& Tick);
    int TickCount();
    // 0 is the oldest kept record; std::out_of_range outside 0..TickCount()-1.
    TTickRec Tick(int Index);
    // False when no record is kept; Tick is then left as it was.
    bool LastTick(TTickRec& Tick);
    std::recursive_mutex& TickLock() { return m_tickLock; }
};

class TTickContainer : public TCollectionOf<TSymbolTicks>, public TTickReceiver {
public:
    static constexpr int32_t kQuoteCode = zeb::kQuoteCode;
    static constexpr int32_t kDefaultMaxTicks = 30;

    TTickContainer() = default;
    ~TTickContainer() override;
    const char* ClassName() const override { return "TTickContainer"; }

    // Connection settings, copied from the client configuration before the
    // store is activated.
    std::string ZEB_Host;
    int32_t Tick_Port = 4792;
    int32_t ProxyIs = 0;
    std::string ProxyHost;
    int32_t ProxyPort = 0;
    std::string ProxyUser;
    std::string ProxyPassword;

    // The quote connection, owned from now on; its receiver becomes this
    // store. Replacing it closes and frees the old one.
    void SetLink(std::unique_ptr<TTickLink> Link);
    TTickLink* Link() const { return m_link.get(); }

    // The symbol's entry, added with Digit = DigitsOfUnit(dUnit) (0 for a
    // zero dUnit) when new; an existing one is returned unchanged.
    TSymbolTicks* AddSymbol(std::string_view Symbol, std::string_view DSymbol, double dUnit, int32_t Pips);
    bool FindSymbol(std::string_view Symbol, TSymbolTicks*& Item);
    // False for an unknown symbol; a known one without quotes leaves Tick as
    // it was and still gives true.
    bool GetLastTick(std::string_view Symbol, TTickRec& Tick);

    // The newest record of every symbol that has one, in collection order,
    // 45 bytes each. Writes only whole records that fit in MaxLen; false when
    // one did not fit.
    bool WriteToBuf(uint8_t* Buf, std::size_t MaxLen, std::size_t& Len) override;

    // Listeners are not owned; each is called once per accepted record.
    void AddListener(TQuoteListener* Listener);
    void RemoveListener(TQuoteListener* Listener);

    // True: accept records and, unless it is open already, configure and
    // open the connection (a failure to open is swallowed). False: stop
    // accepting and close the connection.
    void SetActive(bool Value);
    bool Active() const { return m_active; }

    // Message 401: a run of 45-byte quote records. Another code or an empty
    // body is ignored; a length that is not a multiple of 45 is logged and
    // the whole message dropped.
    void OnIPClientRecvDataX(std::size_t Length, const uint8_t* Data, int32_t Code) override;
    // Hands one record to every listener in order; a listener that throws is
    // logged by class name and the others still run.
    void DoUpdateTick(const TTickRec& Tick, const std::string& DSymbol);

    // Applies one decoded record (zero Bid, unknown symbol: dropped).
    void ApplyTick(TTickRec Tick);

private:
    std::unique_ptr<TTickLink> m_link;
    bool m_active = false;
    std::recursive_mutex m_listenerLock;
    std::vector<TQuoteListener*> m_listeners; // under m_listenerLock
};

// The quote listener of a window or dialog: a collection with no items that
// calls its event under its own lock.
class TTickUpdateObserver final : public TCollectionEx, public TQuoteListener {
public:
    const char* ClassName() const override { return "TTickUpdateObserver"; }
    std::unique_ptr<TCollectionItemEx> NewItem() const override;
    void UpdateTick(const TTickRec& Tick) override;

    std::function<void(TTickUpdateObserver* Sender, const TTickRec& Tick)> OnUpdateTick;
};

} // namespace zeb
