// The main window against the dealer.

#include "WindowsFixture.h"

#include "app/AppWidgets.h"
#include "app/CustRegister.h"
#include "app/Explorer.h"
#include "app/LoginX.h"

#include "chart/GP.h"
#include "chart/QMChartXMng.h"

#include "Public/Codec.h"
#include "Public/Ini.h"
#include "model/CustBills.h"
#include "model/PriceMath.h"
#include "model/Products.h"
#include "model/Records.h"
#include "model/SysParams.h"
#include "net/ClientTrading.h"
#include "views/FormNewsDetail.h"
#include "views/QMAccountInfoGrid.h"
#include "views/QMHistOrderGrid.h"
#include "views/QMOrderGridS.h"
#include "views/QMPendOrderGridS.h"
#include "views/QMRSSNewsGrid.h"
#include "views/QMRateGrid.h"
#include "views/QMRatePanel.h"
#include "views/ViewEvents.h"

#include "support/EventPump.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

namespace zeb::test {
namespace {

// Swaps the order-dialog hooks for recorders, so the tests read requests from Opened ("new X",
// "pending X", "close B", "stop B", "pend B") instead of opening dialogs.
class MainWindowTest : public LoggedInWindowsTest {
protected:
    void SetUp() override
    {
        LoggedInWindowsTest::SetUp();
        // If the base setup failed, the hooks are left alone.
        if (HasFatalFailure())
            return;
        // The hooks are saved so that TearDown can restore them for later tests.
        m_saved = OrderDialogHooks();
        OrderDialogHooks().NewOrder = [this](QWidget*, const std::string& Symbol, bool Pending) {
            Opened.push_back((Pending ? "pending " : "new ") + Symbol);
        };
        OrderDialogHooks().CloseOrder
            = [this](QWidget*, const std::string& B) { Opened.push_back("close " + B); };
        OrderDialogHooks().StopLimit
            = [this](QWidget*, const std::string& B) { Opened.push_back("stop " + B); };
        OrderDialogHooks().PendingOrder
            = [this](QWidget*, const std::string& B) { Opened.push_back("pend " + B); };
    }
    void TearDown() override
    {
        // The window goes first, while the hooks and the session it was built on are still in
        // place.
        m_window.reset();
        OrderDialogHooks() = m_saved;
        LoggedInWindowsTest::TearDown();
    }
    // Replaces any earlier window with a new one. With Start, StartupTimer runs at once instead of
    // waiting for tmrStart.
    TfrmExplorer& Window(bool Start = true)
    {
        m_window = std::make_unique<TfrmExplorer>();
        m_window->show();
        if (Start)
            m_window->StartupTimer();
        return *m_window;
    }
    // Sends a market order straight through the service and waits for the
    // position to arrive.
    void OpenPosition(const std::string& Symbol)
    {
        TProductItem* p = nullptr;
        // The symbol must name a known product; a market buy (itype 1) of one unit is sent at its
        // Ask.
        ASSERT_TRUE(m_state->Products->FindProduct(Symbol, p) && p);
        TCustBillItem bill;
        bill.CustId = kUser;
        bill.Symbol = Symbol;
        bill.itype = 1;
        bill.Qty = 1;
        bill.Price = p->Ask;
        bill.stype = "MO";
        std::string err;
        const int before = m_state->Positions->Count();
        ASSERT_TRUE(m_state->Trading->SendNewOrder(bill, err)) << err;
        ASSERT_TRUE(pumpUntil([&] { return m_state->Positions->Count() > before; }));
    }
    // The Bid and Ask cells of a quote-list row.
    static QString Prices(TfrmExplorer& W, int Row)
    {
        // Columns 2 and 3 of the quote list hold Bid and Ask.
        return W.RateGrid->Cells(2, Row) + "/" + W.RateGrid->Cells(3, Row);
    }
    // The first product that is active and tradable, leaving out the USDX and USDCNY indexes; an
    // empty string if there is none.
    std::string FirstTradable()
    {
        for (int i = 0; i < m_state->Products->Count(); ++i) {
            TProductItem* p = m_state->Products->Items(i);
            if (p->State == 1 && p->CanTrade == 1 && p->Symbol != "USDX" && p->Symbol != "USDCNY")
                return p->Symbol;
        }
        return {};
    }

    // Requests recorded by the hooks, in the order they arrived.
    std::vector<std::string> Opened;
    std::unique_ptr<TfrmExplorer> m_window;
    TOrderDialogHooks m_saved;
};

TEST_F(MainWindowTest, EveryProductInTheQuoteListAndTiles)
{
    TfrmExplorer& w = Window(false);
    Screenshot(&w, "main-window");
    const int n = m_state->Products->Count();
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; ++i) {
        const TProductItem* p = m_state->Products->Items(i);
        const std::string symbol = p->Symbol;
        SCOPED_TRACE(symbol);
        const int row = w.RateGrid->FindRow(symbol);
        ASSERT_GE(row, 0);
        // Before any quote the row shows the product's own prices.
        EXPECT_EQ(Prices(w, row).toStdString(),
            FormatPrice(p->Digit, false, "", p->Bid) + "/" + FormatPrice(p->Digit, true, "", p->Ask));
        EXPECT_NE(w.RatePanel->FindTile(symbol), nullptr);
    }
    // There is one tile per product, and tiles are not grouped by state by default.
    EXPECT_EQ(w.RatePanel->TileCount(), n);
    EXPECT_FALSE(w.RatePanel->GroupByState);
}

TEST_F(MainWindowTest, ListTypeSwitchesViewAndWidth)
{
    TfrmExplorer& w = Window(false);
    // Index 1 shows the tiles in a 220-wide quote area; index 0 shows the grid at 350.
    w.cmbProListType->setCurrentIndex(1);
    EXPECT_EQ(w.pnQuote->width(), 220);
    EXPECT_TRUE(w.pnRatePanel->isVisible());
    EXPECT_FALSE(w.pnTickGrid->isVisible());
    Screenshot(&w, "main-window-tiles");
    w.cmbProListType->setCurrentIndex(0);
    EXPECT_EQ(w.pnQuote->width(), 350);
    EXPECT_TRUE(w.pnTickGrid->isVisible());
}

TEST_F(MainWindowTest, QuotesChangeAndFlashThePriceCells)
{
    TfrmExplorer& w = Window();
    const std::string symbol = FirstTradable();
    const int row = w.RateGrid->FindRow(symbol);
    ASSERT_GE(row, 0);
    // The dealer's own walk is paused: a walk quote that left the price as
    // it was (direction 0) could otherwise come right after the forced one.
    DealerCommand("pause");
    const QString before = Prices(w, row);
    // The forced quote must change the cells, start a flash and set a non-zero direction.
    DealerCommand("price " + symbol + " 1.11111 1.11131");
    ASSERT_TRUE(pumpUntil([&] { return Prices(w, row) != before; })) << before.toStdString();
    EXPECT_GT(w.RateGrid->Row(row).FlashCount, 0);
    EXPECT_NE(w.RateGrid->Row(row).Direction, 0);
    Screenshot(&w, "main-window-quotes");
    // The dealer's walk resumes for the tests that follow.
    DealerCommand("resume");
}

TEST_F(MainWindowTest, PositionProfitFollowsTheQuotes)
{
    const std::string symbol = FirstTradable();
    // The position is opened before the window exists, so the order grid has it from the start.
    OpenPosition(symbol);
    TfrmExplorer& w = Window();
    ASSERT_TRUE(
        pumpUntil([&] { return w.OrderGrid->DataRowCount() >= 1 && !w.OrderGrid->Cells(0, 0).isEmpty(); }));
    TCustBillItem* bill = m_state->Positions->Items(0);
    const QString profit0 = w.OrderGrid->Cells(TQMOrderGridS::colProfit, 0);
    TProductItem* p = m_state->Products->ProductOf(symbol);
    ASSERT_NE(p, nullptr);
    // A bid 1 % above the entry price, with the ask 0.0002 above that; the test expects this buy
    // to show a positive MTMpl and a changed profit cell.
    const double up = bill->Price * 1.01;
    DealerCommand("price " + symbol + " " + std::to_string(up) + " " + std::to_string(up + 0.0002));
    ASSERT_TRUE(pumpUntil([&] {
        return m_state->Customer->MTMpl > 0 && w.OrderGrid->Cells(TQMOrderGridS::colProfit, 0) != profit0;
    })) << profit0.toStdString();
    EXPECT_GT(m_state->Customer->MTMpl, 0);
    // The account line and grid show the same equity.
    const std::string equity = FormatAmount(2, false, "", m_state->Customer->Equity);
    EXPECT_TRUE(w.lblCustInfo->text().contains(QString::fromStdString(equity)))
        << w.lblCustInfo->text().toStdString();
    Screenshot(&w, "main-window-position");
}

TEST_F(MainWindowTest, AccountLineAndGrid)
{
    TfrmExplorer& w = Window(false);
    // CustInfoHtml is the account line before fitting. For a fresh account it starts with the
    // account, shows a balance of 100,000.00 and has no red.
    const QString line = w.CustInfoHtml;
    EXPECT_TRUE(line.startsWith(QString::fromUtf8("账户 <B>") + kUser + "</B>")) << line.toStdString();
    EXPECT_TRUE(line.contains(QString::fromUtf8("余额 <B>100,000.00</B>"))) << line.toStdString();
    EXPECT_FALSE(line.contains("#FF0000"));
    EXPECT_TRUE(w.windowTitle().contains(kUser));
    // The refresh button lies to the right of the account label.
    EXPECT_GE(w.btnRefresh->x(), w.lblCustInfo->geometry().right());
}

TEST_F(MainWindowTest, AccountLineRedRule)
{
    struct TRow {
        double Equity;
        double Used;
        bool Red;
    };
    // Risk ratios 89 %, 90 % and 0 with Account_ForceSell 70.
    for (const TRow& r : { TRow { 89, 100, true }, TRow { 90, 100, false }, TRow { 100, 0, false } }) {
        TCustomerItem c;
        c.CustId = "X";
        c.Equity = r.Equity;
        c.usedMrg = r.Used;
        TSYSParams params;
        // A red line is the one that starts with the red font tag.
        EXPECT_EQ(AccountLineHtml(c, params).find("<font color=\"#FF0000\">") == 0, r.Red) << r.Equity;
    }
}

// The account line fitted to a width, measured here as the characters shown
// (an entity is one): spacing goes first, then the captions' ends, never a
// figure.
TEST(AccountLineFit, SpacingThenCaptionsGiveWay)
{
    const QString gap4 = "&nbsp;&nbsp;&nbsp;&nbsp;";
    const QString line = QString::fromUtf8("账户 <B>8001</B>") + gap4
        + QString::fromUtf8("余额 <B>1,000.00</B>") + gap4 + "Free margin <B>-5.00</B>";
    // Counts shown characters: tags are dropped and each entity counts as one. The full line is 7
    // + 4 + 11 + 4 + 17 = 43.
    auto shown = [](const QString& Html) {
        QString t = Html;
        t.replace(QRegularExpression("<[^>]*>"), "");
        t.replace(QRegularExpression("&[#a-z0-9]+;"), "_");
        return static_cast<int>(t.size());
    };
    // Two-character gaps make 39, so widths 42 to 39 take gap2; single gaps make 37, for widths 38
    // and 37.
    ASSERT_EQ(shown(line), 43);
    const QString ell = QString(QChar(0x2026));
    const QString gap2 = QString::fromUtf8(
        "账户 <B>8001</B>&nbsp;&nbsp;余额 <B>1,000.00</B>&nbsp;&nbsp;Free margin <B>-5.00</B>");
    const QString gap1
        = QString::fromUtf8("账户 <B>8001</B>&nbsp;余额 <B>1,000.00</B>&nbsp;Free margin <B>-5.00</B>");
    const QString figures = "<B>8001</B>&nbsp;<B>1,000.00</B>&nbsp;<B>-5.00</B>";
    struct Row {
        int Width;
        QString Fitted;
    };
    // At 36 "Free margin" loses two characters to an ellipsis, making 10. At 28 each caption keeps
    // one character plus an ellipsis, 7 + 1 + 11 + 1 + 8. The figures alone come to 19.
    const Row rows[] = {
        { 100, line },
        { 43, line },
        { 42, gap2 },
        { 39, gap2 },
        { 38, gap1 },
        { 37, gap1 },
        // every caption cut to the same length: "Free margin" first
        { 36,
            QString::fromUtf8("账户 <B>8001</B>&nbsp;余额 <B>1,000.00</B>&nbsp;Free marg") + ell
                + " <B>-5.00</B>" },
        { 28,
            QString::fromUtf8("账") + ell + " <B>8001</B>&nbsp;" + QString::fromUtf8("余") + ell
                + " <B>1,000.00</B>&nbsp;F" + ell + " <B>-5.00</B>" },
        // no room even for one character of each: the figures alone
        { 27, figures },
        { 0, figures },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Width);
        EXPECT_EQ(FitAccountLine(line, r.Width, shown).toStdString(), r.Fitted.toStdString());
    }
    // the red wrapping stays around whatever is left
    const QString red = "<font color=\"#FF0000\">" + line + "</font>";
    // At width 20 only the figures remain, still inside the red font tag.
    EXPECT_EQ(FitAccountLine(red, 20, shown).toStdString(),
        "<font color=\"#FF0000\"><B>8001</B>&nbsp;<B>1,000.00</B>&nbsp;<B>-5.00</B></font>");
}

// At 640 x 400 the quote list keeps rows in sight, the account grids scroll
// to their last columns and the status panel shows every figure and the
// refresh button whole.
TEST_F(MainWindowTest, SmallWindowKeepsItsContent)
{
    OpenPosition(FirstTradable());
    TfrmExplorer& w = Window(false);
    // Figures as wide as they come.
    m_state->Customer->Balance = 12345678.9;
    m_state->Customer->usedMrg = 2345678.5;
    w.RefreshCustInfo();
    for (const QSize size : { QSize(1600, 700), QSize(971, 680), QSize(640, 400) }) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        w.resize(size);
        QCoreApplication::processEvents();
        // The window must really take each size, down to 640 x 400.
        ASSERT_EQ(w.size(), size);

        // the quote area and the grids share the height, each keeping rows
        const int quoteRow = w.RateGrid->verticalHeader()->defaultSectionSize();
        // The quote grid keeps at least kMinQuoteRows rows in sight, and the splitter gives the
        // quote area more height than the account pane.
        EXPECT_GE(w.RateGrid->viewport()->height(), TfrmExplorer::kMinQuoteRows * quoteRow);
        auto* split = w.findChild<QSplitter*>("Splitter1");
        ASSERT_NE(split, nullptr);
        EXPECT_GT(split->sizes()[0], split->sizes()[1]);
        for (TQMColGrid* g : std::initializer_list<TQMColGrid*> { w.OrderGrid, w.PendGrid, w.HistGrid }) {
            SCOPED_TRACE(g->objectName().toStdString());
            // Switching to the grid's tab lays it out before it is measured.
            w.pgcAccount->setCurrentWidget(g->parentWidget());
            QCoreApplication::processEvents();
            EXPECT_GE(g->viewport()->height(),
                TfrmExplorer::kMinAccountRows * g->verticalHeader()->defaultSectionSize());
            // the last column can be brought into sight
            const int last = g->DataColCount() - 1;
            const bool fits = g->horizontalHeader()->length() <= g->viewport()->width();
            // The horizontal scrollbar appears exactly when the header is wider than the viewport.
            EXPECT_EQ(g->horizontalScrollBar()->isVisibleTo(g), !fits);
            g->scrollTo(g->model()->index(0, last));
            const QRect cell = g->visualRect(g->model()->index(0, last));
            EXPECT_GE(cell.left(), 0);
            // After scrolling, the last column lies within the viewport, or starts at its left
            // edge if the cell is wider than the viewport.
            EXPECT_LE(cell.right(), std::max(g->viewport()->width(), cell.left() + cell.width()));
            // The scrolling is reset so the next size starts from the origin.
            g->scrollToTop();
            g->horizontalScrollBar()->setValue(0);
        }

        // the status panel
        const QRect button = w.btnRefresh->geometry();
        // The refresh button sits inside the status panel at no less than its size hint, and the
        // label fits its content and ends before the button.
        EXPECT_TRUE(w.pnStatus->rect().contains(button));
        EXPECT_GE(button.width(), w.btnRefresh->sizeHint().width());
        EXPECT_LE(w.lblCustInfo->sizeHint().width(), w.lblCustInfo->width());
        EXPECT_LT(w.lblCustInfo->geometry().right(), button.left());
        const QString shown = w.lblCustInfo->text();
        const TCustomerItem& c = *m_state->Customer;
        // Fitting may drop spacing and captions but keeps each figure in bold, as AccountLineFit
        // checks.
        for (double v : { c.Balance, c.Equity, c.MTMpl, c.usblMrg, c.usedMrg })
            EXPECT_TRUE(
                shown.contains("<B>" + QString::fromStdString(FormatAmount(2, false, "", v)) + "</B>"))
                << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString("<B>") + kUser + "</B>"));
        // with room to spare the line is shown as it is
        if (size.width() >= 1600) {
            // At 1600 wide nothing is cut.
            EXPECT_EQ(shown, w.CustInfoHtml);
        }
        Screenshot(&w, "main-window-" + std::to_string(size.width()));
    }
}

// Enter on a quote row opens the new-order dialog as a double click on the
// product's name does.
TEST_F(MainWindowTest, EnterOnAQuoteRowOpensTheNewOrder)
{
    TfrmExplorer& w = Window(false);
    const std::string symbol = FirstTradable();
    const int row = w.RateGrid->FindRow(symbol);
    ASSERT_GE(row, 0);
    w.RateGrid->selectRow(row);
    w.RateGrid->setFocus();
    // Return and Enter on the selected row each make a request, and the double click on the name
    // column makes a third.
    for (Qt::Key key : { Qt::Key_Return, Qt::Key_Enter })
        QTest::keyClick(w.RateGrid, key);
    const QPoint name = w.RateGrid->visualRect(w.RateGrid->model()->index(row, 1)).center();
    QWidget* viewport = w.RateGrid->viewport();
    for (QEvent::Type t : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
             QEvent::MouseButtonRelease }) {
        // Press and double click hold the left button; a release holds none.
        const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(t, name, viewport->mapToGlobal(name), Qt::LeftButton, held, {});
        QApplication::sendEvent(viewport, &e);
    }
    const std::vector<std::string> expected(3, "new " + symbol);
    EXPECT_EQ(Opened, expected);
}

TEST_F(MainWindowTest, NoTradingRightsDisableTheTradeActions)
{
    // Without trading rights the trade actions are disabled and the trade callbacks stay null, so
    // even OpenNewOrder records nothing.
    m_state->Customer->bCanTrade = 0;
    TfrmExplorer& w = Window(false);
    for (QAction* a : { w.actTrade_New, w.actTradePend_New, w.actTrade_Close, w.actTrade_StopLimitDel })
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(w.RateGrid->OnSymbolTrade);
    EXPECT_FALSE(w.RatePanel->OnSymbolTrade);
    EXPECT_FALSE(w.OrderGrid->OnBillCloseTradeEvent);
    w.OpenNewOrder(FirstTradable());
    EXPECT_TRUE(Opened.empty());
}

TEST_F(MainWindowTest, TradingRightsOpenTheDialogs)
{
    TfrmExplorer& w = Window(false);
    const std::string symbol = FirstTradable();
    ASSERT_TRUE(w.RateGrid->OnSymbolTrade);
    // A buy from the quote list records a plain new order. With no position, close adds nothing,
    // which leaves exactly one entry.
    w.RateGrid->OnSymbolTrade(w.RateGrid, symbol, ttBuy);
    w.actTrade_Close->trigger(); // no position: nothing
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], "new " + symbol);
}

TEST_F(MainWindowTest, DisablePendBillDisablesBothPendingActions)
{
    TSYSParamItem* p = nullptr;
    ASSERT_TRUE(m_state->SysParams->FindParam(kParamDisablePendBill, p) && p);
    // The parameter is changed before the window is built. Both pending actions are then disabled,
    // while the plain new-order action stays enabled.
    p->ParamValue = "1";
    p->State = 1;
    TfrmExplorer& w = Window(false);
    EXPECT_FALSE(w.actTradePend_New->isEnabled());
    EXPECT_FALSE(w.actTradePend_New2->isEnabled());
    EXPECT_TRUE(w.actTrade_New->isEnabled());
}

TEST_F(MainWindowTest, NoToTheExitQuestionKeepsTheWindow)
{
    TfrmExplorer& w = Window(false);
    // The exit question is answered from m_boxes.Answer: "no" keeps the window after one question,
    // and "yes" lets it close.
    m_boxes.Answer = false;
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(m_boxes.Questions.size(), 1u);
    m_boxes.Answer = true;
    EXPECT_TRUE(w.close());
}

TEST_F(MainWindowTest, Push108EndsTheApplication)
{
    TfrmExplorer& w = Window();
    // Being kicked by the dealer ends the window without asking anything.
    DealerCommand(std::string("kick ") + kUser);
    ASSERT_TRUE(pumpUntil([&] { return w.Terminated(); }));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(m_boxes.Questions.empty());
}

TEST_F(MainWindowTest, StartupTimerSendsReadyAndRegistersListeners)
{
    TfrmExplorer& w = Window(false);
    // Built without Start, the window has tmrStart running at 2000 ms. The timer stops by itself
    // within 5 s, after which quotes reach the grid and TickCount grows.
    EXPECT_TRUE(w.tmrStart.isActive());
    EXPECT_EQ(w.tmrStart.interval(), 2000);
    ASSERT_TRUE(pumpUntil([&] { return !w.tmrStart.isActive(); }, 5000));
    const std::string symbol = FirstTradable();
    const int row = w.RateGrid->FindRow(symbol);
    const QString before = Prices(w, row);
    EXPECT_EQ(DealerCommand("price " + symbol + " 2.22222 2.22242").rfind("ok", 0), 0u);
    EXPECT_TRUE(pumpUntil([&] { return Prices(w, row) != before; }, 20000)) << before.toStdString();
    EXPECT_GT(w.TickCount, 0);
}

// ---- the news tab

TEST_F(MainWindowTest, NewsFeedByLanguageAndConfiguration)
{
    struct {
        int Language;
        const char* Path;
    } cases[] = { { 1, "/zh" }, { 0, "/en" }, { 2, "/en" } };
    // Language 1 maps to the "/zh" feed, while 0 and 2 both map to "/en".
    for (const auto& c : cases)
        EXPECT_EQ(NewsFeedAddress(c.Language).toStdString(), NewsFeed(c.Path)) << c.Language;
    // Without the keys: the built-in feeds.
    TIniFile ini(Home("CntConfig.ini"));
    // With the Client section erased and the file rewritten, the built-in feed constants are used.
    ini.EraseSection("Client");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(NewsFeedAddress(1), kNewsFeedChinese);
    EXPECT_EQ(NewsFeedAddress(0), kNewsFeedEnglish);
}

TEST_F(MainWindowTest, NewsTabFillsAtStartAndOpensAnItem)
{
    TfrmExplorer& w = Window(false);
    TQMRSSNewsGrid* g = w.NewsGrid;
    ASSERT_NE(g, nullptr);
    // The news grid sits on the account tabs, under "市场新闻".
    const int tab = w.pgcAccount->indexOf(g->parentWidget());
    ASSERT_GE(tab, 0);
    EXPECT_EQ(w.pgcAccount->tabText(tab), QString::fromUtf8("市场新闻"));
    // The test's resources have no language file: not Simplified Chinese.
    EXPECT_EQ(g->FeedAddress().toStdString(), NewsFeed("/en"));
    // Fetching begins only with StartupTimer, at the default interval.
    EXPECT_FALSE(g->NewsRunning());
    EXPECT_EQ(g->DataRowCount(), 0);
    w.StartupTimer();
    EXPECT_TRUE(g->NewsRunning());
    EXPECT_EQ(g->FetchInterval(), TQMRSSNewsGrid::kDefaultInterval);
    // Up to 20 s for the first fetch. At least 20 items should arrive, each dated yyyy.MM.dd
    // hh:mm, and the first title must not start with "DJ".
    ASSERT_TRUE(pumpUntil([&] { return g->DataRowCount() > 0; }, 20000));
    EXPECT_GE(g->DataRowCount(), 20);
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}$)").match(g->Cells(0, 0)).hasMatch())
        << g->Cells(0, 0).toStdString();
    EXPECT_FALSE(g->Cells(1, 0).startsWith("DJ"));

    // The news tab is made current so that row 1 lies within the viewport before it is clicked.
    w.pgcAccount->setCurrentIndex(tab);
    const QRect cell = g->visualRect(g->GridModel()->index(1, 1));
    ASSERT_TRUE(g->viewport()->rect().contains(cell.center()));
    // A double click as the window system delivers it: press, release,
    // double click, release.
    for (QEvent::Type t : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
             QEvent::MouseButtonRelease }) {
        const QPointF at = cell.center();
        QMouseEvent e(t, at, g->viewport()->mapToGlobal(at), Qt::LeftButton,
            t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(g->viewport(), &e);
    }
    TFormNewsDetail* d = g->NewsWindow();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    // The detail window's title is the item's date, two spaces, then its title.
    EXPECT_EQ(d->windowTitle(), g->Cells(0, 1) + "  " + g->Cells(1, 1));
    EXPECT_FALSE(d->Viewer()->toPlainText().isEmpty());
    Screenshot(&w, "main-window-news");
}

// ---- the chart area

TEST_F(MainWindowTest, FirstProductsChartAtStartWithItsIndicators)
{
    // Chart.ind goes into the home folder before the window is built, so the chart loads the MA
    // indicator.
    ASSERT_TRUE(CopyFile(ZEB_BINARY_DIR "/bin/Chart.ind", Home("Chart.ind")));
    DealerCommand("pause"); // the buttons show the product's prices as they are
    TfrmExplorer& w = Window(false);
    ASSERT_EQ(w.ChartMng->count(), 1);
    // Before start-up there is one empty sheet; the first product's chart takes that sheet rather
    // than adding another.
    EXPECT_EQ(w.ChartMng->Sheet(0)->Symbol, "");
    w.StartupTimer();
    const TProductItem* first = m_state->Products->Items(0);
    ASSERT_EQ(w.ChartMng->count(), 1); // the start-up tab took it
    TfrmStockChart* f = w.ChartMng->ActiveChart();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Symbol, first->Symbol);
    EXPECT_EQ(f->Period, 30);
    EXPECT_EQ(w.ChartMng->tabText(0).toStdString(), GbkToUtf8(first->sName) + ",M30");
    // The sell and buy buttons show the product's Bid and Ask after their captions.
    EXPECT_EQ(w.btnSell->text().toStdString(), "卖出 " + FormatPrice(first->Digit, false, "", first->Bid));
    EXPECT_EQ(w.btnBuy->text().toStdString(), "买入 " + FormatPrice(first->Digit, false, "", first->Ask));
    ASSERT_TRUE(pumpUntil([&] { return f->Loaded; }));
    // More than 100 bars are loaded, MA is the only indicator, and the first chart window has a
    // formula program.
    EXPECT_GT(f->Chart->BarCount(), 100);
    EXPECT_EQ(f->Chart->IndicatorNames(), std::vector<std::string> { "MA" });
    EXPECT_FALSE(f->Chart->Gs(0).Program().empty());
    Screenshot(&w, "main-window-chart");
    DealerCommand("resume");
}

TEST_F(MainWindowTest, ChartActionOpensTheSelectedProductButNotTheIndexes)
{
    TfrmExplorer& w = Window(false);
    struct TRow {
        const char* Symbol;
        bool Opens;
    };
    // USDCNY, the other index, is not tradable and cannot be selected here.
    EXPECT_TRUE(IsChartlessSymbol("USDCNY"));
    // Selecting USDX and triggering the chart action leaves the sheet empty. EURUSD then fills the
    // same sheet, so the count stays 1.
    for (const TRow& r : { TRow { "USDX", false }, TRow { "EURUSD", true } }) {
        SCOPED_TRACE(r.Symbol);
        w.RateGrid->selectRow(w.RateGrid->FindRow(r.Symbol));
        ASSERT_EQ(w.RateGrid->SelectedSymbol(), r.Symbol);
        ASSERT_TRUE(w.actChart->isEnabled());
        w.actChart->trigger();
        EXPECT_EQ(w.ChartMng->Sheet(0)->Symbol, r.Opens ? r.Symbol : "");
    }
    EXPECT_EQ(w.ChartMng->count(), 1);
    // The quote list's chart request opens one too, at 30 minutes.
    ASSERT_TRUE(w.RateGrid->OnSymbolNewChart);
    // A chart request from the quote list adds a second tab for XAUUSD at 30 minutes.
    w.RateGrid->OnSymbolNewChart(w.RateGrid, "XAUUSD");
    ASSERT_EQ(w.ChartMng->count(), 2);
    EXPECT_EQ(w.ChartMng->ActiveChart()->Symbol, "XAUUSD");
    EXPECT_EQ(w.ChartMng->ActiveChart()->Period, 30);
    // Refusing USDX raises no message box.
    EXPECT_TRUE(m_boxes.Infos.empty());
}

TEST_F(MainWindowTest, DataSymbolTooLongRefusesTheChart)
{
    TfrmExplorer& w = Window(false);
    TProductItem* p = m_state->Products->ProductOf("EURUSD");
    ASSERT_NE(p, nullptr);
    // The limit lies between 11 and 12 characters. A data symbol that is too long is refused with
    // a box naming it, and one of 11 characters opens.
    p->DSymbol = "EURUSD.SPOT1"; // 12 characters
    w.OpenChart("EURUSD", 30);
    EXPECT_EQ(w.ChartMng->Sheet(0)->Symbol, "");
    ASSERT_EQ(m_boxes.Infos.size(), 1u);
    EXPECT_NE(m_boxes.Infos[0].find("EURUSD.SPOT1"), std::string::npos);
    p->DSymbol = "EURUSD.SPOT"; // 11 fit
    w.OpenChart("EURUSD", 30);
    EXPECT_EQ(w.ChartMng->Sheet(0)->Symbol, "EURUSD");
}

TEST_F(MainWindowTest, ChartButtonsFollowOnlyTheCurrentChartsQuotes)
{
    DealerCommand("pause");
    TfrmExplorer& w = Window(false);
    w.OpenChart("XAUUSD", 30);
    ASSERT_TRUE(pumpUntil([&] { return w.ChartMng->ActiveChart()->Loaded; }));
    // Builds a quote for a symbol, stamped with the current Unix time.
    auto tick = [](const char* Symbol, double Bid, double Ask) {
        TTickRec t;
        std::memcpy(t.Symbol, Symbol, std::strlen(Symbol));
        t.Bid = Bid;
        t.Ask = Ask;
        t.Time = static_cast<uint32_t>(NowUnix());
        return t;
    };
    // A lower-case "xauusd" still updates the buttons of the XAUUSD chart, with two decimals. The
    // EURUSD quote leaves them as they were.
    w.DoTick(tick("xauusd", 1961.5, 1962.25));
    EXPECT_EQ(w.btnSell->text().toStdString(), "卖出 1961.50");
    EXPECT_EQ(w.btnBuy->text().toStdString(), "买入 1962.25");
    w.DoTick(tick("EURUSD", 1.2, 1.3));
    EXPECT_EQ(w.btnSell->text().toStdString(), "卖出 1961.50");
    EXPECT_EQ(w.btnBuy->text().toStdString(), "买入 1962.25");
    // The quote reached the chart as well.
    const Tbian* close = w.ChartMng->ActiveChart()->Chart->Gs(0).FindSeries("close");
    ASSERT_NE(close, nullptr);
    // The close series ends at the bid of the last quote.
    EXPECT_EQ(close->at(close->count - 1), 1961.5);
    // The buttons open the order dialog for the chart's product.
    QTest::mouseClick(w.btnSell, Qt::LeftButton);
    QTest::mouseClick(w.btnBuy, Qt::LeftButton);
    EXPECT_EQ(Opened, (std::vector<std::string> { "new XAUUSD", "new XAUUSD" }));
    DealerCommand("resume");
}

// A burst of quotes in one message: every record reaches the model, nothing
// is drawn while they are handled, and what the windows show next is the
// last quote's: the quote list, the position, the account grid and line,
// the chart.
TEST_F(MainWindowTest, ABurstOfQuotesShowsTheLastOneWithoutDrawingMeanwhile)
{
    const std::string symbol = FirstTradable();
    OpenPosition(symbol);
    TfrmExplorer& w = Window();
    DealerCommand("pause");
    // Start-up charts the first product, so its quotes are the ones the chart receives.
    const std::string charted = m_state->Products->Items(0)->Symbol;
    ASSERT_TRUE(pumpUntil([&] { return w.ChartMng->ActiveChart() && w.ChartMng->ActiveChart()->Loaded; }));
    ASSERT_TRUE(pumpUntil([&] { return w.OrderGrid->DataRowCount() == 1; }));
    // A short pump lets earlier redraws finish, so the paint counter starts clean.
    pumpFor(100);

    const TProductItem* p = m_state->Products->ProductOf(symbol);
    const TProductItem* c = m_state->Products->ProductOf(charted);
    ASSERT_TRUE(p && c);
    struct TLast {
        std::string Symbol;
        double Bid = 0, Ask = 0;
    };
    // Keeps the last quote sent for each symbol.
    TLast last[2] = { { symbol }, { charted } };
    std::vector<uint8_t> message;
    constexpr int kQuotes = 60;
    for (int i = 1; i <= kQuotes; ++i) {
        for (TLast& l : last) {
            const TProductItem* q = m_state->Products->ProductOf(l.Symbol);
            TTickRec t;
            t.SetSymbol(l.Symbol);
            // The bid moves by (i % 7) × 0.0003, and the ask sits 10 price units above it. For i =
            // 60 this gives 60 % 7 = 4, a bid of Bid × 1.0012, and direction −1.
            t.Bid = RoundToDecimals(q->Bid * (1 + (i % 7) * 0.0003), q->Digit);
            t.Ask = RoundToDecimals(t.Bid + 10 * q->dUnit, q->Digit);
            t.High = t.Ask;
            t.Low = t.Bid;
            t.Direction = i % 2 ? 1 : -1;
            l.Bid = t.Bid;
            l.Ask = t.Ask;
            // Each record is appended as kSize encoded bytes into a single buffer.
            message.resize(message.size() + TTickRec::kSize);
            t.Encode(message.data() + message.size() - TTickRec::kSize);
        }
    }
    const int ticks = w.TickCount;
    const int pictures = w.ChartMng->ActiveChart()->Chart->PictureCount();
    TPaintCounter paints;
    qApp->installEventFilter(&paints);
    // The whole buffer is handed to the receiver as one message.
    m_state->TickContainer->Link()->Receiver()->OnIPClientRecvDataX(message.size(), message.data(), 401);
    qApp->removeEventFilter(&paints);
    // Nothing is painted during handling, each of the 2 × 60 records counts as a tick, and the
    // chart's picture is not rebuilt.
    EXPECT_EQ(paints.Count, 0);
    EXPECT_EQ(w.TickCount, ticks + 2 * kQuotes);
    EXPECT_EQ(w.ChartMng->ActiveChart()->Chart->PictureCount(), pictures);

    const int row = w.RateGrid->FindRow(symbol);
    ASSERT_GE(row, 0);
    // The grid shows the last quote, which matches the model's bid.
    EXPECT_EQ(Prices(w, row).toStdString(),
        FormatPrice(p->Digit, false, "", last[0].Bid) + "/" + FormatPrice(p->Digit, true, "", last[0].Ask));
    EXPECT_EQ(p->Bid, last[0].Bid);
    const TCustBillItem* bill = m_state->Positions->Items(0);
    EXPECT_EQ(w.OrderGrid->Cells(TQMOrderGridS::colProfit, 0).toStdString(),
        FormatAmount(2, false, "", bill->MTMpl));
    EXPECT_EQ(w.OrderGrid->Cells(TQMOrderGridS::colClosePrice, 0).toStdString(),
        FormatPrice(p->Digit, true, "", bill->ClosePrice));
    const TCustomerItem& cust = *m_state->Customer;
    // The account grid's equity and the account line are both built from the final state.
    EXPECT_EQ(w.AccountGrid->Cells(1, 2).toStdString(), FormatAmount(2, false, "", cust.Equity));
    EXPECT_EQ(w.CustInfoHtml.toStdString(), AccountLineHtml(cust, *m_state->SysParams));
    EXPECT_TRUE(
        w.lblCustInfo->text().contains(QString::fromStdString(FormatAmount(2, false, "", cust.Equity))))
        << w.lblCustInfo->text().toStdString();
    const Tbian* close = w.ChartMng->ActiveChart()->Chart->Gs(0).FindSeries("close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->at(close->count - 1), last[1].Bid);

    // Drawn afterwards, the chart's picture once for the whole burst.
    qApp->installEventFilter(&paints);
    // Once events run again a paint arrives, and the picture has been built exactly once more.
    ASSERT_TRUE(pumpUntil([&] { return paints.Count > 0; }));
    qApp->removeEventFilter(&paints);
    EXPECT_EQ(w.ChartMng->ActiveChart()->Chart->PictureCount(), pictures + 1);
    DealerCommand("resume");
}

TEST_F(MainWindowTest, ChartActionsWorkOnTheCurrentChart)
{
    TfrmExplorer& w = Window(false);
    w.OpenChart("XAUUSD", 30);
    TfrmStockChart& f = *w.ChartMng->ActiveChart();
    ASSERT_TRUE(pumpUntil([&] { return f.Loaded; }));
    // Finds an action by its object name and expects it to be enabled.
    auto action = [&](const char* Name) {
        auto* a = w.findChild<QAction*>(Name);
        EXPECT_NE(a, nullptr) << Name;
        EXPECT_TRUE(a && a->isEnabled()) << Name;
        return a;
    };
    // The periods: one checked group, M30 at first.
    int checked = 0;
    for (QAction* a : w.actChartPeriods)
        checked += a->isChecked() ? 1 : 0;
    // Exactly one period is checked, M30 at first; H4 replaces it with a period of 240 and updates
    // the tab text, then the chart reloads.
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(action("actChart_period_M30")->isChecked());
    action("actChart_period_H4")->trigger();
    EXPECT_TRUE(action("actChart_period_H4")->isChecked());
    EXPECT_FALSE(action("actChart_period_M30")->isChecked());
    EXPECT_EQ(f.Period, 240);
    EXPECT_EQ(w.ChartMng->tabText(0).toStdString(), GbkToUtf8(f.SymbolName) + ",H4");
    ASSERT_TRUE(pumpUntil([&] { return f.Loaded; }));

    // The cross-hair stays on when pressed twice.
    for (int i = 0; i < 2; ++i) {
        action("actChart_CrossHairs")->trigger();
        EXPECT_TRUE(f.Chart->ShowCursor());
    }
    const int scale = f.Chart->Scale();
    action("actChart_Zoomin")->trigger();
    // Zooming in doubles the scale, and zooming out restores it.
    EXPECT_EQ(f.Chart->Scale(), scale * 2);
    action("actChart_Zoomout")->trigger();
    EXPECT_EQ(f.Chart->Scale(), scale);
    action("actChart_StockBar2")->trigger();
    EXPECT_EQ(f.Chart->KStyle(), TKStyle::American);
    action("actChart_StockBar")->trigger();
    EXPECT_EQ(f.Chart->KStyle(), TKStyle::Bar);
    // Stubs the text prompt so the text tool gets "T" without asking.
    f.Chart->AskText = [](std::string& Text, TFormulaColor&, int&) {
        Text = "T";
        return true;
    };
    struct TTool {
        const char* Name;
        int32_t Kind;
    };
    // Each drawing tool, dragged from 40 × 20 above-left to 40 × 20 below-right of the centre,
    // adds one object of its kind in grey 192, 192, 192; six tools leave six objects.
    for (const TTool& t : { TTool { "actChart_LineTrend", 2 }, TTool { "actChart_GannFan", 20 },
             TTool { "actChart_FibonacciArcs", 7 }, TTool { "actChart_FibonacciRetracements", 11 },
             TTool { "actChart_RaffRegression", 17 }, TTool { "actChart_AddText", 24 } }) {
        SCOPED_TRACE(t.Name);
        action(t.Name)->trigger();
        EXPECT_TRUE(f.Chart->Drawing());
        const QPoint mid = f.Chart->Window(0).PlotRect.center();
        QTest::mousePress(f.Chart, Qt::LeftButton, {}, mid - QPoint(40, 20));
        QTest::mouseMove(f.Chart, mid + QPoint(40, 20));
        QTest::mouseRelease(f.Chart, Qt::LeftButton, {}, mid + QPoint(40, 20));
        ASSERT_FALSE(f.Chart->Window(0).Objects.empty());
        EXPECT_EQ(f.Chart->Window(0).Objects.back().Kind, t.Kind);
        EXPECT_EQ(f.Chart->Window(0).Objects.back().Color, FormulaRgb(192, 192, 192));
    }
    EXPECT_EQ(f.Chart->Window(0).Objects.size(), 6u);

    // The bar under the cursor goes to the hint line.
    ASSERT_TRUE(f.Chart->OnShowKLineEvent);
    // The hint line shows open, high, low and close with two decimals, then the time as yyyy.MM.dd
    // hh:mm, separated by six spaces each.
    f.Chart->OnShowKLineEvent(f.Chart, 1950.5, 1960, 1949.25, 1955, EncodeDateTime(2024, 5, 6, 9, 30));
    EXPECT_EQ(w.lblChartKHint->text().toStdString(),
        "开:<b>1950.50</B>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;高:<b>1960.00</B>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
        "&nbsp;低:<b>1949.25</B>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;收:<b>1955.00</B>&nbsp;&nbsp;&nbsp;&nbsp;"
        "&nbsp;&nbsp;时间:<b>2024.05.06 09:30</B>");
}

// Where the layout rules put tile I for n tiles per row.
QPoint expectedTilePos(TQMRatePanel& Panel, int I, bool Group)
{
    // The number of tiles per row comes from the viewport width.
    const int n = Panel.viewport()->width() / 198;
    std::vector<int> actives, inactives;
    for (int k = 0; k < Panel.TileCount(); ++k)
        (Panel.Tile(k)->Active() ? actives : inactives).push_back(k);
    auto indexIn = [](const std::vector<int>& V, int K) {
        return static_cast<int>(std::find(V.begin(), V.end(), K) - V.begin());
    };
    const bool active = Panel.Tile(I)->Active();
    // Grouping takes effect only at two per row, with active tiles in the first column and
    // inactive ones in the second, each stacked in its own order.
    if (n == 2 && Group)
        return active ? QPoint(3, 3 + 113 * indexIn(actives, I))
                      : QPoint(202, 3 + 113 * indexIn(inactives, I));
    // A single column puts active tiles first and inactive ones after, whatever the Group flag.
    if (n == 1) {
        const int k = active ? indexIn(actives, I) : static_cast<int>(actives.size()) + indexIn(inactives, I);
        return QPoint(3, 3 + 113 * k);
    }
    // With no full row the tiles stack in one column, starting one row down.
    if (n == 0)
        return QPoint(3, 3 + 113 * (I + 1));
    // Otherwise tiles follow list order: with n = 2, tile 3 lands at column 1, row 1, which is
    // (202, 116).
    return QPoint(3 + 199 * (I % n), 3 + 113 * (I / n));
}

TEST_F(MainWindowTest, TileLayoutWithAndWithoutGrouping)
{
    TfrmExplorer& w = Window(false);
    w.cmbProListType->setCurrentIndex(1);
    TQMRatePanel* panel = w.RatePanel;
    ASSERT_GT(panel->TileCount(), 2);
    struct TRow {
        int QuoteWidth;
        bool Group;
    };
    for (const TRow& r :
        { TRow { 220, false }, TRow { 220, true }, TRow { 440, false }, TRow { 440, true } }) {
        SCOPED_TRACE(std::to_string(r.QuoteWidth) + (r.Group ? " grouped" : " in list order"));
        // The width and grouping are applied and events processed, so the panel sees its new width
        // before LayoutTiles.
        w.pnQuote->setFixedWidth(r.QuoteWidth);
        panel->GroupByState = r.Group;
        QCoreApplication::processEvents();
        panel->LayoutTiles();
        for (int i = 0; i < panel->TileCount(); ++i)
            EXPECT_EQ(panel->Tile(i)->pos(), expectedTilePos(*panel, i, r.Group)) << "tile " << i;
        Screenshot(&w, "main-window-tiles-" + std::to_string(r.QuoteWidth) + (r.Group ? "-grouped" : ""));
    }
}

} // namespace
} // namespace zeb::test
