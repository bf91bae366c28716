#pragma once
// The SOCKS4 CONNECT handshake (SOCKS4a when the target is a host name).
//
// Request:  VN=4, CD=1, DSTPORT (2, big-endian), DSTIP (4), USERID, 0
//           SOCKS4a: DSTIP = 0.0.0.1 and the host name, 0, follows USERID.
// Reply:    VN=0, CD (90 granted, 91-93 refused), DSTPORT (2), DSTIP (4).
// After a granted reply the link carries the tunnelled stream.

#include <QByteArray>

#include <string>

namespace zeb {

inline constexpr qsizetype kSocks4ReplySize = 8;
inline constexpr int kSocks4Granted = 90;

// Empty when the request cannot be built (port out of range, empty host, or
// a zero byte inside host or user).
QByteArray buildSocks4Request(const std::string& Host, int Port, const std::string& User);

// The reply code CD of a complete 8-byte reply, or -1 when the reply is not
// a SOCKS4 reply (VN not 0).
int socks4ReplyCode(const QByteArray& Reply);

const char* socks4ReplyText(int Code);

} // namespace zeb
