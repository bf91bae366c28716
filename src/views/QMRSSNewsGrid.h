#pragma once
// The market news list: the headlines of a feed with their publication
// times. The feed is fetched on a thread of its own (network and parsing)
// once when started and then every FetchInterval; the rows are filled on the
// GUI thread. A fetch that fails leaves the rows as they were. A double
// click opens the item in the news window.

#include "views/QMColGrid.h"

#include "net/NewsFeed.h"

#include <QThread>
#include <QTimer>

#include <vector>

namespace zeb {

class TFormNewsDetail;

class TQMRSSNewsGrid : public TQMColGrid {
    Q_OBJECT
public:
    enum { colTime, colTitle, colCount };
    static constexpr int kDefaultInterval = 15 * 60 * 1000;

    explicit TQMRSSNewsGrid(QWidget* Parent = nullptr);
    ~TQMRSSNewsGrid() override;

    void SetFeedAddress(const QString& Address) { m_address = Address; }
    const QString& FeedAddress() const { return m_address; }
    void SetProxy(const TNewsProxy& Proxy);
    // Milliseconds between fetches after the first; applies at the next start.
    void SetFetchInterval(int Ms) { m_interval = Ms; }
    int FetchInterval() const { return m_interval; }

    // On: fetch now, then every interval. Off: stop, abandoning a fetch.
    void StartNews(bool On);
    bool NewsRunning() const { return m_timer.isActive(); }

    // Replaces the rows with these items, in feed order; their DateText as
    // the fetcher set it.
    void Fill(const std::vector<TNewsItem>& Items);
    const std::vector<TNewsItem>& Items() const { return m_items; }
    // Opens data row Row in the news window.
    void OpenItem(int Row);
    // Null until the first item is opened.
    TFormNewsDetail* NewsWindow() const { return m_detail; }
    // Lives on the list's fetch thread.
    TNewsFetcher* Fetcher() const { return m_fetcher; }

    void SetTitles() override;
    QVariant CellDecoration(int Row, int Col) const override;
    void CellDblClick(int Row, int Col) override;

signals:
    // After each fetch: filled with Count items, or failed (rows kept).
    void NewsFilled(int Count);
    void NewsFailed(const QString& Error);

private:
    void fetch();
    void onFailed(const QString& Error);

    QString m_address;
    int m_interval = kDefaultInterval;
    QTimer m_timer;
    QThread m_thread;
    TNewsFetcher* m_fetcher; // lives on m_thread
    std::vector<TNewsItem> m_items;
    TFormNewsDetail* m_detail = nullptr;
};

// The small news picture of the list's time column.
const QImage& NewsIcon();

} // namespace zeb
