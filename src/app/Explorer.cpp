/*
 * Builds the terminal's main window and ties it to the shared application state. The constructor
 * creates the quote list and tile panel, the chart tabs, the account grids, the menus and the tool
 * bars, and only then translates texts and hooks events. Quotes arrive through the tick observer
 * in DoTick. Once StartupTimer has run, they also pass through a receiver placed in front of the
 * link's original store, so account ticks collected during one quote message are shown once after
 * it. Order actions resolve a symbol or bill from the grids' remembered selections and go to the
 * order dialog hooks. Repaints are throttled to one per frame interval in event, and the status
 * line is fitted to its width by FitAccountLine.
 */
#include "app/Explorer.h"

#include "app/AppState.h"
#include "app/AppWidgets.h"
#include "app/OrderDialogs.h"
#include "chart/GP.h"
#include "chart/QMChartXMng.h"

#include "Public/ClientConfig.h"
#include "Public/Codec.h"
#include "Public/Ini.h"
#include "Public/Log.h"
#include "Public/Utils.h"
#include "model/CustBills.h"
#include "model/Products.h"
#include "model/Records.h"
#include "model/SYSResources.h"
#include "model/SoftDistribution.h"
#include "model/SysParams.h"
#include "net/ClientTrading.h"
#include "views/QMAccountInfoGrid.h"
#include "views/QMHistOrderGrid.h"
#include "views/QMOrderGridS.h"
#include "views/QMPendOrderGridS.h"
#include "views/QMRSSNewsGrid.h"
#include "views/QMRateGrid.h"
#include "views/QMRatePanel.h"
#include "views/ViewEvents.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zeb {

namespace {

QString u8(const char* Utf8)
{
    return QString::fromUtf8(Utf8);
}

// The object name is what TranslateWidget looks captions up by, so each action needs a distinct
// name.
QAction* newAction(QObject* Parent, const char* Name, const char* Caption, bool Enabled = true)
{
    auto* a = new QAction(u8(Caption), Parent);
    a->setObjectName(u8(Name));
    a->setEnabled(Enabled);
    return a;
}

// Milliseconds are fixed at 0. The result is the EncodeDateTime value that QueryHistory passes as
// a range bound.
double dateOf(const QDate& D, const QTime& T)
{
    return EncodeDateTime(D.year(), D.month(), D.day(), T.hour(), T.minute(), T.second(), 0);
}

} // namespace

// Built on first use from OrderDialogs() and kept until exit. Every order action in this window
// goes through this one instance.
TOrderDialogHooks& OrderDialogHooks()
{
    static TOrderDialogHooks hooks = OrderDialogs();
    return hooks;
}

// Figure indexes the seven captions in the order AccountLineHtml emits its figures. An index out
// of range gives an empty string, and without resources the built-in text is returned.
std::string AccountLineCaption(int Figure)
{
    static const char* const keys[][2] = { { "AccountLineCustId", "账户" }, { "AccountLineBalance", "余额" },
        { "AccountLineEquity", "净值" }, { "AccountLineMTMpl", "浮动盈亏" },
        { "AccountLineUsable", "可用预付款" }, { "AccountLineUsed", "已用预付款" },
        { "AccountLineRisk", "风险率" } };
    if (Figure < 0 || Figure >= static_cast<int>(std::size(keys)))
        return {};
    TAppState* app = App();
    if (!app || !app->Resources)
        return keys[Figure][1];
    return app->Resources->GetResUtf8("TfrmExplorer", keys[Figure][0], keys[Figure][1]);
}

// Seven figures, each in bold after its caption, separated by four non-breaking spaces. Amounts
// are formatted with 2 digits, and the risk rate gets a trailing %.
std::string AccountLineHtml(const TCustomerItem& C, TSYSParams& SysParams)
{
    auto amount = [](double V) { return FormatAmount(2, false, "", V); };
    const double risk = C.RiskRate();
    const std::string figures[] = { GbkToUtf8(C.CustId), amount(C.Balance), amount(C.Equity), amount(C.MTMpl),
        amount(C.usblMrg), amount(C.usedMrg), amount(risk) + "%" };
    std::string line;
    for (std::size_t i = 0; i < std::size(figures); ++i) {
        if (i > 0)
            line += "&nbsp;&nbsp;&nbsp;&nbsp;";
        line += AccountLineCaption(static_cast<int>(i)) + " <B>" + figures[i] + "</B>";
    }
    // When the risk rate reaches the alarm level the whole line is wrapped in a red font tag,
    // which splitAccountLine later keeps as markup.
    if (IsRiskAlarm(risk, SysParams))
        line = "<font color=\"#FF0000\">" + line + "</font>";
    return line;
}

// Hands each quote message to the store, then shows what only needs showing
// once the message is applied whole.
class TfrmExplorer::TQuoteMessageTap final : public TTickReceiver {
public:
    explicit TQuoteMessageTap(TfrmExplorer& Window)
        : m_window(Window)
    {
    }
    // m_inQuoteMessage is set while the store handles the message, so DoTick only collects account
    // ticks. The guard resets the flag even if the store throws, and showAccountQuotes then shows
    // everything the message changed in one pass.
    void OnIPClientRecvDataX(std::size_t Length, const uint8_t* Data, int32_t Code) override
    {
        // Without a store, which StartupTimer captures from the link, the message is dropped.
        if (!m_window.m_quoteStore)
            return;
        {
            m_window.m_inQuoteMessage = true;
            struct TReset {
                bool& Flag;
                ~TReset() { Flag = false; }
            } reset { m_window.m_inQuoteMessage };
            m_window.m_quoteStore->OnIPClientRecvDataX(Length, Data, Code);
        }
        m_window.showAccountQuotes();
    }

private:
    TfrmExplorer& m_window;
};

TfrmExplorer::TfrmExplorer(QWidget* Parent)
    : QMainWindow(Parent)
    , Observer(std::make_unique<TTickUpdateObserver>())
{
    setObjectName("TfrmExplorer");
    // Closing does not delete the window. The destructor, which unhooks every callback, runs only
    // when the window object itself is destroyed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(kClientWidth, 680);
    m_frameTimer.setSingleShot(true);
    // Fires once after a throttled UpdateRequest and posts a fresh one at low priority, so the
    // deferred repaint comes after the pending quote events.
    connect(&m_frameTimer, &QTimer::timeout, this, [this] {
        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    });

    // Unhandled exceptions only go to the log from here on.
    TZebApplication::SetLogExceptions(true);

    // Order matters. The menus and tool bars use the actions created first, and createViews must
    // run before the date fields below are set and before TranslateWidget walks the widgets.
    createActions();
    createMenus();
    createToolBars();
    createViews();

    // The history query covers today.
    const QDate today = QDate::currentDate();
    dtpFrom->setDate(today);
    dtpTo->setDate(today);
    tmFrom->setTime(QTime(0, 0, 0));
    tmTo->setTime(QTime(23, 59, 59));

    TAppState* app = App();
    TSYSResources* res = app ? app->Resources : nullptr;
    // Captions through the text resources.
    TranslateWidget(res, this);
    TranslateItems(res, cmbProListType, {});
    SellCaption = res ? QString::fromStdString(res->GetResUtf8("", "Sell", "卖出")) : u8("卖出");
    BuyCaption = res ? QString::fromStdString(res->GetResUtf8("", "Buy", "买入")) : u8("买入");
    // The window's caption: the account, its holder and the program.
    RefreshCaption();
    // Quotes, the grids' selections and order requests, and the trading
    // service's change events reach the window.
    hookEvents();
    // The chart area, the news tab and the account commands join here.
    if (app && app->Distribution)
        miPay2->setVisible(!app->Distribution->TradeHost5B.empty());
    createNews();
    createChartArea();
    createAccountCommands();
    // Trading and pending orders as the account and the system parameters allow.
    applyRights();
    // The start-up work runs once the window is up.
    tmrStart.setSingleShot(true);
    // Deferred by kStartDelay, so the quote hookup and the first chart happen after the window is
    // up rather than inside the constructor.
    tmrStart.setInterval(kStartDelay);
    connect(&tmrStart, &QTimer::timeout, this, &TfrmExplorer::StartupTimer);
    tmrStart.start();
}

TfrmExplorer::~TfrmExplorer()
{
    // Undoes StartupTimer and hookEvents. The link gets its original store back only while the tap
    // is still its receiver, and every trading callback is cleared so none of them calls into a
    // destroyed window.
    tmrStart.stop();
    TAppState* app = App();
    if (app && app->TickContainer) {
        app->TickContainer->RemoveListener(Observer.get());
        TTickLink* link = app->TickContainer->Link();
        if (link && m_quoteTap && link->Receiver() == m_quoteTap.get())
            link->SetReceiver(m_quoteStore);
    }
    Observer->OnUpdateTick = nullptr;
    if (app && app->Trading) {
        TClientTrading& t = *app->Trading;
        t.OnProductsChanged = nullptr;
        t.OnCustomerChanged = nullptr;
        t.OnPositionsChanged = nullptr;
        t.OnPendingChanged = nullptr;
        t.OnHistoryChanged = nullptr;
        t.OnPostMessage = nullptr;
        t.OnMailsChanged = nullptr;
    }
    // From here on, an uncaught exception is shown in an error box again instead of being logged.
    TZebApplication::SetLogExceptions(false);
}

void TfrmExplorer::createActions()
{
    actTrade_New = newAction(this, "actTrade_New", "市价订单");
    actTrade_New2 = newAction(this, "actTrade_New2", "市价订单");
    actTradePend_New = newAction(this, "actTradePend_New", "委托订单");
    actTradePend_New2 = newAction(this, "actTradePend_New2", "委托订单");
    actTrade_Close = newAction(this, "actTrade_Close", "平仓");
    actTrade_StopLimitDel = newAction(this, "actTrade_StopLimitDel", "修改或删除订单");
    actTrade_CloseALL = newAction(this, "actTrade_CloseALL", "平仓所有");
    // Hidden until StartupTimer asks BatchCloseAll whether closing all positions is offered.
    actTrade_CloseALL->setVisible(false);
    actAccountRefresh = newAction(this, "actAccountRefresh", "账户刷新");
    actSysExit = newAction(this, "actSysExit", "退出系统");

    connect(actTrade_New, &QAction::triggered, this, &TfrmExplorer::tradeNew);
    connect(actTrade_New2, &QAction::triggered, this, &TfrmExplorer::tradeNew2);
    // A pending order for the symbol last selected in the quote grid or tile panel.
    connect(actTradePend_New, &QAction::triggered, this, [this] { tradePendNew(SelectedSymbol); });
    connect(actTradePend_New2, &QAction::triggered, this, [this] {
        // A pending order on the symbol of the selected position. When no position is selected
        // nothing happens, because positionForAction is called here without the first-position
        // fallback.
        const std::string bill = positionForAction(false);
        TCustBillItem* b = nullptr;
        if (!bill.empty() && App() && App()->Positions->FindBill(bill, b) && b)
            tradePendNew(b->Symbol);
    });
    connect(actTrade_Close, &QAction::triggered, this, &TfrmExplorer::tradeClose);
    connect(actTrade_StopLimitDel, &QAction::triggered, this, &TfrmExplorer::tradeStopLimitDel);
    connect(actTrade_CloseALL, &QAction::triggered, this, &TfrmExplorer::tradeCloseAll);
    connect(actAccountRefresh, &QAction::triggered, this, [] {
        if (App())
            App()->RefreshAccount();
    });
    connect(actSysExit, &QAction::triggered, this, &QWidget::close);

    // The chart and account half enables these.
    actAccountInfo = newAction(this, "actAccountInfo", "账户信息", false);
    actAccountPwd = newAction(this, "actAccountPwd", "设置密码", false);
    actAccountRpt1 = newAction(this, "actAccountRpt1", "客户报表", false);
    actAccountRpt2 = newAction(this, "actAccountRpt2", "活动报表", false);
    actAccountRpt3 = newAction(this, "actAccountRpt3", "账户红利", false);
    actSysMessages = newAction(this, "actSysMessages", "系统信息", false);
    actSysAbout = newAction(this, "actSysAbout", "关于平台", false);
    actTrade_Sell = newAction(this, "actTrade_Sell", "卖出", false);
    actTrade_Buy = newAction(this, "actTrade_Buy", "买入", false);
    actChart = newAction(this, "actChart", "图表");
    // The tag is the period in minutes, passed to ChartMng->SetPeriod. M30 (tag 30) starts
    // checked, and the group keeps exactly one period checked.
    static const struct {
        const char* Name;
        const char* Caption;
        int Tag;
    } periods[] = { { "actChart_period_M1", "M1", 1 }, { "actChart_period_M5", "M5", 5 },
        { "actChart_period_M15", "M15", 15 }, { "actChart_period_M30", "M30", 30 },
        { "actChart_period_H1", "H1", 60 }, { "actChart_period_H4", "H4", 240 },
        { "actChart_period_D1", "D1", 1440 }, { "actChart_period_W1", "W1", 10080 },
        { "actChart_period_MN", "MN", 43200 } };
    auto* periodGroup = new QActionGroup(this);
    for (const auto& p : periods) {
        QAction* a = newAction(this, p.Name, p.Caption);
        a->setCheckable(true);
        a->setChecked(p.Tag == 30);
        SetObjectTag(a, p.Tag);
        periodGroup->addAction(a);
        actChartPeriods.push_back(a);
    }
    // The tag is what the chart handler takes: a drawing tool for StartDrawing, or 0 and 1 for the
    // two bar styles in SetKStyle. It is 0 for tools whose handler ignores it.
    static const struct {
        const char* Name;
        const char* Caption;
        int Tag;
    } tools[] = { { "actChart_CrossHairs", "十字线", 0 }, { "actChart_Remove", "删除", 0 },
        { "actChart_Zoomin", "放大", 0 }, { "actChart_Zoomout", "缩小", 0 },
        { "actChart_LineTrend", "趋势线", 2 }, { "actChart_GannFan", "江恩角度线", 20 },
        { "actChart_FibonacciArcs", "圆弧", 7 }, { "actChart_FibonacciRetracements", "百分比线", 11 },
        { "actChart_RaffRegression", "费波拉契线", 17 }, { "actChart_AddText", "文字", 24 },
        { "actChart_StockBar", "蜡烛图", 0 }, { "actChart_StockBar2", "竹节图", 1 },
        { "actChart_Option", "选项", 0 } };
    auto* styleGroup = new QActionGroup(this);
    for (const auto& t : tools) {
        QAction* a = newAction(this, t.Name, t.Caption);
        SetObjectTag(a, t.Tag);
        actChartTools.push_back(a);
        // Only the two bar styles form an exclusive checkable group, and the style with tag 0
        // starts checked.
        if (std::string_view(t.Name).starts_with("actChart_StockBar")) {
            a->setCheckable(true);
            a->setChecked(t.Tag == 0);
            styleGroup->addAction(a);
        }
    }
}

void TfrmExplorer::createMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    QMenu* file = bar->addMenu(u8("文件"));
    file->setObjectName("miFile");
    file->addAction(actAccountPwd);
    file->addAction(actAccountRefresh);
    file->addAction(actSysMessages);
    file->addSeparator();
    file->addAction(actSysExit);
    QMenu* trade = bar->addMenu(u8("在线交易"));
    trade->setObjectName("miTrade");
    trade->addAction(actTrade_New);
    trade->addAction(actTradePend_New);
    QMenu* fund = bar->addMenu(u8("资金管理"));
    fund->setObjectName("miFund");
    miPay2 = newAction(this, "miPay2", "农行托管", false);
    miPay = newAction(this, "miPay", "银商转账", false);
    fund->addAction(miPay2);
    fund->addAction(miPay);
    QMenu* reports = bar->addMenu(u8("账户报表"));
    reports->setObjectName("miReports");
    reports->addAction(actAccountRpt3);
    reports->addAction(actAccountRpt1);
    reports->addAction(actAccountRpt2);
    QMenu* tools = bar->addMenu(u8("交易工具"));
    tools->setObjectName("miTools");
    miCalc = newAction(this, "miCalc", "计算器", false);
    miNotepad = newAction(this, "miNotepad", "记事本", false);
    tools->addAction(miCalc);
    tools->addAction(miNotepad);
    bar->addAction(actSysAbout);

    // Context menus of the order grid and the quote grid; createViews pops them up on a right
    // click.
    pmOrder = new QMenu(this);
    pmOrder->setObjectName("pmOrder");
    pmOrder->addAction(actTrade_New2);
    pmOrder->addAction(actTrade_Close);
    pmOrder->addAction(actTrade_CloseALL);
    pmOrder->addAction(actTrade_StopLimitDel);
    pmQuote = new QMenu(this);
    pmQuote->setObjectName("pmQuote");
    pmQuote->addAction(actTrade_New);
    pmQuote->addAction(actTradePend_New);
    pmQuote->addAction(actChart);
}

void TfrmExplorer::createToolBars()
{
    // Each tool bar shows text only and cannot be moved. Its object name equals its title, so
    // translation finds it.
    auto bar = [this](const char* Name, std::initializer_list<QAction*> Actions) {
        QToolBar* t = addToolBar(u8(Name));
        t->setObjectName(u8(Name));
        t->setToolButtonStyle(Qt::ToolButtonTextOnly);
        t->setMovable(false);
        for (QAction* a : Actions)
            t->addAction(a);
        return t;
    };
    bar("tbAccount", { actAccountInfo, actAccountRpt1, actTrade_New });
    QToolBar* periods = bar("tbPeriods", {});
    for (QAction* a : actChartPeriods)
        periods->addAction(a);
    QToolBar* tools = bar("tbChartTools", {});
    for (QAction* a : actChartTools)
        tools->addAction(a);
    bar("tbSystem", { actSysAbout, actSysExit });
}

void TfrmExplorer::createViews()
{
    auto* central = new QWidget(this);
    central->setObjectName("pnClient");
    setCentralWidget(central);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto* split = new QSplitter(Qt::Vertical, central);
    split->setObjectName("Splitter1");
    lay->addWidget(split, 1);

    auto* upper = new QWidget(split);
    upper->setObjectName("pnUpper");
    auto* upperLay = new QHBoxLayout(upper);
    upperLay->setContentsMargins(0, 0, 0, 0);
    upperLay->setSpacing(2);

    upperLay->addWidget(createQuotePanel(upper));
    // The quote panel keeps a fixed width, and the chart takes all the remaining width through
    // stretch 1.
    upperLay->addWidget(createChartPanel(upper), 1);
    // pgcAccount is created as a child of the splitter and then added after upper, so the quotes
    // and chart sit above the account pages.
    createAccountPages(split);
    split->addWidget(upper);
    split->addWidget(pgcAccount);
    // Both parts give up height in proportion when the window shrinks, each
    // down to a few rows of its grids; neither collapses.
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    // Initial heights in pixels. The equal stretch factors then share later height changes between
    // both parts.
    split->setSizes({ 400, kAccountHeight });
    // Run after the grids exist. The non-collapsible splitter parts then cannot shrink below the
    // grids' minimum heights.
    keepGridRows();
    lay->addWidget(createStatusLine(central));

    // The menus pop up at the click position mapped from the viewport, because a scroll area
    // reports its context-menu point in viewport coordinates.
    for (TQMColGrid* g : std::initializer_list<TQMColGrid*> { RateGrid, OrderGrid })
        g->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RateGrid, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& P) { pmQuote->popup(RateGrid->viewport()->mapToGlobal(P)); });
    connect(OrderGrid, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& P) { pmOrder->popup(OrderGrid->viewport()->mapToGlobal(P)); });
}

QWidget* TfrmExplorer::createQuotePanel(QWidget* Upper)
{
    pnQuote = new QWidget(Upper);
    pnQuote->setObjectName("pnQuote");
    pnQuote->setFixedWidth(kQuoteWidth);
    auto* quoteLay = new QVBoxLayout(pnQuote);
    quoteLay->setContentsMargins(0, 0, 0, 0);
    quoteLay->setSpacing(0);
    auto* header = new QWidget(pnQuote);
    header->setObjectName("pnQuoteHeader");
    auto* headerLay = new QHBoxLayout(header);
    headerLay->setContentsMargins(2, 2, 2, 2);
    cmbProListType = new QComboBox(header);
    cmbProListType->setObjectName("cmbProListType");
    cmbProListType->addItems({ u8("产品列表"), u8("产品格子") });
    headerLay->addWidget(cmbProListType);
    headerLay->addStretch(1);
    quoteLay->addWidget(header);
    auto* stackHost = new QWidget(pnQuote);
    // Stack order is 0 for the list grid and 1 for the tile panel, matching the combo item indices
    // that SetListType switches on.
    auto* stack = new QStackedLayout(stackHost);
    quoteLay->addWidget(stackHost, 1);

    pnTickGrid = new QWidget(stackHost);
    pnTickGrid->setObjectName("pnTickGrid");
    auto* gridLay = new QVBoxLayout(pnTickGrid);
    gridLay->setContentsMargins(0, 0, 0, 0);
    RateGrid = new TQMRateGrid(pnTickGrid);
    RateGrid->setObjectName("RateGrid");
    gridLay->addWidget(RateGrid);
    pnRatePanel = new QWidget(stackHost);
    pnRatePanel->setObjectName("pnRatePanel");
    auto* panelLay = new QVBoxLayout(pnRatePanel);
    panelLay->setContentsMargins(0, 0, 0, 0);
    RatePanel = new TQMRatePanel(pnRatePanel);
    RatePanel->setObjectName("RatePanel");
    panelLay->addWidget(RatePanel);
    stack->addWidget(pnTickGrid);
    stack->addWidget(pnRatePanel);
    stack->setCurrentWidget(pnTickGrid);
    // Switching the combo item swaps the stacked page and the panel width through SetListType.
    connect(cmbProListType, &QComboBox::currentIndexChanged, this, &TfrmExplorer::SetListType);
    return pnQuote;
}

QWidget* TfrmExplorer::createChartPanel(QWidget* Upper)
{
    // The chart area: its header with the bar hint and the chart buttons;
    // the chart tabs fill the rest.
    pnChart = new QWidget(Upper);
    pnChart->setObjectName("pnChart");
    auto* chartLay = new QVBoxLayout(pnChart);
    chartLay->setContentsMargins(0, 0, 0, 0);
    auto* chartHeader = new QWidget(pnChart);
    chartHeader->setObjectName("pnChartHeader");
    auto* chartHeaderLay = new QHBoxLayout(chartHeader);
    chartHeaderLay->setContentsMargins(2, 2, 2, 2);
    lblChartKHint = new QLabel(chartHeader);
    lblChartKHint->setObjectName("lblChartKHint");
    lblChartKHint->setTextFormat(Qt::RichText);
    // Texts come from showChartQuote. Both buttons stay disabled until applyRights finds a trading
    // right.
    btnSell = new QPushButton(chartHeader);
    btnSell->setObjectName("btnSell");
    btnBuy = new QPushButton(chartHeader);
    btnBuy->setObjectName("btnBuy");
    btnSell->setEnabled(false);
    btnBuy->setEnabled(false);
    chartHeaderLay->addWidget(lblChartKHint, 1);
    chartHeaderLay->addWidget(btnSell);
    chartHeaderLay->addWidget(btnBuy);
    chartLay->addWidget(chartHeader);
    // A click triggers the action, which hookChartActions connects to a new order on the active
    // chart's symbol.
    connect(btnSell, &QPushButton::clicked, actTrade_Sell, &QAction::trigger);
    connect(btnBuy, &QPushButton::clicked, actTrade_Buy, &QAction::trigger);
    ChartMng = new TQMChartXMng(pnChart);
    chartLay->addWidget(ChartMng, 1);
    return pnChart;
}

void TfrmExplorer::createAccountPages(QSplitter* Split)
{
    pgcAccount = new QTabWidget(Split);
    pgcAccount->setObjectName("pgcAccount");
    // A page has no parent until addTab reparents it to the tab widget. Its object name lets
    // TranslateWidget set the tab text.
    auto page = [this](const char* Name, const char* Caption) {
        auto* w = new QWidget;
        w->setObjectName(u8(Name));
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        pgcAccount->addTab(w, u8(Caption));
        return w;
    };
    QWidget* tsOrder = page("tsOrder", "持仓订单");
    OrderGrid = new TQMOrderGridS(tsOrder);
    OrderGrid->setObjectName("OrderGrid");
    tsOrder->layout()->addWidget(OrderGrid);
    QWidget* tsPend = page("tsPend", "委托订单");
    PendGrid = new TQMPendOrderGridS(tsPend);
    PendGrid->setObjectName("PendGrid");
    tsPend->layout()->addWidget(PendGrid);
    QWidget* tsHist = page("tsHist", "交易记录");
    tsHist->layout()->addWidget(createHistoryQuery(tsHist));
    HistGrid = new TQMHistOrderGrid(tsHist);
    HistGrid->setObjectName("HistGrid");
    tsHist->layout()->addWidget(HistGrid);
    // btnQuery exists only once createHistoryQuery above has run.
    connect(btnQuery, &QPushButton::clicked, this, &TfrmExplorer::QueryHistory);
    QWidget* tsNews = page("tsNews", "市场新闻");
    NewsGrid = new TQMRSSNewsGrid(tsNews);
    NewsGrid->setObjectName("NewsGrid");
    tsNews->layout()->addWidget(NewsGrid);
    QWidget* tsAccount = page("tsAccount", "账户信息");
    AccountGrid = new TQMAccountInfoGrid(tsAccount);
    AccountGrid->setObjectName("AccountGrid");
    tsAccount->layout()->addWidget(AccountGrid);
}

QWidget* TfrmExplorer::createHistoryQuery(QWidget* Page)
{
    auto* query = new QWidget(Page);
    query->setObjectName("pnHistQuery");
    auto* queryLay = new QHBoxLayout(query);
    queryLay->setContentsMargins(4, 2, 4, 2);
    auto* lblFrom = new QLabel(u8("开始时间 从:"), query);
    lblFrom->setObjectName("lblHistFrom");
    dtpFrom = new QDateEdit(query);
    dtpFrom->setObjectName("dtpFrom");
    dtpFrom->setDisplayFormat("yyyy-MM-dd");
    dtpFrom->setCalendarPopup(true);
    tmFrom = new QTimeEdit(query);
    tmFrom->setObjectName("tmFrom");
    tmFrom->setDisplayFormat("HH:mm:ss");
    auto* lblTo = new QLabel(u8("到"), query);
    lblTo->setObjectName("lblHistTo");
    dtpTo = new QDateEdit(query);
    dtpTo->setObjectName("dtpTo");
    dtpTo->setDisplayFormat("yyyy-MM-dd");
    dtpTo->setCalendarPopup(true);
    tmTo = new QTimeEdit(query);
    tmTo->setObjectName("tmTo");
    tmTo->setDisplayFormat("HH:mm:ss");
    btnQuery = new QPushButton(u8("检索"), query);
    btnQuery->setObjectName("btnQuery");
    for (QWidget* w :
        std::initializer_list<QWidget*> { lblFrom, dtpFrom, tmFrom, lblTo, dtpTo, tmTo, btnQuery })
        queryLay->addWidget(w);
    queryLay->addStretch(1);
    return query;
}

void TfrmExplorer::keepGridRows()
{
    // The grids keep rows in sight (with room for a horizontal scroll bar);
    // the parts around them take their minimum heights from the grids'.
    auto keepRows = [](TQMColGrid* Grid, int Rows) {
        // The height is header + rows × row height + scroll bar + both frame edges. For example, a
        // header of 20, 3 rows of 22, a scroll bar of 16 and a frame of 1 give 20 + 66 + 16 + 2 =
        // 104 px.
        Grid->setMinimumHeight(Grid->horizontalHeader()->height()
            + Rows * Grid->verticalHeader()->defaultSectionSize()
            + Grid->horizontalScrollBar()->sizeHint().height() + 2 * Grid->frameWidth());
    };
    keepRows(RateGrid, kMinQuoteRows);
    for (TQMColGrid* g :
        std::initializer_list<TQMColGrid*> { OrderGrid, PendGrid, HistGrid, NewsGrid, AccountGrid })
        keepRows(g, kMinAccountRows);
}

QWidget* TfrmExplorer::createStatusLine(QWidget* Central)
{
    pnStatus = new QWidget(Central);
    pnStatus->setObjectName("pnStatus");
    pnStatus->setFixedHeight(kStatusHeight);
    lblCustInfo = new QLabel(pnStatus);
    lblCustInfo->setObjectName("lblCustInfo");
    lblCustInfo->setTextFormat(Qt::RichText);
    // Tag 99 keeps TranslateWidget from touching this label, whose rich text comes from
    // RefreshCustInfo.
    SetObjectTag(lblCustInfo, kKeepCaptionTag);
    // Placed by hand, with no layout; placeRefreshButton sets both geometries on every resize.
    lblCustInfo->move(kStatusMargin, 0);
    btnRefresh = new QToolButton(pnStatus);
    btnRefresh->setObjectName("btnRefresh");
    // Because the button shows an action, translation skips it and the button takes the action's
    // caption.
    btnRefresh->setDefaultAction(actAccountRefresh);
    btnRefresh->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return pnStatus;
}

void TfrmExplorer::hookEvents()
{
    TAppState* app = App();
    if (!app)
        return;
    TSYSResources* res = app->Resources;
    const bool trade = canTrade();

    // Every tick from the container reaches DoTick, once StartupTimer has added this observer.
    Observer->OnUpdateTick = [this](TTickUpdateObserver*, const TTickRec& Tick) { DoTick(Tick); };

    RateGrid->SetSYSResources(res);
    RateGrid->SetProducts(app->Products);
    RatePanel->SetSYSResources(res);
    RatePanel->SetProducts(app->Products);
    RatePanel->GroupByState = false;
    RatePanel->LayoutTiles();
    OrderGrid->SetSYSResources(res);
    OrderGrid->SetProducts(app->Products);
    OrderGrid->SetAccount(app->Customer);
    OrderGrid->SetBills(app->Positions);
    PendGrid->SetSYSResources(res);
    PendGrid->SetProducts(app->Products);
    PendGrid->SetBills(app->PendingOrders);
    HistGrid->SetSYSResources(res);
    HistGrid->SetProducts(app->Products);
    HistGrid->SetHistory(app->History);
    AccountGrid->SetSYSResources(res);
    AccountGrid->SetAccount(app->Customer);

    // Selections are only remembered here. Actions read SelectedSymbol and SelectedBillId later,
    // so they act on whatever a grid reported last.
    auto selectSymbol = [this](QObject*, const std::string& Symbol) { SelectedSymbol = Symbol; };
    RateGrid->OnSymbolSelected = selectSymbol;
    RatePanel->OnSymbolSelected = selectSymbol;
    auto selectBill = [this](QObject*, const std::string& BillId, const std::string& Type) {
        SelectedBillId = BillId;
        SelectedBillType = Type;
    };
    OrderGrid->OnBillSelected = selectBill;
    PendGrid->OnBillSelected = selectBill;
    // Without a trading right these hooks stay unset, so a double click or a close request in the
    // grids opens no order dialog.
    if (trade) {
        auto order = [this](QObject*, const std::string& Symbol, TTradeType) { OpenNewOrder(Symbol); };
        RateGrid->OnSymbolTrade = order;
        RatePanel->OnSymbolTrade = order;
        OrderGrid->OnBillCloseTradeEvent
            = [this](QObject*, const std::string& BillId) { OrderDialogHooks().CloseOrder(this, BillId); };
        OrderGrid->OnBillStopLimit = [this](QObject*, const std::string& BillId, TTradePendType) {
            OrderDialogHooks().StopLimit(this, BillId);
        };
        PendGrid->OnBillPendViewEvent
            = [this](QObject*, const std::string& BillId) { OrderDialogHooks().PendingOrder(this, BillId); };
    }

    if (TClientTrading* t = app->Trading) {
        t->OnProductsChanged = [this](TClientTrading*) {
            // The product list is read from the application state when the event comes, so a
            // replaced list reaches the quote grid.
            if (App())
                RateGrid->SetProducts(App()->Products);
        };
        t->OnCustomerChanged = [this](TClientTrading*) {
            RefreshCaption();
            AccountGrid->RefreshValues();
            RefreshCustInfo();
        };
        t->OnPositionsChanged = [this](TClientTrading*) { OrderGrid->Refill(); };
        t->OnPendingChanged = [this](TClientTrading*) { PendGrid->Refill(); };
        t->OnHistoryChanged = [this](TClientTrading*) { HistGrid->Refill(); };
        // The session-end message goes through Terminate, which closes without the exit question
        // and ends the event loop.
        t->OnPostMessage = [this](TClientTrading*, int Msg) {
            if (Msg == kMsgSessionEnd)
                Terminate();
        };
    }
}

bool TfrmExplorer::canTrade() const
{
    TAppState* app = App();
    // Trading is granted only when bCanTrade equals 1. No application state or no customer means
    // no trading.
    return app && app->Customer && app->Customer->bCanTrade == 1;
}

void TfrmExplorer::applyRights()
{
    TAppState* app = App();
    const bool trade = canTrade();
    // Pending orders are allowed unless the system parameter disables them, and they stay allowed
    // when there are no parameters. actTradePend_New2 is enabled from this alone, without the
    // trading right.
    const bool pend = !(app && app->SysParams && app->SysParams->GetParamBool(kParamDisablePendBill, false));
    for (QAction* a : { actTrade_New, actTrade_Close, actTrade_StopLimitDel, actTrade_Sell, actTrade_Buy })
        a->setEnabled(trade);
    btnSell->setEnabled(trade);
    btnBuy->setEnabled(trade);
    actTradePend_New->setEnabled(trade && pend);
    actTradePend_New2->setEnabled(pend);
}

void TfrmExplorer::RefreshCaption()
{
    TAppState* app = App();
    if (!app || !app->Customer)
        return;
    const TCustomerItem& c = *app->Customer;
    const std::string soft = app->Distribution ? GbkToUtf8(app->Distribution->SoftName) : std::string();
    // An itype of 0 reads as a practice account and any other value as live. The resource texts
    // replace the built-in ones when resources exist.
    std::string type = c.itype == 0 ? "模拟账户" : "实盘账户";
    if (app->Resources)
        type = c.itype == 0 ? app->Resources->GetResUtf8("", "PRACTICE", "模拟账户")
                            : app->Resources->GetResUtf8("", "LIVE", "实盘账户");
    // The order is program name, account type in parentheses, then the identifier with the
    // holder's name in parentheses, all converted from GBK.
    setWindowTitle(QString::fromStdString(
        FormatS("%s (%s) %s(%s)", { soft, type, GbkToUtf8(c.CustId), GbkToUtf8(c.FirstName) })));
}

void TfrmExplorer::RefreshCustInfo()
{
    TAppState* app = App();
    if (!app || !app->Customer || !app->SysParams)
        return;
    // The full line is kept so that placeRefreshButton can refit it at any width.
    CustInfoHtml = QString::fromStdString(AccountLineHtml(*app->Customer, *app->SysParams));
    placeRefreshButton();
}

// The refresh button keeps its place at the right end of the status panel;
// the account line gets the room left of it, made to fit by
// FitAccountLine.
void TfrmExplorer::placeRefreshButton()
{
    // As tall as the button and the line need in the fonts in use (a
    // machine's Chinese font can be taller than the usual 22 px).
    const int h
        = std::max({ kStatusHeight, btnRefresh->sizeHint().height(), lblCustInfo->sizeHint().height() });
    if (pnStatus->height() != h)
        pnStatus->setFixedHeight(h);
    const int w = btnRefresh->sizeHint().width();
    // x never goes left of the margin. For example, a 300 px panel, a 60 px button and a margin of
    // 4 give x = 236, while a 50 px panel gives x = 4.
    const int x = std::max(pnStatus->width() - w - kStatusMargin, kStatusMargin);
    btnRefresh->setGeometry(x, 0, w, h);
    // The line's room ends one margin before the button, so in the example above it is 236 − 8 =
    // 228 px.
    const int room = std::max(x - 2 * kStatusMargin, 0);
    // Measure sets the label's text to take its width, so the chosen text is set again right
    // after.
    const QString line = FitAccountLine(CustInfoHtml, room, [this](const QString& Html) {
        lblCustInfo->setText(Html);
        return lblCustInfo->sizeHint().width();
    });
    lblCustInfo->setText(line);
    // A shortened line carries the full line as its tool tip; a line that fits has none.
    lblCustInfo->setToolTip(line == CustInfoHtml ? QString() : CustInfoHtml);
    // At least 1 px wide, even when the room is 0.
    lblCustInfo->setGeometry(
        kStatusMargin, 0, std::min(lblCustInfo->sizeHint().width(), std::max(room, 1)), h);
}

namespace {

// One piece of the account line: markup, a run of spaces, a figure in
// bold, or a caption (cut by whole characters and entities).
struct TLinePart {
    enum TKind { Markup, Space, Figure, Caption } Kind;
    QString Html;
    QStringList Units; // of a caption
};

std::vector<TLinePart> splitAccountLine(const QString& Html)
{
    // The alternatives are tried in order: a bold figure, any other tag, a run of spaces or
    // &nbsp;, an entity, then a single other character. Because bold is tried first and matching
    // ignores case, the <B>…</B> figures from AccountLineHtml are never split.
    static const QRegularExpression token(
        QStringLiteral("(<b>.*?</b>)|(<[^>]*>)|((?:&nbsp;|\\s)+)|(&[#a-z0-9]+;)|([^<&\\s])"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    std::vector<TLinePart> parts;
    for (auto it = token.globalMatch(Html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength(1))
            parts.push_back({ TLinePart::Figure, m.captured(1), {} });
        else if (m.capturedLength(2))
            parts.push_back({ TLinePart::Markup, m.captured(2), {} });
        else if (m.capturedLength(3))
            parts.push_back({ TLinePart::Space, m.captured(3), {} });
        else {
            // Only one of groups 4 and 5 matched, so this is that single unit. Consecutive units
            // join the current caption.
            const QString unit = m.captured(4) + m.captured(5);
            if (parts.empty() || parts.back().Kind != TLinePart::Caption)
                parts.push_back({ TLinePart::Caption, {}, {} });
            parts.back().Units << unit;
        }
    }
    // A space inside a caption ("Free margin") belongs to it.
    std::vector<TLinePart> merged;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // A single space between two captions is folded into the first caption as a unit, so a
        // caption of several words is counted and cut as one.
        if (parts[i].Kind == TLinePart::Space && !merged.empty() && merged.back().Kind == TLinePart::Caption
            && i + 1 < parts.size() && parts[i + 1].Kind == TLinePart::Caption) {
            merged.back().Units << QStringLiteral(" ");
            merged.back().Units << parts[i + 1].Units;
            ++i;
            continue;
        }
        merged.push_back(parts[i]);
    }
    return merged;
}

// The line with gaps of Gap spaces between the figures and captions of at
// most Keep units (-1: whole; 0: none).
QString joinAccountLine(const std::vector<TLinePart>& Parts, int Gap, int Keep)
{
    QString out;
    for (std::size_t i = 0; i < Parts.size(); ++i) {
        const TLinePart& p = Parts[i];
        switch (p.Kind) {
        case TLinePart::Markup:
        case TLinePart::Figure:
            out += p.Html;
            break;
        case TLinePart::Space: {
            // the gap after a figure separates two figures; one before a
            // figure follows its caption
            const bool betweenFigures = i > 0 && Parts[i - 1].Kind == TLinePart::Figure;
            // With captions dropped (Keep 0), the space after a caption goes too, so the figure
            // does not start with a gap.
            const bool afterDroppedCaption = Keep == 0 && i > 0 && Parts[i - 1].Kind == TLinePart::Caption;
            if (afterDroppedCaption)
                break;
            // Gaps after a figure are rebuilt as Gap non-breaking spaces; any other gap keeps its
            // own markup.
            out += betweenFigures ? QStringLiteral("&nbsp;").repeated(Gap) : p.Html;
            break;
        }
        case TLinePart::Caption:
            // Units are kept up to Keep, followed by one ellipsis character. For example, Keep 2
            // on a four-unit caption gives its first two units and the ellipsis, while Keep 0
            // drops the caption entirely.
            if (Keep < 0 || p.Units.size() <= Keep)
                out += p.Units.join(QString());
            else if (Keep > 0)
                out += QStringList(p.Units.mid(0, Keep)).join(QString()) + QChar(0x2026);
            break;
        }
    }
    return out;
}

} // namespace

QString FitAccountLine(const QString& Html, int Width, const std::function<int(const QString&)>& Measure)
{
    // Tried in order: the line as it is, then figure gaps cut to 2 and then 1 space with whole
    // captions, then shortened captions.
    if (Measure(Html) <= Width)
        return Html;
    const std::vector<TLinePart> parts = splitAccountLine(Html);
    for (int gap : { 2, 1 }) {
        const QString line = joinAccountLine(parts, gap, -1);
        if (Measure(line) <= Width)
            return line;
    }
    // The captions lose their ends, all to the same length: the longest
    // length that fits.
    int longest = 0;
    for (const TLinePart& p : parts)
        if (p.Kind == TLinePart::Caption)
            longest = std::max(longest, static_cast<int>(p.Units.size()));
    // A binary search for the largest Keep that fits, from 0 to one less than the longest caption,
    // since a larger Keep would cut nothing. For example, with a longest caption of 5, lo = 0 and
    // hi = 4, so the first mid is 2 and the next is 3 or 1. If nothing fits, lo stays 0 and every
    // caption is dropped.
    int lo = 0, hi = longest - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (Measure(joinAccountLine(parts, 1, mid)) <= Width)
            lo = mid;
        else
            hi = mid - 1;
    }
    // The result can still be wider than Width; the label's geometry then clips it.
    return joinAccountLine(parts, 1, std::max(lo, 0));
}

void TfrmExplorer::SetListType(int Index)
{
    // Both panels share the stacked layout of stackHost, their common parent.
    auto* stack = static_cast<QStackedLayout*>(pnTickGrid->parentWidget()->layout());
    if (Index == 0) {
        pnQuote->setFixedWidth(350);
        stack->setCurrentWidget(pnTickGrid);
    } else if (Index == 1) {
        pnQuote->setFixedWidth(220);
        stack->setCurrentWidget(pnRatePanel);
        // The tiles are laid out again for the panel's new width once it is shown.
        RatePanel->LayoutTiles();
    }
}

QString NewsFeedAddress(int LanguageCode)
{
    // Language code 1 is treated as Chinese; any other code gets the English feed.
    const bool chinese = LanguageCode == 1;
    // Read from the client configuration file on every call. A missing key falls back to the
    // built-in feed address for the language.
    const TIniFile ini(TClientConfig::CntConfigFileName());
    const std::string address = ini.ReadString(
        "Client", chinese ? "NewsFeed" : "NewsFeedEn", chinese ? kNewsFeedChinese : kNewsFeedEnglish);
    return QString::fromStdString(GbkToUtf8(address)).trimmed();
}

void TfrmExplorer::createNews()
{
    TAppState* app = App();
    NewsGrid->SetSYSResources(app ? app->Resources : nullptr);
    // Without resources the language code defaults to 1.
    NewsGrid->SetFeedAddress(NewsFeedAddress(app && app->Resources ? app->Resources->LanguageCode() : 1));
    if (app && app->Config) {
        const TClientConfig& c = *app->Config;
        NewsGrid->SetProxy({ c.ProxyIs, QString::fromStdString(c.ProxyHost), c.ProxyPort,
            QString::fromStdString(c.ProxyUser), QString::fromStdString(c.ProxyPassword) });
    }
}

void TfrmExplorer::createChartArea()
{
    TAppState* app = App();
    if (app && app->Config) {
        const TClientConfig& c = *app->Config;
        TChartConnection& n = ChartMng->Connection;
        n.Host = c.TickCenter_Host;
        n.Port = c.TickCenter_Port;
        n.ProxyType = static_cast<uint8_t>(c.ProxyIs);
        n.ProxyHost = c.ProxyHost;
        n.ProxyPort = c.ProxyPort;
        n.ProxyUser = c.ProxyUser;
        n.ProxyPassword = c.ProxyPassword;
    }
    if (app && app->SysParams)
        ChartMng->TimeZone = app->SysParams->ServerTimeZone();
    if (app) {
        ChartMng->Resources = app->Resources;
        ChartMng->TickStore = app->TickContainer;
    }
    // Trading from the chart is hooked only with a trading right, like the grids' trade hooks.
    if (canTrade())
        ChartMng->OnSymbolTrade
            = [this](TQMChartXMng*, const std::string& Symbol, bool) { OpenNewOrder(Symbol); };
    ChartMng->OnSymbolShowKLineEvent
        = [this](TQMChartXMng*, const std::string&, double O, double H, double L, double C, double T) {
              // Prices use the active chart's digits, or 2 when no chart is active.
              const TfrmStockChart* f = ChartMng->ActiveChart();
              lblChartKHint->setText(BarHintHtml(f ? f->Digits : 2, O, H, L, C, T));
          };
    ChartMng->CreateStartTab();
    hookChartActions();
}

void TfrmExplorer::hookChartActions()
{
    auto onChart = [this](QAction* A, std::function<void(TfrmStockChart&)> Do) {
        // Each chart action does nothing while no chart tab is active.
        connect(A, &QAction::triggered, this, [this, Do = std::move(Do)] {
            if (TfrmStockChart* f = ChartMng->ActiveChart())
                Do(*f);
        });
    };
    connect(actChart, &QAction::triggered, this, [this] {
        // The quote grid's own selection is preferred, and the last remembered symbol is used when
        // the grid has none.
        std::string symbol = RateGrid->SelectedSymbol();
        if (symbol.empty())
            symbol = SelectedSymbol;
        if (!IsChartlessSymbol(symbol))
            OpenChart(symbol, kPeriodM30);
    });
    for (QAction* a : actChartPeriods) {
        const int minutes = ObjectTag(a);
        // The minutes taken from the tag set the period through the chart manager.
        connect(a, &QAction::triggered, this, [this, minutes] { ChartMng->SetPeriod(minutes); });
    }
    for (QAction* a : actChartTools) {
        const std::string name = a->objectName().toStdString();
        const int tag = ObjectTag(a);
        if (name == "actChart_CrossHairs")
            onChart(a, [](TfrmStockChart& F) { F.SetShowCursor(true); });
        else if (name == "actChart_Remove")
            onChart(a, [](TfrmStockChart& F) { F.ShowIndicatorList(); });
        else if (name == "actChart_Zoomin" || name == "actChart_Zoomout") {
            const bool in = name == "actChart_Zoomin";
            // Only while the chart area has the focus: the arrows move
            // through the grids elsewhere.
            a->setShortcut(in ? Qt::Key_Up : Qt::Key_Down);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            ChartMng->addAction(a);
            onChart(a, [in](TfrmStockChart& F) { in ? F.ZoomIn() : F.ZoomOut(); });
        } else if (name.starts_with("actChart_StockBar"))
            onChart(a, [tag](TfrmStockChart& F) { F.SetKStyle(tag); });
        else if (name == "actChart_Option")
            connect(a, &QAction::triggered, this, [this] { ChartMng->ConfigureIndicators(); });
        else
            onChart(a, [tag](TfrmStockChart& F) { F.StartDrawing(tag); });
    }
    auto trade = [this] {
        if (TfrmStockChart* f = ChartMng->ActiveChart())
            OpenNewOrder(f->Symbol);
    };
    connect(actTrade_Sell, &QAction::triggered, this, trade);
    connect(actTrade_Buy, &QAction::triggered, this, trade);
    auto chartRequest = [this](QObject*, const std::string& Symbol) { OpenChart(Symbol, kPeriodM30); };
    RateGrid->OnSymbolNewChart = chartRequest;
    RatePanel->OnSymbolNewChart = chartRequest;
}

void TfrmExplorer::OpenChart(const std::string& Symbol, int Period)
{
    TAppState* app = App();
    TProductItem* p = nullptr;
    // Only a known product opens a chart. An empty symbol, a missing list or an unknown symbol
    // returns silently.
    if (!app || !app->Products || Symbol.empty() || !app->Products->FindProduct(Symbol, p) || !p)
        return;
    // The request has room for 11 characters of the data symbol: a longer
    // one would ask for another product's history.
    if (p->DSymbol.size() > 11) {
        ShowInfo(this, Utf8ToGbk(FormatS("%s: 图表数据代码过长, 无法打开图表", { GbkToUtf8(p->DSymbol) })));
        return;
    }
    ChartMng->ShowSymbol(p->sName, p->Symbol, Period, p->Digit, p->DSymbol);
}

QString TfrmExplorer::BarHintHtml(
    int Digits, double Open, double High, double Low, double Close, double DateTime)
{
    static const char* const fmt
        = "开:<b>%s</B>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;高:<b>%s</B>&nbsp;&nbsp;&nbsp;&nbsp;"
          "&nbsp;&nbsp;低:<b>%s</B>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;收:<b>%s</B>&nbsp;&nbsp;"
          "&nbsp;&nbsp;&nbsp;&nbsp;时间:<b>%s</B>";
    // Each of the four prices uses the chart's digits; the time uses its own pattern.
    auto price = [Digits](double V) { return FormatPrice(Digits, false, "", V); };
    return QString::fromStdString(FormatS(fmt,
        { price(Open), price(High), price(Low), price(Close),
            FormatDateTime("yyyy.mm.dd hh:nn", DateTime) }));
}

void TfrmExplorer::showChartQuote(double Bid, double Ask, int Digits)
{
    // A new text lays the tool bar out again; most quotes move one price.
    auto show = [](QPushButton* Button, const QString& Text) {
        if (Button->text() != Text)
            Button->setText(Text);
    };
    show(btnSell, SellCaption + " " + QString::fromStdString(FormatPrice(Digits, false, "", Bid)));
    show(btnBuy, BuyCaption + " " + QString::fromStdString(FormatPrice(Digits, false, "", Ask)));
}

void TfrmExplorer::StartupTimer()
{
    tmrStart.stop();
    // Startup runs once, even if the timer fires again.
    if (m_started)
        return;
    m_started = true;
    TAppState* app = App();
    if (!app)
        return;
    // The observer and the tap are in place before ConnectQuotes, so the first quotes already pass
    // through them.
    app->RegisterQuoteListeners();
    if (app->TickContainer) {
        app->TickContainer->AddListener(Observer.get());
        if (TTickLink* link = app->TickContainer->Link()) {
            // The link's current receiver is kept as the store. The tap forwards each message to
            // it, and the destructor puts it back.
            m_quoteStore = link->Receiver();
            m_quoteTap = std::make_unique<TQuoteMessageTap>(*this);
            link->SetReceiver(m_quoteTap.get());
        }
    }
    app->ConnectQuotes(true);
    if (app->Trading)
        app->Trading->NotifyReady();
    // The first product's chart, then the news's first fetch.
    if (app->Products && app->Products->Count() > 0) {
        const std::string symbol = app->Products->Items(0)->Symbol;
        // The chart opens with the M30 period, the same period the period actions start checked
        // at.
        OpenChart(symbol, kPeriodM30);
        // Opening ran the event loop: the list may have changed.
        if (const TProductItem* p = app->Products->ProductOf(symbol))
            showChartQuote(p->Bid, p->Ask, p->Digit);
    }
    NewsGrid->StartNews(true);
    // Shown only when BatchCloseAll allows closing all positions at once.
    actTrade_CloseALL->setVisible(app->BatchCloseAll());
}

void TfrmExplorer::DoTick(const TTickRec& Tick)
{
    ++TickCount;
    RateGrid->ShowTick(Tick);
    RatePanel->ShowTick(Tick);
    ChartMng->DispatchTick(Tick);
    // The sell and buy buttons follow only the active chart's symbol, compared with SameText.
    if (const TfrmStockChart* f = ChartMng->ActiveChart(); f && SameText(Tick.SymbolView(), f->Symbol))
        showChartQuote(Tick.Bid, Tick.Ask, f->Digits);
    TAppState* app = App();
    if (!app)
        return;
    const bool bills = (app->Positions && app->Positions->Count() > 0)
        || (app->PendingOrders && app->PendingOrders->Count() > 0);
    // Without positions or pending orders, the account grids and the status line need no update
    // for a tick.
    if (!bills)
        return;
    if (app->Customer)
        app->Customer->RecalcIfChanged();
    // m_accountTicks holds at most one tick per symbol, the latest one. For example, three ticks
    // for one symbol within a message leave a single entry.
    auto same = [&Tick](const TTickRec& T) { return SameText(T.SymbolView(), Tick.SymbolView()); };
    if (auto it = std::find_if(m_accountTicks.begin(), m_accountTicks.end(), same);
        it != m_accountTicks.end())
        *it = Tick;
    else
        m_accountTicks.push_back(Tick);
    // Inside a quote message the tap shows the collected ticks once the message is done; outside
    // one, they are shown now.
    if (!m_inQuoteMessage)
        showAccountQuotes();
}

void TfrmExplorer::showAccountQuotes()
{
    if (m_accountTicks.empty())
        return;
    // Cleared explicitly because a moved-from vector is left valid but in an unspecified state.
    const std::vector<TTickRec> ticks = std::move(m_accountTicks);
    m_accountTicks.clear();
    for (const TTickRec& t : ticks) {
        OrderGrid->ShowTick(t);
        PendGrid->ShowTick(t);
    }
    AccountGrid->RefreshValues();
    TAppState* app = App();
    // The line is rich text: laid out again only when a figure changed.
    if (app && app->Customer && app->SysParams
        && QString::fromStdString(AccountLineHtml(*app->Customer, *app->SysParams)) != CustInfoHtml)
        RefreshCustInfo();
}

void TfrmExplorer::OpenNewOrder(const std::string& Symbol)
{
    TAppState* app = App();
    if (!canTrade() || !app || !app->Products || Symbol.empty())
        return;
    TProductItem* p = nullptr;
    // Only a product whose State is 1 opens the order dialog; any other state returns silently.
    if (!app->Products->FindProduct(Symbol, p) || !p || p->State != 1)
        return;
    OrderDialogHooks().NewOrder(this, Symbol, false);
}

bool TfrmExplorer::isPosition(const std::string& BillId) const
{
    TCustBillItem* b = nullptr;
    return !BillId.empty() && App() && App()->Positions && App()->Positions->FindBill(BillId, b) && b;
}

bool TfrmExplorer::isPending(const std::string& BillId) const
{
    TCustBillItem* b = nullptr;
    return !BillId.empty() && App() && App()->PendingOrders && App()->PendingOrders->FindBill(BillId, b) && b;
}

// Returns the selected bill while it is still an open position. Otherwise, with FirstWhenNone, it
// returns the first position read under the list's mutex, after counting again because the list
// can empty in between.
std::string TfrmExplorer::positionForAction(bool FirstWhenNone) const
{
    if (isPosition(SelectedBillId))
        return SelectedBillId;
    TAppState* app = App();
    if (FirstWhenNone && app && app->Positions && app->Positions->Count() > 0) {
        std::lock_guard lock(app->Positions->Mutex());
        if (app->Positions->Count() > 0)
            return app->Positions->Items(0)->BillId;
    }
    return {};
}

void TfrmExplorer::tradeNew()
{
    std::string symbol = RateGrid->SelectedSymbol();
    if (symbol.empty())
        symbol = SelectedSymbol;
    OpenNewOrder(symbol);
}

void TfrmExplorer::tradeNew2()
{
    const std::string bill = positionForAction(false);
    TCustBillItem* b = nullptr;
    if (!bill.empty() && App()->Positions->FindBill(bill, b) && b) {
        OpenNewOrder(b->Symbol);
        return;
    }
    // With no selected position, the order falls back to the quote selection.
    tradeNew();
}

void TfrmExplorer::tradePendNew(const std::string& Symbol)
{
    if (Symbol.empty())
        return;
    OrderDialogHooks().NewOrder(this, Symbol, true);
}

void TfrmExplorer::tradeClose()
{
    const std::string bill = positionForAction(true);
    if (!bill.empty())
        OrderDialogHooks().CloseOrder(this, bill);
}

void TfrmExplorer::tradeStopLimitDel()
{
    // A selected position edits its stop and limit, and a selected pending order opens the pending
    // dialog. With neither, the first position's stop and limit are edited.
    if (isPosition(SelectedBillId)) {
        OrderDialogHooks().StopLimit(this, SelectedBillId);
        return;
    }
    if (isPending(SelectedBillId)) {
        OrderDialogHooks().PendingOrder(this, SelectedBillId);
        return;
    }
    const std::string first = positionForAction(true);
    if (!first.empty())
        OrderDialogHooks().StopLimit(this, first);
}

void TfrmExplorer::tradeCloseAll()
{
    TAppState* app = App();
    // One request closes every position of the account.
    if (app && app->Trading && app->Customer)
        app->Trading->CloseAll(app->Customer->CustId);
}

void TfrmExplorer::QueryHistory()
{
    TAppState* app = App();
    if (!app || !app->Trading || !app->Customer || !app->History)
        return;
    const double from = dateOf(dtpFrom->date(), tmFrom->time());
    const double to = dateOf(dtpTo->date(), tmTo->time());
    // Type 0 is passed. The grid refills only when the query reports success.
    if (app->Trading->QueryHistoryRange(app->Customer->CustId, 0, *app->History, from, to))
        HistGrid->Refill();
}

void TfrmExplorer::Terminate()
{
    // Set before close, so closeEvent skips the exit question.
    m_terminated = true;
    close();
    QCoreApplication::exit(0);
}

void TfrmExplorer::closeEvent(QCloseEvent* E)
{
    if (!m_terminated) {
        TAppState* app = App();
        const std::string title = QApplication::applicationDisplayName().toStdString();
        const std::string fmt = app && app->Resources
            ? app->Resources->GetResUtf8("", "ResSigoffSysConfirmMessage", "Are you sure exit the %s ?")
            : std::string("Are you sure exit the %s ?");
        // Answering no ignores the event, so the window stays open.
        if (!AskYesNo(this, Utf8ToGbk(FormatS(fmt, { title })))) {
            E->ignore();
            return;
        }
    }
    E->accept();
}

bool TfrmExplorer::event(QEvent* E)
{
    // Quote messages come faster than frames; each would otherwise draw the
    // grids and the chart that it changed.
    if (E->type() == QEvent::UpdateRequest) {
        // The time since the last handled update; the first update always passes. For example, 5
        // ms after the last frame the request is swallowed, and m_frameTimer reposts it kFrameMs −
        // 5 ms later.
        const qint64 since = m_frameClock.isValid() ? m_frameClock.elapsed() : kFrameMs;
        if (since < kFrameMs) {
            if (!m_frameTimer.isActive())
                m_frameTimer.start(static_cast<int>(kFrameMs - since));
            // Requests arriving while the timer runs are swallowed too. The single posted request
            // then does all of their drawing.
            return true;
        }
        m_frameClock.start();
    }
    return QMainWindow::event(E);
}

void TfrmExplorer::showEvent(QShowEvent* E)
{
    QMainWindow::showEvent(E);
    // The line is fitted once the window has its real size.
    RefreshCustInfo();
}

void TfrmExplorer::resizeEvent(QResizeEvent* E)
{
    QMainWindow::resizeEvent(E);
    // The refresh button and the account line are refitted to the new width.
    placeRefreshButton();
}

} // namespace zeb
