#pragma once
// The wire layouts the terminal and the dealer share. Integers and doubles are
// little-endian; texts are 8-bit (GBK) bytes.
//
// Trading connection, body of a request, a reply and a push:
//
//   offset 0  uint32  request token; 0 for a message that expects no reply
//   offset 4  uint16  message code (TTradeCode)
//   offset 6  ...     payload
//
// Quote connection, body of a quote frame: code 401 (uint16), record count
// (uint16), one zero byte, then the 45-byte quote records.
//
// Chart history (quote and chart-data connections): the int32 100, then the
// 148-byte request header. Reply: the header echoed, then 44-byte bars.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zeb {

inline uint16_t readLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t readLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)
        | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
double readLeDouble(const uint8_t* p);
void writeLe16(uint8_t* p, uint16_t V);
void writeLe32(uint8_t* p, uint32_t V);
void writeLeDouble(uint8_t* p, double V);

// ---------------------------------------------------------------- trading

inline constexpr int kTradeHeaderSize = 6;

// Message codes of the trading connection.
enum TTradeCode : uint16_t {
    tcChangePassword = 20,
    tcOk = 101, // reply: done
    tcError = 102, // reply: refused, payload the error code
    tcLoginOk = 103, // reply: logged in
    tcListReply = 106, // reply: a list (funds and bill queries)
    tcSessionEnd = 108, // push: the server ends the session
    tcGetCustomer = 301,
    tcRegisterCustomer = 303,
    tcCustomerLogin = 306,
    tcCustomerRelogin = 307,
    tcRefreshAccount = 323,
    tcGetCompany = 2001,
    tcGetProducts = 2012,
    tcGetSysParams = 2041,
    tcGetCompParams = 2501,
    tcPositionsMerge = 5105,
    tcPendingMerge = 5106,
    tcHistoryAppend = 5108,
    tcDeletePendingOrder = 5203,
    tcModifyOrder = 5205,
    tcNewOrder = 5301,
    tcNewOrderReceipt = 5302,
    tcPendingOrderReceipt = 5303,
    tcCloseOrder = 5304,
    tcCloseOrderReceipt = 5305,
    tcCloseOrderReceipt2 = 5306,
    tcCloseAll = 5307,
    tcQueryFundSumms = 6001,
    tcQueryFunds = 6003,
    tcQueryBills = 6021,
    tcQueryHistory = 6022,
    tcPositionsReplace = 6030,
    tcPendingReplace = 6031,
    tcNotifyReady = 6501,
    tcMails = 6514,
    tcRawData = 6600,
    tcEcho = 0xFFFF,
};

// Error codes; each is also the key of the text resource that explains it.
// kErrNetwork and kErrTrade are the terminal's own, never sent.
enum : int32_t {
    kErrUnknown = 10001,
    kErrNetwork = 10002,
    kErrSerialize = 10003,
    kErrUnknownAccount = 20003,
    kErrDisabled = 20004,
    kErrPassword = 20005,
    kErrNotLoggedIn = 20006,
    kErrBadPassword = 20007,
    kErrNoCompany = 20010,
    kErrTrade = 30000,
    kErrTradingStopped = 30001,
    kErrBadQty = 30007,
    kErrNoMargin = 30008,
    kErrBadOrder = 30009,
};

// The payload of an error reply: the int32 code.
std::string ErrorPayload(int32_t Code);
// The code of an error reply; a payload too short to hold one is an unknown
// error rather than a read past its end.
int32_t ErrorCodeOf(const uint8_t* Data, int Len);

// The result of an order operation, 24 bytes:
//
//   offset 0   12 bytes  bill number, zero-terminated
//   offset 12   8 bytes  price, double
//   offset 20   2 bytes  status, uint16: 5001 accepted, anything else rejected
//   offset 22   2 bytes  message identifier, uint16: the text resource that
//                        explains a rejection
//
// It is the reply payload of 5203/5205 and the payload of the pushes 5302,
// 5303, 5305 and 5306.
struct TOrderReceipt {
    static constexpr std::size_t kSize = 24;
    static constexpr uint16_t kAccepted = 5001;
    static constexpr uint16_t kRejected = 5002;

    std::string BillId; // up to 11 bytes: the field keeps room for its terminator
    double Price = 0;
    uint16_t Status = 0;
    uint16_t MessageId = 0;

    bool Accepted() const { return Status == kAccepted; }

    // False unless Len is exactly kSize. An unterminated bill number is cut at
    // the field's end.
    static bool Decode(const uint8_t* Data, std::size_t Len, TOrderReceipt& R);
    // The bill number is cut to 11 bytes so that it stays terminated.
    void Encode(uint8_t* Out) const;
    std::string Encode() const;
};

// The 41-byte password-change request: account (20 bytes, zero-terminated,
// at most 19 characters), kind (1 byte), digest (20 bytes, zero-terminated).
// Unused bytes are zero. Longer texts are cut so that they stay terminated.
struct TPasswordChange {
    static constexpr std::size_t kSize = 41;

    std::string CustId;
    uint8_t Kind = 0;
    std::string Digest;

    std::string Encode() const;
    // False when Len is short of kSize; a field without its terminator is
    // read to the field's end.
    static bool Decode(const uint8_t* Data, std::size_t Len, TPasswordChange& R);
};
std::string BuildPasswordChange(const std::string& CustId, uint8_t Kind, const std::string& NewDigest);

// ---------------------------------------------------------------- quotes

inline constexpr uint16_t kQuoteCode = 401;
inline constexpr int kQuoteHeaderSize = 5;

// ---------------------------------------------------------------- chart history

inline constexpr int32_t kChartHistoryCode = 100;
inline constexpr int kChartRequestSize = 148;
inline constexpr int kHistoryBarSize = 44;
// As many bars as fit in 65,535 bytes after the header.
inline constexpr int kChartMaxBars = 1489;

// The nine periods, in minutes.
enum : int32_t {
    kPeriodM1 = 1,
    kPeriodM5 = 5,
    kPeriodM15 = 15,
    kPeriodM30 = 30,
    kPeriodH1 = 60,
    kPeriodH4 = 240,
    kPeriodD1 = 1440,
    kPeriodW1 = 10080,
    kPeriodMN = 43200,
};

// The request header as it travels:
//   68 12  DataSymbol, zero-terminated, at most 11 characters
//   80  4  Period, minutes
//   84  4  Digits
//   88  4  TimeZone, hours (the server's)
struct TChartRequest {
    std::array<uint8_t, kChartRequestSize> Bytes {};

    // Up to the first zero of its 12 bytes.
    std::string DataSymbol() const;
    // Cut to 11 characters, so that a zero always ends it.
    void SetDataSymbol(std::string_view Symbol);
    int32_t Period() const { return readInt(80); }
    void SetPeriod(int32_t Value) { writeInt(80, Value); }
    int32_t Digits() const { return readInt(84); }
    void SetDigits(int32_t Value) { writeInt(84, Value); }
    int32_t TimeZone() const { return readInt(88); }
    void SetTimeZone(int32_t Value) { writeInt(88, Value); }

    // The symbol of a header as it came (12 bytes from offset 68 of Header).
    static std::string DataSymbolOf(const uint8_t* Header);

private:
    int32_t readInt(std::size_t At) const;
    void writeInt(std::size_t At, int32_t Value);
};

// One bar of a history reply:
//    0  4  Time, the bar's start, seconds since 1970 (local clock read as UTC)
//    4  8  Open, 12 8 Low, 20 8 High, 28 8 Close (doubles)
//   36  8  Extra
struct THistoryBar {
    uint32_t Time = 0;
    double Open = 0;
    double Low = 0;
    double High = 0;
    double Close = 0;
    std::array<uint8_t, 8> Extra {};

    static THistoryBar Decode(const uint8_t* P);
    void Encode(uint8_t* Out) const;
};

} // namespace zeb
