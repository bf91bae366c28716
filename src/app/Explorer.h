#pragma once
// TfrmExplorer: the main window. Quote list and tiles, the position,
// pending, history and account grids, the account line, the trading actions
// and their menus; wired to the trading service's change events and to the
// quote store through one observer. Closing asks first; push 108 ends the
// application without asking.

#include "model/TickContainer.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTimeEdit;
class QToolBar;
class QToolButton;

namespace zeb {

class TQMRateGrid;
class TQMRatePanel;
class TQMOrderGridS;
class TQMPendOrderGridS;
class TQMHistOrderGrid;
class TQMAccountInfoGrid;
class TQMRSSNewsGrid;
class TQMChartXMng;
class TfrmMessages;
class TCustomerItem;
class TSYSParams;

// The order dialogs the window opens (filled by OrderDialogs()). Bill
// numbers and symbols are GBK.
struct TOrderDialogHooks {
    std::function<void(QWidget* Owner, const std::string& Symbol, bool Pending)> NewOrder;
    std::function<void(QWidget* Owner, const std::string& BillId)> CloseOrder;
    std::function<void(QWidget* Owner, const std::string& BillId)> StopLimit;
    std::function<void(QWidget* Owner, const std::string& BillId)> PendingOrder;
};
TOrderDialogHooks& OrderDialogHooks();

// The caption of figure N of the account line (0 account, 1 balance, 2
// equity, 3 floating profit, 4 usable margin, 5 used margin, 6 risk ratio) in
// the language chosen; UTF-8.
std::string AccountLineCaption(int Figure);

// The account line: the HTML of lblCustInfo for these figures; red when
// the risk ratio is not 0 and below Account_ForceSell + 20.
std::string AccountLineHtml(const TCustomerItem& Customer, TSYSParams& SysParams);

// The news feeds when "CntConfig.ini" names none ([Client] NewsFeed for
// Simplified Chinese, NewsFeedEn for every other language): China News
// Service's finance channel and BBC News' business channel.
inline constexpr const char* kNewsFeedChinese = "https://www.chinanews.com.cn/rss/finance.xml";
inline constexpr const char* kNewsFeedEnglish = "https://feeds.bbci.co.uk/news/business/rss.xml";
// The feed of a language code of the text resources.
QString NewsFeedAddress(int LanguageCode);

class TfrmExplorer : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 971;
    static constexpr int kQuoteWidth = 400;
    static constexpr int kAccountHeight = 231;
    static constexpr int kStatusHeight = 22; // at least; taller when its font needs it
    static constexpr int kStatusMargin = 4;
    // Rows of the quote list and of the account grids that stay in sight
    // however small the window.
    static constexpr int kMinQuoteRows = 3;
    static constexpr int kMinAccountRows = 2;
    static constexpr int kStartDelay = 2000;

    explicit TfrmExplorer(QWidget* Parent = nullptr);
    ~TfrmExplorer() override;

    // The new-order dialog for Symbol, when the customer may trade and the
    // product is open.
    void OpenNewOrder(const std::string& Symbol);
    // The quote handler.
    void DoTick(const TTickRec& Tick);
    // The first and only tick of the start-up timer.
    void StartupTimer();
    void RefreshCaption();
    void RefreshCustInfo();
    void SetListType(int Index);
    void QueryHistory();
    // The chart of a product (by its trading symbol) in the chart area.
    void OpenChart(const std::string& Symbol, int Period);
    // The bar hint for a bar under the cursor (prices with Digits decimals).
    static QString BarHintHtml(
        int Digits, double Open, double High, double Low, double Close, double DateTime);
    // True once push 108 ended the application.
    bool Terminated() const { return m_terminated; }
    // Ends the application without asking (push 108).
    void Terminate();

    std::string SelectedSymbol;
    std::string SelectedBillId;
    std::string SelectedBillType;
    // The account line as built; lblCustInfo shows it fitted to its room.
    QString CustInfoHtml;
    // Quote records handled so far.
    int TickCount = 0;
    QString SellCaption;
    QString BuyCaption;
    std::unique_ptr<TTickUpdateObserver> Observer;
    QTimer tmrStart;

    // Actions of the trading half.
    QAction* actTrade_New;
    QAction* actTrade_New2;
    QAction* actTradePend_New;
    QAction* actTradePend_New2;
    QAction* actTrade_Close;
    QAction* actTrade_StopLimitDel;
    QAction* actTrade_CloseALL;
    QAction* actAccountRefresh;
    QAction* actSysExit;
    // Account, chart and tool actions, enabled by the chart and account half.
    QAction* actAccountInfo;
    QAction* actAccountPwd;
    QAction* actAccountRpt1;
    QAction* actAccountRpt2;
    QAction* actAccountRpt3;
    QAction* actSysMessages;
    QAction* actSysAbout;
    QAction* actTrade_Sell;
    QAction* actTrade_Buy;
    QAction* actChart;
    std::vector<QAction*> actChartPeriods; // M1 .. MN
    std::vector<QAction*> actChartTools;

    QComboBox* cmbProListType;
    QWidget* pnQuote;
    QWidget* pnTickGrid;
    QWidget* pnRatePanel;
    QWidget* pnChart;
    QLabel* lblChartKHint;
    QPushButton* btnSell;
    QPushButton* btnBuy;
    TQMChartXMng* ChartMng;
    TQMRateGrid* RateGrid;
    TQMRatePanel* RatePanel;
    QTabWidget* pgcAccount;
    TQMOrderGridS* OrderGrid;
    TQMPendOrderGridS* PendGrid;
    TQMHistOrderGrid* HistGrid;
    TQMAccountInfoGrid* AccountGrid;
    TQMRSSNewsGrid* NewsGrid;
    QDateEdit* dtpFrom;
    QTimeEdit* tmFrom;
    QDateEdit* dtpTo;
    QTimeEdit* tmTo;
    QPushButton* btnQuery;
    QWidget* pnStatus;
    QLabel* lblCustInfo;
    QToolButton* btnRefresh;
    QMenu* pmOrder; // pop-up menu of the position grid
    QMenu* pmQuote; // pop-up menu of the quote list
    QAction* miPay; // "银商转账"
    QAction* miPay2; // "农行托管"
    QAction* miCalc;
    QAction* miNotepad;
    TfrmMessages* dlgMessages = nullptr; // "系统广播", hidden until there are messages
    // miPay ("银商转账") or, with Custody, miPay2 ("农行托管"); false when the
    // account may not use it.
    static bool OpenFundPage(bool Custody);

protected:
    bool event(QEvent* E) override;
    void closeEvent(QCloseEvent* E) override;
    void showEvent(QShowEvent* E) override;
    void resizeEvent(QResizeEvent* E) override;

private:
    void createActions();
    void createAccountCommands();
    void createMenus();
    void createToolBars();
    void createViews();
    // The parts of the window createViews puts together.
    QWidget* createQuotePanel(QWidget* Upper);
    QWidget* createChartPanel(QWidget* Upper);
    void createAccountPages(QSplitter* Split);
    QWidget* createHistoryQuery(QWidget* Page);
    void keepGridRows();
    QWidget* createStatusLine(QWidget* Central);
    void hookEvents();
    void applyRights();
    void placeRefreshButton();
    bool canTrade() const;
    // The selected open position, else the first one; empty when none.
    std::string positionForAction(bool FirstWhenNone) const;
    bool isPosition(const std::string& BillId) const;
    bool isPending(const std::string& BillId) const;

    void tradeNew();
    void tradeNew2();
    void tradePendNew(const std::string& Symbol);
    void tradeClose();
    void tradeStopLimitDel();
    void tradeCloseAll();
    void createNews();
    void createChartArea();
    void hookChartActions();
    void showChartQuote(double Bid, double Ask, int Digits);
    // The position, pending and account grids and the account line for the
    // quotes since they were last shown: once per quote message, after the
    // store has applied the whole of it.
    void showAccountQuotes();

    // Between the quote connection and the store while the window listens.
    class TQuoteMessageTap;
    std::unique_ptr<TQuoteMessageTap> m_quoteTap;
    TTickReceiver* m_quoteStore = nullptr;
    bool m_inQuoteMessage = false;
    // The window is drawn at most once a frame: an update asked for sooner
    // waits for the frame's end.
    static constexpr int kFrameMs = 16;
    QElapsedTimer m_frameClock;
    QTimer m_frameTimer;
    // The newest quote of each product with bills, not shown yet.
    std::vector<TTickRec> m_accountTicks;

    bool m_terminated = false;
    bool m_started = false;
};

// The account line made to fit Width as Measure measures it: as it is;
// else with smaller gaps between the figures; else with every caption cut
// to the same length, down to none, the figures always whole.
QString FitAccountLine(const QString& Html, int Width, const std::function<int(const QString&)>& Measure);

} // namespace zeb
