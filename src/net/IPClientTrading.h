#pragma once
// TIPClientTrading: the connection to the trading server, with request/reply
// matching on top of TIPClientBase.
//
// Body of a request, a reply and a push (before compression): token, message
// code and payload, as model/Protocol.h lays them out.
//
// The server copies a request's token into its reply. Requests wait in a
// pool of 100 slots; a body whose token no waiting slot owns (token 0, or a
// reply that came after its request timed out) is a push and goes to
// OnPushData. Bodies shorter than 6 bytes are dropped.
//
// SendData runs the event loop while it waits, so pushes, quotes, timers and
// user input are handled inside it, and further requests may start from
// there; each waits in a slot of its own.

#include "model/Protocol.h"
#include "net/IPClientBase.h"

#include <QByteArray>

#include <array>
#include <cstdint>

namespace zeb {

struct TMessageSlot {
    uint32_t Token = 0; // nonzero, and distinct from every other slot's
    bool Event = false; // signalled when the reply was stored
    bool InUse = false; // a request waits in this slot
    QByteArray Reply; // whole body of the last reply; kept after the request ends
    bool Received = false;
};

class TIPClientTrading : public TIPClientBase {
    Q_OBJECT
public:
    static constexpr int kSlotCount = 100;
    static constexpr int kHeaderSize = kTradeHeaderSize;
    static constexpr uint16_t kEchoCode = tcEcho;
    static constexpr int kEchoPayloadSize = 1024;

    // Data points at Len payload bytes, valid during the call only.
    using TPushDataEvent
        = std::function<void(TIPClientTrading* Sender, uint16_t Code, int Len, const uint8_t* Data)>;

    explicit TIPClientTrading(QObject* Parent = nullptr);

    int LastSlot = 0; // index of the slot handed out last
    int TimeOut = 5000; // ms that SendData waits for its reply
    TPushDataEvent OnPushData;

    // Sends a request and waits for its reply. On success ReplyCode is the
    // reply's code and ReplyData/ReplyLen its payload, inside the slot's Reply:
    // decode it at once, the next requests may reuse the slot.
    bool SendData(uint16_t Code, const void* Payload, int PayloadLen, int& ReplyLen,
        const uint8_t*& ReplyData, uint16_t& ReplyCode);
    // Sends a message that expects no reply (token 0).
    bool PostData(uint16_t Code, const void* Payload, int PayloadLen);
    // Connects to Host:Port, times one echo request (code 0xFFFF, 1,024 zero
    // bytes) and closes the link again; the remote host and port are restored.
    bool TestLink(const std::string& Host, int Port, int& ElapsedMs);

    // The next free slot after LastSlot, wrapping around, never LastSlot
    // itself; -1 (logged) when none is free.
    int AllocSlot();
    TMessageSlot& Slot(int Index) { return m_slots.at(static_cast<std::size_t>(Index)); }

protected:
    void DoClientRevData(const uint8_t* Data, int Size) override;

private:
    QByteArray buildBody(uint32_t Token, uint16_t Code, const void* Payload, int PayloadLen) const;
    void releaseSlot(int Index);

    std::array<TMessageSlot, kSlotCount> m_slots;
    uint32_t m_requestSerial = 0;
};

} // namespace zeb
