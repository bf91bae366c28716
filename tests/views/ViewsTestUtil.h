#pragma once
// Fixtures of the view tests: a QApplication for the whole program, small
// product, bill, history and account records, and screenshots of widgets.

#include "Public/Codec.h"
#include "model/CustBills.h"
#include "model/Products.h"
#include "model/Records.h"
#include "model/TickRec.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QWidget>

#include <string>

namespace zeb::test {

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "views_tests";
    static char* argv[] = { name, nullptr };
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// First base of a fixture whose members are widgets: the application exists
// before they are built.
struct WithApp {
    WithApp() { app(); }
};

// Saves the widget's picture as screenshots/<Name>.png in the build folder.
inline void screenshot(QWidget& W, const char* Name)
{
    QDir().mkpath(ZEB_BINARY_DIR "/screenshots");
    W.grab().save(QString(ZEB_BINARY_DIR "/screenshots/") + Name + ".png");
}

// A left double click at P as the window system delivers it.
inline void doubleClick(QWidget* W, QPoint P)
{
    const QPointF g = W->mapToGlobal(P);
    for (QEvent::Type t : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
             QEvent::MouseButtonRelease }) {
        const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(t, P, g, Qt::LeftButton, held, {});
        QApplication::sendEvent(W, &e);
    }
}

struct ProductSpec {
    const char* Symbol;
    const char* NameUtf8;
    int Digit;
    int State;
    double Bid;
    double Ask;
};

inline TProductItem* addProduct(TProducts& List, const ProductSpec& S)
{
    TProductItem* p = List.Add();
    p->Symbol = S.Symbol;
    p->sName = Utf8ToGbk(S.NameUtf8);
    p->Digit = S.Digit;
    p->State = S.State;
    p->Bid = S.Bid;
    p->Ask = S.Ask;
    p->DAmount = 100000;
    p->itype = 1;
    p->dUnit = S.Digit == 4 ? 0.0001 : 0.01;
    return p;
}

// EURUSD, XAUUSD and USDJPY open; GBPUSD closed; the two indices.
inline void fillProducts(TProducts& List)
{
    addProduct(List, { "EURUSD", "欧元美元", 4, 1, 1.2345, 1.2348 });
    addProduct(List, { "XAUUSD", "伦敦金", 2, 1, 1850.25, 1850.75 });
    addProduct(List, { "GBPUSD", "英镑美元", 4, 0, 1.5012, 1.5016 });
    addProduct(List, { "USDJPY", "美元日元", 2, 1, 110.12, 110.15 });
    addProduct(List, { "USDCNY", "美元人民币", 4, 1, 6.4512, 6.4530 });
    addProduct(List, { "USDX", "美元指数", 2, 1, 92.31, 92.35 });
}

inline TTickRec tick(const char* Symbol, double Bid, double Ask, int Direction, uint32_t Time = 0)
{
    TTickRec t;
    t.SetSymbol(Symbol);
    t.Bid = Bid;
    t.Ask = Ask;
    t.High = Ask + 0.01;
    t.Low = Bid - 0.01;
    t.Time = Time;
    t.Direction = static_cast<int8_t>(Direction);
    return t;
}

inline TCustBillItem* addBill(TCustBills& List, const char* BillId, const char* Symbol, int Itype, int Amount,
    const char* Stype = kStypeMarket)
{
    TCustBillItem* b = List.Add();
    b->BillId = BillId;
    b->Symbol = Symbol;
    b->itype = Itype;
    b->Amount = Amount;
    b->stype = Stype;
    b->State = List.Kind() == TCustBills::kPositions ? kBillOpen : kBillPending;
    b->CustId = "8001";
    return b;
}

} // namespace zeb::test
