/*
 * A QTableView-based grid whose cell texts and column settings live in the grid, not in the model.
 * TQMGridModel reads them through friend access and answers the view's queries, with at least one
 * row and one column. TQMGridDelegate paints each cell in the standard way, then calls the grid's
 * DrawCell hook. Subclasses fill cells with SetCells and override virtual hooks (colours,
 * direction, decoration, selection, double-click) to style and react. Row and column count changes
 * reset the model, while single-cell changes signal only that cell.
 */
#include "views/QMColGrid.h"

#include "model/SYSResources.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cstdio>

namespace zeb {

namespace {
constexpr int kInitialCols = 12;
constexpr int kInitialHeight = 19;
const char* const kBaseFont = "Tahoma";
const char* const kStyleFont = "宋体";
} // namespace

QFont GridFont(const QString& Family, int PointSize, bool Bold)
{
    QFont f(Family);
    // Family comes first. The narrow fonts after it stand in for Latin glyphs where the desktop
    // lacks Family.
    f.setFamilies({ Family, "Nimbus Sans Narrow", "Arial Narrow", "WenQuanYi Micro Hei" });
    f.setPointSize(PointSize);
    f.setBold(Bold);
    return f;
}

// ---- model ----

TQMGridModel::TQMGridModel(TQMColGrid* Grid)
    : QAbstractTableModel(Grid)
    , m_grid(Grid)
{
}

int TQMGridModel::rowCount(const QModelIndex& Parent) const
{
    // Never 0: with no data rows the view still shows one empty row, which m_cells always has.
    return Parent.isValid() ? 0 : std::max(m_grid->m_dataRows, 1);
}

int TQMGridModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : std::max(m_grid->m_dataCols, 1);
}

QVariant TQMGridModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid())
        return {};
    const int row = Index.row();
    const int col = Index.column();
    switch (Role) {
    case Qt::DisplayRole:
        return m_grid->Cells(col, row);
    case Qt::TextAlignmentRole:
        // Vertical centring is added to the column's horizontal alignment.
        return QVariant::fromValue(m_grid->Column(col).Alignment | Qt::AlignVCenter);
    case Qt::FontRole:
        return m_grid->Column(col).Font;
    case Qt::DecorationRole:
        return m_grid->CellDecoration(row, col);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        QColor bg, fg;
        m_grid->GetCellColor(row, col, bg, fg);
        const QColor& c = Role == Qt::BackgroundRole ? bg : fg;
        // A colour left invalid by GetCellColor gives an empty variant, so the delegate uses the
        // palette's default.
        return c.isValid() ? QVariant(c) : QVariant();
    }
    default:
        return {};
    }
}

QVariant TQMGridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    // The vertical header is hidden, so only the horizontal titles have data.
    if (Orientation != Qt::Horizontal)
        return {};
    switch (Role) {
    case Qt::DisplayRole:
        return m_grid->ColumnTitle(Section);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_grid->Column(Section).TitleAlignment | Qt::AlignVCenter);
    default:
        return {};
    }
}

void TQMGridModel::cellChanged(int Row, int Col)
{
    // A one-cell range makes the view repaint just that rectangle.
    const QModelIndex i = index(Row, Col);
    emit dataChanged(i, i);
}

// ---- delegate ----

TQMGridDelegate::TQMGridDelegate(TQMColGrid* Grid)
    : QStyledItemDelegate(Grid)
    , m_grid(Grid)
{
}

void TQMGridDelegate::paint(
    QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    // With the selected state removed, the cell paints its own background and text colours instead
    // of the highlight.
    if ((Option.state & QStyle::State_Selected) && m_grid->KeepCellColors(Index.row(), Index.column())) {
        QStyleOptionViewItem opt = Option;
        opt.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(Painter, opt, Index);
    } else {
        QStyledItemDelegate::paint(Painter, Option, Index);
    }
    // Saving and restoring keeps DrawCell's pen, brush or clip changes from reaching the next
    // cell.
    Painter->save();
    m_grid->DrawCell(*Painter, Option.rect, Index.row(), Index.column());
    Painter->restore();
}

// ---- grid ----

TQMColGrid::TQMColGrid(std::string ClassName, QWidget* Parent)
    : QTableView(Parent)
    , m_className(std::move(ClassName))
    , m_model(new TQMGridModel(this))
{
    // Construction defaults: up blue, down red. ApplyStyle changes them to red and green.
    FlickerUpColor = QColor(0x00, 0x00, 0xFF);
    FlickerDownColor = QColor(0xFF, 0x00, 0x00);
    setModel(m_model);
    setItemDelegate(new TQMGridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    // Fixed sections make every row take the size set by SetRowHeight.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setMinimumSectionSize(1);
    setTextElideMode(Qt::ElideNone); // a long text is cut at the cell's edge
    const QFont f = GridFont(kBaseFont, 8);
    setFont(f);
    horizontalHeader()->setFont(f);
    SetRowHeight(kInitialHeight);
    SetTitleHeight(kInitialHeight);
    // This creates 12 column entries and the single placeholder row of cells.
    SetDataColCount(kInitialCols);

    connect(this, &QAbstractItemView::doubleClicked, this, &TQMColGrid::onDoubleClicked);
    connect(
        selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TQMColGrid::onCurrentRowChanged);
    // This enforces MinWidth. The resize back emits sectionResized again with MinWidth, which
    // passes the check, so it does not loop.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int Col, int, int Width) {
        if (Col >= 0 && Col < static_cast<int>(m_columns.size()) && Width < m_columns[Col].MinWidth)
            setColumnWidth(Col, m_columns[Col].MinWidth);
    });
}

TQMColGrid::~TQMColGrid() = default;

void TQMColGrid::SetSYSResources(TSYSResources* Resources)
{
    m_resources = Resources;
    // The titles are read again, now from the new resources.
    SetTitles();
}

QSize TQMColGrid::sizeHint() const
{
    QSize s = QTableView::sizeHint();
    // Only the width is replaced; the height stays the table's own hint.
    if (PreferredWidth > 0)
        s.setWidth(PreferredWidth);
    return s;
}

void TQMColGrid::SetDataRowCount(int N)
{
    N = std::max(N, 0);
    if (N == m_dataRows)
        return;
    // The model shows max(N, 1) rows, so going from 0 to 1 rows or from 1 to 0 keeps the shape and
    // needs no reset. Going from 3 to 5 resets.
    const bool shapeChanges = std::max(N, 1) != std::max(m_dataRows, 1);
    if (shapeChanges)
        m_model->beginResetModel();
    m_dataRows = N;
    // Rows that remain keep their texts, and new rows get max(cols, 1) empty cells.
    m_cells.resize(std::max(N, 1), std::vector<QString>(std::max(m_dataCols, 1)));
    if (shapeChanges)
        m_model->endResetModel();
}

void TQMColGrid::SetDataColCount(int N)
{
    N = std::max(N, 0);
    // Always reset, since every row of m_cells is resized too.
    m_model->beginResetModel();
    m_dataCols = N;
    const int cols = std::max(N, 1);
    // m_columns only grows. Shrinking keeps the surplus entries, so their widths and titles come
    // back if the count grows again. New entries take the widget's current font.
    if (static_cast<int>(m_columns.size()) < cols) {
        TQMGridColumn c;
        c.Font = font();
        m_columns.resize(cols, c);
    }
    if (m_cells.empty())
        m_cells.resize(1);
    for (auto& r : m_cells)
        r.resize(cols);
    m_model->endResetModel();
    // Puts the stored widths back on the view's sections after the model reset.
    applyColumnWidths();
}

void TQMColGrid::SetFlickerActive(bool On)
{
    // Turning direction colouring on or off changes many cells, so the whole viewport is
    // repainted.
    m_flickerActive = On;
    viewport()->update();
}

void TQMColGrid::SetFontSize(int Size)
{
    m_fontSize = Size;
    // This applies to every column entry, including those beyond the data columns.
    for (auto& c : m_columns)
        c.Font.setPointSize(Size);
    viewport()->update();
}

void TQMColGrid::SetFontStyles(TFontStyles Styles)
{
    m_fontStyles = Styles;
    for (auto& c : m_columns) {
        // Styles is a bit set: 5 (fsBold | fsUnderline) gives bold and underlined text, upright
        // and not struck out.
        c.Font.setBold(Styles & fsBold);
        c.Font.setItalic(Styles & fsItalic);
        c.Font.setUnderline(Styles & fsUnderline);
        c.Font.setStrikeOut(Styles & fsStrikeOut);
    }
    viewport()->update();
}

QString TQMColGrid::Cells(int Col, int Row) const
{
    // Out-of-range positions read as empty text.
    if (Row < 0 || Col < 0 || Row >= static_cast<int>(m_cells.size()))
        return {};
    const auto& r = m_cells[Row];
    return Col < static_cast<int>(r.size()) ? r[Col] : QString();
}

void TQMColGrid::SetCells(int Col, int Row, const QString& Text)
{
    if (Row < 0 || Col < 0 || Row >= static_cast<int>(m_cells.size()))
        return;
    auto& r = m_cells[Row];
    if (Col >= static_cast<int>(r.size()))
        return;
    // Unchanged text sends no change signal, so repeated quotes with the same value cause no
    // repaint.
    if (r[Col] == Text)
        return;
    r[Col] = Text;
    m_model->cellChanged(Row, Col);
}

void TQMColGrid::SetColumnTitle(int Col, const QString& Title)
{
    if (Col < 0 || Col >= static_cast<int>(m_columns.size()))
        return;
    m_columns[Col].Title = Title;
    emit m_model->headerDataChanged(Qt::Horizontal, Col, Col);
}

QString TQMColGrid::ColumnTitle(int Col) const
{
    return Col >= 0 && Col < static_cast<int>(m_columns.size()) ? m_columns[Col].Title : QString();
}

void TQMColGrid::SetPriceColumn(int Col, bool On)
{
    // This uses the non-const Column, which adds an entry if Col is beyond the list.
    Column(Col).Flicker = On ? 1 : 0;
}

TQMGridColumn& TQMColGrid::Column(int Col)
{
    // The non-const accessor grows the list to reach Col. A negative Col returns column 0.
    if (Col >= static_cast<int>(m_columns.size())) {
        TQMGridColumn c;
        c.Font = font();
        m_columns.resize(Col + 1, c);
    }
    return m_columns[std::max(Col, 0)];
}

const TQMGridColumn& TQMColGrid::Column(int Col) const
{
    static const TQMGridColumn none;
    // Out-of-range reads get a shared default column instead of growing the list.
    return Col >= 0 && Col < static_cast<int>(m_columns.size()) ? m_columns[Col] : none;
}

void TQMColGrid::SetColumnLayout(int Col, int Width, Qt::Alignment Align, bool AlsoTitle)
{
    auto& c = Column(Col);
    c.Width = Width;
    c.Alignment = Align;
    if (AlsoTitle)
        c.TitleAlignment = Align;
    setColumnWidth(Col, Width);
    emit m_model->headerDataChanged(Qt::Horizontal, Col, Col);
}

int TQMColGrid::ColumnsWidth() const
{
    int w = 0;
    // This relies on m_columns having at least m_dataCols entries, which SetDataColCount ensures.
    for (int i = 0; i < m_dataCols; ++i)
        w += m_columns[i].Width;
    return w;
}

int TQMColGrid::CellTextWidth(int Col, const QString& Text) const
{
    // The item delegate keeps this margin on either side of a cell's text;
    // the grid line takes one pixel of the column.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int grid = showGrid() ? 1 : 0;
    // For a text 40 px wide and a style margin of 1 (so margin is 2): 40 + 4 + 1 = 45.
    return QFontMetrics(Column(Col).Font).horizontalAdvance(Text) + 2 * margin + grid;
}

int TQMColGrid::TitleTextWidth(int Col) const
{
    const QString title = ColumnTitle(Col);
    // A column without a title needs no width for it.
    if (title.isEmpty())
        return 0;
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
    // The 1 is the section's dividing line.
    return QFontMetrics(horizontalHeader()->font()).horizontalAdvance(title) + 2 * margin + 1;
}

void TQMColGrid::SetTitleHeight(int H)
{
    horizontalHeader()->setFixedHeight(H);
}

void TQMColGrid::SetRowHeight(int H)
{
    verticalHeader()->setDefaultSectionSize(H);
}

void TQMColGrid::SetSelectionColor(const QColor& C)
{
    QPalette p = palette();
    // The same colour for both states keeps the selection from fading when the grid loses focus.
    p.setColor(QPalette::Active, QPalette::Highlight, C);
    p.setColor(QPalette::Inactive, QPalette::Highlight, C);
    p.setColor(QPalette::Active, QPalette::HighlightedText, kWindowTextColor);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, kWindowTextColor);
    setPalette(p);
}

void TQMColGrid::RepaintCell(int Col, int Row)
{
    // Bounds come from the model, so the placeholder row and column can be repainted too.
    if (Row < 0 || Row >= m_model->rowCount() || Col < 0 || Col >= m_model->columnCount())
        return;
    m_model->cellChanged(Row, Col);
}

void TQMColGrid::RepaintRow(int Row)
{
    if (Row < 0 || Row >= m_model->rowCount())
        return;
    // The range covers every column of the row, and the view repaints only that row.
    emit m_model->dataChanged(m_model->index(Row, 0), m_model->index(Row, m_model->columnCount() - 1));
}

QString TQMColGrid::GridText(const std::string& Key, const std::string& Default) const
{
    // Without resources, the default text is used.
    if (!m_resources)
        return QString::fromStdString(Default);
    return QString::fromStdString(m_resources->GetResUtf8("", Key, Default));
}

QString TQMColGrid::GridTitleText(const std::string& Key, const std::string& Default) const
{
    if (!m_resources)
        return QString::fromStdString(Default);
    return QString::fromStdString(m_resources->GetResUtf8(m_className, Key, Default));
}

std::string TQMColGrid::TitleKey(int Col) const
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "_GridTitle(%d)", Col);
    // For class TQMAccountInfoGrid and column 3: "TQMAccountInfoGrid_GridTitle(3)".
    return m_className + buf;
}

int16_t TQMColGrid::RowDirection(int) const
{
    // The base grid reports no direction, so price columns keep their default text colour.
    return 0;
}

void TQMColGrid::CellDblClick(int, int) { }

void TQMColGrid::RowSelected(int) { }

void TQMColGrid::ClearData()
{
    m_model->beginResetModel();
    m_dataRows = 0;
    // Leaves the one placeholder row, sized to the current column count.
    m_cells.assign(1, std::vector<QString>(std::max(m_dataCols, 1)));
    m_model->endResetModel();
}

void TQMColGrid::ApplyStyle()
{
    setFrameShape(QFrame::NoFrame);
    SetSelectionColor(QColor(0xDF, 0xEE, 0xF2));
    SetRowHeight(21);
    SetTitleHeight(18);
    Bands = true;
    BandColor1 = kWindowColor;
    BandColor2 = QColor(0xEE, 0xF2, 0xF5);
    FlickerUpColor = QColor(0xFF, 0x00, 0x00);
    FlickerDownColor = QColor(0x00, 0x80, 0x00);
    for (auto& c : m_columns)
        c.Font = GridFont(kStyleFont, 11);
    m_fontSize = 11;
    const QFont title = GridFont(kStyleFont, 9);
    horizontalHeader()->setFont(title);
    QPalette hp = horizontalHeader()->palette();
    hp.setColor(QPalette::ButtonText, kWindowTextColor);
    hp.setColor(QPalette::WindowText, kWindowTextColor);
    horizontalHeader()->setPalette(hp);
    setFont(GridFont(kStyleFont, 11));
    viewport()->update();
}

void TQMColGrid::SetTitles() { }

void TQMColGrid::GetCellColor(int Row, int Col, QColor& Background, QColor& Text) const
{
    // Row 0 takes BandColor1, row 1 BandColor2, and so on.
    if (Bands)
        Background = Row % 2 == 0 ? BandColor1 : BandColor2;
    // Text is coloured only while flicker is active and the column is marked as a price column.
    if (m_flickerActive && Column(Col).Flicker) {
        switch (RowDirection(Row)) {
        case -1:
            Text = FlickerDownColor;
            break;
        case 1:
            Text = FlickerUpColor;
            break;
        // Direction 100 greys the price with the inactive caption colour. Any value other than -1,
        // 1 and 100 keeps the default.
        case 100:
            Text = kInactiveCaptionColor;
            break;
        default:
            break;
        }
    }
}

bool TQMColGrid::KeepCellColors(int, int) const
{
    return false;
}

QVariant TQMColGrid::CellDecoration(int, int) const
{
    return {};
}

void TQMColGrid::DrawCell(QPainter&, const QRect&, int, int) const { }

void TQMColGrid::selectDataRow(int Row)
{
    if (Row < 0 || Row >= m_dataRows)
        return;
    m_reporting = true;
    selectionModel()->setCurrentIndex(
        m_model->index(Row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_reporting = false;
    RowSelected(Row);
}

void TQMColGrid::onDoubleClicked(const QModelIndex& Index)
{
    // Double-clicks on the placeholder row or column are ignored.
    if (Index.isValid() && Index.row() < m_dataRows && Index.column() < m_dataCols)
        CellDblClick(Index.row(), Index.column());
}

void TQMColGrid::onCurrentRowChanged(const QModelIndex& Current, const QModelIndex&)
{
    if (m_reporting || !Current.isValid())
        return;
    // The placeholder row shown with no data is never reported as selected.
    if (Current.row() < m_dataRows)
        RowSelected(Current.row());
}

void TQMColGrid::applyColumnWidths()
{
    // The placeholder column is included, so it also gets a stored width.
    for (int i = 0; i < std::max(m_dataCols, 1); ++i)
        setColumnWidth(i, m_columns[i].Width);
}

} // namespace zeb
