#pragma once
// The result of an order operation, 24 bytes, little-endian:
//
//   offset 0   12 bytes  bill number, zero-terminated 8-bit text
//   offset 12   8 bytes  price, IEEE double
//   offset 20   2 bytes  status, uint16: 5001 accepted, anything else rejected
//   offset 22   2 bytes  message identifier, uint16: the text resource that
//                        explains a rejection
//
// It is the reply payload of 5203/5205 and the payload of the pushes 5302,
// 5303, 5305 and 5306.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace zeb {

struct TOrderReceipt {
    static constexpr std::size_t kSize = 24;
    static constexpr uint16_t kAccepted = 5001;

    std::string BillId; // up to 11 bytes: the field keeps room for its terminator
    double Price = 0;
    uint16_t Status = 0;
    uint16_t MessageId = 0;

    bool Accepted() const { return Status == kAccepted; }

    // False unless Len is exactly kSize. An unterminated bill number is cut at
    // the field's end.
    static bool Decode(const uint8_t* Data, std::size_t Len, TOrderReceipt& R)
    {
        if (!Data || Len != kSize)
            return false;
        std::size_t n = 0;
        while (n < 12 && Data[n] != 0)
            ++n;
        R.BillId.assign(reinterpret_cast<const char*>(Data), n);
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | Data[12 + i];
        R.Price = std::bit_cast<double>(bits);
        R.Status = static_cast<uint16_t>(Data[20] | Data[21] << 8);
        R.MessageId = static_cast<uint16_t>(Data[22] | Data[23] << 8);
        return true;
    }

    // The bill number is cut to 11 bytes so that it stays terminated.
    void Encode(uint8_t* Out) const
    {
        std::memset(Out, 0, kSize);
        std::memcpy(Out, BillId.data(), BillId.size() < 11 ? BillId.size() : 11);
        const uint64_t bits = std::bit_cast<uint64_t>(Price);
        for (int i = 0; i < 8; ++i)
            Out[12 + i] = static_cast<uint8_t>(bits >> (8 * i));
        Out[20] = static_cast<uint8_t>(Status & 0xFF);
        Out[21] = static_cast<uint8_t>(Status >> 8);
        Out[22] = static_cast<uint8_t>(MessageId & 0xFF);
        Out[23] = static_cast<uint8_t>(MessageId >> 8);
    }
};

// Whoever shows the result of an order: the open order dialog.
class TOrderReceiptTarget {
public:
    virtual ~TOrderReceiptTarget() = default;
    virtual void DoOrderReceipt(const TOrderReceipt& Receipt) = 0;
};

} // namespace zeb
