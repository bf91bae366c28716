#pragma once
// The quote record: wire form of every pushed quote (message 401), the form
// kept in the quote store and the argument of every quote listener.
//
//   offset width field
//        0     8 Symbol     single-byte characters, zero-padded; 8 characters
//                           leave no terminator
//        8     8 Bid        IEEE double, little-endian
//       16     8 Ask
//       24     8 High       the day's high
//       32     8 Low        the day's low
//       40     4 Time       uint32, seconds since 1970-01-01 00:00
//       44     1 Direction  int8: 1 rose, -1 fell, 0 unchanged
//
// In memory the fields sit at exactly these offsets, but the struct is not
// packed: a packed double cannot be bound to a const double& (std::max, test
// macros, any function taking a reference) without a misaligned access, so
// the struct keeps its natural alignment and 3 trailing pad bytes. The wire
// form is always the 45 bytes: Decode() and Encode() go byte by byte through
// little-endian loads, so a record can be read from any address of a receive
// buffer on any host.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zeb {

struct TTickRec {
    char Symbol[8] = {};
    double Bid = 0;
    double Ask = 0;
    double High = 0;
    double Low = 0;
    uint32_t Time = 0;
    int8_t Direction = 0;

    // Bytes of one record on the wire and in the kept history dumps.
    static constexpr std::size_t kSize = 45;

    // The symbol: the 8 bytes up to the first zero byte.
    std::string_view SymbolView() const
    {
        std::size_t n = 0;
        while (n < sizeof(Symbol) && Symbol[n] != 0)
            ++n;
        return std::string_view(Symbol, n);
    }
    // Sets the symbol, cut to 8 bytes and zero-padded.
    void SetSymbol(std::string_view S)
    {
        std::memset(Symbol, 0, sizeof(Symbol));
        std::memcpy(Symbol, S.data(), S.size() < sizeof(Symbol) ? S.size() : sizeof(Symbol));
    }

    static TTickRec Decode(const uint8_t* P)
    {
        TTickRec r;
        std::memcpy(r.Symbol, P, 8);
        r.Bid = loadDouble(P + 8);
        r.Ask = loadDouble(P + 16);
        r.High = loadDouble(P + 24);
        r.Low = loadDouble(P + 32);
        r.Time = loadU32(P + 40);
        r.Direction = static_cast<int8_t>(P[44]);
        return r;
    }
    void Encode(uint8_t* P) const
    {
        std::memcpy(P, Symbol, 8);
        storeDouble(P + 8, Bid);
        storeDouble(P + 16, Ask);
        storeDouble(P + 24, High);
        storeDouble(P + 32, Low);
        storeU32(P + 40, Time);
        P[44] = static_cast<uint8_t>(Direction);
    }

private:
    static uint32_t loadU32(const uint8_t* P)
    {
        return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
    }
    static double loadDouble(const uint8_t* P)
    {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | P[i];
        return std::bit_cast<double>(v);
    }
    static void storeU32(uint8_t* P, uint32_t V)
    {
        for (int i = 0; i < 4; ++i)
            P[i] = static_cast<uint8_t>(V >> (8 * i));
    }
    static void storeDouble(uint8_t* P, double D)
    {
        const uint64_t v = std::bit_cast<uint64_t>(D);
        for (int i = 0; i < 8; ++i)
            P[i] = static_cast<uint8_t>(v >> (8 * i));
    }
};

static_assert(offsetof(TTickRec, Bid) == 8 && offsetof(TTickRec, Ask) == 16 && offsetof(TTickRec, High) == 24
        && offsetof(TTickRec, Low) == 32 && offsetof(TTickRec, Time) == 40
        && offsetof(TTickRec, Direction) == 44,
    "the fields sit at their wire offsets");

} // namespace zeb
