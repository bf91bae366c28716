#pragma once
// The chart area: one tab per open chart (at most five), tabs at the bottom,
// each with a close button while more than one is open. The manager owns the
// indicator set that every chart shares and hands each tab the connection
// settings and the quote store.

#include "chart/Indicators.h"
#include "chart/StockChart.h"

#include "Public/ClientConfig.h"

#include <QTabWidget>

#include <functional>
#include <string>

namespace zeb {

class TSYSResources;
class TTickContainer;
class TfrmIndicatorsCfg;

class TQMChartTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TQMChartTabSheet(QWidget* Parent = nullptr);

    TfrmStockChart* Frame;
    // The symbol and period the tab was opened with; a later period change
    // keeps them. Empty and 30 for the start-up tab.
    std::string Symbol;
    int Period = kPeriodM30;
};

class TQMChartXMng : public QTabWidget {
    Q_OBJECT
public:
    static constexpr int kMaxTabs = 5;
    static constexpr const char* kIndicatorFile = "Chart.ind";
    static constexpr const char* kTemplateFile = "chartind.dat";

    // Reads the indicator set from "Chart.ind" of Folder (the program
    // folder when empty).
    explicit TQMChartXMng(QWidget* Parent = nullptr, const std::string& Folder = {});
    ~TQMChartXMng() override;

    TChartConnection Connection;
    int TimeZone = 8;
    TTickContainer* TickStore = nullptr; // not owned
    TSYSResources* Resources = nullptr; // not owned
    TIndicators Indicators;

    std::function<void(TQMChartXMng* Sender, const std::string& Symbol, bool IsBuy)> OnSymbolTrade;
    std::function<void(TQMChartXMng* Sender, const std::string& SymbolName, int Period)> OnChartActiveEvent;
    std::function<void(TQMChartXMng* Sender, const std::string& Symbol, double Open, double High, double Low,
        double Close, double DateTime)>
        OnSymbolShowKLineEvent;
    // Runs the configuration dialog; true when confirmed. Unset: modal.
    std::function<bool(TfrmIndicatorsCfg& Dialog)> RunConfiguration;

    // An empty tab (key "" and 30), while fewer than five are open.
    void CreateStartTab();
    // Opens the chart of a product, or activates the tab opened with the
    // same symbol and period. Names and symbols are GBK.
    void ShowSymbol(const std::string& SymbolName, const std::string& Symbol, int Period, int Digits,
        const std::string& DataSymbol);
    void SetPeriod(int Minutes);
    TfrmStockChart* ActiveChart() const;
    TQMChartTabSheet* Sheet(int Index) const;
    void DispatchTick(const TTickRec& Tick);
    // The configuration dialog on the set (edit mode from the debug switch);
    // confirmed, the set is saved and every chart recompiled.
    void ConfigureIndicators(bool EditMode = ReportDesign);
    std::string Folder() const { return m_folder; }

private:
    void prepare(TQMChartTabSheet* Sheet);
    void updateCloseButtons();
    void closeTab(int Index);
    void tabChanged();
    std::string file(const char* Name) const;

    std::string m_folder;
};

} // namespace zeb
