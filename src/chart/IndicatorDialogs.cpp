/*
 * Builds the three indicator dialogs: one edits a single formula text, one edits the whole
 * indicator set, and one picks which of a chart's indicators to keep. Indicator data is held as
 * GBK and is converted to and from UTF-8 only where it meets a widget. Each dialog looks up its
 * labels in the resources, scoped by its object name, and falls back to the built-in text. The set
 * dialog works only on its own copy, m_set, and copies it back in accept(). Its m_filling flag
 * stops the table signals caused by the code's own cell writes from being taken as user edits.
 */
#include "chart/IndicatorDialogs.h"

#include "Public/Codec.h"
#include "formula/GS.h"
#include "model/SYSResources.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace zeb {

namespace {

QString fromGbk(const std::string& Gbk)
{
    return QString::fromStdString(GbkToUtf8(Gbk));
}

std::string toGbk(const QString& Text)
{
    return Utf8ToGbk(Text.toStdString());
}

// With no resources, the built-in Default (UTF-8) is used; otherwise the resources answer for
// Scope, which callers take from objectName(), so setObjectName has to run before the first label
// lookup.
QString resText(TSYSResources* Resources, const QString& Scope, const char* Key, const char* Default)
{
    if (!Resources)
        return QString::fromUtf8(Default);
    return QString::fromStdString(Resources->GetResUtf8(Scope.toStdString(), Key, Default));
}

// Clearing only the editable flag keeps a read-only cell selectable, so row selection still works
// on it. The table owns the item once setItem takes it.
QTableWidgetItem* cell(const QString& Text, bool Editable)
{
    auto* item = new QTableWidgetItem(Text);
    if (!Editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

// ---- TfrmIndContent -----------------------------------------------------------

TfrmIndContent::TfrmIndContent(
    const std::string& Name, const std::string& Text, TSYSResources* Resources, QWidget* Parent)
    : QDialog(Parent)
    , m_resources(Resources)
{
    // Must come before the text() calls below, because the object name is the resource scope.
    setObjectName(QStringLiteral("TfrmIndContent"));
    setFont(FormulaDialogFont(13));
    setWindowTitle(fromGbk(Name));
    m_memo = new QPlainTextEdit(this);
    m_memo->setPlainText(fromGbk(Text));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_result = new QLabel(this);
    m_compile = new QPushButton(text("btnCompile", "编译"), this);
    m_ok = new QPushButton(text("btnOK", "确定"), this);
    auto* cancel = new QPushButton(text("btnCancel", "取消"), this);
    m_ok->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_result, 1);
    buttons->addWidget(m_compile);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memo, 1);
    layout->addLayout(buttons);
    resize(520, 400);

    // The compile only reports into m_result; OK stays connected straight to accept, so a text
    // that fails to compile can still be confirmed.
    connect(m_compile, &QPushButton::clicked, this, [this] { TestCompile(); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmIndContent::text(const char* Key, const char* Default) const
{
    return resText(m_resources, objectName(), Key, Default);
}

std::string TfrmIndContent::Text() const
{
    // The memo separates lines by LF; formula texts use CR LF.
    QString t = m_memo->toPlainText();
    // For example, "A\nB" becomes "A\r\nB" before the GBK conversion.
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return toGbk(t);
}

// Each call builds its own interpreter over the static sample arrays, so nothing carries over
// between test compiles. Error is assigned whether the compile passed or failed.
bool SampleCompile(std::string_view Text, bool Volume, TFormulaMessages* Messages, std::string* Error)
{
    static constexpr std::array<double, 6> kClose = { 0.191, 0.382, 0.5, 0.618, 0.809, 1.0 };
    static constexpr std::array<double, 6> kVol = { 100, 101, 102, 103, 104, 105 };
    static constexpr std::array<double, 6> kDate
        = { 20120101, 20120101, 20120102, 20120103, 20120104, 20120105 };
    static constexpr std::array<double, 6> kTime = { 1010, 1011, 1012, 1013, 1014, 1015 };
    TGS gs(nullptr, Messages);
    gs.SetSeries("Close", kClose.data(), static_cast<int>(kClose.size()));
    if (Volume)
        gs.SetSeries("VOL", kVol.data(), static_cast<int>(kVol.size()));
    gs.SetSeries("Date", kDate.data(), static_cast<int>(kDate.size()));
    gs.SetSeries("Time", kTime.data(), static_cast<int>(kTime.size()));
    const bool ok = gs.Compile(Text);
    if (Error)
        *Error = gs.ErrorText();
    return ok;
}

QFont FormulaDialogFont(int PixelSize)
{
    QFont f(QStringLiteral("宋体"));
    // The families are tried in list order. A pixel size, unlike a point size, is not scaled by
    // the screen's DPI.
    f.setFamilies(
        { QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei") });
    f.setPixelSize(PixelSize);
    return f;
}

bool TfrmIndContent::TestCompile()
{
    // The compiler's messages go into this local collector and are dropped; only pass or fail
    // reaches the label. The sample holds no VOL series here.
    TCollectedMessages messages;
    const bool ok = SampleCompile(Text(), false, &messages);
    m_result->setText(ok ? text("CompileOK", "编译通过") : text("CompileError", "代码错误"));
    return ok;
}

// ---- TfrmIndicatorsCfg --------------------------------------------------------

TfrmIndicatorsCfg::TfrmIndicatorsCfg(
    TIndicators& Shared, TSYSResources* Resources, bool EditMode, QWidget* Parent)
    : QDialog(Parent)
    , m_shared(Shared)
    , m_resources(Resources)
    , m_editMode(EditMode)
{
    setObjectName(QStringLiteral("TfrmIndicatorsCfg"));
    // From here on, all edits go to m_set; Shared changes only in accept(), so Cancel leaves it as
    // it was.
    m_set.Assign(Shared);
    m_set.FileName = Shared.FileName;
    setFont(FormulaDialogFont(13));
    setModal(true);
    setFixedSize(563, 392);
    setWindowTitle(text("Caption", "技术指标"));

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setHorizontalHeaderLabels(
        { text("colName", "名称"), text("colTitle", "标题"), text("colGroup", "分类") });
    const std::array<int, 3> widths = { 61, 91, 81 };
    for (int c = 0; c < 3; ++c)
        m_grid->setColumnWidth(c, widths[static_cast<size_t>(c)]);
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Outside edit mode the indicator grid cannot be edited at all. fillRow also makes the name
    // column read-only in every mode.
    m_grid->setEditTriggers(EditMode ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                | QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);

    // Parameter cells are created editable in both modes, but paramEdited stores only column 1.
    m_params = new QTableWidget(0, 2, this);
    m_params->setHorizontalHeaderLabels({ text("colParam", "参数"), text("colValue", "值") });
    m_params->setColumnWidth(0, 120);
    m_params->setColumnWidth(1, 130);
    m_params->verticalHeader()->setDefaultSectionSize(18);
    m_params->verticalHeader()->hide();

    m_remark = new QPlainTextEdit(this);
    m_remark->setReadOnly(true);

    m_add = new QPushButton(text("btnAdd", "增加"), this);
    m_delete = new QPushButton(text("btnDelete", "删除"), this);
    m_ok = new QPushButton(text("btnOK", "确定"), this);
    m_cancel = new QPushButton(text("btnCancel", "取消"), this);
    // Hiding the buttons is not the only guard: AddIndicatorRow and DeleteIndicatorRow check
    // m_editMode themselves, for callers that invoke them directly.
    m_add->setVisible(EditMode);
    m_delete->setVisible(EditMode);
    m_ok->setDefault(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(text("lblIndicators", "技术指标"), this), 0, 0);
    layout->addWidget(m_grid, 1, 0, 3, 1);
    layout->addWidget(new QLabel(text("lblParams", "参数"), this), 0, 1);
    layout->addWidget(m_params, 1, 1);
    layout->addWidget(new QLabel(text("lblRemark", "说明"), this), 2, 1);
    layout->addWidget(m_remark, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons, 4, 0, 1, 2);

    // The typed name is trimmed and returned as UTF-8; AddIndicatorRow converts it to GBK.
    // Cancelling, or entering only blanks, gives false.
    AskName = [this](std::string& Name) {
        bool ok = false;
        const QString s = QInputDialog::getText(this, text("AskCaption", "指标"),
            text("AskPrompt", "请输入名称:"), QLineEdit::Normal, QString(), &ok);
        Name = s.trimmed().toStdString();
        return ok && !Name.empty();
    };
    ConfirmDelete = [this] {
        return QMessageBox::question(this, windowTitle(), text("AskDelete", "是否确定要删除该指标？"))
            == QMessageBox::Yes;
    };
    // Callers test each of these three functions before calling it, so assigning an empty function
    // turns that action off.
    RunContent = [](TfrmIndContent& Dialog) { return Dialog.exec() == QDialog::Accepted; };

    // Parameter display follows the current row. The call is ignored while m_filling is set.
    connect(m_grid, &QTableWidget::currentCellChanged, this,
        [this](int Row, int, int, int) { showIndicator(Row); });
    // setItem also emits cellChanged; indicatorEdited returns early under m_filling, so a refill
    // never writes back into m_set.
    connect(m_grid, &QTableWidget::cellChanged, this, &TfrmIndicatorsCfg::indicatorEdited);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int Row, int) {
        if (m_editMode)
            EditIndicatorText(Row);
    });
    connect(m_params, &QTableWidget::cellChanged, this, &TfrmIndicatorsCfg::paramEdited);
    connect(m_add, &QPushButton::clicked, this, &TfrmIndicatorsCfg::AddIndicatorRow);
    connect(m_delete, &QPushButton::clicked, this, &TfrmIndicatorsCfg::DeleteIndicatorRow);
    connect(m_ok, &QPushButton::clicked, this, &TfrmIndicatorsCfg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // fillGrid raises and clears m_filling itself.
    fillGrid();
    // The first indicator's parameters show without changing the caption.
    m_filling = true;
    if (m_set.Count() > 0)
        m_grid->setCurrentCell(0, 0);
    m_filling = false;
    // A direct call is needed because the currentCellChanged signal above was suppressed. With an
    // empty set, -1 clears the parameter grid and the remark.
    showIndicator(m_set.Count() > 0 ? 0 : -1);
    setWindowTitle(text("Caption", "技术指标"));
}

QString TfrmIndicatorsCfg::text(const char* Key, const char* Default) const
{
    return resText(m_resources, objectName(), Key, Default);
}

void TfrmIndicatorsCfg::fillGrid()
{
    m_filling = true;
    m_grid->setRowCount(m_set.Count());
    for (int r = 0; r < m_set.Count(); ++r)
        fillRow(r);
    m_filling = false;
}

// Saves and restores m_filling rather than clearing it, so a call from inside fillGrid leaves the
// flag raised for the rest of the loop.
void TfrmIndicatorsCfg::fillRow(int Row)
{
    const bool was = m_filling;
    m_filling = true;
    const TIndicator& ind = *m_set.Items(Row);
    m_grid->setItem(Row, 0, cell(fromGbk(ind.SName), false));
    m_grid->setItem(Row, 1, cell(fromGbk(ind.STitle), m_editMode));
    m_grid->setItem(Row, 2, cell(fromGbk(ind.GroupName), m_editMode));
    m_filling = was;
}

// Returns at once during a fill. Otherwise it rebuilds the parameter rows and the remark under
// m_filling, then sets the window title to "SName - STitle", for example "MA - T".
void TfrmIndicatorsCfg::showIndicator(int Row)
{
    if (m_filling)
        return;
    // A row outside the set, such as 5 when there are 3 indicators, becomes -1 and only clears the
    // panels.
    m_current = (Row >= 0 && Row < m_set.Count()) ? Row : -1;
    m_filling = true;
    m_params->setRowCount(0);
    m_remark->clear();
    if (m_current >= 0) {
        const TIndicator& ind = *m_set.Items(m_current);
        m_params->setRowCount(ind.Parameters.Count());
        for (int i = 0; i < ind.Parameters.Count(); ++i) {
            const TIndPara& p = *ind.Parameters.Items(i);
            m_params->setItem(i, 0, cell(fromGbk(p.STitle), true));
            m_params->setItem(i, 1, cell(fromGbk(p.Value), true));
        }
        m_remark->setPlainText(fromGbk(ind.Remark));
        setWindowTitle(QStringLiteral("%1 - %2").arg(fromGbk(ind.SName), fromGbk(ind.STitle)));
    }
    m_filling = false;
}

// Only the title (column 1) and the group (column 2) are stored. The name column is never
// editable, so renaming goes through the formula text instead.
void TfrmIndicatorsCfg::indicatorEdited(int Row, int Column)
{
    if (m_filling || !m_editMode || Row < 0 || Row >= m_set.Count())
        return;
    TIndicator& ind = *m_set.Items(Row);
    const std::string value = toGbk(m_grid->item(Row, Column)->text());
    if (Column == 1)
        ind.STitle = value;
    else if (Column == 2)
        ind.GroupName = value;
}

void TfrmIndicatorsCfg::paramEdited(int Row, int Column)
{
    // Only the value column is stored, and only while an indicator is shown.
    if (m_filling || Column != 1 || m_current < 0)
        return;
    const QTableWidgetItem* name = m_params->item(Row, 0);
    const QTableWidgetItem* value = m_params->item(Row, 1);
    if (!name || !value)
        return;
    TIndParas& paras = m_set.Items(m_current)->Parameters;
    // Column 0 shows the parameter's STitle, but the match is made on SName, so a value is stored
    // only when the two agree, as FromFormulaText makes them. The first match takes the value; if
    // none matches, nothing changes.
    const std::string key = toGbk(name->text());
    for (int i = 0; i < paras.Count(); ++i)
        if (paras.Items(i)->SName == key) {
            paras.Items(i)->Value = toGbk(value->text());
            return;
        }
}

void TfrmIndicatorsCfg::AddIndicatorRow()
{
    std::string name;
    // Duplicate names are not checked here.
    if (!m_editMode || !AskName || !AskName(name))
        return;
    m_set.Add()->SName = Utf8ToGbk(name);
    const int row = m_set.Count() - 1;
    // Keeps the signals from the new empty row, and from its items, away from indicatorEdited.
    m_filling = true;
    m_grid->setRowCount(m_set.Count());
    fillRow(row);
    m_filling = false;
    // m_filling is already cleared here, so this selection triggers showIndicator through
    // currentCellChanged as well as through the explicit call below.
    m_grid->setCurrentCell(row, 0);
    showIndicator(row);
}

void TfrmIndicatorsCfg::DeleteIndicatorRow()
{
    const int row = m_grid->currentRow();
    if (!m_editMode || row < 0 || row >= m_set.Count() || !ConfirmDelete || !ConfirmDelete())
        return;
    // The set and the grid are removed at the same index, which keeps grid row i matched with
    // m_set item i.
    m_set.Delete(row);
    m_filling = true;
    m_grid->removeRow(row);
    m_filling = false;
    // Shows whichever row Qt left current after the removal, or -1 when the grid is empty.
    showIndicator(m_grid->currentRow());
}

void TfrmIndicatorsCfg::EditIndicatorText(int Row)
{
    if (Row < 0 || Row >= m_set.Count())
        return;
    TIndicator& ind = *m_set.Items(Row);
    // ToFullText includes the group, the window and the remark, so the editor sees every field
    // that FromFormulaText can read back.
    TfrmIndContent dlg(ind.SName, ind.ToFullText(), m_resources, this);
    if (!RunContent || !RunContent(dlg))
        return;
    // Rebuilds the parameters and clears the serieses. A TECHNAME line in the edited text can
    // rename the indicator, and the row refresh then shows the new name.
    ind.FromFormulaText(dlg.Text());
    fillRow(Row);
    showIndicator(Row);
}

void TfrmIndicatorsCfg::accept()
{
    // The only place where the edits reach the shared set.
    m_shared.Assign(m_set);
    QDialog::accept();
}

// ---- TfrmChartObjs ------------------------------------------------------------

TfrmChartObjs::TfrmChartObjs(
    const std::vector<std::string>& Names, const TIndicators* Set, TSYSResources* Resources, QWidget* Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("TfrmChartObjs"));
    setFont(FormulaDialogFont(13));
    // Captures by reference, so it is used only inside this constructor; like text(), it relies on
    // the object name set just above.
    auto tr = [&](const char* Key, const char* Default) {
        return resText(Resources, objectName(), Key, Default);
    };
    setWindowTitle(tr("Caption", "对象列表"));

    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({ tr("colName", "名称"), tr("colTitle", "标题"), tr("colKind", "类别") });
    m_list->setColumnWidth(0, 80);
    m_list->setColumnWidth(1, 160);
    m_list->setColumnWidth(2, 80);
    const QString kind = tr("Indicator", "指标");
    // One row per name, in order, so row i stands for Names[i]. The title stays blank when Set is
    // null or does not have the name. Every row starts checked.
    for (const std::string& name : Names) {
        const TIndicator* ind = Set ? Set->FindByName(name) : nullptr;
        auto* item
            = new QTreeWidgetItem(m_list, { fromGbk(name), ind ? fromGbk(ind->STitle) : QString(), kind });
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
    auto* hint = new QLabel(tr("lblHint", "勾选表示保留指标, 非勾选表示删除图表指标."), this);
    m_ok = new QPushButton(tr("btnOK", "确定"), this);
    auto* cancel = new QPushButton(tr("btnCancel", "取消"), this);
    m_ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    resize(360, 300);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmChartObjs::RemoveUnchecked(std::vector<std::string>& Names) const
{
    bool removed = false;
    // Going from the last row upwards means an erase never shifts a row still to be visited. For
    // example, with three names and rows 0 and 2 unchecked, index 2 is erased, then index 0, which
    // leaves the middle name. Rows past the end of Names are skipped.
    for (int row = m_list->topLevelItemCount() - 1; row >= 0; --row) {
        if (m_list->topLevelItem(row)->checkState(0) == Qt::Checked || row >= static_cast<int>(Names.size()))
            continue;
        Names.erase(Names.begin() + row);
        removed = true;
    }
    return removed;
}

} // namespace zeb
