// zeb-cli news --feed URL: the items of a news feed as the terminal's news
// list shows them, one JSON object a line in feed order.

#include "CliCommand.h"
#include "CliSession.h"

#include "net/NewsFeed.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {

using namespace zeb::cli;

// A JSON string literal.
QByteArray jsonString(const QString& Text)
{
    const QByteArray array = QJsonDocument(QJsonArray { Text }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

int runNews(TCliArgs& Args)
{
    const QString feed = QString::fromStdString(Args.Get("feed"));
    if (feed.isEmpty())
        return usageError(Args.Command, "--feed URL is required");
    const QUrl url(feed);
    if (!url.isValid() || url.scheme().isEmpty())
        return usageError(Args.Command, "not an address: " + feed.toStdString());

    zeb::TNewsFetcher fetcher;
    bool done = false;
    std::vector<zeb::TNewsItem> items;
    QString error;
    QObject::connect(&fetcher, &zeb::TNewsFetcher::Fetched, [&](const std::vector<zeb::TNewsItem>& Items) {
        items = Items;
        done = true;
    });
    QObject::connect(&fetcher, &zeb::TNewsFetcher::Failed, [&](const QString& Error) {
        error = Error;
        done = true;
    });
    fetcher.Fetch(feed);
    // The fetcher's own time-out ends a silent server; this is a last stop.
    if (!waitFor([&] { return done; }, zeb::TNewsFetcher::kTimeoutMs * 4))
        error = "no answer";
    if (!error.isEmpty()) {
        const QByteArray line = "zeb-cli: " + QByteArray::fromStdString(Args.Command) + ": cannot read "
            + feed.toUtf8() + ": " + error.toUtf8() + "\n";
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
        return kExitError;
    }
    // The key order of the news list's columns, so written by hand.
    for (const zeb::TNewsItem& i : items) {
        const QByteArray line = "{\"date\":" + jsonString(i.DateText) + ",\"title\":"
            + jsonString(zeb::NewsTitle(i.Title)) + ",\"description\":" + jsonString(i.Description) + "}\n";
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    }
    std::fflush(stdout);
    return kExitOk;
}

const TCliRegistration registration(
    { "news", "Prints the items of a news feed (RSS 2.0 or Atom), one JSON line each.",
        { { "feed", "The feed's address (http or https).", "URL" } }, false },
    &runNews);

} // namespace
