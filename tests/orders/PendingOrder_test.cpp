/*
 * Tests the pending-order dialog against orders placed on the dealer. It covers the stop and limit
 * bounds derived from the entry price, the entry field's read-only look, deletion, a server
 * refusal that leaves the listed order unchanged, and the exception for an unknown bill. Each test
 * places its order through the fixture, opens the dialog on the bill number with Prepare and show,
 * and drives it with QTest keys and clicks. Outcomes are read from the dialog's Result fields, the
 * message boxes the fixture records, and the session's pending list.
 */
#include "OrdersFixture.h"

#include "app/OrderDialogs.h"
#include "app/OrderDlgTools.h"
#include "app/TradePendDlg.h"

#include "Public/Codec.h"
#include "net/ClientTrading.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

namespace zeb::test {

namespace {

QString u8(const char* S)
{
    return QString::fromUtf8(S);
}

} // namespace

class PendingOrderTest : public OrdersTest {
protected:
    // Prepare fills the dialog from the bill before show displays it; a bill that is not listed
    // makes Prepare throw, as UnknownBillThrows checks.
    std::unique_ptr<TfrmTradePendDlg> open(const std::string& BillId)
    {
        auto d = std::make_unique<TfrmTradePendDlg>();
        d->Prepare(BillId);
        d->show();
        return d;
    }
};

// One case of the bounds test: side, order type, the expected row of the type combo, both bounds
// with their hint texts, a stop past the bound that must be refused, and one inside it that must
// pass.
struct BoundsRow {
    const char* Name;
    int Side;
    const char* Stype;
    int TypeIndex;
    double StopBound;
    double LimitBound;
    const char* StopHint;
    const char* LimitHint;
    double BadStop;
    double GoodStop;
};

class PendingBoundsTest : public PendingOrderTest, public ::testing::WithParamInterface<BoundsRow> { };

TEST_P(PendingBoundsTest, BoundsFromTheEntryPrice)
{
    const BoundsRow& row = GetParam();
    // The entry 1.2100 fixes both bounds. For the buy stop, 1.2100 − 20 × 0.0001 = 1.2080 for the
    // stop and 1.2100 + 30 × 0.0001 = 1.2130 for the limit; the sell limit mirrors these to 1.2120
    // and 1.2070.
    const std::string bill = PlaceOrder("EURUSD", row.Side, 1, row.Stype, 1.2100);
    ASSERT_FALSE(bill.empty());
    // The dealer keeps 20 limit pips; the dialog checks against the terminal's 30.
    Product("EURUSD")->LimitPips = 30;
    auto d = open(bill);
    EXPECT_EQ(d->windowTitle(), QString::fromStdString("Pending Order # " + bill));
    EXPECT_FALSE(d->cmbPro->isEnabled());
    EXPECT_EQ(d->cmbPro->currentText(), u8("欧元美元"));
    EXPECT_EQ(d->cmbType->currentText(), d->GetText("PendingBill", "挂单"));
    EXPECT_EQ(d->cmbBS2->currentIndex(), row.TypeIndex);
    EXPECT_EQ(d->edtOpenPrice->text(), "1.2100");
    // The caption shows bid / ask at the product's four digits, after a leading space.
    EXPECT_EQ(d->lblTickCaption->text(), " 1.2048 / 1.2050");
    EXPECT_DOUBLE_EQ(d->StopBound(), row.StopBound);
    EXPECT_DOUBLE_EQ(d->LimitBound(), row.LimitBound);
    EXPECT_EQ(d->edtStopHint->text(), row.StopHint);
    EXPECT_EQ(d->edtLimitHint->text(), row.LimitHint);
    EXPECT_EQ(d->cmbQty->currentText(), "0.1"); // one step of 0.1 lot
    EXPECT_EQ(d->edtAmount->text(), "10000");
    Screenshot(d.get(), std::string("order_pending_") + row.Name);

    // A press on the spin button of an empty stop edit jumps to the bound.
    QTest::keyClick(d->edtStop2, row.Side == kBuy ? Qt::Key_Up : Qt::Key_Up);
    EXPECT_DOUBLE_EQ(d->edtStop2->value(), row.StopBound);

    // BadStop lies past the bound (1.2085 above the buy stop's 1.2080), so Modify marks the edit
    // and the dialog stays open.
    d->edtStop2->setValue(row.BadStop);
    QTest::mouseClick(d->btnModify, Qt::LeftButton);
    EXPECT_TRUE(IsMarked(d->edtStop2));
    EXPECT_TRUE(d->isVisible());
    Screenshot(d.get(), std::string("order_pending_refused_") + row.Name);

    d->edtStop2->setValue(row.GoodStop);
    // The limit is zeroed before the second Modify, and the stop alone is then checked on the
    // listed order.
    d->edtLimit2->setValue(0);
    QTest::mouseClick(d->btnModify, Qt::LeftButton);
    EXPECT_FALSE(IsMarked(d->edtStop2));
    // On failure, the last recorded message box, converted from GBK, tells why the change was
    // refused.
    EXPECT_EQ(d->result(), QDialog::Accepted)
        << (m_boxes.Infos.empty() ? "" : GbkToUtf8(m_boxes.Infos.back()));
    EXPECT_EQ(d->ResultText, "修改委托订单");
    EXPECT_EQ(d->ResultQty, 1);
    EXPECT_DOUBLE_EQ(d->ResultPrice, 1.2100);
    // This is read right after the click with no pumping, so the changed stop is already in the
    // session's pending list by then.
    EXPECT_DOUBLE_EQ(Pending(bill)->Stop, row.GoodStop);
}

// Digit 4, StopPips 20, LimitPips 30, entry 1.2100; Bid 1.2048, Ask 1.2050.
INSTANTIATE_TEST_SUITE_P(Rows, PendingBoundsTest,
    ::testing::Values(BoundsRow { "buy_stop_entry", kBuy, "ES", 3, 1.2080, 1.2130, "<= 1.2080", ">= 1.2130",
                          1.2085, 1.2075 },
        BoundsRow {
            "sell_limit_entry", kSell, "EL", 0, 1.2120, 1.2070, ">= 1.2120", "<= 1.2070", 1.2115, 1.2125 }),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The entry price is a value to read: no tab stop, no initial focus, drawn on
// the window's background rather than as a field to type in.
TEST_F(PendingOrderTest, EntryPriceReadsAsAValue)
{
    const std::string bill = PlaceOrder("EURUSD", kBuy, 1, "ES", 1.2100);
    ASSERT_FALSE(bill.empty());
    auto d = open(bill);
    d->activateWindow();
    QApplication::processEvents();
    EXPECT_TRUE(d->edtOpenPrice->isReadOnly());
    EXPECT_FALSE(d->edtOpenPrice->focusPolicy() & Qt::TabFocus);
    EXPECT_NE(d->focusWidget(), d->edtOpenPrice);
    // Equal Base and Window colours make the field look like background; the stop edit's different
    // Base shows the palette was set per field.
    EXPECT_EQ(d->edtOpenPrice->palette().color(QPalette::Base), d->palette().color(QPalette::Window));
    EXPECT_NE(d->edtStop2->palette().color(QPalette::Base), d->palette().color(QPalette::Window));
}

TEST_F(PendingOrderTest, DeleteRemovesTheOrder)
{
    // A buy limit (EL) at 1.2000, below the current ask of 1.2050; the combo shows it with the
    // BuyEL text.
    const std::string bill = PlaceOrder("EURUSD", kBuy, 1, "EL", 1.2000);
    ASSERT_FALSE(bill.empty());
    auto d = open(bill);
    EXPECT_EQ(d->cmbBS2->currentText(), d->GetText("BuyEL", "买入止盈"));
    QTest::mouseClick(d->btnDelete, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->ResultText, "取消委托订单");
    EXPECT_DOUBLE_EQ(d->ResultPrice, 1.2000);
    // The bill leaves the pending list only once the session processes the deletion, hence the
    // pump after the accepted dialog.
    EXPECT_TRUE(pumpUntil([&] { return Pending(bill) == nullptr; }));
}

TEST_F(PendingOrderTest, RejectedChangeLeavesTheListedOrder)
{
    // The stop 1.2070 is the value that must survive the refused change.
    const std::string bill = PlaceOrder("EURUSD", kBuy, 1, "ES", 1.2100, 1.2070, 0);
    ASSERT_FALSE(bill.empty());
    // The terminal's product allows any stop; the server's (20 pips) does not.
    Product("EURUSD")->StopPips = 0;
    // The refusal text is registered in GBK under 30009, and the recorded box is compared after
    // converting it back to UTF-8.
    m_res->SetRes("", "30009", true, Utf8ToGbk("止损价格无效"));
    auto d = open(bill);
    // 1.2095 is 5 pips below the 1.2100 entry: inside the server's 20 pips, but allowed by the
    // terminal with StopPips at 0, so only the server refuses it.
    d->edtStop2->setValue(1.2095);
    QTest::mouseClick(d->btnModify, Qt::LeftButton);
    // An unmarked edit means the dialog's own check passed, so the single box is the server's
    // refusal.
    EXPECT_FALSE(IsMarked(d->edtStop2));
    ASSERT_EQ(m_boxes.Infos.size(), 1u);
    EXPECT_EQ(GbkToUtf8(m_boxes.Infos[0]), "止损价格无效");
    EXPECT_TRUE(d->isVisible());
    EXPECT_NE(d->result(), QDialog::Accepted);
    ASSERT_NE(Pending(bill), nullptr);
    EXPECT_DOUBLE_EQ(Pending(bill)->Stop, 1.2070);
}

TEST_F(PendingOrderTest, UnknownBillThrows)
{
    // Both the OrderDialogs entry point and a direct Prepare must throw std::runtime_error for an
    // unknown bill.
    EXPECT_THROW(OrderDialogs().PendingOrder(nullptr, "NOSUCH"), std::runtime_error);
    try {
        TfrmTradePendDlg d;
        d.Prepare("NOSUCH");
        // Reached only if Prepare returns normally.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "not Found Bill");
    }
}

} // namespace zeb::test
