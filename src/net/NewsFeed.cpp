/*
 * Reads RSS, Atom and RDF documents into TNewsItem records with QXmlStreamReader, turns their
 * free-form dates into Unix numbers of the local clock, and downloads a feed with a
 * QNetworkAccessManager. A fetch starts in Fetch and ends in onFinished, which runs on the reply's
 * finished signal, checks size and errors, calls ParseNewsFeed, fills each DateText through
 * NewsDateText, and emits Fetched or Failed. ParseNewsDate picks one of three readers by the shape
 * of the text: RFC 822, ISO 8601, or a month-name form. m_reply is the only request in flight;
 * Abort and a new Fetch detach it, so its finished signal emits nothing.
 */
#include "net/NewsFeed.h"

#include "Public/Utils.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

namespace zeb {

// ---- parsing ----

namespace {

bool isItem(QStringView Name)
{
    // RSS and RDF use item, Atom uses entry; name() is the local name without a namespace prefix,
    // so dc:date and content:encoded also match below as date and encoded.
    return Name == u"item" || Name == u"entry";
}

// Reads one item or entry up to its end element.
TNewsItem readItem(QXmlStreamReader& X)
{
    TNewsItem item;
    QString summary, content, updated, published;
    // readNextStartElement returns false at the item's end element; unknown children are skipped
    // whole, so their nested elements are not taken for fields.
    while (X.readNextStartElement()) {
        const QString name = X.name().toString();
        if (name == u"title")
            item.Title = X.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (name == u"description")
            item.Description = X.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (name == u"summary")
            summary = X.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (name == u"content" || name == u"encoded")
            content = X.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (name == u"pubDate")
            item.PubDate = X.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (name == u"updated")
            updated = X.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (name == u"published" || name == u"date")
            published = X.readElementText(QXmlStreamReader::IncludeChildElements);
        else
            X.skipCurrentElement();
    }
    // The RSS description wins, then Atom's summary, then content; an entry with only content gets
    // content as its Description.
    if (item.Description.isEmpty())
        item.Description = !summary.isEmpty() ? summary : content;
    // pubDate wins, then updated, then published or date.
    if (item.PubDate.isEmpty())
        item.PubDate = !updated.isEmpty() ? updated : published;
    return item;
}

} // namespace

bool ParseNewsFeed(const QByteArray& Xml, std::vector<TNewsItem>& Items, QString& Error)
{
    std::vector<TNewsItem> items;
    QXmlStreamReader x(Xml);
    bool rooted = false;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The first start element decides the kind of document, so a document rooted at html fails
        // at once.
        if (!rooted) {
            const QStringView root = x.name();
            if (root != u"rss" && root != u"feed" && root != u"RDF") {
                Error = "not a news feed: <" + root.toString() + ">";
                return false;
            }
            rooted = true;
            continue;
        }
        // Items are collected at any depth below the root, so channel/item, feed/entry and the
        // top-level items of RDF are all found.
        if (isItem(x.name()))
            items.push_back(readItem(x));
    }
    // Parsing stops at the first XML error, so a truncated document fails even if some items were
    // read; Items is left unchanged on failure.
    if (x.hasError()) {
        Error = QString("malformed XML at line %1: %2").arg(x.lineNumber()).arg(x.errorString());
        return false;
    }
    // An empty document, or one with only comments, has no start element.
    if (!rooted) {
        Error = "not a news feed: no element";
        return false;
    }
    Items = std::move(items);
    return true;
}

// ---- dates ----

namespace {

const char* const kMonths[] = { "January", "February", "March", "April", "May", "June", "July", "August",
    "September", "October", "November", "December" };

// The date and time are treated as UTC only to count seconds, so the result is the wall-clock
// reading as a number with no zone shift; 1970-01-01 00:01:00 gives 60.
std::optional<int64_t> naiveUnix(const QDate& D, const QTime& T)
{
    if (!D.isValid() || !T.isValid() || D.year() < 1 || D.year() > 9999)
        return std::nullopt;
    return QDateTime(D, T, Qt::UTC).toSecsSinceEpoch();
}

std::optional<int64_t> localUnix(const QDateTime& Dt)
{
    if (!Dt.isValid())
        return std::nullopt;
    const QDateTime local = Dt.toLocalTime();
    return naiveUnix(local.date(), local.time());
}

// "hh:nn", "hh:nn:ss", "hh:nn:ss.zzz".
QTime readTime(const QString& Text)
{
    // Missing seconds and fraction read as 0, and the fraction is padded on the right: ".5" is 500
    // ms and ".05" is 50 ms. An hour of 25 gives an invalid QTime.
    static const QRegularExpression re(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3}))?)?$)");
    const auto m = re.match(Text);
    if (!m.hasMatch())
        return {};
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
        m.captured(4).leftJustified(3, '0').left(3).toInt());
}

// Cuts Text at the first Sep: the trimmed head, Text becomes the trimmed rest.
QString cut(QString& Text, QChar Sep)
{
    const qsizetype at = Text.indexOf(Sep);
    QString head = (at < 0 ? Text : Text.left(at)).trimmed();
    Text = at < 0 ? QString() : Text.mid(at + 1).trimmed();
    return head;
}

// Month-name day, year time; no zone.
std::optional<int64_t> statedDate(QString Text)
{
    // For "December 10, 2026 11:22:33" the cuts give "December", "10" and "2026", leaving
    // "11:22:33" for readTime. An unknown month reads as 1, an unreadable day as 1 and an
    // unreadable year as 2011.
    Text = Text.trimmed();
    const QString monthName = cut(Text, ' ');
    int month = 1;
    for (int i = 0; i < 12; ++i)
        if (monthName.compare(kMonths[i], Qt::CaseInsensitive) == 0)
            month = i + 1;
    bool ok = false;
    int day = cut(Text, ',').toInt(&ok);
    if (!ok)
        day = 1;
    int year = cut(Text, ' ').toInt(&ok);
    if (!ok)
        year = 2011;
    // A time that readTime cannot match gives an invalid QTime, and so no date.
    return naiveUnix(QDate(year, month, day), readTime(Text));
}

int zoneMinutes(const QString& Zone, bool& Ok)
{
    Ok = true;
    if (Zone.isEmpty())
        return 0;
    if (Zone[0] == '+' || Zone[0] == '-') {
        // "+0800" gives 800, which is 8*60+0 = 480 minutes; "-0530" gives 5*60+30 = 330, negated
        // to -330.
        const int hhmm = Zone.mid(1).toInt();
        const int m = hhmm / 100 * 60 + hhmm % 100;
        return Zone[0] == '-' ? -m : m;
    }
    static const std::pair<const char*, int> named[]
        = { { "GMT", 0 }, { "UT", 0 }, { "UTC", 0 }, { "Z", 0 }, { "EST", -5 }, { "EDT", -4 }, { "CST", -6 },
              { "CDT", -5 }, { "MST", -7 }, { "MDT", -6 }, { "PST", -8 }, { "PDT", -7 } };
    for (const auto& [name, hours] : named)
        if (Zone.compare(name, Qt::CaseInsensitive) == 0)
            return hours * 60;
    // Military one-letter zones are unreliable by RFC 1123's own word: UTC.
    if (Zone.size() == 1 && Zone[0].isLetter())
        return 0;
    // An unknown zone name makes the whole date unreadable instead of being read as UTC.
    Ok = false;
    return 0;
}

// [Day, ] D Mon YYYY hh:nn[:ss] [zone]; a missing zone reads as UTC.
std::optional<int64_t> rfc822Date(const QString& Text)
{
    // Only the first three letters of the month are used, so "Sept", "December" and "Dec." all
    // match; the weekday is optional.
    static const QRegularExpression re(
        R"(^(?:[A-Za-z]{3,9},?\s+)?(\d{1,2})\s+([A-Za-z]{3})[A-Za-z]*\.?\s+(\d{2,4})\s+(\d{1,2}:\d{1,2}(?::\d{1,2})?)\s*([+-]\d{4}|[A-Za-z]{1,3})?$)");
    const auto m = re.match(Text);
    if (!m.hasMatch())
        return std::nullopt;
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (m.captured(2).compare(QString(kMonths[i]).left(3), Qt::CaseInsensitive) == 0)
            month = i + 1;
    int year = m.captured(3).toInt();
    // Two-digit years are split at 50: "99" gives 1999 and "26" gives 2026.
    if (m.captured(3).size() == 2)
        year += year < 50 ? 2000 : 1900;
    bool zoneOk = false;
    const int zone = zoneMinutes(m.captured(5), zoneOk);
    const QDate date(year, month, m.captured(1).toInt());
    const QTime time = readTime(m.captured(4));
    // A month of 0 means no month abbreviation matched.
    if (month == 0 || !zoneOk || !date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime utc(date, time, Qt::UTC);
    // Subtracting the offset gives UTC: 11:22 at +0800 is 03:22 UTC, which localUnix then reads in
    // the machine's zone.
    return localUnix(utc.addSecs(-int64_t(zone) * 60));
}

bool looksRfc822(const QString& Text)
{
    // Only the leading day and month are tested, so a text such as "10 Dec garbage" goes to
    // rfc822Date and yields no date, not a stated date.
    static const QRegularExpression re(R"(^(?:[A-Za-z]{3,9},?\s+)?\d{1,2}\s+[A-Za-z]{3})");
    return re.match(Text).hasMatch();
}

std::optional<int64_t> isoDate(const QString& Text)
{
    static const QRegularExpression re(R"(^\d{4}-\d{2}-\d{2}([T ]|$))");
    if (!re.match(Text).hasMatch())
        return std::nullopt;
    QString t = Text;
    // A space between date and time is turned into T, so "2026-12-10 11:22:33" is read like
    // "2026-12-10T11:22:33".
    if (t.size() > 10 && t[10] == ' ')
        t[10] = 'T';
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    // Qt reads a text without an offset as local time, which stays as written; a text with Z or an
    // offset is shifted to the machine's zone.
    return dt.isValid() ? localUnix(dt) : std::nullopt;
}

} // namespace

std::optional<int64_t> ParseNewsDate(const QString& Text)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The RFC 822 and ISO forms are recognised by their shape; a text of
    // that shape with a bad field is unreadable rather than January 2011.
    if (looksRfc822(t))
        return rfc822Date(t);
    // A text with four leading characters, starting with a digit, then a dash is committed to the
    // ISO reader; if it fails isoDate's pattern, it gives no date.
    if (t.size() >= 10 && t[4] == '-' && t[0].isDigit())
        return isoDate(t);
    return statedDate(t);
}

QString NewsDateText(const QString& Text)
{
    const auto unix = ParseNewsDate(Text);
    return unix ? QString::fromStdString(FormatUnixDateTime(*unix, "yyyy.mm.dd hh:nn", '.')) : QString();
}

QString NewsTitle(const QString& Title)
{
    const qsizetype at = Title.indexOf(QLatin1String("DJ"));
    // "DJ Markets" gives " Markets", and "* DJ: x" (DJ at index 2) gives ": x"; a DJ at index 4 or
    // later leaves the title unchanged.
    return at >= 0 && at < 4 ? Title.mid(at + 2) : Title;
}

// ---- fetching ----

TNewsFetcher::TNewsFetcher(QObject* Parent)
    : QObject(Parent)
{
}

TNewsFetcher::~TNewsFetcher()
{
    Abort();
}

void TNewsFetcher::SetProxy(const TNewsProxy& Proxy)
{
    m_proxy = Proxy;
}

void TNewsFetcher::Fetch(const QString& Address)
{
    Abort();
    if (!m_nam) {
        // Created here so that it belongs to the thread the fetcher runs on.
        m_nam = new QNetworkAccessManager(this);
        // Redirects are followed, up to the ten allowed below, except from HTTPS to HTTP.
        m_nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    // The proxy is applied on every fetch, so a SetProxy call between fetches takes effect on the
    // next one.
    switch (m_proxy.Type) {
    case 1:
    case 3:
        m_nam->setProxy(
            QNetworkProxy(m_proxy.Type == 1 ? QNetworkProxy::HttpProxy : QNetworkProxy::Socks5Proxy,
                m_proxy.Host, static_cast<quint16>(m_proxy.Port), m_proxy.User, m_proxy.Password));
        break;
    default:
        m_nam->setProxy(QNetworkProxy::NoProxy);
    }
    QNetworkRequest request { QUrl(Address) };
    // The transfer timeout fires when no data moves for 15 s; it does not cap the total time of
    // the download.
    request.setTransferTimeout(kTimeoutMs);
    request.setMaximumRedirectsAllowed(10);
    request.setHeader(QNetworkRequest::UserAgentHeader, "zeb-news/1.0");
    QNetworkReply* reply = m_nam->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 Received, qint64 Total) {
        // Both the bytes so far and the announced total are checked, so a server that announces
        // more than 8 MiB is stopped at its first progress signal; the property tells onFinished
        // why the reply ended.
        if (Received > kMaxBytes || Total > kMaxBytes) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void TNewsFetcher::Abort()
{
    // The reply is detached before abort, whose finished signal would otherwise reach onFinished,
    // so no Fetched or Failed follows an abandoned fetch.
    if (QNetworkReply* r = m_reply.data()) {
        m_reply = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
}

void TNewsFetcher::onFinished(QNetworkReply* Reply)
{
    // deleteLater is called first, so a reply that is no longer current is freed as well.
    Reply->deleteLater();
    if (m_reply != Reply)
        return;
    m_reply = nullptr;
    // An abort for size also shows as a network error, so the size flag is checked before error().
    if (Reply->property("tooLarge").toBool()) {
        emit Failed(QString("the feed is over %1 bytes").arg(kMaxBytes));
        return;
    }
    if (Reply->error() != QNetworkReply::NoError) {
        emit Failed(Reply->errorString());
        return;
    }
    const QByteArray body = Reply->readAll();
    // This second check on the whole body catches data that no progress signal reported as over
    // the limit.
    if (body.size() > kMaxBytes) {
        emit Failed(QString("the feed is over %1 bytes").arg(kMaxBytes));
        return;
    }
    std::vector<TNewsItem> items;
    QString error;
    if (!ParseNewsFeed(body, items, error)) {
        emit Failed(error);
        return;
    }
    // Dates are formatted here, after parsing and before the items are emitted.
    for (TNewsItem& i : items)
        i.DateText = NewsDateText(i.PubDate);
    emit Fetched(items);
}

} // namespace zeb
