/*
 * Builds the SOCKS4 or SOCKS4a CONNECT request and reads the proxy's reply. buildSocks4Request
 * returns the bytes to send, or an empty array when the input cannot be encoded. socks4ReplyCode
 * takes the proxy's 8-byte reply and returns its CD byte, and socks4ReplyText turns that code into
 * a message for display.
 */
#include "net/Socks4.h"

#include <QHostAddress>

namespace zeb {

QByteArray buildSocks4Request(const std::string& Host, int Port, const std::string& User)
{
    // Fields are zero-terminated, so a zero byte inside host or user would end the field early.
    // The port must fit the 2-byte field, 1 to 65535.
    if (Host.empty() || Port <= 0 || Port > 0xFFFF || Host.find('\0') != std::string::npos
        || User.find('\0') != std::string::npos)
        return {};
    QByteArray r;
    r.append('\x04');
    r.append('\x01');
    // Big-endian: for port 8080 (0x1F90) the two bytes are 0x1F, then 0x90.
    r.append(static_cast<char>((Port >> 8) & 0xFF));
    r.append(static_cast<char>(Port & 0xFF));
    QHostAddress ip;
    // Only an IPv4 literal fits DSTIP. An IPv6 literal or a host name takes the SOCKS4a form, and
    // the proxy resolves the name.
    const bool literal = ip.setAddress(QString::fromLatin1(Host.data(), static_cast<qsizetype>(Host.size())))
        && ip.protocol() == QAbstractSocket::IPv4Protocol;
    if (literal) {
        const quint32 v = ip.toIPv4Address();
        for (int shift = 24; shift >= 0; shift -= 8)
            r.append(static_cast<char>((v >> shift) & 0xFF));
    } else {
        r.append(QByteArray("\0\0\0\1", 4));
    }
    r.append(User.data(), static_cast<qsizetype>(User.size()));
    r.append('\0');
    if (!literal) {
        r.append(Host.data(), static_cast<qsizetype>(Host.size()));
        r.append('\0');
    }
    return r;
}

int socks4ReplyCode(const QByteArray& Reply)
{
    // A short reply, or a first byte other than 0, gives -1.
    if (Reply.size() < kSocks4ReplySize || Reply.at(0) != 0)
        return -1;
    // Read as unsigned so that a byte such as 0xC8 gives 200, not a negative code.
    return static_cast<unsigned char>(Reply.at(1));
}

const char* socks4ReplyText(int Code)
{
    switch (Code) {
    case 90:
        return "request granted";
    case 91:
        return "request rejected or failed";
    case 92:
        return "request rejected: proxy cannot reach the client's identd";
    case 93:
        return "request rejected: identd reports a different user";
    // Any other code, including -1 from socks4ReplyCode, falls here.
    default:
        return "malformed reply";
    }
}

} // namespace zeb
