// The receive path of the server connections: arbitrary bytes, cut into
// arbitrary chunks, go into a trading client or a quote client as if the
// socket had read them.
//
// Trading replies under tokens 1 to 4 find a waiting slot.
//
// Input: byte 0 selects the client (bit 0: compression on, bit 1: quote
// client instead of trading client); then chunks, each a length byte
// followed by up to that many bytes.
#include "net/IPClientTrading.h"
#include "net/IPClientX.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {

volatile uint32_t g_sink = 0;

void touch(const uint8_t* Data, int Len)
{
    uint32_t sum = 0;
    for (int i = 0; i < Len; ++i)
        sum += Data[i];
    g_sink = g_sink + sum;
}

void ensureApp()
{
    static int argc = 1;
    static char name[] = "fuzz_net_receive";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

void feedChunks(zeb::TIPClientBase& Client, const uint8_t* Data, size_t Size)
{
    size_t at = 0;
    while (at < Size) {
        size_t n = Data[at++];
        if (n > Size - at)
            n = Size - at;
        Client.Port()->Feed(reinterpret_cast<const char*>(Data + at), static_cast<qsizetype>(n));
        at += n;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    ensureApp();
    const bool compress = Data[0] & 1;
    if (Data[0] & 2) {
        zeb::TIPClientX client;
        client.Compress = compress;
        client.OnClientRevData
            = [](zeb::TIPClientX*, const std::string&, int, uint16_t Code, const uint8_t* D, int Len) {
                  g_sink = g_sink + Code;
                  touch(D, Len);
              };
        feedChunks(client, Data + 1, Size - 1);
    } else {
        zeb::TIPClientTrading client;
        client.Compress = compress;
        // A few requests "waiting" under tokens 1 to 4, so that replies are
        // stored as well as pushes dispatched.
        for (int i = 0; i < 4; ++i) {
            client.Slot(i).InUse = true;
            client.Slot(i).Token = static_cast<uint32_t>(i + 1);
        }
        client.OnPushData = [](zeb::TIPClientTrading*, uint16_t Code, int Len, const uint8_t* D) {
            g_sink = g_sink + Code;
            touch(D, Len);
        };
        feedChunks(client, Data + 1, Size - 1);
    }
    return 0;
}
