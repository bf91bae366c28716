/*
 * Drives the new-order dialog for EURUSD through the orders fixture, on both the market page and
 * the pending page. open() prepares and shows the dialog; waitPage pumps until the dialog shows a
 * given page. The tests enter quantities, stop and limit distances or entry prices, click a price
 * panel or the submit button, and check the request the dialog built. They then follow the reply
 * to the done or fail page and the resulting position on the session. They also cover field
 * marking on refused values, pending type classification, quantity formatting, closing the wait
 * page, the margin estimate, the high and low labels, and the modal entry point.
 */
#include "OrdersFixture.h"

#include "app/OrderDialogs.h"
#include "app/OrderDlgTools.h"
#include "app/OrderNewDlgEx.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/TickContainer.h"
#include "net/ClientTrading.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace zeb::test {

namespace {

QString u8(const char* S)
{
    return QString::fromUtf8(S);
}

// Types the value using the box's decimals (0.002 with 4 decimals becomes "0.0020") and tabs out.
// It then sets the value directly, in case the keystrokes never reached an offscreen widget.
void typeValue(QDoubleSpinBox* E, double V)
{
    E->selectAll();
    QTest::keyClicks(E, QString::number(V, 'f', E->decimals()));
    QTest::keyClick(E, Qt::Key_Tab);
    E->setValue(V); // focus may be elsewhere offscreen; the value is what counts
}

// A missing text fails the test, but the ASSERT returns only from this helper, so the caller goes
// on running.
void selectQty(QComboBox* C, const char* Text)
{
    const int i = C->findText(u8(Text));
    ASSERT_GE(i, 0) << Text;
    C->setCurrentIndex(i);
}

} // namespace

class NewOrderTest : public OrdersTest {
protected:
    std::unique_ptr<TfrmOrderNewDlgEx> open(bool Pending)
    {
        auto d = std::make_unique<TfrmOrderNewDlgEx>();
        d->Prepare("EURUSD", Pending);
        d->show();
        return d;
    }
    bool waitPage(TfrmOrderNewDlgEx& D, TfrmOrderNewDlgEx::TPage Page)
    {
        return pumpUntil([&] { return D.Page() == Page; });
    }
};

TEST_F(NewOrderTest, MarketBuyWithStopAndLimitDistances)
{
    auto d = open(false);
    // The observer listens one second after creation; then quotes move the panels.
    ASSERT_TRUE(pumpUntil([&] { return d->Listening(); }, 5000));
    SetPrice("EURUSD", 1.2048, 1.2050);
    // sPanel4 shows the Ask and sPanel3 the Bid, each split into a big part and a small part.
    ASSERT_TRUE(pumpUntil([&] { return d->sPanel4->Small->text() == "50"; }));
    EXPECT_EQ(d->sPanel4->Big->text(), "1.20");
    EXPECT_EQ(d->sPanel3->Small->text(), "48");
    EXPECT_EQ(d->lblProName->text(), u8("欧元美元"));
    Screenshot(d.get(), "order_new_market");

    selectQty(d->cmbQty, "2.0");
    // 2 lots at 100,000 each, shown with digit grouping.
    EXPECT_EQ(d->edtAmount->text(), "200,000");
    QTest::mouseClick(d->chbStop, Qt::LeftButton, {}, QPoint(3, d->chbStop->height() / 2));
    QTest::mouseClick(d->chbLimit, Qt::LeftButton, {}, QPoint(3, d->chbLimit->height() / 2));
    ASSERT_TRUE(d->edtStop->isEnabled());
    ASSERT_TRUE(d->edtLimit->isEnabled());
    typeValue(d->edtStop, 0.0020);
    typeValue(d->edtLimit, 0.0030);
    QTest::mouseClick(d->sPanel4, Qt::LeftButton);

    EXPECT_EQ(d->Request().stype, "MO");
    EXPECT_EQ(d->Request().itype, kBuy);
    EXPECT_DOUBLE_EQ(d->Request().OpenPrice, 1.2050);
    // The distances are applied from Ask 1.2050: stop 1.2050 - 0.0020 = 1.2030 and limit 1.2050 +
    // 0.0030 = 1.2080.
    EXPECT_DOUBLE_EQ(d->Request().Stop, 1.2030);
    EXPECT_DOUBLE_EQ(d->Request().Limit, 1.2080);
    EXPECT_EQ(d->Request().Qty, 20); // the demo account's step is 0.1 lot
    Screenshot(d.get(), "order_new_wait");
    ASSERT_TRUE(waitPage(*d, TfrmOrderNewDlgEx::pgDone)) << d->lblFail->text().toStdString();
    Screenshot(d.get(), "order_new_done");
    const QString text = d->lblDone->text();
    EXPECT_TRUE(text.startsWith(u8("市价订单 #"))) << text.toStdString();
    EXPECT_TRUE(text.contains(d->GetText("Buy", "") + " 2.00 " + u8("欧元美元"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(u8("于价位: 1.205 成功"))) << text.toStdString();

    // The position arrives with the prices of the request.
    ASSERT_TRUE(pumpUntil([&] { return m_session->Positions.Count() == 1; }));
    EXPECT_DOUBLE_EQ(m_session->Positions.Items(0)->Stop, 1.2030);
    EXPECT_DOUBLE_EQ(m_session->Positions.Items(0)->Limit, 1.2080);
    QTest::mouseClick(d->btnDoneOk, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->isVisible());
}

// MarkedEdit is the object name of the one field expected to turn red. A distance of 0 leaves its
// box unchecked.
struct RefusedRow {
    const char* Name;
    bool Pending;
    int Side;
    double StopDistance; // 0: box left unchecked
    double LimitDistance;
    double Entry; // pending only
    const char* MarkedEdit;
};

class RefusedTest : public NewOrderTest, public ::testing::WithParamInterface<RefusedRow> { };

TEST_P(RefusedTest, MarksTheFieldAndSendsNothing)
{
    const RefusedRow& row = GetParam();
    auto d = open(row.Pending);
    // The pending page has its own stop and limit boxes, with names ending in 2.
    QCheckBox* stopBox = row.Pending ? d->chbStop2 : d->chbStop;
    QCheckBox* limitBox = row.Pending ? d->chbLimit2 : d->chbLimit;
    if (row.StopDistance != 0) {
        stopBox->setChecked(true);
        typeValue(row.Pending ? d->edtStop2 : d->edtStop, row.StopDistance);
    }
    if (row.LimitDistance != 0) {
        limitBox->setChecked(true);
        typeValue(row.Pending ? d->edtLimit2 : d->edtLimit, row.LimitDistance);
    }
    if (row.Pending) {
        QTest::mouseClick(row.Side == kSell ? d->rbSell : d->rbBuy, Qt::LeftButton);
        typeValue(d->edtStopLimit, row.Entry);
        QTest::mouseClick(d->btnSubmit, Qt::LeftButton);
    } else {
        QTest::mouseClick(row.Side == kSell ? d->sPanel3 : d->sPanel4, Qt::LeftButton);
    }
    auto* marked = d->findChild<QWidget*>(row.MarkedEdit);
    ASSERT_NE(marked, nullptr);
    EXPECT_TRUE(IsMarked(marked));
    EXPECT_EQ(marked->palette().color(QPalette::Text), QColor(Qt::red));
    // Exactly one field may be marked; every other edit must stay clean.
    for (const char* other : { "edtStop", "edtLimit", "edtStopLimit", "edtStop2", "edtLimit2" }) {
        if (std::string(other) != row.MarkedEdit) {
            EXPECT_FALSE(IsMarked(d->findChild<QWidget*>(other))) << other;
        }
    }
    // Nothing was sent: the entry page stays.
    EXPECT_EQ(d->Page(), row.Pending ? TfrmOrderNewDlgEx::pgPending : TfrmOrderNewDlgEx::pgMarket);
    Screenshot(d.get(), std::string("order_new_refused_") + row.Name);
    // A valid value clears the mark on the next submission.
    if (!row.Pending) {
        // Unchecking the offending box removes the invalid value, so the same click now passes
        // validation, clears the mark and moves the dialog to the wait page.
        QCheckBox* box = row.StopDistance != 0 ? stopBox : limitBox;
        box->setChecked(false);
        QTest::mouseClick(row.Side == kSell ? d->sPanel3 : d->sPanel4, Qt::LeftButton);
        EXPECT_FALSE(IsMarked(marked));
        EXPECT_EQ(d->Page(), TfrmOrderNewDlgEx::pgWait);
    }
}

// EURUSD: Bid 1.2048, Ask 1.2050, StopPips/LimitPips/HangPips 20, dUnit 0.0001.
INSTANTIATE_TEST_SUITE_P(Rows, RefusedTest,
    ::testing::Values(RefusedRow { "buy_stop_inside", false, kBuy, 0.0019, 0, 0, "edtStop" },
        RefusedRow { "sell_limit_inside", false, kSell, 0, 0.0019, 0, "edtLimit" },
        RefusedRow { "entry_zero", true, kBuy, 0, 0, 0, "edtStopLimit" },
        RefusedRow { "entry_inside_hang", true, kBuy, 0, 0, 1.2060, "edtStopLimit" },
        RefusedRow { "pending_buy_stop_inside", true, kBuy, 0.0010, 0, 1.2100, "edtStop2" },
        RefusedRow { "pending_sell_limit_inside", true, kSell, 0, 0.0010, 1.2100, "edtLimit2" }),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Stype is the pending type the dialog must choose from the side and the entry; TextKey looks up
// the side-and-type wording expected in the done text.
struct PendingRow {
    const char* Name;
    int Side;
    double Entry;
    const char* Stype;
    const char* TextKey;
};

class PendingKindTest : public NewOrderTest, public ::testing::WithParamInterface<PendingRow> { };

TEST_P(PendingKindTest, ClassifiesStopAndLimitEntries)
{
    const PendingRow& row = GetParam();
    auto d = open(true);
    QTest::mouseClick(row.Side == kSell ? d->rbSell : d->rbBuy, Qt::LeftButton);
    typeValue(d->edtStopLimit, row.Entry);
    Screenshot(d.get(), std::string("order_new_pending_") + row.Name);
    QTest::mouseClick(d->btnSubmit, Qt::LeftButton);
    EXPECT_EQ(d->Request().stype, row.Stype);
    EXPECT_EQ(d->Request().State, kBillPending);
    EXPECT_DOUBLE_EQ(d->Request().OpenPrice, row.Entry);
    ASSERT_TRUE(waitPage(*d, TfrmOrderNewDlgEx::pgDone)) << d->lblFail->text().toStdString();
    const QString text = d->lblDone->text();
    EXPECT_TRUE(text.startsWith(u8("委托订单 #"))) << text.toStdString();
    EXPECT_TRUE(text.contains("\n" + d->GetText(row.TextKey, "") + " 1.00 ")) << text.toStdString();
    ASSERT_TRUE(pumpUntil([&] { return m_session->PendingOrders.Count() == 1; }));
    EXPECT_EQ(m_session->PendingOrders.Items(0)->stype, row.Stype);
}

// A buy above the market and a sell below it are ES; a buy below and a sell above are EL.
INSTANTIATE_TEST_SUITE_P(Rows, PendingKindTest,
    ::testing::Values(PendingRow { "buy_above", kBuy, 1.2100, "ES", "BuyES" },
        PendingRow { "buy_below", kBuy, 1.2000, "EL", "BuyEL" },
        PendingRow { "sell_above", kSell, 1.2100, "EL", "SellEL" },
        PendingRow { "sell_below", kSell, 1.2000, "ES", "SellES" }),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(NewOrderTest, QuantitiesOfTenthLotsAreNotCutShort)
{
    // With an empty company list the built-in steps include 0.3 lot, which is 3 steps of 0.1.
    m_session->Company.QtyList = "";
    auto d = open(false);
    selectQty(d->cmbQty, "0.3");
    EXPECT_EQ(d->edtAmount->text(), "30,000");
    QTest::mouseClick(d->sPanel4, Qt::LeftButton);
    // 0.3 lot must become 3 steps and 30000 units, not be truncated to zero.
    EXPECT_EQ(d->Request().Qty, 3);
    EXPECT_EQ(d->Request().Amount, 30000);
}

TEST_F(NewOrderTest, PendingSideAndTypeMoveTheEntryPrice)
{
    auto d = open(true);
    // 20 hang pips of 0.0001.
    QTest::mouseClick(d->rbBuy, Qt::LeftButton);
    // Buy with type index 0: Ask 1.2050 - 20 pips = 1.2030. Type 1 moves the entry to Ask + 20
    // pips = 1.2070.
    EXPECT_NEAR(d->edtStopLimit->value(), 1.2030, 1e-9);
    EXPECT_EQ(d->cmbPendType->currentIndex(), 0);
    d->cmbPendType->setCurrentIndex(1);
    EXPECT_NEAR(d->edtStopLimit->value(), 1.2070, 1e-9);
    QTest::mouseClick(d->rbSell, Qt::LeftButton);
    // For a sell, 1.2070 already lies above Bid 1.2048 + 20 pips = 1.2068, so switching side keeps
    // it. Type 1 then gives Bid - 20 pips = 1.2028.
    EXPECT_NEAR(d->edtStopLimit->value(), 1.2070, 1e-9); // already above Bid + 20 pips
    d->cmbPendType->setCurrentIndex(1);
    EXPECT_NEAR(d->edtStopLimit->value(), 1.2028, 1e-9);
}

TEST_F(NewOrderTest, RejectionShowsTheServersText)
{
    // 100 lots (1000 steps of 0.1) need more margin than the account has.
    m_session->Company.QtyList = "1;2;1000";
    // The server's rejection text is set in GBK; the fail page must show it converted to UTF-8.
    m_res->SetRes("", "30008", true, Utf8ToGbk("可用预付款不足"));
    auto d = open(false);
    selectQty(d->cmbQty, "100");
    QTest::mouseClick(d->sPanel4, Qt::LeftButton);
    ASSERT_TRUE(waitPage(*d, TfrmOrderNewDlgEx::pgFail));
    EXPECT_EQ(d->lblFail->text(), u8("可用预付款不足"));
    Screenshot(d.get(), "order_new_failed");
    QTest::mouseClick(d->btnFailOk, Qt::LeftButton);
    // OK on the fail page returns to the market page, and no position has opened.
    EXPECT_EQ(d->Page(), TfrmOrderNewDlgEx::pgMarket);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(m_session->Positions.Count(), 0);
}

TEST_F(NewOrderTest, ThousandLotsReadBackFromTheGroupedText)
{
    // 10000 steps of 0.1 lot.
    m_session->Company.QtyList = "1;2;10000";
    auto d = open(false);
    ASSERT_EQ(d->cmbQty->count(), 3);
    // 10000 steps are 1,000 lots, and the item text carries a grouping comma.
    EXPECT_EQ(d->cmbQty->itemText(2), "1,000");
    d->cmbQty->setCurrentIndex(2);
    EXPECT_EQ(d->edtAmount->text(), "100,000,000");
    QTest::mouseClick(d->sPanel3, Qt::LeftButton);
    // The grouped text is read back as 10000 steps, not cut off at the comma.
    EXPECT_EQ(d->Request().Qty, 10000);
    EXPECT_EQ(d->Request().Amount, 100000000);
    ASSERT_TRUE(waitPage(*d, TfrmOrderNewDlgEx::pgFail)); // beyond the dealer's largest order
}

TEST_F(NewOrderTest, WaitingPageClosesOnlyThroughTheQuestion)
{
    auto d = open(false);
    QTest::mouseClick(d->sPanel3, Qt::LeftButton);
    ASSERT_EQ(d->Page(), TfrmOrderNewDlgEx::pgWait);
    // Keep the page: the receipt goes nowhere.
    m_session->Trading->OrderDialog = nullptr;
    // close() and Escape are both refused while the dialog waits; only the cancel button can end
    // it.
    EXPECT_FALSE(d->close());
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->Page(), TfrmOrderNewDlgEx::pgWait);

    // The first answer is no, so the question is asked once and the dialog stays open. A yes then
    // hides it with the Rejected result.
    m_boxes.Answer = false;
    QTest::mouseClick(d->btnCancelOp, Qt::LeftButton);
    ASSERT_EQ(m_boxes.Questions.size(), 1u);
    EXPECT_EQ(GbkToUtf8(m_boxes.Questions[0]),
        "无法取消您的操作,系统已经接受你的请求,\n关闭这个窗口,并不会影响订单的执行");
    EXPECT_TRUE(d->isVisible());
    m_boxes.Answer = true;
    QTest::mouseClick(d->btnCancelOp, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);
    // The order itself went on.
    EXPECT_TRUE(pumpUntil([&] { return m_session->Positions.Count() == 1; }));
}

TEST_F(NewOrderTest, DestroyedDialogIsNoLongerTheOrderDialog)
{
    {
        auto d = open(false);
        // The dialog registers itself as the trading link's order dialog while it exists;
        // destroying it clears the registration.
        EXPECT_EQ(m_session->Trading->OrderDialog, d.get());
    }
    EXPECT_EQ(m_session->Trading->OrderDialog, nullptr);
}

// Estimate is the expected text of sEdit1 for one lot. EURUSD gives 1,000 euros at the mid price
// 1.2049 = 1,204.90 USD.
struct MarginRow {
    const char* Name;
    const char* Symbol;
    double Bid;
    double Ask;
    const char* Estimate; // one lot on the demo account (leverage 100, USD)
};

class MarginEstimateTest : public NewOrderTest, public ::testing::WithParamInterface<MarginRow> { };

// The estimate is what the position takes once it is open: the amount over
// the leverage, converted by the product's margin rate, in the account's
// currency. Multiplying by the price alone gave 148,600.00 "CNY" for a lot
// of USDJPY on a USD account.
TEST_P(MarginEstimateTest, IsThePositionsMargin)
{
    const MarginRow& row = GetParam();
    SetPrice(row.Symbol, row.Bid, row.Ask);
    auto d = std::make_unique<TfrmOrderNewDlgEx>();
    d->Prepare(row.Symbol, false);
    selectQty(d->cmbQty, "1.0");
    EXPECT_EQ(d->sEdit1->text().toStdString(), row.Estimate);

    // 10 steps is one lot. Its usedMrg, formatted the same way and shown twice, must equal the
    // estimate.
    const std::string bill = PlaceOrder(row.Symbol, kBuy, 10, "MO");
    ASSERT_FALSE(bill.empty());
    const TCustBillItem* pos = Position(bill);
    ASSERT_NE(pos, nullptr);
    const std::string margin = FormatAmount(2, false, "", pos->usedMrg);
    EXPECT_EQ(margin + " / " + margin + " USD", row.Estimate);
}

INSTANTIATE_TEST_SUITE_P(Rows, MarginEstimateTest,
    ::testing::Values(MarginRow { "dollar_base", "USDJPY", 148.60, 148.63, "1,000.00 / 1,000.00 USD" },
        MarginRow { "dollar_quote", "EURUSD", 1.2048, 1.2050, "1,204.90 / 1,204.90 USD" },
        MarginRow { "metal", "XAUUSD", 1950.00, 1950.50, "1,950.25 / 1,950.25 USD" }),
    [](const auto& Info) { return std::string(Info.param.Name); });

// With the feed paused after a forced quote, the dialog opens on that quote's
// high and low, not on its Bid and Ask.
TEST_F(NewOrderTest, HighAndLowComeFromTheLatestQuote)
{
    // After this forced quote, the day's high is still the fixture's earlier 1.2048.
    SetPrice("EURUSD", 1.1050, 1.1053);
    TTickRec last;
    ASSERT_TRUE(m_session->TickContainer->GetLastTick("EURUSD", last));
    ASSERT_NE(last.High, last.Bid); // the fixture's earlier 1.2048 is the day's high
    auto d = open(false);
    // The labels must show the quote's High and Low at 4 decimals.
    EXPECT_EQ(d->lblHigh->text().toStdString(), FormatPrice(4, false, "", last.High));
    EXPECT_EQ(d->lblLow->text().toStdString(), FormatPrice(4, false, "", last.Low));
}

TEST_F(NewOrderTest, MainWindowHookRunsTheDialogModally)
{
    bool seen = false;
    // Runs inside the modal loop that NewOrder starts. seen stays false unless the active modal
    // widget is a pending EURUSD dialog; clicking cancel ends the loop.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TfrmOrderNewDlgEx*>(QApplication::activeModalWidget());
        if (!d)
            return;
        seen = d->Symbol() == "EURUSD" && d->Page() == TfrmOrderNewDlgEx::pgPending;
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    OrderDialogs().NewOrder(nullptr, "EURUSD", true);
    EXPECT_TRUE(seen);
}

} // namespace zeb::test
