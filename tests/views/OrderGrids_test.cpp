// The position, pending-order and closed-trade grids.
#include "ViewsTestUtil.h"

#include "Public/Utils.h"
#include "model/SYSResources.h"
#include "views/QMHistOrderGrid.h"
#include "views/QMOrderGridS.h"
#include "views/QMPendOrderGridS.h"
#include "views/ViewImages.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zeb {
namespace {

using namespace zeb::test;
using G = TQMOrderGridS;

// Every test starts with the products filled in and both lists linked to them, with no second
// list.
class OrderGridTest : public WithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        fillProducts(products);
        positions.SetLists(&products, nullptr);
        pending.SetLists(&products, nullptr);
    }
    TProducts products;
    // The constructor argument picks whether a list holds positions or pending orders.
    TCustBills positions { TCustBills::kPositions };
    TCustBills pending { TCustBills::kPendingOrders };
};

TEST_F(OrderGridTest, PositionRowShowsEveryColumn)
{
    TCustBillItem* b = addBill(positions, "B1001", "EURUSD", kBuy, 100000);
    b->OpenPrice = 1.2;
    b->ClosePrice = 1.205;
    b->Stop = 1.19;
    b->usedMrg = 1000;
    b->MTMpl = 500;
    b->Comm = -12.5;
    b->Prms = -1234.567;
    b->dtOpen = EncodeDateTime(2026, 3, 7, 9, 5, 30);
    addBill(positions, "B1002", "XAUUSD", kSell, 5000);

    TQMOrderGridS grid;
    std::string selected;
    grid.OnBillSelected
        = [&](QObject*, const std::string& Id, const std::string& S) { selected = Id + " " + S; };
    grid.SetBills(&positions);
    ASSERT_EQ(grid.DataRowCount(), 2);
    // The symbol is shown as its product name, 100000 units as "1.0" lot, and EURUSD prices with
    // four decimals. The unset limit stays empty, -1234.567 is rounded to "-1,234.57", and the
    // seconds of the open time are dropped.
    const char* row0[G::colCount] = { "B1001", "欧元美元", "买入", "1.0", "1.2000", "1.2050", "1.1900", "",
        "1,000.00", "500.00", "-12.50", "-1,234.57", "2026.03.07 09:05" };
    for (int c = 0; c < G::colCount; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(grid.Cells(c, 0), QString::fromUtf8(row0[c]));
    }
    EXPECT_EQ(grid.Cells(G::colType, 1), "卖出");
    // The second bill's open price was never set and shows as "0.00".
    EXPECT_EQ(grid.Cells(G::colOpenPrice, 1), "0.00");
    // the first row is reported as selected
    EXPECT_EQ(selected, "B1001 MO");
    EXPECT_EQ(grid.PreferredWidth, 790);
    grid.ApplyStyle();
    grid.resize(grid.PreferredWidth, 120);
    screenshot(grid, "position_grid");
}

TEST_F(OrderGridTest, PositionLots)
{
    struct Row {
        int Amount, CloseAmount;
        const char* Lots;
    };
    // The lots are the amount still open, Amount − CloseAmount, in units of 100000: 250000 − 50000
    // = 200000 gives "2.0", and a fully closed bill shows "0.00".
    const Row rows[] = {
        { 5000, 0, "0.05" },
        { 200000, 0, "2.0" },
        { 250000, 50000, "2.0" },
        { 10000, 0, "0.1" },
        { 9000, 0, "0.09" },
        { 100000, 100000, "0.00" },
    };
    for (const Row& r : rows) {
        // All bills share one id; the rows keep the order in which they were added.
        TCustBillItem* b = addBill(positions, "B", "EURUSD", kBuy, r.Amount);
        b->CloseAmount = r.CloseAmount;
    }
    TQMOrderGridS grid;
    grid.SetBills(&positions);
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(grid.Cells(G::colLots, i), rows[i].Lots);
    }
}

TEST_F(OrderGridTest, PositionOfUnknownProductLeavesItsRowEmpty)
{
    // A bill whose product is unknown fills an empty row, and double-clicking that row raises
    // nothing, while the known bill's row still raises its close event.
    addBill(positions, "B1", "NOPE", kBuy, 100000);
    addBill(positions, "B2", "EURUSD", kBuy, 100000);
    TQMOrderGridS grid;
    std::string event;
    grid.OnBillCloseTradeEvent = [&](QObject*, const std::string& Id) { event = Id; };
    grid.SetBills(&positions);
    for (int c = 0; c < G::colCount; ++c)
        EXPECT_EQ(grid.Cells(c, 0), "");
    EXPECT_EQ(grid.Cells(G::colBillId, 1), "B2");
    grid.CellDblClick(0, G::colProfit);
    EXPECT_EQ(event, "");
    grid.CellDblClick(1, G::colProfit);
    EXPECT_EQ(event, "B2");
}

TEST_F(OrderGridTest, PositionDoubleClicks)
{
    addBill(positions, "B7", "EURUSD", kSell, 100000);
    TQMOrderGridS grid;
    std::string event;
    grid.OnBillCloseTradeEvent = [&](QObject* Sender, const std::string& Id) {
        EXPECT_EQ(Sender, &grid);
        event = "close " + Id;
    };
    grid.OnBillStopLimit = [&](QObject*, const std::string& Id, TTradePendType T) {
        event = (T == tpStop ? "stop " : "limit ") + Id;
    };
    grid.SetBills(&positions);
    struct Row {
        int Col;
        const char* Event;
    };
    // The stop and limit columns call OnBillStopLimit with tpStop or a limit type; every other
    // column calls the close handler.
    const Row rows[] = {
        { G::colStop, "stop B7" },
        { G::colLimit, "limit B7" },
        { G::colProfit, "close B7" },
        { G::colBillId, "close B7" },
        { G::colTime, "close B7" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Col);
        event.clear();
        grid.CellDblClick(0, r.Col);
        EXPECT_EQ(event, r.Event);
    }
    event.clear();
    grid.CellDblClick(1, G::colProfit); // no such row
    EXPECT_EQ(event, "");

    // without a stop/limit handler the stop column does nothing
    grid.OnBillStopLimit = nullptr;
    grid.CellDblClick(0, G::colStop);
    EXPECT_EQ(event, "");

    // the same through the mouse
    grid.OnBillStopLimit = [&](QObject*, const std::string& Id, TTradePendType T) {
        event = (T == tpStop ? "stop " : "limit ") + Id;
    };
    grid.resize(grid.PreferredWidth, 120);
    grid.show();
    // A real mouse double click must take the same path as CellDblClick.
    doubleClick(grid.viewport(), grid.visualRect(grid.model()->index(0, G::colStop)).center());
    EXPECT_EQ(event, "stop B7");
}

// An empty list still shows one empty row, which raises nothing.
TEST_F(OrderGridTest, EmptyListsRaiseNothing)
{
    TQMOrderGridS grid;
    TQMPendOrderGridS pendGrid;
    std::string event;
    grid.OnBillCloseTradeEvent = [&](QObject*, const std::string& Id) { event = "close " + Id; };
    grid.OnBillSelected
        = [&](QObject*, const std::string& Id, const std::string&) { event = "select " + Id; };
    pendGrid.OnBillPendViewEvent = [&](QObject*, const std::string& Id) { event = "view " + Id; };
    pendGrid.OnBillSelected
        = [&](QObject*, const std::string& Id, const std::string&) { event = "select " + Id; };
    grid.SetBills(&positions);
    pendGrid.SetBills(&pending);
    // Both grids run through one loop: no data rows but one empty model row, on which a double
    // click, a selection and a mouse double click must all raise nothing.
    for (TQMColGrid* g : std::initializer_list<TQMColGrid*> { &grid, &pendGrid }) {
        EXPECT_EQ(g->DataRowCount(), 0);
        EXPECT_EQ(g->model()->rowCount(), 1);
        g->CellDblClick(0, G::colProfit);
        g->selectRow(0);
        g->resize(400, 100);
        g->show();
        doubleClick(g->viewport(), g->visualRect(g->model()->index(0, 0)).center());
    }
    EXPECT_EQ(event, "");
}

TEST_F(OrderGridTest, QuoteRewritesOnlyItsSymbolsPriceMarginAndProfit)
{
    addBill(positions, "B1", "EURUSD", kBuy, 100000)->OpenPrice = 1.2;
    addBill(positions, "B2", "XAUUSD", kBuy, 100000)->OpenPrice = 1800;
    addBill(positions, "B3", "EURUSD", kSell, 100000)->OpenPrice = 1.21;
    TQMOrderGridS grid;
    grid.SetBills(&positions);
    // Values changed after SetBills are not shown yet; only a tick for the bill's symbol rewrites
    // its cells.
    positions.Items(0)->ClosePrice = 1.2050;
    positions.Items(0)->MTMpl = 500;
    positions.Items(1)->ClosePrice = 1850.5;
    positions.Items(1)->MTMpl = 5e6;

    QSignalSpy changed(grid.model(), &QAbstractItemModel::dataChanged);
    // No bill is in USDJPY, so the tick must change no cell.
    grid.ShowTick(tick("USDJPY", 110, 110.02, 1));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(grid.Cells(G::colClosePrice, 1), "");

    grid.ShowTick(tick("EURUSD", 1.205, 1.2052, 1));
    EXPECT_EQ(grid.Cells(G::colClosePrice, 0), "1.2050");
    EXPECT_EQ(grid.Cells(G::colProfit, 0), "500.00");
    EXPECT_EQ(grid.Cells(G::colClosePrice, 1), ""); // XAUUSD untouched
    // Every change covers one cell in row 0's price or profit column; B3, also in EURUSD, whose
    // stored values did not change, gets none.
    for (const auto& args : changed) {
        const QModelIndex i = args[0].toModelIndex();
        EXPECT_EQ(i, args[1].toModelIndex());
        EXPECT_EQ(i.row(), 0);
        EXPECT_TRUE(i.column() == G::colClosePrice || i.column() == G::colProfit) << i.column();
    }
}

TEST_F(OrderGridTest, PendingOrderTypeTexts)
{
    TSYSResources res;
    res.AddBuiltins();
    struct Row {
        int Itype;
        const char* Stype;
        bool Resources;
        const char* Text;
    };
    // Built-in texts pair the side with "EL" as 止盈 and "ES" as 止损; with resources, the "SellEL"
    // and "BuyEL" texts give 限价. "MO" or an empty type shows nothing.
    const Row rows[] = {
        { kSell, "EL", false, "卖出止盈" },
        { kSell, "EL", true, "卖出限价" }, // the shared text of "SellEL"
        { kSell, "ES", false, "卖出止损" },
        { kBuy, "ES", false, "买入止损" },
        { kBuy, "EL", false, "买入止盈" },
        { kBuy, "EL", true, "买入限价" },
        { kBuy, "MO", false, "" },
        { kSell, "", true, "" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.Stype) + (r.Resources ? " with resources" : ""));
        // A fresh list and grid for each case, so resources set in one case do not reach the next.
        TCustBills list { TCustBills::kPendingOrders };
        list.SetLists(&products, nullptr);
        addBill(list, "P1", "EURUSD", r.Itype, 100000, r.Stype);
        TQMPendOrderGridS grid;
        if (r.Resources)
            grid.SetSYSResources(&res);
        grid.SetBills(&list);
        EXPECT_EQ(grid.Cells(G::colType, 0), QString::fromUtf8(r.Text));
    }
}

TEST_F(OrderGridTest, PendingRowAndEvents)
{
    TCustBillItem* b = addBill(pending, "P9", "XAUUSD", kBuy, 200000, "ES");
    b->OpenPrice = 1860.5;
    b->ClosePrice = 1850.75;
    b->Limit = 1900;
    b->usedMrg = 100;
    b->MTMpl = 5;
    b->dtOpen = EncodeDateTime(2026, 1, 2, 23, 59);
    TQMPendOrderGridS grid;
    std::string event;
    grid.OnBillPendViewEvent = [&](QObject*, const std::string& Id) { event = "view " + Id; };
    grid.OnBillSelected
        = [&](QObject*, const std::string& Id, const std::string& S) { event = "select " + Id + S; };
    grid.SetBills(&pending);
    // Unlike the position grid, filling the pending grid reports no selected row.
    EXPECT_EQ(event, ""); // a refill selects no row
    // Prices use two decimals for XAUUSD and no thousands separator here; the close price, stop,
    // margin and profit columns stay empty.
    const char* row0[G::colCount] = { "P9", "伦敦金", "买入止损", "2.0", "1860.50", "", "", "1900.00", "", "",
        "", "", "2026.01.02 23:59" };
    for (int c = 0; c < G::colCount; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(grid.Cells(c, 0), QString::fromUtf8(row0[c]));
    }
    // On the pending grid, the stop column raises the view event rather than a stop/limit event.
    grid.CellDblClick(0, G::colStop);
    EXPECT_EQ(event, "view P9");
    grid.selectRow(0);
    // Selecting passes the id and the type string, here "P9" and "ES".
    EXPECT_EQ(event, "select P9ES");
    EXPECT_EQ(grid.PreferredWidth, 792);
    grid.ApplyStyle();
    grid.resize(grid.PreferredWidth, 100);
    screenshot(grid, "pending_grid");
}

class HistGridTest : public OrderGridTest {
protected:
    // Each added entry gets an id, a symbol, a profit and 100000 units.
    TCustHistoryItem* addHistory(const char* Id, const char* Symbol, double Profit)
    {
        TCustHistoryItem* h = history.Add();
        h->OPENBILLID = Id;
        h->SYMBOL = Symbol;
        h->MTMPL = Profit;
        h->AMOUNT = 100000;
        return h;
    }
    TCustHistorys history;
};

TEST_F(HistGridTest, ArrowFollowsTheProfit)
{
    struct Row {
        double Profit;
        int Arrow;
        const char* Image;
    };
    // A negative profit points down (-1); zero and positive profits point up (1), and the row's
    // icon is the matching image.
    const Row rows[] = {
        { -0.01, -1, "ARROW_DOWN3" },
        { 0, 1, "ARROW_UP3" },
        { 250, 1, "ARROW_UP3" },
    };
    for (const Row& r : rows)
        addHistory("H", "EURUSD", r.Profit);
    // Added fourth, so it becomes row 3, checked after the loop.
    addHistory("H", "NOPE", -5);
    TQMHistOrderGrid grid;
    grid.SetProducts(&products);
    grid.SetHistory(&history);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(grid.RowArrow(i), rows[i].Arrow);
        EXPECT_EQ(
            grid.model()->index(i, 0).data(Qt::DecorationRole).value<QImage>(), ViewImage(rows[i].Image));
    }
    // unknown product: empty row, no arrow
    EXPECT_EQ(grid.RowArrow(3), 0);
    EXPECT_EQ(grid.Cells(0, 3), "");
}

TEST_F(HistGridTest, ClosedTradeRow)
{
    TCustHistoryItem* h = addHistory("H77", "XAUUSD", -1234.5);
    h->ITYPE = kSell;
    h->AMOUNT = 5000;
    h->OPENDT = EncodeDateTime(2026, 2, 3, 4, 5);
    h->CLOSEDT = EncodeDateTime(2026, 2, 4, 16, 45);
    h->OPENPRICE = 1850.5;
    h->CLOSEPRICE = 1862.25;
    h->Limit = 1800;
    h->Comm = -3;
    TCustHistoryItem* h2 = addHistory("H78", "EURUSD", 10);
    h2->AMOUNT = 1200000;
    h2->ITYPE = kBuy;
    TQMHistOrderGrid grid;
    grid.SetProducts(&products);
    grid.SetHistory(&history);
    // 5000 units show as "0.05" lots, prices here carry thousands separators, the unset stop and
    // the last column stay empty, and both times drop their seconds.
    const char* row0[TQMHistOrderGrid::colCount] = { "H77", "伦敦金", "卖出", "0.05", "2026.02.03 04:05",
        "1,850.50", "", "1,800.00", "2026.02.04 16:45", "1,862.25", "-1,234.50", "-3.00", "" };
    for (int c = 0; c < TQMHistOrderGrid::colCount; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(grid.Cells(c, 0), QString::fromUtf8(row0[c]));
    }
    // 1200000 units show as "12.0" lots.
    EXPECT_EQ(grid.Cells(TQMHistOrderGrid::colLots, 1), "12.0");
    EXPECT_EQ(grid.Cells(TQMHistOrderGrid::colType, 1), "买入");
    EXPECT_EQ(grid.PreferredWidth, 833);
    grid.ApplyStyle();
    grid.resize(grid.PreferredWidth, 100);
    screenshot(grid, "history_grid");
}

} // namespace
} // namespace zeb
