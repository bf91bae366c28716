#pragma once
// TIPClientX: the quote connection. Each body it receives is a pushed message:
//
//   offset 0  uint16 LE  message code (401: quote records)
//   offset 2  3 bytes    not interpreted
//   offset 5  ...        payload
//
// Bodies shorter than 5 bytes are ignored. OnClientRevData gets the code and
// the payload; OnRevData is not raised.

#include "model/Protocol.h"
#include "net/IPClientBase.h"

namespace zeb {

class TIPClientX : public TIPClientBase {
    Q_OBJECT
public:
    static constexpr int kHeaderSize = kQuoteHeaderSize;
    // Data points at Len payload bytes, valid during the call. An exception
    // thrown by the handler is logged and costs only that message.
    using TClientRevDataEvent = std::function<void(TIPClientX* Sender, const std::string& RemoteHost,
        int RemotePort, uint16_t Code, const uint8_t* Data, int Len)>;

    explicit TIPClientX(QObject* Parent = nullptr);

    TClientRevDataEvent OnClientRevData;

protected:
    void DoClientRevData(const uint8_t* Data, int Size) override;
};

} // namespace zeb
