/*
 * Shows the headlines of a news feed. A TNewsFetcher moved onto a private QThread does the
 * fetching, and the grid reaches it only through queued invokeMethod calls. Its Fetched and Failed
 * signals come back to Fill and onFailed on the GUI thread. A QTimer started by StartNews calls
 * fetch every m_interval milliseconds. Fill copies the items and rebuilds the two columns.
 * OpenItem shows one item's time, title and description in a detail window made on first use.
 */
#include "views/QMRSSNewsGrid.h"

#include "views/FormNewsDetail.h"
#include "views/GridFormat.h"

#include "Public/Log.h"

#include <QPainter>

namespace zeb {

// The image is drawn once, at the first call, through a function-local static, and every later
// caller gets the same image.
const QImage& NewsIcon()
{
    // A folded newspaper: a page with a headline bar and text lines.
    static const QImage icon = [] {
        QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.setBrush(Qt::white);
        p.drawRect(1, 2, 13, 11);
        p.fillRect(3, 4, 10, 2, QColor(0x20, 0x40, 0xA0));
        p.setPen(QColor(0x90, 0x90, 0x90));
        // y takes 8 and then 11: two text rows, each drawn as two short segments.
        for (int y = 8; y <= 11; y += 3) {
            p.drawLine(3, y, 7, y);
            p.drawLine(9, y, 12, y);
        }
        return img;
    }();
    return icon;
}

TQMRSSNewsGrid::TQMRSSNewsGrid(QWidget* Parent)
    : TQMColGrid("TQMRSSNewsGrid", Parent)
    , m_fetcher(new TNewsFetcher)
{
    SetDataColCount(colCount);
    SetColumnLayout(colTime, 100, Qt::AlignLeft);
    SetColumnLayout(colTitle, 400, Qt::AlignLeft);
    Column(colTime).TitleAlignment = Qt::AlignCenter;
    Column(colTitle).TitleAlignment = Qt::AlignCenter;
    Bands = true;
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // PreferredWidth is the column total plus 5.
    PreferredWidth = ColumnsWidth() + 5;
    SetTitles();

    // The fetcher has no parent, so it can be moved. Because the grid lives on the GUI thread,
    // Fetched and Failed are delivered to it queued.
    m_fetcher->moveToThread(&m_thread);
    connect(m_fetcher, &TNewsFetcher::Fetched, this, &TQMRSSNewsGrid::Fill);
    connect(m_fetcher, &TNewsFetcher::Failed, this, &TQMRSSNewsGrid::onFailed);
    m_thread.setObjectName("TMarketGetThread");
    m_thread.start();
    // Only connected here; StartNews starts the timer.
    connect(&m_timer, &QTimer::timeout, this, &TQMRSSNewsGrid::fetch);
}

TQMRSSNewsGrid::~TQMRSSNewsGrid()
{
    m_timer.stop();
    // Disconnected first, so nothing the fetcher emits while it is being deleted reaches a grid
    // that is being destroyed.
    m_fetcher->disconnect(this);
    TNewsFetcher* f = m_fetcher;
    // The fetcher and its replies belong to the thread: freed there.
    QMetaObject::invokeMethod(
        f, [f] { delete f; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void TQMRSSNewsGrid::SetProxy(const TNewsProxy& Proxy)
{
    TNewsFetcher* f = m_fetcher;
    QMetaObject::invokeMethod(f, [f, Proxy] { f->SetProxy(Proxy); });
}

void TQMRSSNewsGrid::SetTitles()
{
    SetGridTitles(*this, { "时间", "标题" });
}

void TQMRSSNewsGrid::StartNews(bool On)
{
    TNewsFetcher* f = m_fetcher;
    // Turning news off stops the timer and asks the fetcher, on its own thread, to abort.
    if (!On) {
        m_timer.stop();
        QMetaObject::invokeMethod(f, [f] { f->Abort(); });
        return;
    }
    // A second start while running does nothing, so a new interval waits for an off and on.
    if (m_timer.isActive())
        return;
    m_timer.start(m_interval);
    fetch();
}

void TQMRSSNewsGrid::fetch()
{
    // Without an address nothing is fetched, but the timer keeps running.
    if (m_address.isEmpty())
        return;
    TNewsFetcher* f = m_fetcher;
    // The address is captured by value, so a later SetFeedAddress does not change a fetch already
    // queued.
    QMetaObject::invokeMethod(f, [f, a = m_address] { f->Fetch(a); });
}

void TQMRSSNewsGrid::onFailed(const QString& Error)
{
    WriteLog(("TQMRSSNewsGrid: " + m_address + ": " + Error).toStdString());
    emit NewsFailed(Error);
}

void TQMRSSNewsGrid::Fill(const std::vector<TNewsItem>& Items)
{
    {
        std::lock_guard lock(m_lock);
        // The items are kept so OpenItem can reach their descriptions; m_items and the rows stay
        // the same length.
        m_items = Items;
        const int rows = static_cast<int>(m_items.size());
        ClearData();
        SetDataRowCount(rows);
        for (int i = 0; i < rows; ++i) {
            SetCells(colTime, i, m_items[i].DateText);
            SetCells(colTitle, i, NewsTitle(m_items[i].Title));
        }
    }
    // The repaint and the signal happen after the lock is released.
    viewport()->update();
    emit NewsFilled(static_cast<int>(Items.size()));
}

QVariant TQMRSSNewsGrid::CellDecoration(int Row, int Col) const
{
    if (Col != colTime || Row < 0 || Row >= DataRowCount())
        return {};
    return NewsIcon();
}

void TQMRSSNewsGrid::CellDblClick(int Row, int)
{
    OpenItem(Row);
}

void TQMRSSNewsGrid::OpenItem(int Row)
{
    // The bound comes from m_items, which Fill keeps equal to the row count.
    if (Row < 0 || Row >= static_cast<int>(m_items.size()))
        return;
    // Created once with the grid as parent, so Qt deletes it with the grid; later items reuse it.
    if (!m_detail)
        m_detail = new TFormNewsDetail(this);
    m_detail->ShowItem(
        QString("%1  %2").arg(Cells(colTime, Row), Cells(colTitle, Row)), m_items[Row].Description);
}

} // namespace zeb
