// The news feed parser and the publication date reader over arbitrary bytes:
// the whole input as a feed, then each line of it as a date and a title.
#include "net/NewsFeed.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    std::vector<zeb::TNewsItem> items;
    QString error;
    if (zeb::ParseNewsFeed(bytes, items, error))
        for (const zeb::TNewsItem& i : items) {
            (void)zeb::NewsDateText(i.PubDate);
            (void)zeb::NewsTitle(i.Title);
        }
    for (const QByteArray& line : bytes.split('\n')) {
        (void)zeb::NewsDateText(QString::fromUtf8(line));
        (void)zeb::NewsTitle(QString::fromUtf8(line));
    }
    return 0;
}
