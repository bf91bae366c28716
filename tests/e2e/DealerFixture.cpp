/*
 * Wraps the terminal's trading connection for end-to-end tests. TTradeClient points it at loopback
 * with compression and a 5000 timeout. Request and Login get a synchronous reply, while every
 * unsolicited push is appended to a vector that WaitPush consumes, oldest first, as it pumps the
 * event loop. Login treats reply code 103 as success and otherwise reads the error code from the
 * reply. Free helpers turn a record into a byte string, read a little-endian int32 error code, and
 * unpack the fixed 24-byte receipt layout. A Qt test environment is registered for the whole
 * binary when it starts.
 */
#include "DealerFixture.h"

#include "Public/Utils.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zeb::e2e {

namespace {

// Runs during static initialization, so the Qt environment is registered before any test starts;
// gtest takes ownership of the new object, and the pointer is kept only so the call happens.
[[maybe_unused]] ::testing::Environment* const g_qtEnv
    = ::testing::AddGlobalTestEnvironment(new test::TQtEnvironment("e2e_tests"));

} // namespace

// ---------------------------------------------------------------- clients

TTradeClient::TTradeClient(int Port)
    : m_client(std::make_unique<TIPClientTrading>())
{
    m_client->RemoteHost = "127.0.0.1";
    m_client->RemotePort = Port;
    m_client->Compress = true;
    m_client->TimeOut = 5000;
    // Copies Len bytes of Data into an owned string, so each recorded push outlives the callback
    // and can be read later by WaitPush or Pushes.
    m_client->OnPushData = [this](TIPClientTrading*, uint16_t Code, int Len, const uint8_t* Data) {
        m_pushes.push_back(
            { Code, std::string(reinterpret_cast<const char*>(Data), static_cast<std::size_t>(Len)) });
    };
}

TTradeClient::~TTradeClient()
{
    // Disconnects explicitly before the unique_ptr member destroys the client, whose push callback
    // captures this.
    m_client->SetConnected(false);
}

bool TTradeClient::Connect()
{
    m_client->SetConnected(true);
    // Returns the state read back after SetConnected, so the caller learns whether the link
    // actually came up.
    return m_client->Connected();
}

int32_t TTradeClient::Login(const std::string& Id, const std::string& Password, int32_t Type, uint16_t Code)
{
    TCustomerItem c;
    c.CustId = Id;
    c.password = PasswordDigest(Password);
    c.itype = Type;
    uint16_t replyCode = 0;
    std::string reply;
    // -1 means no reply at all; errorCodeOf uses -2 for a reply that arrived but is shorter than
    // four bytes, so the two cases stay apart.
    if (!Request(Code, encodeItem(c), replyCode, reply))
        return -1;
    // CustId changes only on success, so a failed login leaves any earlier value in place.
    if (replyCode == 103) {
        CustId = Id;
        return 0;
    }
    // Any other reply carries the error code in its first four bytes, e.g. 20005 for a wrong
    // password in the login tests.
    return errorCodeOf(reply);
}

bool TTradeClient::Request(uint16_t Code, const std::string& Payload, uint16_t& ReplyCode, std::string& Reply)
{
    int len = 0;
    const uint8_t* data = nullptr;
    // SendData hands back the reply's code, length and a pointer to its bytes through its out
    // parameters.
    if (!m_client->SendData(Code, Payload.data(), static_cast<int>(Payload.size()), len, data, ReplyCode))
        return false;
    // Copies the bytes at once, so Reply owns them whatever the client later does with its buffer.
    Reply.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(len));
    return true;
}

bool TTradeClient::Post(uint16_t Code, const std::string& Payload)
{
    // No reply is awaited; the dealer's answers to posted orders arrive as pushes and are read
    // with WaitPush.
    return m_client->PostData(Code, Payload.data(), static_cast<int>(Payload.size()));
}

bool TTradeClient::WaitPush(uint16_t Code, TPush& Push, int TimeoutMs)
{
    // Scans from the oldest push and erases everything up to and including the match. With pushes
    // [5302, 5105, 301], WaitPush(5105) returns the second and leaves [301]; the 5302 is gone for
    // good.
    auto find = [&] {
        for (std::size_t i = 0; i < m_pushes.size(); ++i) {
            if (m_pushes[i].Code == Code) {
                Push = m_pushes[i];
                m_pushes.erase(m_pushes.begin(), m_pushes.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                return true;
            }
        }
        return false;
    };
    bool found = false;
    // pumpUntil runs the event loop so OnPushData can append pushes while waiting; the predicate
    // stores its result in found because pumpUntil's return value is ignored.
    pumpUntil([&] { return (found = find()); }, TimeoutMs);
    return found;
}

std::string encodeItem(const TCollectionItemEx& Item)
{
    TMemoryStream s;
    Item.WriteToStream(s);
    // The length is passed explicitly, so zero bytes inside the serialized record are kept.
    return std::string(reinterpret_cast<const char*>(s.Data()), s.Size());
}

int32_t errorCodeOf(const std::string& Payload)
{
    // Example: a reply starting with bytes 25 4E 00 00 gives 0x4E25 = 20005. The top byte is cast
    // to uint32_t so the shift by 24 is never applied to a signed int.
    if (Payload.size() < 4)
        return -2;
    const auto* p = reinterpret_cast<const uint8_t*>(Payload.data());
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

bool decodeReceipt(const std::string& Payload, TReceipt& R)
{
    // Layout: a 12-byte bill id padded with zeros, an 8-byte little-endian double price at 12,
    // then little-endian 16-bit status at 20 and message id at 22.
    if (Payload.size() != 24)
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(Payload.data());
    std::size_t n = 0;
    // The id stops at the first zero byte or after 12 bytes, so an all-zero field gives an empty
    // BillId, as rejected orders expect.
    while (n < 12 && p[n] != 0)
        ++n;
    R.BillId.assign(Payload.data(), n);
    uint64_t bits = 0;
    // Assembles the 64-bit pattern from little-endian bytes and copies it into the double, so the
    // result depends neither on host byte order nor on the payload's alignment.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | p[12 + i];
    std::memcpy(&R.Price, &bits, 8);
    R.Status = static_cast<uint16_t>(p[20] | p[21] << 8);
    R.MessageId = static_cast<uint16_t>(p[22] | p[23] << 8);
    return true;
}

} // namespace zeb::e2e
