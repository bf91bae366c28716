#pragma once
// The distribution descriptor "Distribution.dst": who this copy of the
// terminal belongs to and where its servers are.
//
// File layout:
//   1. the record: the published fields below in the binary record layout
//      (layout order by name, see Public/Props.h);
//   2. the first picture (format named by ImgSoftTitleClassName): int32 LE
//      byte count n, then n bytes;
//   3. the second picture (ImgCompTitleClassName), the same way.
// A count of 0 or less means no picture. Format names: "TGIFImage",
// "TJPEGImage", "TBitmap" (a BMP file); any other name leaves the picture
// empty and its bytes are skipped. Pictures are kept as bytes and decoded
// where they are shown.
//
// Server k (1..5): line-A host TradeHost / TradeHost<k>, line-B host
// TradeHostB / TradeHost<k>B, trade port TradePort / TradePort<k>, quote port
// TickPort / TickPort<k>.

#include "Public/Collection.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeb {

struct TDistPicture {
    std::string ClassName; // as named in the descriptor
    std::string Format; // "GIF", "JPEG" or "BMP"; empty when ClassName is none of the three
    std::vector<uint8_t> Bytes; // empty: no picture

    bool Empty() const { return Bytes.empty(); }
    // "GIF", "JPEG", "BMP" for the three class names, else empty.
    static std::string FormatOf(std::string_view ClassName);
};

class TSoftDistribution : public TCollectionItemEx {
    ZEB_PERSISTENT(TSoftDistribution)
public:
    std::string AdminUpdateFile;
    std::string ClientUpdateFile;
    std::string CompanyName;
    std::string CompHomepage;
    std::string CompShortName;
    int32_t CustPayType = 0;
    std::string CustPayUrl;
    std::string DataHost;
    std::string DataHost2;
    int32_t DataPort = 0;
    int32_t DataPort2 = 0;
    std::string ImgCompTitleClassName;
    std::string ImgSoftTitleClassName;
    std::string ManageUpdateFile;
    std::string SoftHelpUrl;
    std::string SoftName;
    std::string SoftStatement;
    int32_t TickHPort = 0;
    int32_t TickHPort2 = 0;
    int32_t TickHPort3 = 0;
    int32_t TickHPort4 = 0;
    int32_t TickHPort5 = 0;
    int32_t TickPort = 0;
    int32_t TickPort2 = 0;
    int32_t TickPort3 = 0;
    int32_t TickPort4 = 0;
    int32_t TickPort5 = 0;
    std::string TradeHost;
    std::string TradeHost2;
    std::string TradeHost2B;
    std::string TradeHost3;
    std::string TradeHost3B;
    std::string TradeHost4;
    std::string TradeHost4B;
    std::string TradeHost5;
    std::string TradeHost5B;
    std::string TradeHostB;
    std::string TradeHostName;
    std::string TradeHostName2;
    std::string TradeHostName3;
    std::string TradeHostName4;
    std::string TradeHostName5;
    int32_t TradePort = 0;
    int32_t TradePort2 = 0;
    int32_t TradePort3 = 0;
    int32_t TradePort4 = 0;
    int32_t TradePort5 = 0;
    std::string UpdateHost;
    int32_t UpdatePort = 0;
    int32_t UserRegType = 0;
    std::string UserRegUrl;

    TDistPicture ImgSoftTitle; // loaded, shown nowhere
    TDistPicture ImgCompTitle; // the about box's picture

    // Reads the descriptor. Raises EFOpenError when the file cannot be opened
    // and EReadError when the record cannot be read from it. A record longer
    // than 8192 bytes is read whole. A picture cut short by the end of the
    // file is dropped (logged); what was read before stays.
    void LoadDistribution(std::string_view FileName);
    // The same from bytes in memory.
    void LoadFromBytes(const uint8_t* Data, std::size_t Size);
    // The file form of the descriptor (record and both pictures).
    std::string SaveToBytes() const;
    bool SaveDistribution(std::string_view FileName) const;

    // Server k (1..5); empty or 0 for other k.
    std::string TradeHostOf(int K) const;
    std::string TradeHostBOf(int K) const;
    std::string TradeHostNameOf(int K) const;
    int32_t TradePortOf(int K) const;
    int32_t TickPortOf(int K) const;
};

inline constexpr const char* kDistributionFile = "Distribution.dst";

} // namespace zeb
