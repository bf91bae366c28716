/*
 * Shows one account as a two-column grid: labels in column 0, values in column 1, and one title
 * drawn across the whole header. SetAccount stores the account, refreshes the title and writes
 * every cell. RefreshValues rewrites only the values and repaints column 1. Both run under the
 * grid's recursive lock, and writeValues expects a non-null account.
 */
#include "views/QMAccountInfoGrid.h"

#include "views/GridFormat.h"

#include "Public/Utils.h"
#include "model/Records.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>

namespace zeb {

namespace {

// One header section across the whole width, showing the grid's title.
class TSpanHeader : public QHeaderView {
public:
    // Installed as the horizontal header, it ignores the column sections when painting.
    TSpanHeader(TQMAccountInfoGrid* Grid)
        : QHeaderView(Qt::Horizontal, Grid)
        , m_grid(Grid)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(viewport());
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        // The one section covers the whole header viewport, so the title stays centred over both
        // columns whatever their widths.
        opt.rect = viewport()->rect();
        opt.section = 0;
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.textAlignment = Qt::AlignCenter;
        // The text is read at paint time, so after a title change the header viewport only needs
        // an update.
        opt.text = m_grid->TitleText();
        opt.fontMetrics = QFontMetrics(font());
        p.setFont(font());
        style()->drawControl(QStyle::CE_Header, &opt, &p, this);
    }

private:
    TQMAccountInfoGrid* m_grid;
};

// Row 0 has no label default because its label cell shows the customer id, and SetTitles starts at
// row 1.
const char* const kTitleDefaults[TQMAccountInfoGrid::kRows]
    = { "", "余额", "净值", "冻结", "盈亏", "已用保证金", "可用保证金", "风险率" };

} // namespace

TQMAccountInfoGrid::TQMAccountInfoGrid(QWidget* Parent)
    : TQMColGrid("TQMAccountInfoGrid", Parent)
{
    // The header is swapped before the column set-up, so the section sizes are applied to this
    // header.
    setHorizontalHeader(new TSpanHeader(this));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(1);
    SetDataColCount(2);
    SetColumnLayout(0, 105, Qt::AlignLeft);
    SetColumnLayout(1, 110, Qt::AlignRight);
    SetDataRowCount(kRows);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // 105 + 110 gives a preferred width of 215.
    PreferredWidth = ColumnsWidth();
    resize(PreferredWidth, height());
    // ApplyStyle later raises this to 22.
    SetTitleHeight(19);
    SetTitles();
}

void TQMAccountInfoGrid::SetTitles()
{
    for (int row = 1; row < kRows; ++row)
        SetCells(0, row, GridTitleText(TitleKey(row), kTitleDefaults[row]));
}

void TQMAccountInfoGrid::ApplyStyle()
{
    TQMColGrid::ApplyStyle();
    setSelectionMode(QAbstractItemView::NoSelection);
    SetTitleHeight(22);
    QFont title = horizontalHeader()->font();
    title.setBold(true);
    horizontalHeader()->setFont(title);
    // Bold applies to column 0, the label column.
    Column(0).Font.setBold(true);
}

void TQMAccountInfoGrid::SetAccount(TCustomerItem* Account)
{
    // The recursive lock lets SetCells and the other calls below lock again on this thread without
    // deadlock.
    std::lock_guard lock(m_lock);
    m_account = Account;
    // The title is refreshed even for a null account, and the header repaint shows it.
    m_title = GridTitleText(TitleKey(0), "基本信息资料");
    horizontalHeader()->viewport()->update();
    // With no account, the cells keep whatever they showed before.
    if (!m_account)
        return;
    SetCells(0, 0, CellText(m_account->CustId));
    SetTitles();
    writeValues();
}

void TQMAccountInfoGrid::RefreshValues()
{
    std::lock_guard lock(m_lock);
    if (!m_account)
        return;
    writeValues();
    // SetCells signals only cells whose text changed, so every value cell is repainted here as
    // well.
    for (int row = 0; row < kRows; ++row)
        RepaintCell(1, row);
}

void TQMAccountInfoGrid::writeValues()
{
    // Callers hold m_lock and have checked m_account for null.
    const TCustomerItem& a = *m_account;
    auto amount = [](double V) { return QString::fromStdString(FormatAmount(2, false, "", V)); };
    SetCells(1, 0, CellText(a.FirstName));
    SetCells(1, 1, amount(a.Balance));
    SetCells(1, 2, amount(a.Equity));
    SetCells(1, 3, amount(a.MC));
    SetCells(1, 4, amount(a.MTMpl));
    SetCells(1, 5, amount(a.usedMrg));
    SetCells(1, 6, amount(a.usblMrg));
    // The risk rate is shown with two decimals plus a percent sign, such as "35.20%".
    SetCells(1, 7, amount(a.RiskRate()) + "%");
}

} // namespace zeb
