#pragma once
// The indicator dialogs: the configuration of the indicator set, the formula
// text of one indicator, and the list of the indicators a chart shows.
// Texts come from the text resources when given (scope: the dialog's class).

#include "chart/Indicators.h"

#include "Public/ClientConfig.h"

#include <QDialog>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QFont;
class QTableWidget;
class QTreeWidget;

namespace zeb {

class TFormulaMessages;
class TSYSResources;

// Compiles Text (GBK) in a fresh interpreter that holds six sample bars: the
// series "Close", "Date" and "Time", with Volume also "VOL". Messages (may be
// null) hears what the compiler and the run report; Error gets the
// compiler's error text.
bool SampleCompile(
    std::string_view Text, bool Volume, TFormulaMessages* Messages, std::string* Error = nullptr);

// The formula dialogs' font: SimSun at PixelSize, falling back to WenQuanYi
// Micro Hei where SimSun is not installed.
QFont FormulaDialogFont(int PixelSize);

// The formula text of one indicator, with a test compile over six sample bars.
class TfrmIndContent : public QDialog {
    Q_OBJECT
public:
    // Name and Text are GBK.
    TfrmIndContent(const std::string& Name, const std::string& Text, TSYSResources* Resources,
        QWidget* Parent = nullptr);

    std::string Text() const; // GBK
    // "编译": compiles the memo in a fresh interpreter and shows the outcome.
    bool TestCompile();

    QPlainTextEdit* Memo() const { return m_memo; }
    QLabel* ResultLabel() const { return m_result; }
    QPushButton* CompileButton() const { return m_compile; }
    QPushButton* OkButton() const { return m_ok; }

private:
    QString text(const char* Key, const char* Default) const;

    TSYSResources* m_resources;
    QPlainTextEdit* m_memo;
    QLabel* m_result;
    QPushButton* m_compile;
    QPushButton* m_ok;
};

// The configuration of the indicator set. Works on a copy; OK copies it back.
class TfrmIndicatorsCfg : public QDialog {
    Q_OBJECT
public:
    // Edit mode (by default the "Debug" switch of the client configuration):
    // the indicators themselves can be added, deleted and rewritten.
    TfrmIndicatorsCfg(TIndicators& Shared, TSYSResources* Resources, bool EditMode = ReportDesign,
        QWidget* Parent = nullptr);

    // The questions the dialog asks, replaceable (the defaults are modal
    // boxes). AskName gives the new name (UTF-8) or false.
    std::function<bool(std::string& NameUtf8)> AskName;
    std::function<bool()> ConfirmDelete;
    // Runs the formula-text dialog; true when it was confirmed.
    std::function<bool(TfrmIndContent& Dialog)> RunContent;

    TIndicators& Working() { return m_set; }
    QTableWidget* IndicatorGrid() const { return m_grid; }
    QTableWidget* ParamGrid() const { return m_params; }
    QPlainTextEdit* RemarkMemo() const { return m_remark; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    int CurrentIndicator() const { return m_current; }

    void accept() override;

    void AddIndicatorRow();
    void DeleteIndicatorRow();
    void EditIndicatorText(int Row);

private:
    QString text(const char* Key, const char* Default) const;
    void fillGrid();
    void fillRow(int Row);
    void showIndicator(int Row);
    void indicatorEdited(int Row, int Column);
    void paramEdited(int Row, int Column);

    TIndicators& m_shared;
    TIndicators m_set;
    TSYSResources* m_resources;
    bool m_editMode;
    bool m_filling = false;
    int m_current = -1;
    QTableWidget* m_grid;
    QTableWidget* m_params;
    QPlainTextEdit* m_remark;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// The indicators a chart shows, each with a check box; clearing a box removes
// the indicator from the chart.
class TfrmChartObjs : public QDialog {
    Q_OBJECT
public:
    TfrmChartObjs(const std::vector<std::string>& Names, const TIndicators* Set, TSYSResources* Resources,
        QWidget* Parent = nullptr);

    // Removes the names whose boxes are cleared, from the last row upwards;
    // true when any was removed.
    bool RemoveUnchecked(std::vector<std::string>& Names) const;

    QTreeWidget* List() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }

private:
    QTreeWidget* m_list;
    QPushButton* m_ok;
};

} // namespace zeb
