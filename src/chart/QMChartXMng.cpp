/*
 * Each tab sheet wraps one stock-chart frame, and prepare wires every frame to the manager's
 * settings, callbacks and shared indicator set before the frame loads anything. ShowSymbol reuses
 * an empty start tab or the tab with the same symbol and period. ConfigureIndicators and the set's
 * change callback recompile every tab, and DispatchTick hands each quote to all frames. Closing
 * never removes the last tab.
 */
#include "chart/QMChartXMng.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "chart/GP.h"
#include "chart/IndicatorDialogs.h"

#include <QPointer>
#include <QTabBar>
#include <QVBoxLayout>

namespace zeb {

TQMChartTabSheet::TQMChartTabSheet(QWidget* Parent)
    : QWidget(Parent)
    , Frame(new TfrmStockChart(this))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Frame);
}

TQMChartXMng::TQMChartXMng(QWidget* Parent, const std::string& Folder)
    : QTabWidget(Parent)
    , m_folder(Folder.empty() ? GetExeDir() : Folder)
{
    setObjectName("ChartXMng");
    setTabPosition(QTabWidget::South);
    setDocumentMode(true);
    setStyleSheet(
        "QTabBar::tab { background: rgb(192,192,192); border: 1px solid rgb(128,0,0); padding: 2px 8px; }"
        "QTabBar::tab:selected { background: rgb(192,192,192); font-weight: bold; }"
        "QTabWidget::pane { border: 1px solid rgb(128,0,0); }");
    // The load result is ignored; a missing or unreadable file leaves the set empty.
    Indicators.LoadFromFile(file(kIndicatorFile));
    connect(this, &QTabWidget::tabCloseRequested, this, &TQMChartXMng::closeTab);
    connect(this, &QTabWidget::currentChanged, this, &TQMChartXMng::tabChanged);
}

TQMChartXMng::~TQMChartXMng()
{
    // Disconnected first so that removing the tabs below does not call tabChanged and
    // OnChartActiveEvent while the manager is being destroyed.
    disconnect(this, &QTabWidget::currentChanged, this, &TQMChartXMng::tabChanged);
    // The charts refer to the set, which goes with this object: they go first.
    while (count() > 0) {
        QWidget* w = widget(0);
        removeTab(0);
        delete w;
    }
}

std::string TQMChartXMng::file(const char* Name) const
{
    return NativePath(PathJoin({ m_folder, Name }));
}

TQMChartTabSheet* TQMChartXMng::Sheet(int Index) const
{
    return qobject_cast<TQMChartTabSheet*>(widget(Index));
}

TfrmStockChart* TQMChartXMng::ActiveChart() const
{
    TQMChartTabSheet* s = Sheet(currentIndex());
    return s ? s->Frame : nullptr;
}

void TQMChartXMng::prepare(TQMChartTabSheet* Sheet)
{
    TfrmStockChart* f = Sheet->Frame;
    f->SetConnection(Connection);
    f->SetDayEnd(kDayEndSeconds);
    f->TimeZone = TimeZone;
    f->OnSymbolTrade = [this](TfrmStockChart*, const std::string& Symbol, bool IsBuy) {
        if (OnSymbolTrade)
            OnSymbolTrade(this, Symbol, IsBuy);
    };
    f->OnSymbolShowKLine = [this](TfrmStockChart*, const std::string& Symbol, double O, double H, double L,
                               double C, double T) {
        if (OnSymbolShowKLineEvent)
            OnSymbolShowKLineEvent(this, Symbol, O, H, L, C, T);
    };
    f->TickStore = TickStore;
    f->Chart->Resources = Resources;
    f->Chart->TemplateFile = file(kTemplateFile);
    f->SetIndicatorSet(&Indicators);
    // The set is shared, so a change made from any one chart recompiles the indicators of every
    // tab, not just the sender's.
    f->Chart->OnIndicatorSetChanged = [this] {
        for (int i = 0; i < count(); ++i)
            if (TQMChartTabSheet* s = this->Sheet(i))
                s->Frame->ApplyIndicators();
    };
}

void TQMChartXMng::CreateStartTab()
{
    if (count() >= kMaxTabs)
        return;
    auto* sheet = new TQMChartTabSheet(this);
    prepare(sheet);
    setCurrentIndex(addTab(sheet, QString()));
    updateCloseButtons();
}

void TQMChartXMng::ShowSymbol(const std::string& SymbolName, const std::string& Symbol, int Period,
    int Digits, const std::string& DataSymbol)
{
    // The limit is checked before the search, so with five tabs open even a call for an already
    // open symbol and period returns without activating that tab.
    if (count() >= kMaxTabs)
        return;
    for (int i = 0; i < count(); ++i) {
        TQMChartTabSheet* s = Sheet(i);
        if (s && s->Period == Period && SameText(s->Symbol, Symbol)) {
            setCurrentIndex(i);
            updateCloseButtons();
            return;
        }
    }
    TQMChartTabSheet* sheet = nullptr;
    // At start-up the single tab from CreateStartTab has an empty symbol; the first product fills
    // it instead of adding a second tab, so the count stays at one.
    if (count() == 1 && Sheet(0) && Sheet(0)->Symbol.empty())
        sheet = Sheet(0);
    else
        sheet = new TQMChartTabSheet(this);
    sheet->Symbol = Symbol;
    sheet->Period = Period;
    prepare(sheet);
    // The names are in before the history arrives, which applies them.
    sheet->Frame->Chart->IndicatorList.LoadTemplate(file(kTemplateFile));
    // If the sheet is destroyed while LoadSymbol runs, the guard turns null and nothing more is
    // done with it.
    const QPointer<TQMChartTabSheet> alive(sheet);
    sheet->Frame->LoadSymbol(SymbolName, Symbol, Period, Digits, DataSymbol);
    // Connecting runs the event loop.
    if (!alive)
        return;
    const QString caption = QString::fromStdString(GbkToUtf8(sheet->Frame->Caption()));
    int index = indexOf(sheet);
    // A new sheet only becomes a tab here, after loading, titled with the frame's caption; a
    // reused sheet just gets its new caption.
    if (index < 0)
        index = addTab(sheet, caption);
    else
        setTabText(index, caption);
    setCurrentIndex(index);
    updateCloseButtons();
}

void TQMChartXMng::SetPeriod(int Minutes)
{
    TQMChartTabSheet* s = Sheet(currentIndex());
    if (!s)
        return;
    const QPointer<TQMChartTabSheet> alive(s);
    s->Frame->ChangePeriod(Minutes);
    // The tab keeps the Symbol and Period it was opened with; only its caption follows the new
    // period.
    if (alive)
        setTabText(indexOf(s), QString::fromStdString(GbkToUtf8(s->Frame->Caption())));
}

void TQMChartXMng::DispatchTick(const TTickRec& Tick)
{
    // Every frame gets every tick; the manager does no matching by symbol.
    for (int i = 0; i < count(); ++i)
        if (TQMChartTabSheet* s = Sheet(i))
            s->Frame->ApplyQuote(Tick);
}

void TQMChartXMng::ConfigureIndicators(bool EditMode)
{
    TfrmIndicatorsCfg dialog(Indicators, Resources, EditMode, this);
    const bool ok = RunConfiguration ? RunConfiguration(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return;
    // Saved to the remembered file name; the charts are recompiled whether or not the write
    // succeeded.
    Indicators.SaveToFile(std::string());
    for (int i = 0; i < count(); ++i)
        if (TQMChartTabSheet* s = Sheet(i))
            s->Frame->ApplyIndicators();
}

void TQMChartXMng::updateCloseButtons()
{
    setTabsClosable(count() > 1);
}

void TQMChartXMng::closeTab(int Index)
{
    if (count() <= 1)
        return;
    QWidget* w = widget(Index);
    removeTab(Index);
    // removeTab leaves the widget alive, so it is deleted here along with its frame.
    delete w;
    updateCloseButtons();
}

void TQMChartXMng::tabChanged()
{
    // Covers the count falling to one by any route, hiding the last close button.
    if (count() == 1)
        updateCloseButtons();
    TfrmStockChart* f = ActiveChart();
    // Reports the frame's current symbol name and period, which after SetPeriod may differ from
    // the Period stored on the sheet.
    if (f && OnChartActiveEvent)
        OnChartActiveEvent(this, f->SymbolName, f->Period);
}

} // namespace zeb
