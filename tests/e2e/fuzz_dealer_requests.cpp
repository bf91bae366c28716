// The dealer's request handling over arbitrary bytes: the first two bytes
// are a message code, the rest its payload. Each input is tried as a login,
// as a request of a logged-in account and, when long enough, as a quote.

#include "zeb-dealer/DealerBook.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zeb;
using namespace zeb::dealer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static TDealerData* data = [] {
        auto* d = new TDealerData;
        loadBuiltinData(*d);
        return d;
    }();
    if (Size < 2)
        return 0;
    TDealerBook book(*data, [](const std::string&, uint16_t, const std::string&) {});
    const uint16_t code = static_cast<uint16_t>(Data[0] | Data[1] << 8);
    const uint8_t* payload = Data + 2;
    const int len = static_cast<int>(Size - 2);

    std::string id;
    book.Login(payload, len, id);
    TReply reply;
    book.Handle(data->Accounts.front().CustId, code, payload, len, reply);
    book.Handle({}, code, payload, len, reply);
    if (len >= static_cast<int>(TTickRec::kSize))
        book.ApplyQuote(TTickRec::Decode(payload));
    return 0;
}
