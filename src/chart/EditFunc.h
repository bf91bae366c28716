#pragma once
// The formula editor of a chart window: the formula text with its name, title
// and K-line header lines mirrored in edit fields, a test compile over sample
// bars, help on every name of the interpreter's name table, and saving the
// formula as an indicator of the shared set.

#include <QDialog>
#include <QSet>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace zeb {

class TGP;
class TGS;

// The help catalogue, one line per entry of the list (UTF-8 resource).
const QStringList& FormulaHelpLines();
// The entry of Name: from the first line that, trimmed, begins with Name and
// a blank, the trimmed lines up to the first empty one, at most 101.
QStringList FormulaHelpEntry(const QStringList& Catalogue, const QString& Name);

// The 1-based source line a compiler error text (GBK) names ("第 n 行" or
// "第n行"), 0 when it names none.
int FormulaErrorLine(std::string_view ErrorText);

// What the highlighter colours in one line of a formula.
enum class TFormulaToken { Comment, Text, Number, Function, DataName, Operator };
struct TFormulaSpan {
    int Start = 0;
    int Length = 0;
    TFormulaToken Kind = TFormulaToken::Comment;
};
// Functions and DataNames are upper case.
std::vector<TFormulaSpan> FormulaSpans(
    const QString& Line, const QSet<QString>& Functions, const QSet<QString>& DataNames);

class TFormulaHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    TFormulaHighlighter(QTextDocument* Document, QSet<QString> Functions, QSet<QString> DataNames);
    static QTextCharFormat FormatOf(TFormulaToken Kind);

protected:
    void highlightBlock(const QString& Text) override;

private:
    QSet<QString> m_functions;
    QSet<QString> m_dataNames;
};

class TEditFunc1 : public QDialog {
    Q_OBJECT
public:
    explicit TEditFunc1(QWidget* Parent = nullptr);
    ~TEditFunc1() override;

    // The formula as GBK text with CR LF line ends.
    void SetFormula(const std::string& Gbk);
    std::string Formula() const;
    // The caption becomes the editor's own, " - " and the name (GBK).
    void SetFileName(const std::string& Gbk);

    // The header lines by the name-value rule: the first line that begins
    // with Key (for example "TECHNAME:", any letter case) and "="; the value
    // is the rest of it. Setting replaces that line by Key "=" Value or
    // appends one at the end.
    QString HeaderValue(const QString& Key) const;
    void SetHeaderValue(const QString& Key, const QString& Value);

    // The edit fields and the check box from the header lines.
    void ReadHeaders();
    // The check box was clicked: the DRAWK line follows its state.
    void DrawKClicked();
    // "大写": every line upper-cased, quoted texts included.
    void UpperCase();
    // "编译": the result in the second memo; a compile error moves the caret
    // to the line it names.
    bool TestCompile();
    // The catalogue entry of Name in the second memo (nothing when none).
    void ShowHelp(const QString& Name);
    // "另存为指标" through OnSaveAsIndicator.
    void SaveAsIndicator();

    // Deletes every empty line but the last, then closes with OK.
    void accept() override;

    // Saves the formula text (GBK) as an indicator; gives the name saved
    // (GBK) or false. Unset: the button is hidden.
    std::function<bool(const std::string& Text, std::string& Name)> OnSaveAsIndicator;

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Name;
    QLineEdit* Title;
    QCheckBox* drawk;
    QPushButton* FlatGP3; // 大写
    QPushButton* FlatGP4; // 编译
    QPushButton* SaveAsButton;
    QPushButton* FlatGP2; // 确定
    QPushButton* FlatGP1; // 取消
    QPlainTextEdit* Memo1;
    QPlainTextEdit* Memo2;
    QListWidget* FuncList;
    QStatusBar* sb1;
    std::array<QLabel*, 5> Panels {};
    TFormulaHighlighter* Highlighter;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void nameEdited(QLineEdit* Edit, const QString& Key);
    void showCaret();
    int headerLine(const QString& Key) const;

    std::unique_ptr<TGS> m_gs;
    QStringList m_help;
};

// The formula of the chart's window Window in the editor: its source text in
// upper case; OK compiles the memo into that window and repaints. "另存为指标"
// adds or replaces the indicator in the chart's set, writes the set's file and
// applies the set. True when closed with OK.
bool EditWindowFormula(TGP& Chart, int Window, QWidget* Parent = nullptr);

// The name under which a window's formula is known: the name of its formula
// file without the folder, else its technical name upper-cased with ".WFC";
// empty when it has neither (GBK).
std::string WindowFormulaFile(const TGS& Gs);

// Adds the indicator Text declares (by its TECHNAME) to the chart's set, or
// replaces the one of that name; lists it on the chart in place of what
// Window showed; writes the set's file and has the set applied (the chart's
// OnIndicatorSetChanged, else this chart alone). Name gets the indicator's
// name; false when there is no set, no name, or the file cannot be written.
bool SaveWindowAsIndicator(TGP& Chart, int Window, std::string_view Text, std::string& Name);

} // namespace zeb
