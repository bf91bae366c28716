#pragma once
// The indicator set: named formulas with their parameters, title, group and
// window choice, shared by every chart; its file "Chart.ind" (XML, UTF-8 on
// disk, GBK in memory); and what one chart does with the names it shows.

#include "Public/Collection.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QMenu;
class QWidget;

namespace zeb {

class TGP;
class TSYSResources;

class TIndPara : public TCollectionItemEx {
    ZEB_PERSISTENT(TIndPara)
public:
    std::string SName;
    std::string STitle;
    std::string VRangeS;
    std::string VRangeE;
    std::string Value;
    std::string VDefault;
    std::string Remark;
};

class TIndParas : public TCollectionOf<TIndPara> {
public:
    const char* ClassName() const override { return "TIndParas"; }
};

class TIndSerie : public TCollectionItemEx {
    ZEB_PERSISTENT(TIndSerie)
public:
    std::string SName;
    std::string STitle;
    std::string SProgram;
    std::string Remark;
};

class TIndSeries : public TCollectionOf<TIndSerie> {
public:
    const char* ClassName() const override { return "TIndSeries"; }
};

class TIndicator : public TCollectionItemEx {
    ZEB_PERSISTENT(TIndicator)
public:
    std::string GroupName;
    std::string SName;
    std::string STitle;
    bool MainWin = false;
    std::string SProgram; // each line ended by CR LF
    std::string Remark; // the "*" lines, each ended by CR LF
    TIndParas Parameters;
    TIndSeries Serieses;

    // The text compiled into a chart window.
    std::string ToFormulaText() const;
    // The text shown for editing, with the group, the window and the notes.
    std::string ToFullText() const;
    // Replaces parameters, series, notes and body by what Text declares; the
    // header lines set name, title, group and window.
    void FromFormulaText(std::string_view Text);

    // Copies the parameter and series lists as well when Dest is an indicator.
    void AssignTo(TPersistentEx& Dest) const override;
};

class TIndicators : public TCollectionOf<TIndicator> {
public:
    const char* ClassName() const override { return "TIndicators"; }

    // FileName is the remembered path. A non-empty Path replaces it. A
    // missing file leaves the set empty; false when the file exists but is
    // not a readable indicator file (the set is then empty too).
    bool LoadFromFile(const std::string& Path);
    void LoadFromFile() override { LoadFromFile(std::string()); }
    // Writes the whole set (atomically) to Path, or to FileName when Path is
    // empty; false when it cannot be written.
    bool SaveToFile(const std::string& Path);
    void SaveToFile() override { SaveToFile(std::string()); }

    // The file's bytes; LoadFromXml replaces the set (empty on false) and
    // drops parameters and series without a name.
    std::string ToXml() const;
    bool LoadFromXml(std::string_view Utf8);

    TIndicator* AddFromText(std::string_view Name, std::string_view Text);
    // First indicator whose SName equals Name without regard to case, or -1.
    int IndexOf(std::string_view Name) const;
    TIndicator* FindByName(std::string_view Name) const;
};

// The indicator names one chart shows, and how they are put into its windows.
class TChartIndicatorList {
public:
    std::vector<std::string> IndicatorNames; // upper case, GBK

    // Only the first call has an effect.
    void SetIndicatorSet(TIndicators* Set);
    TIndicators* IndicatorSet() const { return m_set; }

    // Appends Name in upper case unless it is listed already or the chart
    // shows four or more windows; with Apply the chart is then recompiled.
    // True when the name was added.
    bool AddIndicator(TGP& Chart, std::string_view Name, bool Apply);
    // One window per listed window indicator below the main window, which
    // runs all listed main-window indicators as one formula.
    void ApplyIndicators(TGP& Chart);

    // Every line of the template file is added (without applying); "MA" when
    // the file is missing or has no lines.
    void LoadTemplate(const std::string& Path);
    bool SaveTemplate(const std::string& Path) const;

    // The list dialog; the chart is recompiled when any name was removed.
    // True when a name was removed.
    bool ShowIndicatorList(TGP& Chart, TSYSResources* Resources, QWidget* Parent = nullptr);

private:
    bool addName(std::string_view Name);

    TIndicators* m_set = nullptr;
};

// The names offered in "常用指标", in menu order.
const std::vector<std::string>& CommonIndicatorNames();
// The five group submenus' captions (UTF-8), in menu order; the last one also
// takes indicators whose group is none of them.
const std::vector<std::string>& IndicatorGroupCaptions();

// Fills the submenu "常用指标" and the five group submenus of Parent (added
// when Parent has no submenu of that caption); each item
// is "SName STitle" with the data 8000 + the indicator's index, and calls
// OnChoose with the indicator's SName.
void FillIndicatorMenus(
    QMenu* Parent, const TIndicators& Set, const std::function<void(const std::string& Name)>& OnChoose);

} // namespace zeb
