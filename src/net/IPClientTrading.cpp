/*
 * Matches requests to replies on the trading connection. Each body is a 4-byte token, a 2-byte
 * code and the payload. SendData takes a free slot from a fixed pool, stamps it with a fresh
 * token, sends, and pumps the event loop until DoClientRevData stores a body carrying that token
 * in the slot. Bodies with token 0 or an unmatched token go to OnPushData; PostData sends with
 * token 0 and waits for nothing. The slots, LastSlot and m_requestSerial are shared by requests
 * nested inside another request's wait.
 */
#include "net/IPClientTrading.h"

#include "Public/Log.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>

#include <exception>

namespace zeb {

namespace {
// A token is (serial << 7) | (slot index + 1): never 0, never shared by two
// slots, and new for every request, so that a reply which comes after its
// request timed out cannot be taken for the reply of a later request that
// happens to use the same slot.
constexpr int kSlotBits = 7;
// Keeps slot index + 1 within the low 7 bits, so the serial bits never overlap the slot bits.
static_assert(TIPClientTrading::kSlotCount < (1 << kSlotBits));
} // namespace

TIPClientTrading::TIPClientTrading(QObject* Parent)
    : TIPClientBase(Parent)
    , m_requestSerial(QRandomGenerator::global()->generate())
{
    // Slots start with tokens from the random start serial; each request replaces its slot's token
    // before sending.
    for (int i = 0; i < kSlotCount; ++i)
        m_slots[static_cast<std::size_t>(i)].Token
            = (m_requestSerial << kSlotBits) | static_cast<uint32_t>(i + 1);
}

int TIPClientTrading::AllocSlot()
{
    int chosen = -1;
    // Searches after the slot used last and then from the start, so a freed slot is taken again as
    // late as possible.
    for (int i = LastSlot + 1; i < kSlotCount && chosen < 0; ++i)
        if (!m_slots[static_cast<std::size_t>(i)].InUse)
            chosen = i;
    for (int i = 0; i < LastSlot && chosen < 0; ++i)
        if (!m_slots[static_cast<std::size_t>(i)].InUse)
            chosen = i;
    // Every slot is held, for example by requests nested inside the waits of others.
    if (chosen < 0) {
        WriteLog("!!! Error TIPClientTrading Message pool to small");
        return -1;
    }
    LastSlot = chosen;
    return chosen;
}

QByteArray TIPClientTrading::buildBody(
    uint32_t Token, uint16_t Code, const void* Payload, int PayloadLen) const
{
    QByteArray body;
    body.reserve(kHeaderSize + PayloadLen);
    appendLe32(body, Token);
    appendLe16(body, Code);
    if (PayloadLen > 0)
        body.append(static_cast<const char*>(Payload), PayloadLen);
    return body;
}

void TIPClientTrading::releaseSlot(int Index)
{
    TMessageSlot& slot = m_slots[static_cast<std::size_t>(Index)];
    slot.InUse = false;
    slot.Event = false;
}

bool TIPClientTrading::SendData(uint16_t Code, const void* Payload, int PayloadLen, int& ReplyLen,
    const uint8_t*& ReplyData, uint16_t& ReplyCode)
{
    ReplyCode = 0;
    ReplyLen = 0;
    ReplyData = nullptr;
    if (PayloadLen < 0 || (PayloadLen > 0 && !Payload))
        return false;
    QPointer<TIPClientTrading> self(this);
    if (!Connected())
        SetConnected(true);
    if (!self || !Connected())
        return false;

    const int index = AllocSlot();
    if (index < 0)
        return false;
    TMessageSlot& slot = m_slots[static_cast<std::size_t>(index)];
    slot.InUse = true;
    slot.Received = false;
    slot.Event = false;
    // Pre-increments the serial: serial 5 and slot 2 give (6 << 7) | 3 = 771.
    slot.Token = (++m_requestSerial << kSlotBits) | static_cast<uint32_t>(index + 1);

    if (!sendFrame(buildBody(slot.Token, Code, Payload, PayloadLen))) {
        WriteLog("Client.SetDataToSend Error");
        releaseSlot(index);
        return false;
    }

    // Pushes and nested requests are handled during the wait. A non-positive TimeOut gives up at
    // once unless the reply is already there.
    const bool answered = pumpUntil(
        this, [&slot] { return slot.Event || slot.Received; }, TimeOut > 0 ? TimeOut : 0);
    // A handler may have destroyed the client during the wait, and with it the slot.
    if (!self)
        return false;
    if (!answered)
        WriteLogFmt("TIPClientTrading.SendData TimeOut Code=%d", Code);
    // The reply stays in the slot after release; ReplyData points into it and is valid until a
    // reply is stored in this slot again.
    releaseSlot(index);
    if (!answered) {
        WriteLogFmt("TIPClientTrading.SendData no rev %d", Code);
        return false;
    }
    const auto* reply = reinterpret_cast<const uint8_t*>(slot.Reply.constData());
    // The code follows the 4-byte token, and the payload follows the header.
    ReplyCode = readLe16(reply + 4);
    ReplyData = reply + kHeaderSize;
    ReplyLen = static_cast<int>(slot.Reply.size()) - kHeaderSize;
    return true;
}

bool TIPClientTrading::PostData(uint16_t Code, const void* Payload, int PayloadLen)
{
    if (PayloadLen < 0 || (PayloadLen > 0 && !Payload))
        return false;
    QPointer<TIPClientTrading> self(this);
    if (!Connected())
        SetConnected(true);
    if (!self || !Connected())
        return false;
    // Token 0 matches no slot, so any answer to a post arrives as a push.
    return sendFrame(buildBody(0, Code, Payload, PayloadLen));
}

bool TIPClientTrading::TestLink(const std::string& Host, int Port, int& ElapsedMs)
{
    if (Host.empty() || Port == 0)
        return false;
    const std::string oldHost = RemoteHost;
    const int oldPort = RemotePort;
    QPointer<TIPClientTrading> self(this);
    SetConnected(false);
    this->Port()->Timeout = 1;
    RemoteHost = Host;
    RemotePort = Port;
    SetConnected(true);
    if (!self)
        return false;
    bool ok = false;
    if (Connected()) {
        QElapsedTimer clock;
        clock.start();
        // The line counts as good only when the echo comes back with the same code.
        const QByteArray zeros(kEchoPayloadSize, '\0');
        int replyLen = 0;
        const uint8_t* replyData = nullptr;
        uint16_t replyCode = 0;
        ok = SendData(
                 kEchoCode, zeros.constData(), static_cast<int>(zeros.size()), replyLen, replyData, replyCode)
            && replyCode == kEchoCode;
        if (!self)
            return false;
        // Covers the whole SendData round trip, including any events handled during the wait.
        ElapsedMs = static_cast<int>(clock.elapsed());
        SetConnected(false);
    }
    // The test link is closed; the old settings apply again only at the next SetConnected(true).
    RemoteHost = oldHost;
    RemotePort = oldPort;
    return ok;
}

void TIPClientTrading::DoClientRevData(const uint8_t* Data, int Size)
{
    if (Size < kHeaderSize)
        return; // nothing readable; the peer's keep-alives end here too
    const uint32_t token = readLe32(Data);
    // Only an in-use slot with the exact token takes the body, so a late reply to a timed-out
    // request falls through to OnPushData.
    if (token != 0) {
        for (TMessageSlot& slot : m_slots) {
            if (slot.InUse && slot.Token == token) {
                // Copied, because Data is valid only during this call.
                slot.Reply = QByteArray(reinterpret_cast<const char*>(Data), Size);
                slot.Received = true;
                slot.Event = true;
                TIPClientBase::DoClientRevData(Data, Size);
                return;
            }
        }
    }
    // OnPushData may pump the event loop and destroy the client, so OnRevData is raised only if it
    // survives.
    QPointer<TIPClientTrading> self(this);
    if (OnPushData) {
        try {
            OnPushData(this, readLe16(Data + 4), Size - kHeaderSize, Data + kHeaderSize);
        } catch (const std::exception& e) {
            WriteLog(std::string("TIPClientTrading.DoClientRevData Failed ") + e.what());
            // After a failed push handler, OnRevData is not raised.
            return;
        } catch (...) {
            WriteLog("TIPClientTrading.DoClientRevData Failed");
            return;
        }
    }
    if (self)
        TIPClientBase::DoClientRevData(Data, Size);
}

} // namespace zeb
