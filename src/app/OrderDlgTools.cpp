/*
 * Implements the shared frame of the order dialogs and the helpers they are built with.
 * TfrmOrderDlgBase keeps m_page in step with what pnPages shows: the entry tabs 0 and 1 live in
 * PageControl1, and the waiting, done and failed pages follow it in the stack. A dialog calls
 * receiveReceipts to become the trading service's OrderDialog, sends with sendOneWay and, on the
 * receipt, calls showRejected or showDone; the destructor undoes the registration. The free
 * functions build named widgets, fill the quantity lists, split prices for TPricePanel and turn
 * pips into distance hints.
 */
#include "app/OrderDlgTools.h"

#include "app/AppState.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/CustBills.h"
#include "model/PriceMath.h"
#include "model/Records.h"
#include "model/SYSResources.h"
#include "net/ClientTrading.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <tuple>
#include <utility>

namespace zeb {

// PageControl1 is the first widget of pnPages, so the stack opens on the entry tabs until showPage
// moves it to a result page.
TfrmOrderDlgBase::TfrmOrderDlgBase(const QString& Name, QWidget* Parent)
    : TfrmBaseDlgEx(Name, Parent)
{
    auto* root = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    lblProName = named(new QLabel(this), "lblProName");
    QFont hf = lblProName->font();
    hf.setPixelSize(16);
    hf.setBold(true);
    lblProName->setFont(hf);
    lblCustId = named(new QLabel(this), "lblCustId");
    header->addWidget(lblProName);
    header->addStretch();
    header->addWidget(lblCustId);
    root->addLayout(header);

    pnPages = named(new QStackedWidget(this), "pnPages");
    PageControl1 = named(new QTabWidget(pnPages), "PageControl1");
    pnPages->addWidget(PageControl1);
    root->addWidget(pnPages);
}

TfrmOrderDlgBase::~TfrmOrderDlgBase()
{
    // Only this dialog's own registration is cleared; a dialog that registered later stays the
    // service's OrderDialog.
    if (Trading() && Trading()->OrderDialog == this)
        Trading()->OrderDialog = nullptr;
}

void TfrmOrderDlgBase::addResultPages()
{
    // The pages are created without a parent; adding them to pnPages at the end gives the stack
    // ownership of them.
    tsWait = named(new QWidget, "tsWait");
    {
        auto* v = new QVBoxLayout(tsWait);
        v->addStretch();
        v->addWidget(caption(tsWait, "lblWait1", "请等待,订单正在处理..."), 0, Qt::AlignCenter);
        v->addWidget(caption(tsWait, "lblWait2", "请等待系统回应,可能需要等一会"), 0, Qt::AlignCenter);
        btnCancelOp = named(new QPushButton(u8("取消操作"), tsWait), "btnCancelOp");
        v->addWidget(btnCancelOp, 0, Qt::AlignCenter);
        v->addStretch();
    }
    // The done and failed pages: a result label over "确定".
    auto resultPage = [](const char* Name, const char* LabelName, QLabel*& Label, const char* OkName) {
        QWidget* page = named(new QWidget, Name);
        auto* v = new QVBoxLayout(page);
        Label = named(new QLabel(page), LabelName);
        Label->setAlignment(Qt::AlignCenter);
        auto* ok = named(new QPushButton(u8("确定"), page), OkName);
        v->addStretch();
        v->addWidget(Label);
        v->addWidget(ok, 0, Qt::AlignCenter);
        v->addStretch();
        return std::pair { page, ok };
    };
    // resultPage sets lblDone or lblFail through its reference parameter and returns the page and
    // its button.
    std::tie(tsDone, btnDoneOk) = resultPage("tsDone", "lblDone", lblDone, "btnDoneOk");
    std::tie(tsFail, btnFailOk) = resultPage("tsFail", "lblFail", lblFail, "btnFailOk");
    lblFail->setWordWrap(true);
    // These pages come after PageControl1, so their stack indexes are 1 to 3 while their page
    // numbers are kWaitPage to kFailPage; showPage therefore selects them by widget, not by index.
    pnPages->addWidget(tsWait);
    pnPages->addWidget(tsDone);
    pnPages->addWidget(tsFail);

    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int Index) {
        // A tab switch updates m_page only while an entry tab shows, and any index other than 0
        // counts as 1. On a result page the number stays, so closeEvent and reject still see
        // kWaitPage.
        if (m_page < kWaitPage)
            m_page = Index == 0 ? 0 : 1;
    });
    connect(btnCancelOp, &QPushButton::clicked, this, [this] { askCancel(); });
    connect(btnDoneOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // The failed page leads back to the entry tab the subclass chooses, so the user can correct
    // the order and send it again.
    connect(btnFailOk, &QPushButton::clicked, this, [this] { showPage(entryPageAfterFailure()); });
}

void TfrmOrderDlgBase::showPage(int Page)
{
    // m_page is set before the switch so that closeEvent and reject see the new page. Any number
    // other than the three result pages is taken as a tab index: 1, for example, shows
    // PageControl1 on its second tab.
    m_page = Page;
    switch (Page) {
    case kWaitPage:
        pnPages->setCurrentWidget(tsWait);
        break;
    case kDonePage:
        pnPages->setCurrentWidget(tsDone);
        break;
    case kFailPage:
        pnPages->setCurrentWidget(tsFail);
        break;
    default:
        pnPages->setCurrentWidget(PageControl1);
        PageControl1->setCurrentIndex(Page);
        break;
    }
}

void TfrmOrderDlgBase::receiveReceipts()
{
    if (Trading())
        Trading()->OrderDialog = this;
}

void TfrmOrderDlgBase::sendOneWay(
    bool (TClientTrading::*Send)(const TCustBillItem&, std::string&), const TCustBillItem& Request)
{
    std::string err;
    // Send is a TClientTrading member such as SendNewOrder, and it fills err when it fails. A
    // missing service also leads to the failed page, with an empty text.
    if (Trading() && (Trading()->*Send)(Request, err))
        showPage(kWaitPage);
    else
        showFailed(err);
}

void TfrmOrderDlgBase::showFailed(const std::string& TextGbk)
{
    // The service's texts are GBK and are converted before they reach the label.
    lblFail->setText(fromGbk(TextGbk));
    showPage(kFailPage);
}

bool TfrmOrderDlgBase::showRejected(const TOrderReceipt& Receipt)
{
    // An accepted receipt leaves the page to the caller.
    if (Receipt.Accepted())
        return false;
    // TradeFailedText is the default handed to GetResCode, and it stays as the text when there are
    // no resources.
    std::string text = TradeFailedText();
    if (Resources())
        text = Resources()->GetResCode("", Receipt.MessageId, text);
    showFailed(text);
    return true;
}

void TfrmOrderDlgBase::showDone(const QString& Text)
{
    lblDone->setText(Text);
    showPage(kDonePage);
}

void TfrmOrderDlgBase::closeEvent(QCloseEvent* Event)
{
    // While waiting the order is on its way; the title bar cannot close.
    if (m_page == kWaitPage) {
        Event->ignore();
        return;
    }
    TfrmBaseDlgEx::closeEvent(Event);
}

void TfrmOrderDlgBase::reject()
{
    // Escape and any other reject are ignored on the waiting page as well; askCancel leaves that
    // page through done instead.
    if (m_page == kWaitPage)
        return;
    TfrmBaseDlgEx::reject();
}

void TfrmOrderDlgBase::askCancel()
{
    const QString text = GetText(
        "CancelOrderQuestion", "无法取消您的操作,系统已经接受你的请求,\n关闭这个窗口,并不会影响订单的执行");
    // GetText gives UTF-8, which is converted to GBK for AskYesNo. Yes closes the dialog as
    // rejected; the request already sent stays on its way.
    if (AskYesNo(this, Utf8ToGbk(text.toStdString())))
        done(QDialog::Rejected);
}

// The lots that FillQtyValues scales when the company has no list of its own.
const int kBuiltinQtys[22]
    = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 25, 30, 35, 40, 50, 60, 70, 80, 90, 100 };

TOrderSpinEdit::TOrderSpinEdit(QWidget* Parent)
    : QDoubleSpinBox(Parent)
{
    setRange(0, 1e9);
    // Without keyboard tracking the value changes when editing finishes, not on each key. The wide
    // range leaves the order bounds to stepBy and to the dialog's checks.
    setKeyboardTracking(false);
    setDecimals(4);
}

void TOrderSpinEdit::stepBy(int Steps)
{
    // Example: value 1.2, step 1 and SpinMin 5 give 2.2, which is raised to 5. A bound of 0 means
    // no bound, so 0 itself cannot serve as a bound.
    double v = value() + Steps * singleStep();
    if (SpinMin != 0 && v < SpinMin)
        v = SpinMin;
    if (SpinMax != 0 && v > SpinMax)
        v = SpinMax;
    setValue(v);
    // OnSpun runs after the value is set, even when the clamp left the value unchanged.
    if (OnSpun)
        OnSpun();
}

void TOrderSpinEdit::SetPrecision(int Digit, double Step)
{
    // Decimals are kept between 0 and 8: -1 gives 0, 10 gives 8.
    setDecimals(Digit < 0 ? 0 : (Digit > 8 ? 8 : Digit));
    setSingleStep(Step);
}

void SetMarked(QWidget* W, bool Marked)
{
    if (!W)
        return;
    QPalette pal = W->palette();
    // Unmarking takes the window-text colour of the application palette for this widget, not the
    // colour the widget had before it was marked.
    const QColor c = Marked ? QColor(Qt::red) : QApplication::palette(W).color(QPalette::WindowText);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::WindowText, c);
    W->setPalette(pal);
    // The property records the mark, so IsMarked reads it without comparing colours.
    W->setProperty("Marked", Marked);
}

bool IsMarked(const QWidget* W)
{
    return W && W->property("Marked").toBool();
}

TPricePanel::TPricePanel(QWidget* Parent)
    : QFrame(Parent)
    , Title(new QLabel(this))
    , Big(new QLabel(this))
    , Small(new QLabel(this))
{
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    Title->setAlignment(Qt::AlignCenter);
    Big->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    Small->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    QFont big = Big->font();
    big.setPixelSize(22);
    big.setBold(true);
    Big->setFont(big);
    QFont small = Small->font();
    // Small is drawn in a larger font than Big (34 against 22 pixels).
    small.setPixelSize(34);
    small.setBold(true);
    Small->setFont(small);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 4);
    v->addWidget(Title);
    auto* h = new QHBoxLayout;
    // Big is aligned right and Small left, and the stretches on both sides keep the pair joined in
    // the middle.
    h->addStretch();
    h->addWidget(Big);
    h->addWidget(Small);
    h->addStretch();
    v->addLayout(h);
}

void TPricePanel::SetTitleColors(const char* From, const char* To)
{
    // From and To become the top and bottom stops of the gradient, so they must be colour names or
    // codes that style sheets accept.
    Title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; padding: 3px; background: "
                                        "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);")
                             .arg(QLatin1String(From), QLatin1String(To)));
}

void TPricePanel::SetSideColors(bool Buy)
{
    if (Buy)
        SetTitleColors("#4AB902", "#3D9503");
    else
        SetTitleColors("#FF0B00", "#CB214E");
}

void TPricePanel::ShowPrice(double Price, int Digit)
{
    std::string big, small;
    SplitPrice(Price, Digit, big, small);
    Big->setText(QString::fromStdString(big));
    Small->setText(QString::fromStdString(small));
}

void TPricePanel::mouseReleaseEvent(QMouseEvent* Event)
{
    // The click fires only on a left-button release inside the panel, so a press that is dragged
    // off the panel does nothing.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && OnClick)
        OnClick();
}

void SplitPrice(double Price, int Digit, std::string& Big, std::string& Small)
{
    // Example: a formatted "1.23456" splits into Big "1.234" and Small "56"; with Digit 1, "12.3"
    // splits into "1" and "2.3".
    const std::string s = FormatPrice(Digit, false, "", Price);
    const std::size_t n = Digit == 1 ? 3 : 2;
    // A text no longer than the small part goes whole into Small, and Big stays empty.
    if (s.size() <= n) {
        Big.clear();
        Small = s;
        return;
    }
    Big = s.substr(0, s.size() - n);
    Small = s.substr(s.size() - n);
}

double LotsOfQtyText(const std::string& Text)
{
    // The commas are removed before parsing: "1,000" gives 1000. An infinite or NaN result becomes
    // 0.
    std::string t;
    for (char c : Text)
        if (c != ',')
            t += c;
    const double v = StrToFloatDef(t, 0);
    return std::isfinite(v) ? v : 0;
}

void FillOrderQtys(const TCompanyItem* Company, double LotFactor, int MaxQty, std::vector<std::string>& List)
{
    // An empty company list counts as no list. The lot factor and MaxQty are passed on to either
    // filler.
    if (Company && !Company->QtyList.empty())
        FillQtyList(Company->QtyList, ";", &List, LotFactor, MaxQty, false);
    else
        FillQtyValues(kBuiltinQtys, &List, LotFactor, MaxQty);
}

int64_t TruncQty(double X)
{
    // The nudge points away from zero, so 2.9999999999999996 truncates to 3 and
    // -2.9999999999999996 to -3, while a true 2.99 still gives 2.
    return Trunc(X + (X >= 0 ? 1e-7 : -1e-7));
}

double LotFactorOf(const TCustomerItem* Customer)
{
    // A missing account, or a factor of 0 or less, gives 1.
    const double f = Customer ? Customer->LotFactor() : 0;
    return f > 0 ? f : 1.0;
}

bool CopyBill(TCustBills* List, std::string_view BillId, TCustBillItem& Into)
{
    if (!List)
        return false;
    // The lock is held through both the lookup and the copy, so the bill cannot change halfway. A
    // FindBill that succeeds with a null pointer also counts as no bill.
    std::lock_guard lock(List->Mutex());
    TCustBillItem* b = nullptr;
    if (!List->FindBill(BillId, b) || !b)
        return false;
    Into.Assign(*b);
    return true;
}

void FillQtyBoxes(const TCompanyItem* Company, double LotFactor, int MaxQty, double SelectLots,
    std::initializer_list<QComboBox*> Boxes)
{
    std::vector<std::string> qtys;
    FillOrderQtys(Company, LotFactor, MaxQty, qtys);
    // All the boxes get the same list, so one index serves them all.
    const int sel = IndexOfQty(qtys, SelectLots);
    for (QComboBox* box : Boxes) {
        // With signals blocked, the quantity handlers do not run while a box is cleared, refilled
        // and given its selection.
        const QSignalBlocker blocker(box);
        box->clear();
        for (const std::string& q : qtys)
            box->addItem(QString::fromStdString(q));
        box->setCurrentIndex(sel);
    }
}

QString QuoteCaption(int Digit, double Bid, double Ask)
{
    return QStringLiteral(" %1 / %2")
        .arg(QString::fromStdString(FormatPrice(Digit, false, "", Bid)),
            QString::fromStdString(FormatPrice(Digit, false, "", Ask)));
}

QString DistanceHint(const char* Prefix, const TProductItem& Product, int Pips)
{
    // The callers name a prefix by its built-in text; the language files
    // know it by key.
    static const struct {
        const char* Text;
        const char* Key;
    } keys[] = { { "距离当前价格 ", "HintFromPrice" }, { "距离委托价 ", "HintFromEntry" } };
    std::string prefix = Prefix;
    TSYSResources* res = App() ? App()->Resources : nullptr;
    // A prefix that is not in the table, or missing resources, leaves the prefix unchanged.
    for (const auto& k : keys)
        if (res && prefix == k.Text) {
            prefix = res->GetResUtf8("", k.Key, k.Text);
            break;
        }
    // Example: Pips 30 with a dUnit of 0.0001 appends the distance 0.003, formatted with the
    // product's digits.
    return QString::fromStdString(prefix + FormatPrice(Product.Digit, true, "", Pips * Product.dUnit));
}

QString u8(const char* Utf8)
{
    return QString::fromUtf8(Utf8);
}

QString fromGbk(const std::string& Gbk)
{
    return QString::fromStdString(GbkToUtf8(Gbk));
}

QLineEdit* readOnlyEdit(QWidget* Parent, const char* Name)
{
    auto* e = named(new QLineEdit(Parent), Name);
    e->setReadOnly(true);
    // Shown on the window's own background and left out of the tab order, so
    // that it reads as a value, not as a field to type in; a click still
    // focuses it for copying.
    e->setFocusPolicy(Qt::ClickFocus);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    e->setPalette(pal);
    // Every text change sets the least width again; an empty text lets the field shrink back to 0.
    QObject::connect(e, &QLineEdit::textChanged, e,
        [e](const QString& Text) { e->setMinimumWidth(Text.isEmpty() ? 0 : FieldWidthFor(e, Text)); });
    return e;
}

int FieldWidthFor(const QLineEdit* Edit, const QString& Text)
{
    // The field's size hint is room for 17 "x" plus its frame and margins;
    // the same frame and margins around the text, and one more "x" for the
    // cursor and the rounding of the text's width.
    const QFontMetrics fm(Edit->font());
    const int x = fm.horizontalAdvance(QLatin1Char('x'));
    // Example: with "x" 7 pixels wide and a size hint of 130, a text 100 pixels wide gives 100 +
    // 130 − 112 = 118.
    return fm.horizontalAdvance(Text) + Edit->sizeHint().width() - 16 * x;
}

QLabel* caption(QWidget* Parent, const char* Name, const char* Text)
{
    return named(new QLabel(u8(Text), Parent), Name);
}

void addField(QGridLayout* Grid, int Row, const char* CaptionName, const char* Text, QWidget* Field)
{
    // The caption's parent is the grid's widget, so the grid must already be set on its page.
    Grid->addWidget(caption(Grid->parentWidget(), CaptionName, Text), Row, 0);
    Grid->addWidget(Field, Row, 1);
}

void addButtonRow(QGridLayout* Grid, int Row, int Span, std::initializer_list<QPushButton*> Buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : Buttons)
        row->addWidget(b);
    // The stretch in front of the buttons pushes them right; the row starts at column 0 and spans
    // Span columns.
    Grid->addLayout(row, Row, 0, 1, Span);
}

void addStopLimitRows(QGridLayout* Grid, int Row, int HintSpan, const char* Suffix, QCheckBox*& chbStop,
    QCheckBox*& chbLimit, TOrderSpinEdit*& edtStop, TOrderSpinEdit*& edtLimit, QLineEdit*& edtStopHint,
    QLineEdit*& edtLimitHint)
{
    QWidget* page = Grid->parentWidget();
    // Suffix keeps the names distinct when one dialog holds two sets: "2" gives chbStop2.
    auto name = [Suffix](const char* Base) { return std::string(Base) + Suffix; };
    chbStop = named(new QCheckBox(u8("止损"), page), name("chbStop").c_str());
    chbLimit = named(new QCheckBox(u8("止盈"), page), name("chbLimit").c_str());
    edtStop = named(new TOrderSpinEdit(page), name("edtStop").c_str());
    edtLimit = named(new TOrderSpinEdit(page), name("edtLimit").c_str());
    edtStop->setEnabled(false);
    edtLimit->setEnabled(false);
    edtStopHint = readOnlyEdit(page, name("edtStopHint").c_str());
    edtLimitHint = readOnlyEdit(page, name("edtLimitHint").c_str());
    Grid->addWidget(chbStop, Row, 0);
    Grid->addWidget(edtStop, Row, 1);
    // The hints start at column 2, to the right of the spin edits.
    Grid->addWidget(edtStopHint, Row, 2, 1, HintSpan);
    Grid->addWidget(chbLimit, Row + 1, 0);
    Grid->addWidget(edtLimit, Row + 1, 1);
    Grid->addWidget(edtLimitHint, Row + 1, 2, 1, HintSpan);
}

} // namespace zeb
