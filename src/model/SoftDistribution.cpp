/*
 * Reads and writes the distribution descriptor: a serialized record of the published fields
 * followed by two length-prefixed pictures. LoadDistribution reads the whole file into memory
 * under a size cap and hands it to LoadFromBytes, which deserializes the record and then walks the
 * two picture blocks, soft title first. SaveToBytes produces the same layout, and SaveDistribution
 * passes it to WriteFileAtomic. The Of accessors map server number k to the unsuffixed field for 1
 * and to the numbered field for 2 to 5.
 */
#include "model/SoftDistribution.h"

#include "Public/Log.h"
#include "Public/Serializer.h"
#include "Public/Utils.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace zeb {

namespace {

// Descriptors are a few kilobytes; anything beyond this is not one.
constexpr std::size_t kMaxDescriptorSize = 64u << 20;

} // namespace

// Exact, case-sensitive match: "TGifImage" gives empty, and the loader then skips that picture's
// bytes.
std::string TDistPicture::FormatOf(std::string_view ClassName)
{
    if (ClassName == "TGIFImage")
        return "GIF";
    if (ClassName == "TJPEGImage")
        return "JPEG";
    if (ClassName == "TBitmap")
        return "BMP";
    return {};
}

const TPropTable& TSoftDistribution::ClassProps()
{
    // Built once on first use; it lists each published field and is chained to TCollectionItemEx's
    // table.
    static const TPropTable table(
        { ZEB_PROP(TSoftDistribution, AdminUpdateFile), ZEB_PROP(TSoftDistribution, ClientUpdateFile),
            ZEB_PROP(TSoftDistribution, CompanyName), ZEB_PROP(TSoftDistribution, CompHomepage),
            ZEB_PROP(TSoftDistribution, CompShortName), ZEB_PROP(TSoftDistribution, CustPayType),
            ZEB_PROP(TSoftDistribution, CustPayUrl), ZEB_PROP(TSoftDistribution, DataHost),
            ZEB_PROP(TSoftDistribution, DataHost2), ZEB_PROP(TSoftDistribution, DataPort),
            ZEB_PROP(TSoftDistribution, DataPort2), ZEB_PROP(TSoftDistribution, ImgCompTitleClassName),
            ZEB_PROP(TSoftDistribution, ImgSoftTitleClassName), ZEB_PROP(TSoftDistribution, ManageUpdateFile),
            ZEB_PROP(TSoftDistribution, SoftHelpUrl), ZEB_PROP(TSoftDistribution, SoftName),
            ZEB_PROP(TSoftDistribution, SoftStatement), ZEB_PROP(TSoftDistribution, TickHPort),
            ZEB_PROP(TSoftDistribution, TickHPort2), ZEB_PROP(TSoftDistribution, TickHPort3),
            ZEB_PROP(TSoftDistribution, TickHPort4), ZEB_PROP(TSoftDistribution, TickHPort5),
            ZEB_PROP(TSoftDistribution, TickPort), ZEB_PROP(TSoftDistribution, TickPort2),
            ZEB_PROP(TSoftDistribution, TickPort3), ZEB_PROP(TSoftDistribution, TickPort4),
            ZEB_PROP(TSoftDistribution, TickPort5), ZEB_PROP(TSoftDistribution, TradeHost),
            ZEB_PROP(TSoftDistribution, TradeHost2), ZEB_PROP(TSoftDistribution, TradeHost2B),
            ZEB_PROP(TSoftDistribution, TradeHost3), ZEB_PROP(TSoftDistribution, TradeHost3B),
            ZEB_PROP(TSoftDistribution, TradeHost4), ZEB_PROP(TSoftDistribution, TradeHost4B),
            ZEB_PROP(TSoftDistribution, TradeHost5), ZEB_PROP(TSoftDistribution, TradeHost5B),
            ZEB_PROP(TSoftDistribution, TradeHostB), ZEB_PROP(TSoftDistribution, TradeHostName),
            ZEB_PROP(TSoftDistribution, TradeHostName2), ZEB_PROP(TSoftDistribution, TradeHostName3),
            ZEB_PROP(TSoftDistribution, TradeHostName4), ZEB_PROP(TSoftDistribution, TradeHostName5),
            ZEB_PROP(TSoftDistribution, TradePort), ZEB_PROP(TSoftDistribution, TradePort2),
            ZEB_PROP(TSoftDistribution, TradePort3), ZEB_PROP(TSoftDistribution, TradePort4),
            ZEB_PROP(TSoftDistribution, TradePort5), ZEB_PROP(TSoftDistribution, UpdateHost),
            ZEB_PROP(TSoftDistribution, UpdatePort), ZEB_PROP(TSoftDistribution, UserRegType),
            ZEB_PROP(TSoftDistribution, UserRegUrl) },
        &TCollectionItemEx::ClassProps());
    return table;
}

void TSoftDistribution::LoadDistribution(std::string_view FileName)
{
    std::string native = NativePath(FileName);
    std::ifstream in(native, std::ios::binary);
    if (!in)
        throw EFOpenError("Cannot open file \"" + native + "\". " + std::strerror(errno));
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, which size < 0 catches; the cap keeps a wrong file from causing a
    // huge allocation.
    if (size < 0 || static_cast<std::size_t>(size) > kMaxDescriptorSize)
        throw EFOpenError("Cannot open file \"" + native + "\". Not a distribution descriptor");
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    // An empty file skips the read and reaches LoadFromBytes with Size 0, which raises EReadError.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw EFOpenError("Cannot open file \"" + native + "\". Read failed");
    LoadFromBytes(bytes.data(), bytes.size());
}

void TSoftDistribution::LoadFromBytes(const uint8_t* Data, std::size_t Size)
{
    // The record is read from the whole file, not only its first 8192 bytes,
    // so a descriptor with long texts still loads.
    TSerializerObj serializer;
    std::size_t consumed = 0;
    // consumed comes back as the record's length, which is the offset where the first picture
    // block starts.
    if (Size == 0 || !serializer.ReadFromBuffer(*this, Data, consumed, Size))
        throw EReadError("Stream read error");
    std::size_t pos = consumed;
    // Fixed order, soft-title picture then company-title picture, matching SaveToBytes.
    for (TDistPicture* pic : { &ImgSoftTitle, &ImgCompTitle }) {
        const std::string& className = pic == &ImgSoftTitle ? ImgSoftTitleClassName : ImgCompTitleClassName;
        // Class name and format are set before the bounds checks, so they stay filled even when
        // the bytes are missing.
        pic->ClassName = className;
        pic->Format = TDistPicture::FormatOf(className);
        pic->Bytes.clear();
        // With fewer than 4 bytes left, loading stops here and keeps the record and any earlier
        // picture; only a log line reports it.
        if (Size - pos < 4) {
            WriteLog("TSoftDistribution.LoadDistribution: picture count missing");
            return;
        }
        // Little-endian: bytes 10 00 00 00 give a count of 16; a set top bit gives a negative
        // count, which is treated as no picture.
        int32_t count = static_cast<int32_t>(static_cast<uint32_t>(Data[pos])
            | static_cast<uint32_t>(Data[pos + 1]) << 8 | static_cast<uint32_t>(Data[pos + 2]) << 16
            | static_cast<uint32_t>(Data[pos + 3]) << 24);
        pos += 4;
        if (count <= 0)
            continue;
        // The count is compared with the bytes left, so pos + count cannot run past the buffer.
        if (static_cast<std::size_t>(count) > Size - pos) {
            WriteLog("TSoftDistribution.LoadDistribution: picture cut short");
            return;
        }
        // An unknown format leaves Bytes empty, but pos still advances past the count, so the next
        // block is found.
        if (!pic->Format.empty())
            pic->Bytes.assign(Data + pos, Data + pos + count);
        pos += static_cast<std::size_t>(count);
    }
}

std::string TSoftDistribution::SaveToBytes() const
{
    TSerializerObj serializer;
    TMemoryStream stream;
    serializer.WriteObjectToStream(*this, stream);
    std::string out(reinterpret_cast<const char*>(stream.Data()), stream.Size());
    for (const TDistPicture* pic : { &ImgSoftTitle, &ImgCompTitle }) {
        // An empty picture writes a count of 0, which the loader reads back as no picture, so a
        // picture dropped for an unknown format is not written back.
        auto count = static_cast<uint32_t>(pic->Bytes.size());
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((count >> (8 * i)) & 0xFF);
        out.append(reinterpret_cast<const char*>(pic->Bytes.data()), pic->Bytes.size());
    }
    return out;
}

bool TSoftDistribution::SaveDistribution(std::string_view FileName) const
{
    // The whole file is built in memory first and handed over in one call.
    return WriteFileAtomic(FileName, SaveToBytes());
}

std::string TSoftDistribution::TradeHostOf(int K) const
{
    // k = 1 maps to the unsuffixed field, and any k outside 1..5 gives an empty string.
    switch (K) {
    case 1:
        return TradeHost;
    case 2:
        return TradeHost2;
    case 3:
        return TradeHost3;
    case 4:
        return TradeHost4;
    case 5:
        return TradeHost5;
    default:
        return {};
    }
}

std::string TSoftDistribution::TradeHostBOf(int K) const
{
    // Line-B hosts put the number before the B: k = 3 gives TradeHost3B, and k = 1 gives
    // TradeHostB.
    switch (K) {
    case 1:
        return TradeHostB;
    case 2:
        return TradeHost2B;
    case 3:
        return TradeHost3B;
    case 4:
        return TradeHost4B;
    case 5:
        return TradeHost5B;
    default:
        return {};
    }
}

std::string TSoftDistribution::TradeHostNameOf(int K) const
{
    switch (K) {
    case 1:
        return TradeHostName;
    case 2:
        return TradeHostName2;
    case 3:
        return TradeHostName3;
    case 4:
        return TradeHostName4;
    case 5:
        return TradeHostName5;
    default:
        return {};
    }
}

int32_t TSoftDistribution::TradePortOf(int K) const
{
    // 0 for k outside 1..5, which is the same value as an unset port.
    switch (K) {
    case 1:
        return TradePort;
    case 2:
        return TradePort2;
    case 3:
        return TradePort3;
    case 4:
        return TradePort4;
    case 5:
        return TradePort5;
    default:
        return 0;
    }
}

int32_t TSoftDistribution::TickPortOf(int K) const
{
    // Only the TickPort fields are mapped; the TickHPort values have no accessor here.
    switch (K) {
    case 1:
        return TickPort;
    case 2:
        return TickPort2;
    case 3:
        return TickPort3;
    case 4:
        return TickPort4;
    case 5:
        return TickPort5;
    default:
        return 0;
    }
}

} // namespace zeb
