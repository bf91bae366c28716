/*
 * Builds and takes apart frame bodies. appendFrame writes a body, either bare or as a 4-byte
 * little-endian length followed by one zlib stream, and then the terminator. inflateBody reverses
 * the compressed form and checks the prefix against what zlib actually produced.
 * TTerminatorSplitter cuts the incoming byte stream at the terminator and holds back a possible
 * partial terminator. A sender calls appendFrame once per frame; a receiver feeds raw bytes to the
 * splitter, collects pieces until Eol, then inflates the collected body.
 */
#include "net/Framing.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace zeb {

bool appendFrame(
    QByteArray& Out, const char* Body, qsizetype Len, bool Compress, const QByteArray& Terminator)
{
    // The length prefix is 32 bits, so a body outside int32 range is refused before Out is
    // touched.
    if (Len < 0 || Len > std::numeric_limits<int32_t>::max())
        return false;
    // An empty body goes bare even with Compress on; inflateBody passes an empty body through
    // unchanged, so both sides agree.
    if (!Compress || Len == 0) {
        Out.reserve(Out.size() + Len + Terminator.size());
        Out.append(Body, Len);
    } else {
        const qsizetype start = Out.size();
        uLongf packed = compressBound(static_cast<uLong>(Len));
        // Grows Out to the worst case (prefix, compressBound, terminator) so compress2 can write
        // in place; the unused tail is trimmed afterwards.
        Out.resize(start + 4 + static_cast<qsizetype>(packed) + Terminator.size());
        auto* p = reinterpret_cast<uint8_t*>(Out.data() + start);
        const auto n = static_cast<uint32_t>(Len);
        // Little-endian prefix: Len 300 (0x12C) gives the bytes 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>((n >> (8 * i)) & 0xFF);
        if (compress2(p + 4, &packed, reinterpret_cast<const Bytef*>(Body), static_cast<uLong>(Len),
                Z_DEFAULT_COMPRESSION)
            != Z_OK) {
            Out.resize(start);
            return false;
        }
        // packed now holds the size compress2 wrote; the spare bytes and the space kept for the
        // terminator go, and the terminator is appended below.
        Out.resize(start + 4 + static_cast<qsizetype>(packed));
    }
    Out.append(Terminator);
    return true;
}

TInflateResult inflateBody(QByteArray& Body)
{
    if (Body.isEmpty())
        return TInflateResult::Ok;
    if (Body.size() < 4)
        return TInflateResult::TooShort;
    const auto* src = reinterpret_cast<const uint8_t*>(Body.constData());
    const auto n = static_cast<int32_t>(readLe32(src));
    const qsizetype packed = Body.size() - 4;
    // Deflate cannot expand by more than about 1032:1, so a larger prefix is a
    // lie; refusing it here keeps a tiny hostile frame from costing 64 MiB.
    if (n < 0 || n > kMaxFrameBody || n > packed * 1040 + 64)
        return TInflateResult::BadLength;

    // At least one byte, so out.data() is a real buffer even when the prefix is 0.
    QByteArray out(std::max<qsizetype>(n, 1), Qt::Uninitialized);
    z_stream zs {};
    if (inflateInit(&zs) != Z_OK)
        return TInflateResult::BadStream;
    zs.next_in = const_cast<Bytef*>(src + 4);
    zs.avail_in = static_cast<uInt>(packed);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(n);
    // One call with Z_FINISH: all input and exactly n bytes of output are available, so a complete
    // stream of the stated size ends in Z_STREAM_END.
    const int rc = inflate(&zs, Z_FINISH);
    const uLong produced = zs.total_out;
    inflateEnd(&zs);
    if (rc == Z_STREAM_END) {
        if (produced != static_cast<uLong>(n))
            return TInflateResult::LengthMismatch;
        out.resize(n);
        Body.swap(out);
        return TInflateResult::Ok;
    }
    // Output full while input remains means the stream inflates past the prefix, which is reported
    // as a mismatch rather than as a corrupt stream.
    if (rc == Z_BUF_ERROR && zs.avail_out == 0 && zs.avail_in > 0)
        return TInflateResult::LengthMismatch;
    return TInflateResult::BadStream;
}

const char* inflateResultText(TInflateResult R)
{
    switch (R) {
    case TInflateResult::Ok:
        return "ok";
    case TInflateResult::TooShort:
        return "no length prefix";
    case TInflateResult::BadLength:
        return "bad length prefix";
    case TInflateResult::BadStream:
        return "bad zlib stream";
    case TInflateResult::LengthMismatch:
        return "length prefix does not match";
    }
    return "?";
}

void TTerminatorSplitter::feed(const char* Data, qsizetype Len, const TPieceFn& OnPiece)
{
    m_pending.append(Data, Len);
    const qsizetype t = m_terminator.size();
    for (;;) {
        if (m_pending.isEmpty())
            return;
        // With an empty terminator nothing ever matches, and all bytes go out as pieces with Eol
        // false.
        const qsizetype idx = t > 0 ? m_pending.indexOf(m_terminator) : -1;
        if (idx >= 0) {
            // Take the piece out before the callback: it may feed us again.
            QByteArray piece = m_pending.left(idx);
            m_pending.remove(0, idx + t);
            if (!OnPiece(piece.constData(), piece.size(), true))
                return;
            continue;
        }
        qsizetype keep = 0;
        // Finds the longest tail of pending that starts the terminator: pending "abcSen" keeps
        // "Sen" (k = 3) and delivers "abc" with Eol false.
        for (qsizetype k = std::min(t - 1, m_pending.size()); k > 0; --k) {
            if (m_pending.endsWith(QByteArrayView(m_terminator.constData(), k))) {
                keep = k;
                break;
            }
        }
        // Only a possible terminator start is left, so wait for the next feed.
        if (m_pending.size() == keep)
            return;
        QByteArray piece = m_pending.left(m_pending.size() - keep);
        m_pending.remove(0, piece.size());
        if (!OnPiece(piece.constData(), piece.size(), false))
            return;
    }
}

} // namespace zeb
