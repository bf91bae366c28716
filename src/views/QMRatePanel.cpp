/*
 * Shows one painted tile per product in a scroll area and turns clicks on a tile into the panel's
 * trade, select and chart callbacks. The panel builds the tiles from the product list while
 * holding that list's mutex, places them for the viewport width and routes each tick to the tile
 * whose symbol matches without regard to case. Each tile keeps its own copy of the last tick and
 * repaints from it. A tile looks up its label texts through the panel once, when its product is
 * set.
 */
#include "views/QMRatePanel.h"

#include "views/ViewImages.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/Products.h"
#include "model/SYSResources.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>

#include <algorithm>

namespace zeb {

namespace {
const char* const kPaintFont = "Microsoft Sans Serif";
const QColor kInactiveTitle { 0x80, 0x80, 0x00 };
constexpr int kMargin = 3;
// kColStep and kRowStep are the tile size plus one pixel of gap (198 + 1, 112 + 1); kRightColumnX
// is kMargin + kColStep, the left edge of the second column.
constexpr int kColStep = 199;
constexpr int kRowStep = 113;
constexpr int kRightColumnX = 202;

QFont paintFont(int Size, bool Bold = false)
{
    QFont f(kPaintFont);
    f.setPointSize(Size);
    f.setBold(Bold);
    return f;
}
} // namespace

// ---- tile ----

TQMTickControl::TQMTickControl(TQMRatePanel* Panel, QWidget* Parent)
    : QWidget(Parent)
    , m_panel(Panel)
{
    // A fixed size keeps every tile at kWidth x kHeight, which the layout steps and the 194 x 108
    // background images assume.
    setFixedSize(kWidth, kHeight);
    QFont f("Times New Roman");
    f.setPointSize(BaseFontSize);
    setFont(f);
    // Mouse tracking delivers moves with no button held, so the cursor can change over the
    // clickable areas.
    setMouseTracking(true);
}

void TQMTickControl::SetProduct(const TProductItem& Product)
{
    m_symbol = Product.Symbol;
    m_name = GbkToUtf8(Product.sName);
    m_bidLabel = m_panel->LabelText("Bid", "卖");
    m_askLabel = m_panel->LabelText("Ask", "买");
    m_lowLabel = m_panel->LabelText("Low", "最低");
    m_highLabel = m_panel->LabelText("High", "最高");
    m_digit = Product.Digit;
    m_tick = TTickRec {};
    m_tick.SetSymbol(Product.Symbol);
    m_tick.Bid = Product.Bid;
    m_tick.Ask = Product.Ask;
    // A fresh product has no range yet, so Low and High both start at the Bid.
    m_tick.High = Product.Bid;
    m_tick.Low = Product.Bid;
    // Only State 1 counts as active; it picks the title colour and decides whether the prices take
    // clicks.
    m_active = Product.State == 1;
    update();
}

void TQMTickControl::ShowTick(const TTickRec& Tick)
{
    m_tick = Tick;
    update();
}

QRect TQMTickControl::ChartCorner() const
{
    // A 19 x 19 square at the upper right; with width 198 it spans columns 178..196, clear of the
    // title band, which ends at 176.
    return QRect(QPoint(width() - 20, 1), QPoint(width() - 2, 19));
}

QRect TQMTickControl::TitleBand() const
{
    return QRect(QPoint(1, 1), QPoint(width() - 22, 19));
}

bool TQMTickControl::OverPrices(const QPoint& P) const
{
    // Rows 20..69 across the full width; an inactive tile's prices take no clicks and show no hand
    // cursor.
    return m_active && P.y() >= 20 && P.y() < 70 && P.x() >= 0 && P.x() < width();
}

void TQMTickControl::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    const int m = w / 2;
    QPainter p(this);
    p.fillRect(rect(), BackColor);
    p.setPen(BorderColor);
    p.setBrush(Qt::NoBrush);
    // a 1-pixel outline over columns and rows 1 .. w-2, h-2
    p.drawRect(QRect(1, 1, w - 3, h - 3));
    // Any Direction other than 1, including 0, draws the fall background. The target is (w-4) x
    // (h-4), 194 x 108 for a standard tile, the size of the images, so nothing is scaled.
    p.drawImage(QRect(QPoint(2, 2), QPoint(w - 3, h - 3)),
        ViewImage(m_tick.Direction == 1 ? "tick_up" : "tick_down"));

    // 1. title band
    p.setFont(paintFont(BaseFontSize));
    p.setPen(m_active ? TextColor : kInactiveTitle);
    p.drawText(QRect(0, 7, m, 13), Qt::AlignCenter, QString::fromStdString(m_name));
    p.drawText(QRect(m, 7, w - m, 13), Qt::AlignCenter, QString::fromStdString(FormatUnixTime(m_tick.Time)));

    // 2. labels
    p.setPen(TextColor);
    p.setFont(paintFont(BaseFontSize + 2, true));
    p.drawText(QRect(QPoint(11, 25), QPoint(m - 1, 49)), Qt::AlignLeft | Qt::AlignVCenter, m_bidLabel);
    p.drawText(QRect(QPoint(m + 16, 25), QPoint(w - 1, 49)), Qt::AlignLeft | Qt::AlignVCenter, m_askLabel);

    // 3. prices
    drawPrice(p, QRect(QPoint(1, 38), QPoint(m - 1, 74)), m_tick.Bid);
    drawPrice(p, QRect(QPoint(m, 38), QPoint(w - 2, 74)), m_tick.Ask);

    // 4. low and high
    p.setPen(TextColor);
    p.setFont(paintFont(BaseFontSize));
    p.drawText(QRect(QPoint(1, 70), QPoint(m - 1, 109)), Qt::AlignCenter,
        m_lowLabel + ":  " + QString::fromStdString(FormatPrice(m_digit, false, "", m_tick.Low)));
    p.drawText(QRect(QPoint(m, 70), QPoint(w - 2, 109)), Qt::AlignCenter,
        m_highLabel + ":  " + QString::fromStdString(FormatPrice(m_digit, false, "", m_tick.High)));

    // 5. direction marks, 10 x 6, at the upper right of each half
    p.setPen(Qt::NoPen);
    p.setBrush(TextColor);
    const bool up = m_tick.Direction == 1;
    // One mark per half, 15 pixels in from the half's right edge: with width 198, m is 99, so the
    // marks start at x 84 and 182.
    for (int right : { m, w - 1 }) {
        const int x = right - 15;
        const int y = 35;
        QPolygon tri;
        if (up)
            tri << QPoint(x + 5, y) << QPoint(x + 10, y + 6) << QPoint(x, y + 6);
        else
            tri << QPoint(x, y) << QPoint(x + 10, y) << QPoint(x + 5, y + 6);
        p.drawPolygon(tri);
    }
}

// The price split into a lead at size 10, two big digits at size 22 bold and,
// with more than one decimal, a small last digit at size 7, raised.
void TQMTickControl::drawPrice(QPainter& P, const QRect& Area, double Price) const
{
    // Example with Digit 4 and the text "1.2345": smallLen is 1, cut is 6 - 2 - 1 = 3, giving lead
    // "1.2", big "34", small "5". With Digit 0 or 1 the last two characters are big; a text of two
    // characters or fewer gives cut 0 and an empty lead.
    const QString s = QString::fromStdString(FormatPrice(m_digit, false, "", Price));
    const int bigLen = 2;
    const int smallLen = m_digit > 1 ? 1 : 0;
    const int cut = std::max<int>(0, s.size() - bigLen - smallLen);
    const QString lead = s.left(cut);
    const QString big = s.mid(cut, bigLen);
    const QString small = smallLen ? s.right(1) : QString();
    const int centre = Area.left() + Area.width() / 2;
    // The lead ends and the big digits begin 8 pixels left of the area's centre.
    const int split = centre - 8;

    P.setPen(TextColor);
    P.setFont(paintFont(BaseFontSize + 2));
    P.drawText(QRect(Area.left(), Area.top(), split - Area.left(), Area.height()),
        Qt::AlignRight | Qt::AlignVCenter, lead);

    const QFont bigFont = paintFont(BaseFontSize + 14, true);
    P.setFont(bigFont);
    // The small digit starts where the big digits end, so their width is measured in the big font.
    const int bigWidth = QFontMetrics(bigFont).horizontalAdvance(big);
    P.drawText(QRect(split, Area.top(), Area.right() - split + 1, Area.height()),
        Qt::AlignLeft | Qt::AlignVCenter, big);

    if (!small.isEmpty()) {
        P.setFont(paintFont(LastDigitFontSize));
        // Only the upper half of the area is used, which raises the small digit; the width stays
        // at least 1 when the big digits fill the area.
        P.drawText(QRect(split + bigWidth, Area.top(), std::max(1, Area.right() - split - bigWidth + 1),
                       Area.height() / 2),
            Qt::AlignLeft | Qt::AlignVCenter, small);
    }
}

void TQMTickControl::mouseMoveEvent(QMouseEvent* E)
{
    const QPoint pos = E->position().toPoint();
    // The hand cursor marks the areas a release acts on.
    if (ChartCorner().contains(pos) || OverPrices(pos))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(E);
}

void TQMTickControl::mouseReleaseEvent(QMouseEvent* E)
{
    const QPoint pos = E->position().toPoint();
    const int m = width() / 2;
    // The areas are tested in order chart corner, title band, prices, and only the first hit acts.
    // A chartless symbol's corner click does nothing at all. The selection is set before the
    // callback, so a handler can read it from the panel.
    if (ChartCorner().contains(pos)) {
        if (!IsChartlessSymbol(m_symbol)) {
            m_panel->SetSelectedSymbol(m_symbol);
            if (m_panel->OnSymbolNewChart)
                m_panel->OnSymbolNewChart(m_panel, m_symbol);
        }
    } else if (TitleBand().contains(pos)) {
        m_panel->SetSelectedSymbol(m_symbol);
        if (m_panel->OnSymbolSelected)
            m_panel->OnSymbolSelected(m_panel, m_symbol);
    } else if (OverPrices(pos)) {
        if (m_panel->OnSymbolTrade)
            m_panel->OnSymbolTrade(m_panel, m_symbol, pos.x() < m ? ttSell : ttBuy);
    }
    // Accepted whether or not an area was hit, so the release does not go on to the parent.
    E->accept();
}

// ---- panel ----

TQMRatePanel::TQMRatePanel(QWidget* Parent)
    : QScrollArea(Parent)
    , m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    // Only vertical scrolling; LayoutTiles sizes the content to the viewport width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size LayoutTiles gives it rather than following the viewport.
    setWidgetResizable(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);
    m_content->setAutoFillBackground(true);
    m_content->setPalette(pal);
    QFont f(kPaintFont);
    f.setPointSize(8);
    setFont(f);
    setWidget(m_content);
    resize(300, 300);
    ViewImage("tick_up"); // drawn once, before the first paint
}

TQMRatePanel::~TQMRatePanel() = default;

QString TQMRatePanel::LabelText(const std::string& Key, const std::string& Default) const
{
    // Without resources the default text is used as is; otherwise the lookup is scoped by
    // m_className.
    if (!m_resources)
        return QString::fromStdString(Default);
    return QString::fromStdString(m_resources->GetResUtf8(m_className, Key, Default));
}

void TQMRatePanel::SetProducts(TProducts* Products)
{
    m_products = Products;
    rebuild();
}

void TQMRatePanel::rebuild()
{
    // A rebuild can run from a tile's own click handler: the old tiles go
    // once control is back in the event loop.
    for (TQMTickControl* t : m_tiles) {
        t->hide();
        t->deleteLater();
    }
    m_tiles.clear();
    if (m_products) {
        // The list's mutex is held for the whole read of the products.
        std::lock_guard lock(m_products->Mutex());
        for (int i = 0; i < m_products->Count(); ++i) {
            const TProductItem* p = m_products->Items(i);
            // A later product whose symbol matches an earlier one without regard to case gets no
            // tile; the first keeps it.
            if (FindTile(p->Symbol))
                continue;
            auto* tile = new TQMTickControl(this, m_content);
            tile->SetProduct(*p);
            tile->show();
            m_tiles.push_back(tile);
        }
    }
    LayoutTiles();
    // Each rebuild resets the selection to the first tile, or to empty when there are no tiles.
    m_selectedSymbol = m_tiles.empty() ? std::string() : m_tiles.front()->Symbol();
}

void TQMRatePanel::ShowTick(const TTickRec& Tick)
{
    // Ticks for symbols with no tile are dropped.
    if (TQMTickControl* t = FindTile(std::string(Tick.SymbolView())))
        t->ShowTick(Tick);
}

TQMTickControl* TQMRatePanel::FindTile(const std::string& Symbol) const
{
    for (TQMTickControl* t : m_tiles)
        if (SameText(t->Symbol(), Symbol))
            return t;
    return nullptr;
}

void TQMRatePanel::LayoutTiles()
{
    // Resizing m_content can resize the viewport and come back here through resizeEvent; the flag
    // turns such a nested call into a no-op.
    if (m_layingOut)
        return;
    m_layingOut = true;
    // Before the panel is first shown its viewport has not been laid out.
    const int clientWidth = isVisible() ? viewport()->width() : maximumViewportSize().width();
    // Example: a viewport 400 wide gives n = 2, 250 gives 1, 150 gives 0.
    const int n = clientWidth / TQMTickControl::kWidth;
    int bottom = 0;
    auto place = [&](TQMTickControl* t, int x, int y) {
        t->move(x, y);
        bottom = std::max(bottom, y + TQMTickControl::kHeight);
    };
    // Two columns with grouping: active tiles go down the left at x 3 and the others down the
    // right at x 202, each column with its own y starting at 3.
    if (n == 2 && GroupByState) {
        int yActive = kMargin, yInactive = kMargin;
        for (TQMTickControl* t : m_tiles) {
            int& y = t->Active() ? yActive : yInactive;
            place(t, t->Active() ? kMargin : kRightColumnX, y);
            y += kRowStep;
        }
    } else if (n == 1) {
        // One column: all active tiles first, then the inactive ones, each group in product order.
        int y = kMargin;
        for (bool active : { true, false })
            for (TQMTickControl* t : m_tiles)
                if (t->Active() == active) {
                    place(t, kMargin, y);
                    y += kRowStep;
                }
    } else {
        // With no room for one tile every tile starts a new row, the first
        // one included.
        int col = 0, row = 0;
        for (TQMTickControl* t : m_tiles) {
            if (col >= n) {
                ++row;
                col = 0;
            }
            // Grid in product order: with n = 3, tiles go at x 3, 202, 401, then wrap to the next
            // row. With n = 0 the first tile lands on row 1, at y 116.
            place(t, kMargin + kColStep * col, kMargin + kRowStep * row);
            ++col;
        }
    }
    // The content is at least as tall as the viewport, so its background fills it, and at least 1
    // pixel wide.
    m_content->resize(std::max(clientWidth, 1), std::max(bottom + kMargin, viewport()->height()));
    m_layingOut = false;
}

void TQMRatePanel::resizeEvent(QResizeEvent* E)
{
    // The base runs first so the viewport has its new size before the layout reads it.
    QScrollArea::resizeEvent(E);
    LayoutTiles();
}

} // namespace zeb
