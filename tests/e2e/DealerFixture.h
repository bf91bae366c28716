#pragma once
// The real zeb-dealer on loopback ports the system picks, and trading,
// quote and chart clients built on the terminal's own connection classes.

#include "support/DealerProcess.h"
#include "support/EventPump.h"

#include "Public/Collection.h"
#include "model/Records.h"
#include "model/TickRec.h"
#include "net/IPClientBase.h"
#include "net/IPClientTrading.h"
#include "net/IPClientX.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zeb::e2e {

using test::pumpUntil;
using test::TDealerProcess;

struct TPush {
    uint16_t Code = 0;
    std::string Payload;
};

// A trading connection that records every push.
class TTradeClient {
public:
    explicit TTradeClient(int Port);
    ~TTradeClient();

    bool Connect();
    bool Connected() const { return m_client->Connected(); }
    // 306 or 307: 0 on reply 103, else the error code of the reply (-1: no reply).
    int32_t Login(const std::string& CustId, const std::string& Password, int32_t Type, uint16_t Code = 306);
    // A request; false when no reply came.
    bool Request(uint16_t Code, const std::string& Payload, uint16_t& ReplyCode, std::string& Reply);
    bool Post(uint16_t Code, const std::string& Payload);
    // Waits for the next push of Code not taken yet, and takes it (with the
    // pushes before it).
    bool WaitPush(uint16_t Code, TPush& Push, int TimeoutMs = 5000);
    // Drops the pushes received so far.
    void ClearPushes() { m_pushes.clear(); }
    const std::vector<TPush>& Pushes() const { return m_pushes; }

    TIPClientTrading& Client() { return *m_client; }
    std::string CustId;

private:
    std::unique_ptr<TIPClientTrading> m_client;
    std::vector<TPush> m_pushes;
};

// Decoders and encoders of record payloads.
template <class TList> bool decodeList(const std::string& Payload, TList& List)
{
    List.Clear();
    return Payload.empty()
        || List.ReadFromBuf(reinterpret_cast<const uint8_t*>(Payload.data()), Payload.size(), true, false);
}
template <class TItem> bool decodeItem(const std::string& Payload, TItem& Item)
{
    std::size_t used = 0;
    return !Payload.empty()
        && Item.ReadObjectFromBuf(reinterpret_cast<const uint8_t*>(Payload.data()), Payload.size(), used);
}
std::string encodeItem(const TCollectionItemEx& Item);
int32_t errorCodeOf(const std::string& Payload);

struct TReceipt {
    std::string BillId;
    double Price = 0;
    uint16_t Status = 0;
    uint16_t MessageId = 0;
};
bool decodeReceipt(const std::string& Payload, TReceipt& R);

} // namespace zeb::e2e
