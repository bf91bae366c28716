#pragma once
// The market news feed: parsing RSS 2.0 and Atom documents, the items'
// publication dates, and fetching a feed over HTTP(S).
//
// Texts are Unicode (QString): feeds are XML, never GBK.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace zeb {

struct TNewsItem {
    QString Title;
    QString Description;
    QString PubDate; // as the feed wrote it
    QString DateText; // NewsDateText(PubDate), set by the fetcher off the GUI thread
};

// Items of an RSS 2.0 (channel/item: title, description, pubDate) or Atom
// (feed/entry: title, summary or content, updated or published) document, in
// feed order. False with Error when the XML is malformed or is neither.
bool ParseNewsFeed(const QByteArray& Xml, std::vector<TNewsItem>& Items, QString& Error);

// A publication date as a Unix time of the local clock (no zone shift, as
// DateTimeToUnix). Reads "December 10, 2026 11:22:33" as it stands, and the
// RFC 822 form of RSS ("Thu, 10 Dec 2026 11:22:33 GMT", "+0800") and the
// ISO 8601 form of Atom converted to the machine's local time. Empty when
// the text gives no valid date and time of day.
std::optional<int64_t> ParseNewsDate(const QString& Text);
// "yyyy.mm.dd hh:nn" of ParseNewsDate, or empty.
QString NewsDateText(const QString& Text);
// The title with everything up to and including a "DJ" that starts at one
// of its first four characters removed.
QString NewsTitle(const QString& Title);

// The client's proxy for the feed (ProxyIs of the configuration: 1 HTTP,
// 3 SOCKS5; others go direct).
struct TNewsProxy {
    int Type = 0;
    QString Host;
    int Port = 0;
    QString User, Password;
};

// Fetches a feed with its own network manager, on the thread it lives on;
// the reply and the parsing never wait on the caller. Answers each Fetch
// with one Fetched or Failed.
class TNewsFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 15000;
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

    explicit TNewsFetcher(QObject* Parent = nullptr);
    ~TNewsFetcher() override;

    void SetProxy(const TNewsProxy& Proxy);
    // Starts a fetch; one in progress is abandoned.
    void Fetch(const QString& Address);
    // Abandons a fetch in progress (no answer follows).
    void Abort();
    bool Busy() const { return !m_reply.isNull(); }

signals:
    void Fetched(const std::vector<zeb::TNewsItem>& Items);
    void Failed(const QString& Error);

private:
    void onFinished(QNetworkReply* Reply);
    QNetworkAccessManager* m_nam = nullptr;
    QPointer<QNetworkReply> m_reply;
    TNewsProxy m_proxy;
};

} // namespace zeb
