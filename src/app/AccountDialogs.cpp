/*
 * Builds the terminal's account dialogs with Qt widgets: password change, account figures, report
 * date range, balance-interest query, broadcast viewer and about box, plus helpers that build fund
 * page URLs and find desktop tools on the PATH. Each dialog constructor creates parented, named
 * widgets, lays them out, wires its buttons and then calls FormCreate. Model text is GBK and
 * passes through GbkToUtf8 on its way into Qt; text typed by the user goes back through
 * Utf16ToGbk. Data come from Customer(), Trading() and App()->SysParams, which the code checks for
 * null before use.
 */
#include "app/AccountDialogs.h"

#include "app/AppState.h"
#include "app/AppWidgets.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/Records.h"
#include "model/SoftDistribution.h"
#include "model/SysParams.h"
#include "net/ClientTrading.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

namespace zeb {

namespace {

// Sets the object name and returns the same pointer with its own type, so a widget is created and
// named in one expression; TfrmAccountInfo::Value later finds value labels by these names.
template <class T> T* named(T* Widget, const char* Name)
{
    Widget->setObjectName(QString::fromUtf8(Name));
    return Widget;
}

// Caption is UTF-8 text; the parent takes ownership of the button.
QPushButton* button(QWidget* Parent, const char* Name, const char* Caption)
{
    return named(new QPushButton(QString::fromUtf8(Caption), Parent), Name);
}

QLabel* label(QWidget* Parent, const char* Name, const char* Caption)
{
    return named(new QLabel(QString::fromUtf8(Caption), Parent), Name);
}

// The leading stretch pushes the buttons to the right edge in the given order; the layout has no
// parent until a caller adds it with addLayout.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> Buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : Buttons)
        row->addWidget(b);
    return row;
}

// Strips only spaces and tabs, unlike zeb::Trim, which drops every byte up to " "; " ab\t" gives
// "ab", and an all-blank text gives "".
std::string trimmed(const std::string& S)
{
    const auto first = S.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return S.substr(first, S.find_last_not_of(" \t") - first + 1);
}

// Falls back to the local clock when there is no application state or no system parameters yet.
double serverNow()
{
    return App() && App()->SysParams ? App()->SysParams->ServerNow() : Now();
}

// The time of day is discarded; only the calendar date survives.
QDate toDate(double T)
{
    int y, m, d, h, n, s, z;
    DecodeDateTime(T, y, m, d, h, n, s, z);
    return QDate(y, m, d);
}

// Seconds are the finest unit passed on, so any milliseconds in T are lost; with the default time
// the result is midnight.
double fromDate(const QDate& D, const QTime& T = QTime(0, 0))
{
    return EncodeDateTime(D.year(), D.month(), D.day(), T.hour(), T.minute(), T.second());
}

} // namespace

// ---- password ----

TfrmPassword::TfrmPassword(QWidget* Parent)
    : TfrmBaseDlgEx("frmPassword", Parent)
{
    setWindowTitle(QStringLiteral("设置密码"));
    lblOld = label(this, "lblOld", "旧密码：");
    lblNew = label(this, "lblNew", "新密码：");
    lblConfirm = label(this, "lblConfirm", "确认密码：");
    edtOld = named(new QLineEdit(this), "edtOld");
    edtNew = named(new QLineEdit(this), "edtNew");
    edtConfirm = named(new QLineEdit(this), "edtConfirm");
    for (QLineEdit* e : { edtOld, edtNew, edtConfirm }) {
        e->setEchoMode(QLineEdit::Password);
        // QLineEdit counts characters, not GBK bytes, so a Chinese password may encode to more
        // than 19 bytes.
        e->setMaxLength(19);
    }
    btnSubmit = button(this, "btnSubmit", "提交");
    btnCancel = button(this, "btnCancel", "取消");
    auto* form = new QFormLayout;
    form->addRow(lblOld, edtOld);
    form->addRow(lblNew, edtNew);
    form->addRow(lblConfirm, edtConfirm);
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addLayout(buttonRow({ btnSubmit, btnCancel }));
    resize(320, 160);
    // Submit's result is ignored here; on failure the dialog simply stays open with the bad fields
    // marked red.
    connect(btnSubmit, &QPushButton::clicked, this, [this] { Submit(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

// True only when the label's text colour is exactly the red that Submit uses to mark a rejected
// field.
bool TfrmPassword::IsRed(const QLabel* Label)
{
    return Label->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

// Checks run in a fixed order and stop at the first failure: marks cleared, old password, new and
// confirm, then the server call. The old password is compared by digest; PasswordDigest trims and
// upper-cases, and SameText ignores the hex case. The new password must not be empty after
// trimming and must equal the trimmed confirmation.
bool TfrmPassword::Submit()
{
    for (QLabel* l : { lblOld, lblNew, lblConfirm })
        l->setPalette(palette());
    auto red = [](QLabel* L) {
        QPalette p = L->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        L->setPalette(p);
    };
    TCustomerItem* cust = Customer();
    const std::string old = Utf16ToGbk(edtOld->text().toStdU16String());
    if (!cust || !SameText(PasswordDigest(old), cust->password)) {
        red(lblOld);
        return false;
    }
    const std::string pwd = trimmed(Utf16ToGbk(edtNew->text().toStdU16String()));
    if (pwd.empty() || pwd != trimmed(Utf16ToGbk(edtConfirm->text().toStdU16String()))) {
        red(lblNew);
        red(lblConfirm);
        return false;
    }
    std::string err;
    // Only the digest of the new password is sent; on failure err holds the text that
    // ChangePassword filled in, and it is shown as is.
    if (!Trading() || !Trading()->ChangePassword(cust->CustId, 0, PasswordDigest(pwd), err)) {
        ShowInfo(this, err);
        return false;
    }
    // GetText returns UTF-8, while ShowInfo expects GBK, hence the conversion.
    ShowInfo(this, Utf8ToGbk(GetText("ChangePasswordSucc", "操作成功.").toStdString()));
    accept();
    return true;
}

// ---- account information ----

namespace {

// One row of the information grid: the customer property to read, its caption, and either -1 for
// plain text or the number of decimals FormatAmount uses.
struct TInfoField {
    const char* Field;
    const char* Caption;
    int Decimals; // -1: text
    bool BlankIfZero;
};

// Table order fixes the layout: two fields per grid row. Fields whose names Props().Find cannot
// resolve are skipped by Fill, and their value labels stay empty.
const TInfoField kInfoFields[] = {
    { "CustId", "账号：", -1, false },
    { "FirstName", "姓名：", -1, false },
    { "Comm", "加工费：", 2, true },
    { "Prms", "隔夜费：", 2, true },
    { "MTMpl", "浮动盈/亏：", 2, true },
    { "Netpl", "净值盈/亏：", 2, true },
    { "OpenTrades", "订单数：", 0, false },
    { "Balance", "余额：", 2, false },
    { "Equity", "净值：", 2, false },
    { "usedMrg", "已用保证金：", 2, false },
    { "usedMrgScale", "已用保证金%：", 2, false },
    { "usblMrg", "可用保证金：", 2, false },
    { "usblMrgScale", "可用保证金%：", 2, false },
    { "MC", "冻结：", 2, false },
};

} // namespace

TfrmAccountInfo::TfrmAccountInfo(QWidget* Parent)
    : TfrmBaseDlgEx("frmAccountInfo", Parent)
{
    setWindowTitle(QStringLiteral("账户信息"));
    auto* grid = new QGridLayout;
    int row = 0;
    // Entry i goes to grid row i/2, with its caption in column (i%2)*2 and its value to the right;
    // the fifth entry, "MTMpl", lands in row 2 at columns 0 and 1.
    for (const TInfoField& f : kInfoFields) {
        grid->addWidget(
            label(this, (std::string("lbl") + f.Field).c_str(), f.Caption), row / 2, (row % 2) * 2);
        QLabel* v = label(this, (std::string("val") + f.Field).c_str(), "");
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setMinimumWidth(110);
        grid->addWidget(v, row / 2, (row % 2) * 2 + 1);
        ++row;
    }
    btnExit = button(this, "btnExit", "退出");
    auto* box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addLayout(buttonRow({ btnExit }));
    resize(460, 280);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
    // Filled once straight away, so the labels show values before any tick arrives.
    Fill();
    StartListening();
}

QLabel* TfrmAccountInfo::Value(const char* Field) const
{
    return findChild<QLabel*>(QString("val") + Field);
}

// The property's kind picks the getter: text fields are converted from GBK; float and ordinal
// values go through FormatAmount. For example, Comm at 0 with BlankIfZero shows empty, and
// OpenTrades 3 shows "3".
void TfrmAccountInfo::Fill()
{
    TCustomerItem* c = Customer();
    if (!c)
        return;
    for (const TInfoField& f : kInfoFields) {
        const TPropInfo* p = c->Props().Find(f.Field);
        if (!p)
            continue;
        std::string text;
        if (f.Decimals < 0)
            text = GbkToUtf8(GetStrProp(*c, *p));
        else if (IsFloatKind(p->Kind))
            text = FormatAmount(f.Decimals, f.BlankIfZero, "", GetFloatProp(*c, *p));
        else
            text = FormatAmount(f.Decimals, f.BlankIfZero, "", static_cast<double>(GetOrdProp(*c, *p)));
        Value(f.Field)->setText(QString::fromStdString(text));
    }
}

// Every tick refills every field, whatever symbol it concerns.
void TfrmAccountInfo::UpdateTick(TTickUpdateObserver*, const TTickRec&)
{
    Fill();
}

// ---- report range ----

TfrmReportRange::TfrmReportRange(const QString& Caption, QWidget* Parent)
    : TfrmBaseDlgEx("frmReportRange", Parent)
{
    // One form serves both reports: the caller's (translated) caption stays,
    // or the first report's title would be kept for the other as well.
    setWindowTitle(Caption);
    SetObjectTag(this, kKeepCaptionTag);
    edtAccount = named(new QLineEdit(this), "edtAccount");
    edtName = named(new QLineEdit(this), "edtName");
    edtAccount->setReadOnly(true);
    edtName->setReadOnly(true);
    dtpStart = named(new QDateEdit(this), "dtpStart");
    dtpEnd = named(new QDateEdit(this), "dtpEnd");
    for (QDateEdit* d : { dtpStart, dtpEnd }) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("yyyy-MM-dd");
    }
    btnSubmit = button(this, "btnSubmit", "提交");
    btnCancel = button(this, "btnCancel", "取消");
    auto* form = new QFormLayout;
    form->addRow(label(this, "lblAccount", "账号："), edtAccount);
    form->addRow(label(this, "lblName", "姓名："), edtName);
    form->addRow(label(this, "lblStart", "开始日期："), dtpStart);
    form->addRow(label(this, "lblEnd", "结束日期："), dtpEnd);
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addLayout(buttonRow({ btnSubmit, btnCancel }));
    resize(320, 190);
    connect(btnSubmit, &QPushButton::clicked, this, &TfrmReportRange::Submit);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (TCustomerItem* c = Customer()) {
        edtAccount->setText(QString::fromStdString(GbkToUtf8(c->CustId)));
        // The name is FirstName and LastName joined with no separator.
        edtName->setText(QString::fromStdString(GbkToUtf8(c->FirstName + c->LastName)));
    }
    // The default range runs from the first of the server's current month to the server's today,
    // so on the 17th the range is the 1st to the 17th.
    const QDate today = toDate(serverNow());
    dtpStart->setDate(QDate(today.year(), today.month(), 1));
    dtpEnd->setDate(today);
    FormCreate();
}

// A start equal to the end is accepted; an end before the start leaves the dialog open without any
// message.
void TfrmReportRange::Submit()
{
    if (dtpEnd->date() >= dtpStart->date())
        accept();
}

double TfrmReportRange::DateFrom() const
{
    return fromDate(dtpStart->date());
}

double TfrmReportRange::DateTo() const
{
    // Ends at 23:59:59, so the whole last day falls inside the range.
    return fromDate(dtpEnd->date(), QTime(23, 59, 59));
}

// ---- balance interest ----

TfrmBalanceInterest::TfrmBalanceInterest(QWidget* Parent)
    : TfrmBaseDlgEx("frmBalanceInterest", Parent)
{
    setWindowTitle(QStringLiteral("账户红利"));
    // These defaults come from the local clock, not serverNow: yesterday 00:00 through today
    // 23:59:59.
    dtpStart = named(new QDateEdit(QDate::currentDate().addDays(-1), this), "dtpStart");
    dtpEnd = named(new QDateEdit(QDate::currentDate(), this), "dtpEnd");
    tmStart = named(new QTimeEdit(QTime(0, 0), this), "tmStart");
    tmEnd = named(new QTimeEdit(QTime(23, 59, 59), this), "tmEnd");
    for (QDateEdit* d : { dtpStart, dtpEnd }) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("yyyy-MM-dd");
    }
    for (QTimeEdit* t : { tmStart, tmEnd })
        t->setDisplayFormat("HH:mm:ss");
    btnSearch = button(this, "btnSearch", "检索");
    grid = named(new QTableWidget(this), "grid");
    grid->setColumnCount(4);
    grid->setHorizontalHeaderLabels(
        { "", QStringLiteral("日期"), QStringLiteral("金额"), QStringLiteral("说明") });
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    // The grid always shows at least two rows, even when there are no results.
    grid->setRowCount(2);
    lblSum = label(this, "lblSum", "");
    lblRate = label(this, "lblRate", "");
    auto* top = new QHBoxLayout;
    for (QWidget* w :
        std::initializer_list<QWidget*> { dtpStart, tmStart, label(this, "lblTo", "至"), dtpEnd, tmEnd })
        top->addWidget(w);
    top->addStretch(1);
    top->addWidget(btnSearch);
    auto* box = new QVBoxLayout(this);
    box->addLayout(top);
    box->addWidget(grid, 1);
    box->addWidget(lblSum);
    box->addWidget(lblRate);
    connect(btnSearch, &QPushButton::clicked, this, &TfrmBalanceInterest::Search);
    FormCreate();
    // The first search runs 500 ms later, so the dialog appears before the query; the timer is
    // tied to this, so it does not fire after the dialog is destroyed.
    QTimer::singleShot(500, this, &TfrmBalanceInterest::Search);
}

// The button is disabled while the query runs. With no customer, no connection or a failed query,
// n is 0: the grid is cleared down to two blank rows, and the sum of 0 shows blank because
// FormatPrice is called with BlankIfZero.
void TfrmBalanceInterest::Search()
{
    btnSearch->setEnabled(false);
    TCustFunds funds;
    bool ok = false;
    if (TCustomerItem* c = Customer(); c && Trading()) {
        TCustFund_Query q;
        q.CustId = c->CustId;
        q.CompId = "ROOT";
        q.SubCust = 1;
        q.CustiType = c->itype;
        q.stype = "DV";
        q.dtStart = fromDate(dtpStart->date(), tmStart->time());
        q.dtEnd = fromDate(dtpEnd->date(), tmEnd->time());
        ok = Trading()->QueryFunds(q, funds);
    }
    const int n = ok ? funds.Count() : 0;
    grid->clearContents();
    grid->setRowCount(std::max(2, n));
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const TCustFundItem* f = funds[i];
        sum += f->AMOUNT;
        // The first column is a 1-based row number; amounts show with 2 decimals and are blank
        // when 0.
        const QString cells[] = { QString::number(i + 1),
            QString::fromStdString(FormatDateTime("yyyy-mm-dd hh:nn:ss", f->DTLOG, '-')),
            QString::fromStdString(FormatPrice(2, true, "", f->AMOUNT)),
            QString::fromStdString(GbkToUtf8(f->DES)) };
        for (int c = 0; c < 4; ++c)
            grid->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    lblSum->setText(
        QStringLiteral("红利收益： %1").arg(QString::fromStdString(FormatPrice(2, true, "", sum))));
    // The SYSBalancePF parameter is shown as is after a per-ten-thousand-per-day caption; it is
    // empty when there are no system parameters.
    const std::string rate
        = App() && App()->SysParams ? App()->SysParams->GetParamStr("SYSBalancePF", "") : "";
    lblRate->setText(QStringLiteral("收益率(日)：万分之%1").arg(QString::fromStdString(GbkToUtf8(rate))));
    btnSearch->setEnabled(true);
}

// ---- broadcast viewer ----

TfrmMessages::TfrmMessages(TMails* Mails, QWidget* Parent)
    : TfrmBaseDlgEx("frmMessages", Parent)
    , m_mails(Mails)
{
    setWindowTitle(QStringLiteral("系统广播"));
    // The viewer is non-modal, so the main window stays usable while it is open.
    setModal(false);
    edtSubject = named(new QLineEdit(this), "edtSubject");
    edtFrom = named(new QLineEdit(this), "edtFrom");
    memContent = named(new QPlainTextEdit(this), "memContent");
    for (QWidget* w : std::initializer_list<QWidget*> { edtSubject, edtFrom })
        static_cast<QLineEdit*>(w)->setReadOnly(true);
    memContent->setReadOnly(true);
    btnPrev = button(this, "btnPrev", "<<");
    btnNext = button(this, "btnNext", ">>");
    btnExit = button(this, "btnExit", "退出");
    auto* form = new QFormLayout;
    form->addRow(label(this, "lblSubject", "主题"), edtSubject);
    form->addRow(label(this, "lblFrom", "发送人"), edtFrom);
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(memContent, 1);
    box->addLayout(buttonRow({ btnPrev, btnNext, btnExit }));
    resize(480, 320);
    // Prev and Next may step out of range; ShowIndex clamps the index.
    connect(btnPrev, &QPushButton::clicked, this, [this] { ShowIndex(m_index - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { ShowIndex(m_index + 1); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::close);
    FormCreate();
    // Opens on the last mail in the list.
    ShowLast();
}

void TfrmMessages::ShowLast()
{
    ShowIndex(m_mails ? m_mails->Count() - 1 : -1);
}

// Clamps to the valid range, or to -1 when there are no mails. With 0 mails every field is cleared
// and both buttons are disabled; with 3 mails, Index 5 becomes 2 and Next is disabled.
void TfrmMessages::ShowIndex(int Index)
{
    const int count = m_mails ? m_mails->Count() : 0;
    m_index = std::clamp(Index, count > 0 ? 0 : -1, count - 1);
    const TMailItem* m = m_index >= 0 ? (*m_mails)[m_index] : nullptr;
    edtSubject->setText(m ? QString::fromStdString(GbkToUtf8(m->subject)) : QString());
    edtFrom->setText(m ? QString::fromStdString(GbkToUtf8(m->mailfrom)) : QString());
    memContent->setPlainText(m ? QString::fromStdString(GbkToUtf8(m->content)) : QString());
    btnPrev->setEnabled(m_index > 0);
    btnNext->setEnabled(m_index >= 0 && m_index < count - 1);
}

// ---- about ----

QString AboutVersionText(const std::string& ProgramFile)
{
    int major = 0, minor = 0, release = 0, build = 0;
    const std::string text = GetFileVersionText(ProgramFile, major, minor, release, build);
    // An unstamped file (empty text) and an unreadable one ("-1") both leave the version label
    // empty.
    if (text.empty() || text == "-1")
        return {};
    return QString::asprintf("Version: %d.%d%d Build %d", major, minor, release, build);
}

QString AboutStatement(const std::string& StatementGbk, const std::string& CompShortNameGbk)
{
    // Every "<CompShortName>" in the statement, in any letter case, is replaced by the company
    // short name; both texts are converted from GBK first.
    return QString::fromStdString(GbkToUtf8(StatementGbk))
        .replace(QStringLiteral("<CompShortName>"), QString::fromStdString(GbkToUtf8(CompShortNameGbk)),
            Qt::CaseInsensitive);
}

// Derives from QDialog directly, so FormCreate is not called. With a null D only the version line
// is filled; the picture is set only when bytes are present and Qt can decode them.
TfrmAbout::TfrmAbout(const TSoftDistribution* D, const std::string& ProgramFile, QWidget* Parent)
    : QDialog(Parent)
{
    setObjectName("frmAbout");
    setWindowTitle(QCoreApplication::applicationName());
    imgPicture = label(this, "imgPicture", "");
    lblSoftName = label(this, "lblSoftName", "");
    lblCompName = label(this, "lblCompName", "");
    lblVersion = label(this, "lblVersion", "");
    txtStatement = named(new QTextBrowser(this), "txtStatement");
    btnExit = button(this, "btnExit", "退出");
    if (D) {
        QPixmap pm;
        if (!D->ImgCompTitle.Empty()
            && pm.loadFromData(D->ImgCompTitle.Bytes.data(), static_cast<uint>(D->ImgCompTitle.Bytes.size())))
            imgPicture->setPixmap(pm);
        lblSoftName->setText(QString::fromStdString(GbkToUtf8(D->SoftName)));
        lblCompName->setText(QString::fromStdString(GbkToUtf8(D->CompShortName)));
        txtStatement->setHtml(AboutStatement(D->SoftStatement, D->CompShortName));
    }
    lblVersion->setText(AboutVersionText(ProgramFile));
    auto* box = new QVBoxLayout(this);
    box->addWidget(imgPicture);
    box->addWidget(lblSoftName);
    box->addWidget(lblCompName);
    box->addWidget(lblVersion);
    box->addWidget(txtStatement, 1);
    box->addLayout(buttonRow({ btnExit }));
    resize(460, 360);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);
}

// ---- fund pages and tools ----

std::string FundPageUrl(std::string_view Url, std::string_view CustId)
{
    // Only the first "%s" is replaced, by CustId with its ASCII letters upper-cased: "pay?id=%s"
    // with "ab12" gives "pay?id=AB12". A URL without "%s" is returned unchanged.
    std::string url(Url);
    const auto at = url.find("%s");
    if (at == std::string::npos)
        return url;
    std::string id(CustId);
    std::transform(
        id.begin(), id.end(), id.begin(), [](unsigned char C) { return static_cast<char>(std::toupper(C)); });
    return url.replace(at, 2, id);
}

namespace {

// Returns the full path of the first name found on the PATH, in list order; returns an empty
// string when none is found.
QString firstOnPath(std::initializer_list<const char*> Names)
{
    for (const char* n : Names) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(n));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

} // namespace

QString FindCalculator()
{
    // The list order sets the preference; the result is empty when none of these calculators is
    // installed.
    return firstOnPath({ "gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc" });
}

QString FindTextEditor()
{
    // The list order sets the preference; the result is empty when none of these editors is
    // installed.
    return firstOnPath({ "gedit", "kate", "mousepad", "pluma", "xed", "kwrite", "leafpad" });
}

} // namespace zeb
