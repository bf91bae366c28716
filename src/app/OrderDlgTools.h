#pragma once
// What the order dialogs share: the frame of the new-order and position
// dialogs with its result pages, the spin edit of a price or distance, the clickable
// price panel, widget building, the quantity lists and the number formats of
// the receipt texts.

#include "app/BaseDlgEx.h"
#include "Public/Utils.h"

#include <QDoubleSpinBox>
#include <QFrame>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace zeb {

class TCustBillItem;
class TCustBills;
class TCustomerItem;
class TCompanyItem;
class TProductItem;

// The frame of the new-order and the position dialog: a header with the
// product name and the account over a stack of pages. The first page of the
// stack is the tab control of the dialog's two entry pages; the waiting, done
// and failed pages follow a one-way request until its receipt. While the
// waiting page shows, the dialog closes only through "取消操作", which asks
// first: the request is on its way whatever the dialog does.
class TfrmOrderDlgBase : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    // Clears the service's OrderDialog when it is this dialog.
    ~TfrmOrderDlgBase() override;

    // Pages by number: 0 and 1 are the entry tabs.
    static constexpr int kWaitPage = 2;
    static constexpr int kDonePage = 3;
    static constexpr int kFailPage = 4;

    QLabel* lblProName = nullptr;
    QLabel* lblCustId = nullptr;
    QStackedWidget* pnPages = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsWait = nullptr;
    QWidget* tsDone = nullptr;
    QWidget* tsFail = nullptr;
    QPushButton* btnCancelOp = nullptr;
    QLabel* lblDone = nullptr;
    QPushButton* btnDoneOk = nullptr;
    QLabel* lblFail = nullptr;
    QPushButton* btnFailOk = nullptr;

protected:
    // Builds the header and the empty tab control.
    TfrmOrderDlgBase(const QString& Name, QWidget* Parent);
    // Call once the entry tabs exist.
    void addResultPages();
    // The entry tab that "确定" on the failed page returns to.
    virtual int entryPageAfterFailure() const = 0;

    void showPage(int Page);
    int page() const { return m_page; }
    // Receipts reach the dialog from now on.
    void receiveReceipts();
    // Sends a one-way request (SendNewOrder, SendCloseOrder): the waiting
    // page until its receipt, or the failed page with the service's text.
    void sendOneWay(
        bool (TClientTrading::*Send)(const TCustBillItem&, std::string&), const TCustBillItem& Request);
    void showFailed(const std::string& TextGbk);
    // A rejected receipt shows the text of its message identifier on the
    // failed page; true then.
    bool showRejected(const TOrderReceipt& Receipt);
    void showDone(const QString& Text);

    void closeEvent(QCloseEvent* Event) override;
    void reject() override;

private:
    void askCancel();

    int m_page = 0;
};

// A price or distance edit. The spin buttons stay within SpinMin and SpinMax
// (0: no bound), but a typed value is kept as it is: an out-of-bound value must
// reach the dialog's check, which marks it, instead of being clamped quietly.
class TOrderSpinEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TOrderSpinEdit(QWidget* Parent = nullptr);
    double SpinMin = 0;
    double SpinMax = 0;
    // Called after every press of a spin button.
    std::function<void()> OnSpun;
    void stepBy(int Steps) override;
    // Precision and spin step.
    void SetPrecision(int Digit, double Step);
};

// The red font of an invalid field; false sets the window-text colour back.
void SetMarked(QWidget* W, bool Marked);
bool IsMarked(const QWidget* W);

// A price panel: a coloured title over the price split into a big and a small
// part. A click on the panel or any of its labels raises OnClick.
class TPricePanel : public QFrame {
    Q_OBJECT
public:
    explicit TPricePanel(QWidget* Parent = nullptr);
    QLabel* Title;
    QLabel* Big; // Label10 / Label18
    QLabel* Small; // Label15 / Label19
    std::function<void()> OnClick;
    // Vertical gradient of the title panel.
    void SetTitleColors(const char* From, const char* To);
    // Green for the buy side, red for the sell side.
    void SetSideColors(bool Buy);
    void ShowPrice(double Price, int Digit);

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override;
};

// The price in FormatPrice(Digit) cut for the panels: the small part is the
// last 2 characters (3 when Digit is 1), the big part the rest.
void SplitPrice(double Price, int Digit, std::string& Big, std::string& Small);

// The lots an entry of a quantity list stands for. The entries are written
// with group separators ("1,000"); they are not the end of the number.
// 0 for a text that is not a number.
double LotsOfQtyText(const std::string& Text);

// The built-in quantities when the company has no list of its own.
extern const int kBuiltinQtys[22];

// The quantity list of an order dialog: the company's list (";" separated)
// when it has one, else the built-in quantities, scaled by the account's lot
// factor; MaxQty 0 keeps every entry.
void FillOrderQtys(const TCompanyItem* Company, double LotFactor, int MaxQty, std::vector<std::string>& List);

// Trunc of a quantity or unit count computed from lots: 0.3 / 0.1 is
// 2.9999999999999996 in doubles, which must still give 3.
int64_t TruncQty(double X);

// The lot factor of an account; 1 when the account has no unit size, so that
// lots never divide by zero.
double LotFactorOf(const TCustomerItem* Customer);

// Copies the bill BillId of List into Into under the list's lock: dialogs keep
// copies, since a push may replace the list's bills while they are open.
// False when there is no list or no such bill.
bool CopyBill(TCustBills* List, std::string_view BillId, TCustBillItem& Into);

// Fills the quantity lists Boxes alike (FillOrderQtys) and selects in each
// the entry IndexOfQty gives for SelectLots, without raising their signals.
void FillQtyBoxes(const TCompanyItem* Company, double LotFactor, int MaxQty, double SelectLots,
    std::initializer_list<QComboBox*> Boxes);

// " Bid / Ask" in the product's decimals.
QString QuoteCaption(int Digit, double Bid, double Ask);
// Prefix and the distance of Pips in the product's price unit.
QString DistanceHint(const char* Prefix, const TProductItem& Product, int Pips);

// Widget building. Object names are the names the text resources and the
// tests look the widgets up by.
QString u8(const char* Utf8);
QString fromGbk(const std::string& Gbk);
template <class W> W* named(W* Widget, const char* Name)
{
    Widget->setObjectName(u8(Name));
    return Widget;
}
// A read-only field grows with its text (hints and figures in any language
// show whole): its least width is FieldWidthFor its text.
QLineEdit* readOnlyEdit(QWidget* Parent, const char* Name);
int FieldWidthFor(const QLineEdit* Edit, const QString& Text);
QLabel* caption(QWidget* Parent, const char* Name, const char* Text);
// A caption in column 0 and its field in column 1 of Row.
void addField(QGridLayout* Grid, int Row, const char* CaptionName, const char* Text, QWidget* Field);
// The buttons right-aligned in one row of Span columns.
void addButtonRow(QGridLayout* Grid, int Row, int Span, std::initializer_list<QPushButton*> Buttons);
// The stop and limit rows at Row and Row + 1: a check box ("止损", "止盈")
// that enables its spin edit, disabled at first, and a read-only hint that
// spans HintSpan columns. The widgets are named chbStop, chbLimit, edtStop,
// edtLimit, edtStopHint and edtLimitHint with Suffix appended.
void addStopLimitRows(QGridLayout* Grid, int Row, int HintSpan, const char* Suffix, QCheckBox*& chbStop,
    QCheckBox*& chbLimit, TOrderSpinEdit*& edtStop, TOrderSpinEdit*& edtLimit, QLineEdit*& edtStopHint,
    QLineEdit*& edtLimitHint);

} // namespace zeb
