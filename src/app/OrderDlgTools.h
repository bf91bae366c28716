#pragma once
// Widgets and small helpers shared by the order dialogs: the spin edit of a
// price or distance, the clickable price panel, the quantity-list reading and
// the number formats of the receipt texts.

#include <QDoubleSpinBox>
#include <QFrame>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;

namespace zeb {

class TCustomerItem;
class TCompanyItem;
class TProductItem;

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

// A double in the shortest form that reads back the same, at most 15
// significant digits, no grouping ("1.205", "1950", "0.0001").
std::string GeneralNumber(double Value);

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

} // namespace zeb
