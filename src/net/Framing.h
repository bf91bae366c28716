#pragma once
// Frame bodies on the three server connections.
//
// On the wire a frame is its body followed by the 6-byte terminator "SendOK";
// there is no length field and no escaping, so a frame ends at the first
// "SendOK" in the stream. With compression on, a non-empty body travels as
//
//   offset 0  int32 LE   length of the uncompressed body
//   offset 4  ...        one zlib stream (RFC 1950) of that body, level -1
//
// and an empty body travels bare.

#include "model/Protocol.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace zeb {

inline constexpr char kFrameTerminator[] = "SendOK";
// No body, compressed or not, may be larger than this; a receive buffer that
// grows past it without a terminator is abandoned.
inline constexpr qsizetype kMaxFrameBody = 64 * 1024 * 1024;

// Appends the wire form of Body (compressed when Compress) and the terminator
// to Out. Returns false, leaving Out unchanged, when zlib fails.
bool appendFrame(QByteArray& Out, const char* Body, qsizetype Len, bool Compress,
    const QByteArray& Terminator = QByteArray(kFrameTerminator));

enum class TInflateResult {
    Ok,
    TooShort, // fewer than 4 bytes: no length prefix
    BadLength, // negative, above kMaxFrameBody, or impossible for the input size
    BadStream, // zlib rejected the stream or it was truncated
    LengthMismatch, // the stream inflated to another size than the prefix says
};

// Replaces a received compressed body by its uncompressed bytes. On failure
// Body is left as it was; the caller drops it. An empty body stays empty.
TInflateResult inflateBody(QByteArray& Body);
const char* inflateResultText(TInflateResult R);

// Cuts a byte stream at a terminator, re-entrantly: a piece is taken out of
// the pending bytes before it is handed on, so the receiver may feed more
// bytes from inside the callback. Each piece either ends just before a
// terminator (Eol true; the terminator is not delivered) or not (Eol false:
// more bytes of the same frame follow). Up to Terminator.size() - 1 trailing
// bytes that could start a terminator are held back until the next feed.
class TTerminatorSplitter {
public:
    // Returns false when the receiver is gone: feeding stops at once and the
    // splitter is not touched again.
    using TPieceFn = std::function<bool(const char* Data, qsizetype Len, bool Eol)>;

    void setTerminator(const QByteArray& Terminator) { m_terminator = Terminator; }
    void feed(const char* Data, qsizetype Len, const TPieceFn& OnPiece);
    void clear() { m_pending.clear(); }
    qsizetype pendingSize() const { return m_pending.size(); }

private:
    QByteArray m_terminator { kFrameTerminator };
    QByteArray m_pending;
};

inline void appendLe16(QByteArray& Out, uint16_t V)
{
    Out.append(static_cast<char>(V & 0xFF));
    Out.append(static_cast<char>(V >> 8));
}
inline void appendLe32(QByteArray& Out, uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        Out.append(static_cast<char>((V >> (8 * i)) & 0xFF));
}

} // namespace zeb
