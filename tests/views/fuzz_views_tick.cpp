// Quote records from the quote connection, straight into the quote list, the
// tiles (painted) and the position grid: whatever the doubles, directions and
// symbols hold, the views must neither crash nor read out of bounds.
#include "Public/Codec.h"
#include "model/CustBills.h"
#include "model/Products.h"
#include "views/QMOrderGridS.h"
#include "views/QMRateGrid.h"
#include "views/QMRatePanel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>

namespace {

// The models and views every fuzz input feeds; they are built once and kept, so the ticks of
// earlier inputs stay in their state when the next input arrives.
struct Views {
    zeb::TProducts Products;
    zeb::TCustBills Positions { zeb::TCustBills::kPositions };
    zeb::TQMRateGrid Grid;
    zeb::TQMRatePanel Panel;
    zeb::TQMOrderGridS PositionGrid;

    Views()
    {
        // The products differ in Digit and State: a closed one, and digit counts of 0 and 7 beside
        // the usual 2 and 4, so the views format prices at both extremes.
        const struct {
            const char* Symbol;
            int Digit;
            int State;
        } products[] = { { "EURUSD", 4, 1 }, { "XAUUSD", 2, 1 }, { "USDJPY", 0, 0 }, { "USDX", 7, 1 } };
        for (const auto& p : products) {
            zeb::TProductItem* item = Products.Add();
            item->Symbol = p.Symbol;
            item->sName = p.Symbol;
            item->Digit = p.Digit;
            item->State = p.State;
            item->DAmount = 100000;
        }
        Positions.SetLists(&Products, nullptr);
        // Only EURUSD and XAUUSD have positions; a tick for any other symbol reaches the position
        // list and grid without a matching bill.
        for (const char* s : { "EURUSD", "XAUUSD" }) {
            zeb::TCustBillItem* b = Positions.Add();
            b->BillId = s;
            b->Symbol = s;
            b->Amount = 100000;
        }
        Grid.SetProducts(&Products);
        Grid.ApplyStyle();
        Panel.resize(420, 300);
        Panel.SetProducts(&Products);
        PositionGrid.SetBills(&Positions);
    }
};

Views& views()
{
    static int argc = 1;
    static char name[] = "fuzz_views_tick";
    static char* argv[] = { name, nullptr };
    // Qt reads the platform when the application is built, so the offscreen choice must come
    // first; a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    // The views are built after the application and never deleted, so no widget outlives it at
    // exit.
    static Views* v = new Views;
    return *v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    Views& v = views();
    QImage canvas(
        zeb::TQMTickControl::kWidth, zeb::TQMTickControl::kHeight, QImage::Format_ARGB32_Premultiplied);
    // Only whole records are decoded: with Size two and a half records long, two ticks are shown
    // and the rest is dropped.
    for (size_t at = 0; at + zeb::TTickRec::kSize <= Size; at += zeb::TTickRec::kSize) {
        const zeb::TTickRec t = zeb::TTickRec::Decode(Data + at);
        v.Grid.ShowTick(t);
        v.Panel.ShowTick(t);
        v.Positions.UpdateTick(t);
        v.PositionGrid.ShowTick(t);
        // The tile is found by the decoded symbol text; a symbol without a tile paints nothing.
        if (zeb::TQMTickControl* tile = v.Panel.FindTile(std::string(t.SymbolView())))
            tile->render(&canvas);
        // Called after every tick, so the flash state advances without a real timer.
        v.Grid.FlashTimer();
    }
    // The whole grid is painted once, after all the input's ticks have been shown.
    QImage grid(200, 150, QImage::Format_ARGB32_Premultiplied);
    v.Grid.render(&grid);
    return 0;
}
