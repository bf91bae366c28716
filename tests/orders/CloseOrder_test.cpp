/*
 * Drives the close and stop/limit dialog for an open position through the orders fixture: placing
 * positions, setting prices, reading positions back and taking screenshots. open() prepares the
 * dialog for a bill in close mode or in stop/limit mode and shows it. The tests click the price
 * panel or the submit button, pump until the dialog reaches its done or fail page, and then check
 * the position on the session. They also cover the quantity list, the bound on a changed stop, and
 * refusal to close while a request is pending.
 */
#include "OrdersFixture.h"

#include "app/OrderDlgTools.h"
#include "app/OrderSellDlgEx.h"

#include "Public/Codec.h"
#include "net/ClientTrading.h"
#include "views/QMOrderGridS.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace zeb::test {

namespace {

// Turns a UTF-8 literal into a QString so that the dialog's Chinese texts compare correctly.
QString u8(const char* S)
{
    return QString::fromUtf8(S);
}

// Collects every combo item in order, so that a whole quantity list can be compared at once.
QStringList items(const QComboBox* C)
{
    QStringList l;
    for (int i = 0; i < C->count(); ++i)
        l << C->itemText(i);
    return l;
}

} // namespace

class CloseOrderTest : public OrdersTest {
protected:
    // Returns null when Prepare refuses the bill, so that callers can ASSERT_TRUE on the result
    // before using it.
    std::unique_ptr<TfrmOrderSellDlgEx> open(const std::string& BillId, bool Close)
    {
        auto d = std::make_unique<TfrmOrderSellDlgEx>();
        if (!d->Prepare(BillId, Close))
            return nullptr;
        d->show();
        return d;
    }
};

TEST_F(CloseOrderTest, PartialCloseShowsInTheGrid)
{
    // Five steps of 0.1 lot, that is a 0.5-lot buy; the dialog shows it below as "0.5" with an
    // amount of 50000.
    const std::string bill = PlaceOrder("EURUSD", kBuy, 5, "MO");
    ASSERT_FALSE(bill.empty());
    SetPrice("EURUSD", 1.2060, 1.2062);
    auto d = open(bill, true);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), QString::fromStdString("Order # " + bill));
    EXPECT_EQ(d->edtBillId->text().toStdString(), bill);
    EXPECT_EQ(d->cmbBS->currentIndex(), 1);
    EXPECT_EQ(d->edtOpenPrice->text(), "1.2050");
    // The closing price is Bid 1.2060, split across the panel into "1.20" and "60".
    EXPECT_EQ(d->lblTickCaption->text(), "1.2060"); // a buy closes at Bid
    EXPECT_EQ(d->sPanel3->Big->text(), "1.20");
    EXPECT_EQ(d->sPanel3->Small->text(), "60");
    // The demo account's step is 0.1 lot.
    EXPECT_EQ(d->cmbQty->currentText(), "0.5");
    EXPECT_EQ(d->edtAmount->text(), "50000");
    Screenshot(d.get(), "order_close_market");

    // 0.2 lot is 2 steps, which gives an amount of 20000 at 100000 per lot.
    d->cmbQty->setCurrentIndex(d->cmbQty->findText("0.2"));
    EXPECT_EQ(d->edtAmount->text(), "20000");
    QTest::mouseClick(d->sPanel3, Qt::LeftButton);
    // The click builds the close request immediately: type CT, the opposite side, 2 steps,
    // referring to the position's bill, with no bill ID or FId of its own.
    EXPECT_EQ(d->CloseRequest().stype, "CT");
    EXPECT_EQ(d->CloseRequest().itype, kSell);
    EXPECT_EQ(d->CloseRequest().Qty, 2);
    EXPECT_EQ(d->CloseRequest().Amount, 20000);
    EXPECT_EQ(d->CloseRequest().RefBillId, bill);
    EXPECT_TRUE(d->CloseRequest().BillId.empty());
    EXPECT_EQ(d->CloseRequest().FId, 0);
    Screenshot(d.get(), "order_close_wait");
    ASSERT_TRUE(pumpUntil([&] { return d->Page() == TfrmOrderSellDlgEx::pgDone; }))
        << d->lblFail->text().toStdString();
    Screenshot(d.get(), "order_close_done");
    const QString text = d->lblDone->text();
    EXPECT_TRUE(text.startsWith(u8("市价订单 #"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u8(" 0.50 欧元美元 于价位: 1.205 成功\n平仓 0.20 于价位 1.206")))
        << text.toStdString();

    // After the partial close, 5 - 2 = 3 steps remain, so the grid's single row shows 0.3 lots.
    ASSERT_TRUE(pumpUntil([&] { return Position(bill) && Position(bill)->CloseQty == 2; }));
    TQMOrderGridS grid;
    grid.SetProducts(&m_session->Products);
    grid.SetAccount(&m_session->Customer);
    grid.SetBills(&m_session->Positions);
    grid.Refill();
    ASSERT_EQ(grid.DataRowCount(), 1);
    EXPECT_EQ(grid.Cells(TQMOrderGridS::colBillId, 0).toStdString(), bill);
    EXPECT_TRUE(grid.Cells(TQMOrderGridS::colLots, 0).startsWith("0.3"))
        << grid.Cells(TQMOrderGridS::colLots, 0).toStdString();
    Screenshot(&grid, "order_close_grid");
    QTest::mouseClick(d->btnDoneOk, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

// CompanyList is the company's semicolon-separated quantity list; Expected is what both quantity
// combos must show, in order.
struct QtyListRow {
    const char* Name;
    const char* CompanyList;
    QStringList Expected;
};

class CloseQtyListTest : public CloseOrderTest, public ::testing::WithParamInterface<QtyListRow> { };

TEST_P(CloseQtyListTest, OpenQuantityLeadsTheList)
{
    const std::string bill = PlaceOrder("EURUSD", kSell, 3, "MO");
    ASSERT_FALSE(bill.empty());
    m_session->Company.QtyList = GetParam().CompanyList;
    m_session->Customer.UnitSize = 100000; // one lot per step, as in the rows
    auto d = open(bill, true);
    ASSERT_TRUE(d);
    // With the company list, the open 3 lots come first, followed by the list entries below 3 (1
    // and 2); 5 and 10 are dropped. With an empty list the built-in steps run 1.0, 2.0, 3.0.
    EXPECT_EQ(items(d->cmbQty), GetParam().Expected);
    EXPECT_EQ(items(d->cmbQty2), GetParam().Expected);
    EXPECT_EQ(d->cmbQty->currentText(), "3.0");
}

INSTANTIATE_TEST_SUITE_P(Rows, CloseQtyListTest,
    ::testing::Values(QtyListRow { "company", "1;2;5;10", { "3.0", "1.0", "2.0" } },
        QtyListRow { "builtin", "", { "1.0", "2.0", "3.0" } }),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(CloseOrderTest, UnknownBillOpensNothing)
{
    TfrmOrderSellDlgEx d;
    // An unknown bill makes ShowClosePosition return false and leaves the dialog hidden.
    EXPECT_FALSE(d.ShowClosePosition("NOSUCH"));
    EXPECT_FALSE(d.isVisible());
}

TEST_F(CloseOrderTest, StopLimitWithoutChangesSendsNothing)
{
    // The position opens with a stop of 1.2020 and no limit, so Close=false lands on the
    // stop/limit page with only the stop box checked.
    const std::string bill = PlaceOrder("EURUSD", kBuy, 1, "MO", 0, 1.2020, 0);
    ASSERT_FALSE(bill.empty());
    auto d = open(bill, false);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Page(), TfrmOrderSellDlgEx::pgStopLimit);
    EXPECT_TRUE(d->chbStop->isChecked());
    EXPECT_FALSE(d->chbLimit->isChecked());
    EXPECT_NEAR(d->edtStop->value(), 1.2020, 1e-9);
    Screenshot(d.get(), "order_stoplimit");
    // Nothing to send: the dialog closes with the cancel result, and the
    // service is not asked (a change would have been answered at once).
    QTest::mouseClick(d->btnSubmit, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_TRUE(d->ResultText.empty());
}

TEST_F(CloseOrderTest, StopLimitChangeChecksTheCloseBound)
{
    const std::string bill = PlaceOrder("EURUSD", kBuy, 1, "MO");
    ASSERT_FALSE(bill.empty());
    auto d = open(bill, false);
    ASSERT_TRUE(d);
    // Checking an empty box proposes Bid - 20 pips.
    QTest::mouseClick(d->chbStop, Qt::LeftButton, {}, QPoint(3, d->chbStop->height() / 2));
    EXPECT_NEAR(d->edtStop->value(), 1.2028, 1e-9);
    // A buy's stop must be at or below Bid - 20 pips = 1.2028.
    d->edtStop->setValue(1.2030);
    QTest::mouseClick(d->btnSubmit, Qt::LeftButton);
    EXPECT_TRUE(IsMarked(d->edtStop));
    EXPECT_TRUE(d->isVisible());
    Screenshot(d.get(), "order_stoplimit_refused");
    d->edtStop->setValue(1.2028);
    QTest::mouseClick(d->btnSubmit, Qt::LeftButton);
    EXPECT_FALSE(IsMarked(d->edtStop));
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->ResultText, "订单修改");
    EXPECT_EQ(d->ResultQty, 1);
    // The reported price is the position's open price, not the new stop.
    EXPECT_DOUBLE_EQ(d->ResultPrice, 1.2050);
    EXPECT_TRUE(pumpUntil([&] { return Position(bill) && Position(bill)->Stop == 1.2028; }));
}

TEST_F(CloseOrderTest, WaitingAndFailedPages)
{
    const std::string bill = PlaceOrder("EURUSD", kBuy, 1, "MO");
    ASSERT_FALSE(bill.empty());
    auto d = open(bill, true);
    ASSERT_TRUE(d);
    // The position is gone on the server before the close arrives.
    TCustBillItem gone;
    gone.Assign(*Position(bill));
    gone.RefBillId = bill;
    gone.stype = "CT";
    gone.itype = kSell;
    std::string err;
    // Closes the whole position directly through the trading link, ahead of the dialog's own
    // close.
    ASSERT_TRUE(m_session->Trading->SendCloseOrder(gone, err));
    ASSERT_TRUE(
        pumpUntil([&] { return Position(bill) == nullptr && d->Page() == TfrmOrderSellDlgEx::pgDone; }));
    // Back on the close page, the dialog's close now targets a position that no longer exists.
    d->SetPage(TfrmOrderSellDlgEx::pgClose);
    QTest::mouseClick(d->sPanel3, Qt::LeftButton);
    // While the close request is waiting, the dialog refuses to be closed.
    EXPECT_FALSE(d->close());
    EXPECT_TRUE(d->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return d->Page() == TfrmOrderSellDlgEx::pgFail; }));
    EXPECT_FALSE(d->lblFail->text().isEmpty());
    Screenshot(d.get(), "order_close_failed");
    QTest::mouseClick(d->btnFailOk, Qt::LeftButton);
    // OK on the fail page returns the dialog to the close page.
    EXPECT_EQ(d->Page(), TfrmOrderSellDlgEx::pgClose);
}

} // namespace zeb::test
