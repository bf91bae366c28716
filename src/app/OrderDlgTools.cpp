#include "app/OrderDlgTools.h"

#include "Public/Utils.h"
#include "model/PriceMath.h"
#include "model/Records.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zeb {

const int kBuiltinQtys[22]
    = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 25, 30, 35, 40, 50, 60, 70, 80, 90, 100 };

TOrderSpinEdit::TOrderSpinEdit(QWidget* Parent)
    : QDoubleSpinBox(Parent)
{
    setRange(0, 1e9);
    setKeyboardTracking(false);
    setDecimals(4);
}

void TOrderSpinEdit::stepBy(int Steps)
{
    double v = value() + Steps * singleStep();
    if (SpinMin != 0 && v < SpinMin)
        v = SpinMin;
    if (SpinMax != 0 && v > SpinMax)
        v = SpinMax;
    setValue(v);
    if (OnSpun)
        OnSpun();
}

void TOrderSpinEdit::SetPrecision(int Digit, double Step)
{
    setDecimals(Digit < 0 ? 0 : (Digit > 8 ? 8 : Digit));
    setSingleStep(Step);
}

void SetMarked(QWidget* W, bool Marked)
{
    if (!W)
        return;
    QPalette pal = W->palette();
    const QColor c = Marked ? QColor(Qt::red) : QApplication::palette(W).color(QPalette::WindowText);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::WindowText, c);
    W->setPalette(pal);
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
    small.setPixelSize(34);
    small.setBold(true);
    Small->setFont(small);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 4);
    v->addWidget(Title);
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(Big);
    h->addWidget(Small);
    h->addStretch();
    v->addLayout(h);
}

void TPricePanel::SetTitleColors(const char* From, const char* To)
{
    Title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; padding: 3px; background: "
                                        "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);")
                             .arg(QLatin1String(From), QLatin1String(To)));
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
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && OnClick)
        OnClick();
}

void SplitPrice(double Price, int Digit, std::string& Big, std::string& Small)
{
    const std::string s = FormatPrice(Digit, false, "", Price);
    const std::size_t n = Digit == 1 ? 3 : 2;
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
    std::string t;
    for (char c : Text)
        if (c != ',')
            t += c;
    const double v = StrToFloatDef(t, 0);
    return std::isfinite(v) ? v : 0;
}

std::string GeneralNumber(double Value)
{
    if (!std::isfinite(Value))
        return "0";
    char buf[64];
    for (int prec = 1; prec <= 15; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, Value);
        if (std::strtod(buf, nullptr) == Value)
            break;
    }
    std::string s = buf;
    // Exponent forms for ordinary prices would surprise; write them out.
    if (s.find('e') != std::string::npos && std::fabs(Value) >= 1e-4 && std::fabs(Value) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.15f", Value);
        s = buf;
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0')
                s.pop_back();
            if (!s.empty() && s.back() == '.')
                s.pop_back();
        }
    }
    return s;
}

void FillOrderQtys(const TCompanyItem* Company, double LotFactor, int MaxQty, std::vector<std::string>& List)
{
    if (Company && !Company->QtyList.empty())
        FillQtyList(Company->QtyList, ";", &List, LotFactor, MaxQty, false);
    else
        FillQtyValues(kBuiltinQtys, &List, LotFactor, MaxQty);
}

int64_t TruncQty(double X)
{
    return Trunc(X + (X >= 0 ? 1e-7 : -1e-7));
}

double LotFactorOf(const TCustomerItem* Customer)
{
    const double f = Customer ? Customer->LotFactor() : 0;
    return f > 0 ? f : 1.0;
}

} // namespace zeb
