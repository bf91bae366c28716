/*
 * A quote board with one row per product: arrow, name, bid, ask and a chart icon. rebuild copies
 * each product's symbol, name, digits, state and last prices into TRateRow entries. ShowTick
 * updates the matching row and restarts its flash counter. FlashTimer counts that flash down every
 * kFlashStep milliseconds, while GetCellColor and KeepCellColors paint it. FitColumns widens the
 * bid, ask and name columns to fit the longest text seen. Double clicks and Enter raise trade or
 * chart callbacks, and selection remembers the symbol.
 */
#include "views/QMRateGrid.h"

#include "views/ViewImages.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/Products.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <iterator>

namespace zeb {

namespace {
enum { kColArrow, kColName, kColBid, kColAsk, kColChart, kColCount };
// These widths are minimums: FitColumns starts from them and only widens.
constexpr int kWidths[kColCount] = { 16, 90, 50, 50, 25 };
const QColor kBidBackground { 0xC8, 0xE6, 0xFB };
const QColor kAskBackground { 0xFF, 0xE8, 0xE8 };
} // namespace

TQMRateGrid::TQMRateGrid(QWidget* Parent)
    : TQMColGrid("TQMRateGrid", Parent)
{
    SetDataColCount(kColCount);
    const Qt::Alignment aligns[kColCount]
        = { Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignHCenter };
    for (int i = 0; i < kColCount; ++i)
        SetColumnLayout(i, kWidths[i], aligns[i]);
    Column(kColArrow).MinWidth = 16;
    Column(kColChart).MinWidth = 25;
    PreferredWidth = ColumnsWidth() + 2;
    resize(PreferredWidth, height());
    Bands = true;
    SetPriceColumn(kColBid);
    SetPriceColumn(kColAsk);
    // The interval is set here; the timer is started by rebuild.
    m_timer.setInterval(kFlashStep);
    connect(&m_timer, &QTimer::timeout, this, &TQMRateGrid::FlashTimer);
    SetTitles();
}

void TQMRateGrid::SetProducts(TProducts* Products)
{
    m_products = Products;
    rebuild();
}

void TQMRateGrid::rebuild()
{
    {
        // The product mutex is taken before the grid lock. It is left unlocked when there is no
        // product list, and the grid is still cleared.
        std::unique_lock<std::recursive_mutex> plock;
        if (m_products)
            plock = std::unique_lock(m_products->Mutex());
        std::lock_guard lock(m_lock);
        ClearData();
        m_rows.clear();
        const int n = m_products ? m_products->Count() : 0;
        SetDataRowCount(n);
        for (int i = 0; i < n; ++i) {
            const TProductItem* p = m_products->Items(i);
            TRateRow r;
            r.Symbol = p->Symbol;
            r.Name = p->sName;
            r.Digit = static_cast<uint8_t>(p->Digit);
            r.State = static_cast<uint8_t>(p->State);
            r.Bid = p->Bid;
            r.Ask = p->Ask;
            // The product's last prices until its first quote arrives.
            const std::string bid = p->Bid != 0 ? FormatPrice(r.Digit, false, "", p->Bid) : std::string();
            const std::string ask = p->Ask != 0 ? FormatPrice(r.Digit, true, "", p->Ask) : std::string();
            // LongestPrice is seeded from both texts, so FitColumns can size the price columns
            // before any tick arrives.
            notePrice(r, bid);
            notePrice(r, ask);
            m_rows.push_back(r);
            SetCells(kColName, i, QString::fromStdString(GbkToUtf8(p->sName)));
            SetCells(kColBid, i, QString::fromStdString(bid));
            SetCells(kColAsk, i, QString::fromStdString(ask));
        }
    }
    // Fitting, flicker and the flash timer are started after both locks are released.
    FitColumns();
    SetFlickerActive(true);
    m_timer.start();
    if (!m_rows.empty())
        selectDataRow(0);
}

void TQMRateGrid::ShowTick(const TTickRec& Tick)
{
    std::lock_guard lock(m_lock);
    // FindRow locks m_lock again while this call holds it, as FitColumns below does, so this
    // relies on the grid lock being re-entrant.
    const int row = FindRow(std::string(Tick.SymbolView()));
    if (row < 0)
        return;
    TRateRow& r = m_rows[row];
    r.Direction = static_cast<int8_t>(Tick.Direction);
    // Every tick restarts the flash, even one where neither price moved.
    r.FlashCount = kFlashStart;
    // Only a price that moved is formatted again; one that gains a digit
    // widens its column at once.
    bool longer = false;
    // A price text that grows, for example from 6 to 7 characters, makes notePrice return true,
    // and the columns are refitted at once.
    if (Tick.Bid != r.Bid) {
        r.Bid = Tick.Bid;
        const std::string bid = FormatPrice(r.Digit, false, "", Tick.Bid);
        longer = notePrice(r, bid);
        SetCells(kColBid, row, QString::fromStdString(bid));
    }
    if (Tick.Ask != r.Ask) {
        r.Ask = Tick.Ask;
        const std::string ask = FormatPrice(r.Digit, true, "", Tick.Ask);
        // notePrice comes first so it always runs. With longer first, the ask's length would not
        // be recorded once the bid had already grown.
        longer = notePrice(r, ask) || longer;
        SetCells(kColAsk, row, QString::fromStdString(ask));
    }
    if (longer)
        FitColumns();
    RepaintRow(row);
}

// Keeps only the longest text by character count and returns true when it grew. A text of equal
// length returns false.
bool TQMRateGrid::notePrice(TRateRow& Row, const std::string& Text)
{
    if (Text.size() <= Row.LongestPrice.size())
        return false;
    Row.LongestPrice = Text;
    return true;
}

void TQMRateGrid::FitColumns()
{
    std::lock_guard lock(m_lock);
    int widths[kColCount];
    // Starting from kWidths and the title widths, so a column never fits narrower than either.
    std::copy(std::begin(kWidths), std::end(kWidths), widths);
    for (int col = 0; col < kColCount; ++col)
        widths[col] = std::max(widths[col], TitleTextWidth(col));
    for (int col : { kColBid, kColAsk }) {
        // Digits need not be equally wide: every digit of the longest text
        // is measured as the font's widest one.
        const QFontMetrics fm(Column(col).Font);
        // Finds the widest digit. If '4' is the widest, "1.2345" is measured as "4.4444", so no
        // later price of that length can overflow the column.
        QChar widest = '0';
        for (char d = '1'; d <= '9'; ++d)
            if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(widest))
                widest = QChar(d);
        for (const TRateRow& r : m_rows) {
            QString sample = QString::fromStdString(r.LongestPrice);
            for (QChar& c : sample)
                if (c.isDigit())
                    c = widest;
            widths[col] = std::max(widths[col], CellTextWidth(col, sample));
        }
    }
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row)
        widths[kColName] = std::max(widths[kColName], CellTextWidth(kColName, Cells(kColName, row)));
    // Only columns whose width changed are laid out again.
    for (int col = 0; col < kColCount; ++col)
        if (Column(col).Width != widths[col])
            SetColumnLayout(col, widths[col], Column(col).Alignment);
    // The same +2 as in the constructor; updateGeometry lets the layout ask for the new size.
    PreferredWidth = ColumnsWidth() + 2;
    updateGeometry();
}

int TQMRateGrid::FindRow(const std::string& Symbol) const
{
    std::lock_guard lock(m_lock);
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (SameText(m_rows[i].Symbol, Symbol))
            return static_cast<int>(i);
    return -1;
}

TQMRateGrid::TRateRow TQMRateGrid::Row(int Row) const
{
    std::lock_guard lock(m_lock);
    return Row >= 0 && Row < static_cast<int>(m_rows.size()) ? m_rows[Row] : TRateRow {};
}

int TQMRateGrid::RowCount() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_rows.size());
}

bool TQMRateGrid::ShowsChartIcon(int Row) const
{
    std::lock_guard lock(m_lock);
    return Row >= 0 && Row < static_cast<int>(m_rows.size()) && !IsChartlessSymbol(m_rows[Row].Symbol);
}

void TQMRateGrid::FlashTimer()
{
    std::lock_guard lock(m_lock);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        TRateRow& r = m_rows[i];
        // Rows without a direction never flash, and their counter is held at 0.
        if (r.Direction == 0) {
            r.FlashCount = 0;
            continue;
        }
        // Each step lowers the counter by kFlashStep but not below kFlashFloor. Cells show flash
        // colors only while it is above kFlashVisible, yet both cells are repainted every step.
        r.FlashCount = std::max(r.FlashCount - kFlashStep, kFlashFloor);
        RepaintCell(kColBid, static_cast<int>(i));
        RepaintCell(kColAsk, static_cast<int>(i));
    }
}

int16_t TQMRateGrid::RowDirection(int Row) const
{
    std::lock_guard lock(m_lock);
    if (Row < 0 || Row >= static_cast<int>(m_rows.size()))
        return 0;
    const TRateRow& r = m_rows[Row];
    // State 1 gives the tick direction; any other state gives 100.
    return r.State == 1 ? r.Direction : 100;
}

void TQMRateGrid::CellDblClick(int Row, int Col)
{
    TRateRow r;
    {
        std::lock_guard lock(m_lock);
        if (Row < 0 || Row >= static_cast<int>(m_rows.size()))
            return;
        // The row is copied under the lock and the callbacks run outside it.
        r = m_rows[Row];
    }
    // With a chart callback set, a chart-column click never falls through to trading, even for a
    // chartless symbol.
    if (Col == kColChart && OnSymbolNewChart) {
        if (!IsChartlessSymbol(r.Symbol))
            OnSymbolNewChart(this, r.Symbol);
        return;
    }
    // Rows in state 0 cannot trade. The bid column sells, the ask column buys, and any other
    // column passes ttAll.
    if (r.State != 0 && OnSymbolTrade)
        OnSymbolTrade(this, r.Symbol, Col == kColBid ? ttSell : Col == kColAsk ? ttBuy : ttAll);
}

void TQMRateGrid::keyPressEvent(QKeyEvent* E)
{
    // Enter works like a double click on the name column, which gives ttAll.
    if ((E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        CellDblClick(currentIndex().row(), kColName);
        E->accept();
        return;
    }
    TQMColGrid::keyPressEvent(E);
}

void TQMRateGrid::RowSelected(int Row)
{
    std::string symbol;
    {
        std::lock_guard lock(m_lock);
        if (Row < 0 || Row >= static_cast<int>(m_rows.size()))
            return;
        symbol = m_rows[Row].Symbol;
    }
    m_selectedSymbol = symbol;
    if (OnSymbolSelected)
        OnSymbolSelected(this, symbol);
}

void TQMRateGrid::ApplyStyle()
{
    TQMColGrid::ApplyStyle();
    SetRowHeight(30);
    SetTitleHeight(18);
    for (int i = 0; i < DataColCount(); ++i)
        Column(i).Font = GridFont("宋体", 12, true);
    SetSelectionColor(QColor(0xFF, 0xEC, 0xEC));
    // Fonts changed, and widths are measured with the column fonts, so the columns are refitted.
    FitColumns();
}

void TQMRateGrid::SetTitles()
{
    // The arrow column's title is empty; each default is used when TitleKey(i) has no text.
    static const char* const defaults[kColCount] = { "", "商品", "卖价", "买价", "图表" };
    for (int i = 0; i < kColCount; ++i) {
        Column(i).TitleAlignment = Qt::AlignCenter;
        SetColumnTitle(i, GridTitleText(TitleKey(i), defaults[i]));
    }
    FitColumns();
}

void TQMRateGrid::GetCellColor(int Row, int Col, QColor& Background, QColor& Text) const
{
    // Base colors are set first; the price columns and inactive rows then override them.
    TQMColGrid::GetCellColor(Row, Col, Background, Text);
    std::lock_guard lock(m_lock);
    if (Row < 0 || Row >= static_cast<int>(m_rows.size()))
        return;
    const TRateRow& r = m_rows[Row];
    if (Col == kColBid || Col == kColAsk) {
        Background = Col == kColBid ? kBidBackground : kAskBackground;
        // Flash colors appear only while the counter is above kFlashVisible; otherwise the fixed
        // pale bid and ask backgrounds are used.
        if (r.FlashCount > kFlashVisible) {
            Background = r.Direction > 0 ? FlickerUpColor : FlickerDownColor;
            Text = kWindowColor;
        }
    } else if (r.State == 0) {
        // Cells outside the price columns of a state-0 row get greyed text.
        Text = kInactiveCaptionColor;
    }
}

bool TQMRateGrid::KeepCellColors(int Row, int Col) const
{
    std::lock_guard lock(m_lock);
    // True exactly when GetCellColor is applying flash colors to that price cell.
    return (Col == kColBid || Col == kColAsk) && Row >= 0 && Row < static_cast<int>(m_rows.size())
        && m_rows[Row].FlashCount > kFlashVisible;
}

void TQMRateGrid::DrawCell(QPainter& Painter, const QRect& Rect, int Row, int Col) const
{
    int16_t direction = 0;
    {
        std::lock_guard lock(m_lock);
        if (Row < 0 || Row >= static_cast<int>(m_rows.size()))
            return;
        direction = m_rows[Row].Direction;
    }
    if (Col == kColArrow) {
        // A direction of 1 or more draws an up triangle; 0 or below draws a down one.
        const bool up = direction >= 1;
        const int w = 10, h = 8;
        // Centres a 10 by 8 triangle; in a 16-wide cell, x is left plus 3.
        const int x = Rect.left() + (Rect.width() - w) / 2;
        const int y = Rect.top() + (Rect.height() - h) / 2;
        QPolygon tri;
        if (up)
            tri << QPoint(x + w / 2, y) << QPoint(x + w, y + h) << QPoint(x, y + h);
        else
            tri << QPoint(x, y) << QPoint(x + w, y) << QPoint(x + w / 2, y + h);
        const QColor c = up ? FlickerUpColor : FlickerDownColor;
        Painter.setPen(c);
        Painter.setBrush(c);
        Painter.drawPolygon(tri);
    } else if (Col == kColChart && ShowsChartIcon(Row)) {
        const QImage& icon = ViewImage("CHART");
        Painter.drawImage(Rect.left() + (Rect.width() - icon.width()) / 2,
            Rect.top() + (Rect.height() - icon.height()) / 2, icon);
    }
}

} // namespace zeb
