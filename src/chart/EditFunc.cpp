/*
 * A modal editor for one formula's text. The memo and the header fields are kept in step both
 * ways: key events and showing the dialog copy the TECHNAME, TECHTITLE and DRAWK lines into the
 * edit fields and the check box, and typing in a field or clicking the box rewrites the matching
 * line. Each line is coloured by FormulaSpans against the name table of a private interpreter. The
 * same table fills the name list, whose selection shows a help entry from a bundled catalogue.
 * Compiling, saving as an indicator and applying the formula to a chart window go through the free
 * functions at the end of the file.
 */
#include "chart/EditFunc.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "chart/GP.h"
#include "chart/IndicatorDialogs.h"
#include "chart/Indicators.h"
#include "formula/FormulaText.h"
#include "formula/GS.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

// Q_INIT_RESOURCE names a function of the global namespace.
static void initHelpResource()
{
    // The resource must be registered before the catalogue file can be opened; FormulaHelpLines
    // calls this once.
    Q_INIT_RESOURCE(formulahelp);
}

namespace zeb {

namespace {

constexpr const char* kCaption = "公式编辑器";
constexpr const char* kKeyName = "TECHNAME:";
constexpr const char* kKeyTitle = "TECHTITLE:";
constexpr const char* kKeyDrawK = "DRAWK:";
// FormulaHelpEntry stops after this many lines, even when no empty line ends the entry.
constexpr int kMaxHelpLines = 101;

// Formula texts, error texts and names arrive as GBK bytes; the widgets work in UTF-16, so every
// crossing goes through these two helpers.
QString fromGbk(std::string_view Gbk)
{
    return QString::fromStdString(GbkToUtf8(Gbk));
}

std::string toGbk(const QString& Text)
{
    return Utf8ToGbk(Text.toStdString());
}

// The formula language changes the case of a to z only.
QString asciiUpper(QString Text)
{
    // Only ASCII a to z change, so the length stays the same and any non-ASCII text is left as it
    // is; UpperCase relies on this to keep the caret's offset valid.
    for (QChar& c : Text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return Text;
}

// Letters and digits are ASCII only: any other character, including Chinese text, falls through to
// the scanner's skip branch and gets no colour.
bool isLetter(QChar C)
{
    return (C >= QLatin1Char('A') && C <= QLatin1Char('Z'))
        || (C >= QLatin1Char('a') && C <= QLatin1Char('z'));
}

bool isDigit(QChar C)
{
    return C >= QLatin1Char('0') && C <= QLatin1Char('9');
}

// The interpreter's messages as message boxes over the editor.
class TBoxMessages : public TFormulaMessages {
public:
    explicit TBoxMessages(QWidget* Owner)
        : m_owner(Owner)
    {
    }
    // Each message from the interpreter becomes a separate box owned by the editor.
    void ShowMessage(const std::string& Text) override { ShowInfo(m_owner, Text); }

private:
    QWidget* m_owner;
};

} // namespace

// ---- help ---------------------------------------------------------------------

const QStringList& FormulaHelpLines()
{
    // The catalogue is read once and kept for the life of the process. If the resource cannot be
    // opened, the empty list is kept as well, and every lookup then finds nothing.
    static const QStringList lines = [] {
        static std::once_flag once;
        std::call_once(once, initHelpResource);
        QFile f(QStringLiteral(":/help/FormulaHelp.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return QStringList();
        QString text = QString::fromUtf8(f.readAll());
        // Removing CR before splitting means a catalogue with CR LF line ends gives the same lines
        // as one with LF ends.
        text.remove(QLatin1Char('\r'));
        return text.split(QLatin1Char('\n'));
    }();
    return lines;
}

QStringList FormulaHelpEntry(const QStringList& Catalogue, const QString& Name)
{
    QStringList entry;
    if (Name.isEmpty())
        return entry;
    // The trailing blank stops a name from matching a longer one: "MA " does not match a line that
    // begins "MACD ".
    const QString head = Name + QLatin1Char(' ');
    qsizetype i = 0;
    // When no line matches, i ends at the catalogue's size, the collecting loop never runs, and
    // the result is empty.
    while (i < Catalogue.size() && !Catalogue[i].trimmed().startsWith(head))
        ++i;
    for (; i < Catalogue.size() && entry.size() < kMaxHelpLines; ++i) {
        const QString line = Catalogue[i].trimmed();
        // The first empty line after the head ends the entry, so entries in the catalogue must be
        // separated by blank lines.
        if (line.isEmpty())
            break;
        entry.push_back(line);
    }
    return entry;
}

int FormulaErrorLine(std::string_view ErrorText)
{
    static const QRegularExpression re(QStringLiteral("第\\s*(\\d+)\\s*行"));
    const QRegularExpressionMatch m = re.match(fromGbk(ErrorText));
    // A text with no line number gives 0, which TestCompile treats as "do not move the caret".
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// ---- colouring ----------------------------------------------------------------

std::vector<TFormulaSpan> FormulaSpans(
    const QString& Line, const QSet<QString>& Functions, const QSet<QString>& DataNames)
{
    std::vector<TFormulaSpan> spans;
    const QString t = Line.trimmed();
    // Comment lines as the compiler skips them; a line opened by "{" is
    // skipped when run as long as no ";" splits it.
    if (t.startsWith(QLatin1Char('*')) || t.startsWith(QLatin1Char('#'))
        || (t.startsWith(QLatin1Char('{')) && !t.contains(QLatin1Char(';')))) {
        // The whole line gets one Comment span and nothing inside it is coloured further.
        spans.push_back({ 0, static_cast<int>(Line.size()), TFormulaToken::Comment });
        return spans;
    }
    const int n = static_cast<int>(Line.size());
    int i = 0;
    while (i < n) {
        const QChar c = Line[i];
        if (c == QLatin1Char('\'')) {
            // A quote with no closing quote runs to the end of the line; otherwise the span
            // includes both quotes.
            int end = static_cast<int>(Line.indexOf(QLatin1Char('\''), i + 1));
            end = end < 0 ? n : end + 1;
            spans.push_back({ i, end - i, TFormulaToken::Text });
            i = end;
        } else if (c == QLatin1Char(':')) {
            // ":=" is one two-character operator; a lone ":" is one character.
            const int len = i + 1 < n && Line[i + 1] == QLatin1Char('=') ? 2 : 1;
            spans.push_back({ i, len, TFormulaToken::Operator });
            i += len;
        } else if (isLetter(c) || c == QLatin1Char('_') || c == QLatin1Char('@')) {
            int end = i + 1;
            while (end < n && (isLetter(Line[end]) || isDigit(Line[end]) || Line[end] == QLatin1Char('_')))
                ++end;
            const QString word = asciiUpper(Line.mid(i, end - i));
            if (Functions.contains(word))
                spans.push_back({ i, end - i, TFormulaToken::Function });
            else if (DataNames.contains(word))
                spans.push_back({ i, end - i, TFormulaToken::DataName });
            i = end;
        } else if (isDigit(c) || (c == QLatin1Char('.') && i + 1 < n && isDigit(Line[i + 1]))) {
            int end = i + 1;
            while (end < n && (isDigit(Line[end]) || Line[end] == QLatin1Char('.')))
                ++end;
            spans.push_back({ i, end - i, TFormulaToken::Number });
            i = end;
        } else {
            // Blanks, brackets and other operators, and every non-ASCII character, are skipped
            // without colour.
            ++i;
        }
    }
    return spans;
}

TFormulaHighlighter::TFormulaHighlighter(
    QTextDocument* Document, QSet<QString> Functions, QSet<QString> DataNames)
    : QSyntaxHighlighter(Document)
    , m_functions(std::move(Functions))
    , m_dataNames(std::move(DataNames))
{
}

QTextCharFormat TFormulaHighlighter::FormatOf(TFormulaToken Kind)
{
    QTextCharFormat f;
    switch (Kind) {
    case TFormulaToken::Comment:
        f.setForeground(QColor(0, 128, 0));
        f.setFontItalic(true);
        break;
    case TFormulaToken::Text:
        f.setForeground(QColor(128, 0, 128));
        break;
    case TFormulaToken::Number:
        f.setForeground(QColor(128, 0, 0));
        break;
    case TFormulaToken::Function:
        f.setForeground(QColor(0, 0, 255));
        f.setFontWeight(QFont::Bold);
        break;
    case TFormulaToken::DataName:
        f.setForeground(QColor(0, 128, 128));
        break;
    case TFormulaToken::Operator:
        f.setForeground(QColor(255, 0, 0));
        f.setFontWeight(QFont::Bold);
        break;
    }
    return f;
}

void TFormulaHighlighter::highlightBlock(const QString& Text)
{
    // Each block is scanned alone, so a quoted text or a "{" line cannot colour the lines after
    // it.
    for (const TFormulaSpan& s : FormulaSpans(Text, m_functions, m_dataNames))
        setFormat(s.Start, s.Length, FormatOf(s.Kind));
}

// ---- the editor -----------------------------------------------------------------

TEditFunc1::TEditFunc1(QWidget* Parent)
    : QDialog(Parent)
    , m_gs(std::make_unique<TGS>())
    , m_help(FormulaHelpLines())
{
    setObjectName(QStringLiteral("TEditFunc1"));
    setWindowTitle(QString::fromUtf8(kCaption));
    const QFont font = FormulaDialogFont(12);
    setFont(font);

    Label1 = new QLabel(QStringLiteral("公式名称:"), this);
    Label2 = new QLabel(QStringLiteral("公式描述:"), this);
    Name = new QLineEdit(this);
    Title = new QLineEdit(this);
    drawk = new QCheckBox(QStringLiteral("显示K线"), this);
    drawk->setChecked(true);
    FlatGP3 = new QPushButton(QStringLiteral("大写"), this);
    FlatGP4 = new QPushButton(QStringLiteral("编译"), this);
    SaveAsButton = new QPushButton(QStringLiteral("另存为指标"), this);
    FlatGP2 = new QPushButton(QStringLiteral("确定"), this);
    FlatGP1 = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton* b : { FlatGP3, FlatGP4, SaveAsButton, FlatGP2, FlatGP1 })
        b->setAutoDefault(false);
    SaveAsButton->hide();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo2 = new QPlainTextEdit(this);
    Memo2->setReadOnly(true);
    FuncList = new QListWidget(this);
    FuncList->setFixedWidth(110);
    sb1 = new QStatusBar(this);
    sb1->setSizeGripEnabled(false);
    // All five status panels are created; showCaret fills only the first two, with the caret's
    // 1-based line and column.
    for (QLabel*& p : Panels) {
        p = new QLabel(sb1);
        p->setMinimumWidth(40);
        sb1->addWidget(p);
    }

    // The name list: every name of the interpreter's table, upper case, sorted.
    QStringList names;
    QSet<QString> functions, dataNames;
    // An entry with a function pointer counts as a function and any other entry as a data name.
    // Both kinds go into the list, and the highlighter gets the two sets separately.
    for (const TFunclist::TEntry& e : m_gs->FunctionTable().Entries()) {
        const QString name = asciiUpper(QString::fromStdString(e.Name));
        names.push_back(name);
        (e.Func ? functions : dataNames).insert(name);
    }
    names.sort();
    FuncList->addItems(names);
    Highlighter = new TFormulaHighlighter(Memo1->document(), std::move(functions), std::move(dataNames));

    auto* header = new QHBoxLayout;
    header->addWidget(Label1);
    header->addWidget(Name, 1);
    header->addWidget(Label2);
    header->addWidget(Title, 2);
    header->addWidget(drawk);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FlatGP3);
    buttons->addWidget(FlatGP4);
    buttons->addWidget(SaveAsButton);
    buttons->addStretch();
    buttons->addWidget(FlatGP2);
    buttons->addWidget(FlatGP1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(Memo1);
    split->addWidget(Memo2);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(split, 1);
    body->addWidget(FuncList);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(header);
    layout->addLayout(buttons);
    layout->addLayout(body, 1);
    layout->addWidget(sb1);
    resize(500, 415);

    // The memo filters its own key events and its viewport's mouse presses: keys reach the memo
    // itself, clicks reach the viewport.
    Memo1->installEventFilter(this);
    Memo1->viewport()->installEventFilter(this);
    connect(Memo1, &QPlainTextEdit::cursorPositionChanged, this, &TEditFunc1::showCaret);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TEditFunc1::showCaret);
    // Only what the user types goes back into the header lines: the fields
    // are also filled from the formula while it is being typed.
    connect(Name, &QLineEdit::textEdited, this, [this] { nameEdited(Name, QString::fromUtf8(kKeyName)); });
    connect(Title, &QLineEdit::textEdited, this, [this] { nameEdited(Title, QString::fromUtf8(kKeyTitle)); });
    connect(drawk, &QCheckBox::clicked, this, &TEditFunc1::DrawKClicked);
    connect(FlatGP3, &QPushButton::clicked, this, &TEditFunc1::UpperCase);
    // TestCompile returns a bool that a clicked slot has no use for, so the call is wrapped.
    connect(FlatGP4, &QPushButton::clicked, this, [this] { TestCompile(); });
    connect(SaveAsButton, &QPushButton::clicked, this, &TEditFunc1::SaveAsIndicator);
    connect(FlatGP2, &QPushButton::clicked, this, &TEditFunc1::accept);
    connect(FlatGP1, &QPushButton::clicked, this, &QDialog::reject);
    // Selecting a name in the list shows its help entry; ShowHelp clears the help memo first, so a
    // name without an entry leaves it empty.
    connect(FuncList, &QListWidget::currentTextChanged, this, &TEditFunc1::ShowHelp);
    showCaret();
}

TEditFunc1::~TEditFunc1() = default;

void TEditFunc1::SetFormula(const std::string& Gbk)
{
    QString text = fromGbk(Gbk);
    // CR LF and lone CR both become LF, so each source line is one block of the memo; Formula
    // turns LF back into CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo1->setPlainText(text);
    // Any help text or compile result from before is cleared along with the old formula.
    Memo2->clear();
    ReadHeaders();
}

std::string TEditFunc1::Formula() const
{
    QString t = Memo1->toPlainText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return toGbk(t);
}

void TEditFunc1::SetFileName(const std::string& Gbk)
{
    setWindowTitle(QString::fromUtf8(kCaption) + QStringLiteral(" - ") + fromGbk(Gbk));
}

int TEditFunc1::headerLine(const QString& Key) const
{
    int i = 0;
    // A line counts as a header when the text before its first "=" equals Key, ignoring case. For
    // Key "TECHNAME:", the line "techname:=ABC;" matches at its block number; "TECHNAME: =ABC"
    // does not.
    for (QTextBlock b = Memo1->document()->firstBlock(); b.isValid(); b = b.next(), ++i) {
        const QString t = b.text();
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq >= 0 && t.left(eq).compare(Key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TEditFunc1::HeaderValue(const QString& Key) const
{
    const int i = headerLine(Key);
    if (i < 0)
        return QString();
    const QString t = Memo1->document()->findBlockByNumber(i).text();
    // Everything after the first "=" is the value, the ";" included: "TECHNAME:=ABC;" gives
    // "ABC;".
    return t.mid(t.indexOf(QLatin1Char('=')) + 1);
}

void TEditFunc1::SetHeaderValue(const QString& Key, const QString& Value)
{
    const QString line = Key + QLatin1Char('=') + Value;
    QTextDocument* doc = Memo1->document();
    const int i = headerLine(Key);
    if (i >= 0) {
        // The cursor selects from the start to the end of that block, so the old line is replaced
        // as a whole.
        QTextCursor c(doc->findBlockByNumber(i));
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(line);
        return;
    }
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    // With no matching line, a new one is appended. It goes on the last line when that line is
    // empty, or after a newline otherwise, so no empty line is left in between.
    c.insertText(doc->lastBlock().text().isEmpty() ? line : QLatin1Char('\n') + line);
}

void TEditFunc1::ReadHeaders()
{
    // The box is ticked only when the DRAWK value contains TRUE in any case; a missing line leaves
    // it clear.
    drawk->setChecked(asciiUpper(HeaderValue(QString::fromUtf8(kKeyDrawK))).contains(QStringLiteral("TRUE")));
    for (auto [edit, key] : { std::pair { Name, kKeyName }, std::pair { Title, kKeyTitle } }) {
        const QString value = asciiUpper(HeaderValue(QString::fromUtf8(key)));
        if (value != asciiUpper(edit->text()))
            edit->setText(value.left(value.size() - 1));
    }
}

void TEditFunc1::nameEdited(QLineEdit* Edit, const QString& Key)
{
    const QString text = asciiUpper(Edit->text());
    // The field's text, upper-cased and followed by ";", is written to its header line, and is
    // added as a new line when there is none.
    if (asciiUpper(HeaderValue(Key)) != text)
        SetHeaderValue(Key, text + QLatin1Char(';'));
}

void TEditFunc1::DrawKClicked()
{
    const QString key = QString::fromUtf8(kKeyDrawK);
    const bool isTrue = asciiUpper(HeaderValue(key)).contains(QStringLiteral("TRUE"));
    // The line is rewritten only when it disagrees with the box. TRUE or FALSE is then written
    // with its ";".
    if (drawk->isChecked() != isTrue)
        SetHeaderValue(key, drawk->isChecked() ? QStringLiteral("TRUE;") : QStringLiteral("FALSE;"));
}

void TEditFunc1::UpperCase()
{
    const QString text = Memo1->toPlainText();
    const QString upper = asciiUpper(text);
    // An unchanged text is not rewritten, so no textChanged or undo step comes from pressing the
    // button for nothing.
    if (upper == text)
        return;
    QTextCursor keep = Memo1->textCursor();
    const int pos = keep.position();
    QTextCursor all(Memo1->document());
    all.select(QTextCursor::Document);
    all.insertText(upper);
    // The whole document is replaced, which would leave the caret at its end; because upper-casing
    // keeps the length, the old offset is still the same place.
    keep.setPosition(pos);
    Memo1->setTextCursor(keep);
}

bool TEditFunc1::TestCompile()
{
    TBoxMessages messages(this);
    std::string error;
    const bool ok = SampleCompile(Formula(), true, &messages, &error);
    if (ok) {
        Memo2->setPlainText(QStringLiteral("测试通过"));
        return true;
    }
    QString result = QStringLiteral("代码错误");
    if (!error.empty())
        result += QLatin1Char('\n') + fromGbk(error);
    Memo2->setPlainText(result);
    // The error names a 1-based line, so block line - 1 is selected. A number past the last block
    // gives an invalid block, and the caret stays where it is.
    if (const int line = FormulaErrorLine(error); line > 0) {
        const QTextBlock b = Memo1->document()->findBlockByNumber(line - 1);
        if (b.isValid()) {
            QTextCursor c(b);
            Memo1->setTextCursor(c);
            Memo1->ensureCursorVisible();
            Memo1->setFocus();
        }
    }
    return false;
}

void TEditFunc1::ShowHelp(const QString& Name)
{
    Memo2->clear();
    const QStringList entry = FormulaHelpEntry(m_help, Name);
    if (!entry.isEmpty())
        Memo2->setPlainText(entry.join(QLatin1Char('\n')));
}

void TEditFunc1::SaveAsIndicator()
{
    if (!OnSaveAsIndicator)
        return;
    std::string name;
    // Three outcomes: a name comes back with success, no name comes back because the formula has
    // no TECHNAME, or a name comes back but the save failed.
    if (OnSaveAsIndicator(Formula(), name))
        Memo2->setPlainText(QStringLiteral("已另存为指标 ") + fromGbk(name));
    else if (name.empty())
        Memo2->setPlainText(QStringLiteral("公式没有名称(TECHNAME), 不能另存为指标"));
    else
        Memo2->setPlainText(QStringLiteral("指标 ") + fromGbk(name) + QStringLiteral(" 未能保存"));
}

void TEditFunc1::accept()
{
    QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
    const qsizetype before = lines.size();
    // Blank lines are removed from the second-to-last line backwards, and the last line is always
    // kept. For "A", "", "B", "" the line at index 1 goes and the result is "A", "B", "". Going
    // backwards keeps the indexes still to be visited valid.
    for (qsizetype i = lines.size() - 2; i >= 0; --i)
        if (lines[i].trimmed().isEmpty())
            lines.removeAt(i);
    // The memo is set again only when something was removed, so an untouched text keeps its undo
    // history up to OK.
    if (lines.size() != before)
        Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    QDialog::accept();
}

bool TEditFunc1::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == Memo1 && (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease)) {
        // After every key, the header fields and the box are read again, so they follow what is
        // typed into the header lines.
        ReadHeaders();
        showCaret();
    } else if (Watched == Memo1->viewport() && Event->type() == QEvent::MouseButtonPress) {
        showCaret();
    }
    // The base filter lets every event go on, so the memo still handles the keys and clicks.
    return QDialog::eventFilter(Watched, Event);
}

void TEditFunc1::showEvent(QShowEvent* Event)
{
    // SetFormula may run before the dialog is shown; reading again on show makes the fields match
    // the text they are shown with.
    ReadHeaders();
    QDialog::showEvent(Event);
}

void TEditFunc1::showCaret()
{
    const QTextCursor c = Memo1->textCursor();
    Panels[0]->setText(QString::number(c.blockNumber() + 1));
    Panels[1]->setText(QString::number(c.positionInBlock() + 1));
}

// ---- from the chart -----------------------------------------------------------

std::string WindowFormulaFile(const TGS& Gs)
{
    const std::string& file = Gs.FileName();
    if (!file.empty()) {
        // Only the part after the last slash or backslash is kept: "dir\\A.WFC" gives "A.WFC", and
        // a name without a folder is used whole.
        const size_t slash = file.find_last_of("/\\");
        return slash == std::string::npos ? file : file.substr(slash + 1);
    }
    if (!Gs.TechName().empty())
        return formula::UpperText(Gs.TechName()) + ".WFC";
    return std::string();
}

bool SaveWindowAsIndicator(TGP& Chart, int Window, std::string_view Text, std::string& Name)
{
    TIndicator parsed;
    // The text is parsed only to find its TECHNAME; an empty or blank name stops here and nothing
    // is saved.
    parsed.FromFormulaText(Text);
    Name = formula::TrimText(parsed.SName);
    TIndicators* set = Chart.IndicatorList.IndicatorSet();
    if (!set || Name.empty())
        return false;

    // The names the window shows, found before the set changes: window 0 runs
    // every main-window indicator, each other window one indicator in turn.
    std::vector<std::string>& names = Chart.IndicatorNames();
    std::vector<size_t> shown;
    // Non-main indicators take windows 1, 2, 3... in list order. For names [MA (main), MACD, KDJ]
    // and Window 2, shown becomes [2] and the KDJ entry is replaced; with Window 0 it would be
    // [0]. Names the set does not know are skipped and take no window.
    int window = 1;
    for (size_t i = 0; i < names.size(); ++i) {
        const TIndicator* ind = set->FindByName(names[i]);
        if (!ind)
            continue;
        if (ind->MainWin) {
            if (Window == 0)
                shown.push_back(i);
        } else if (window++ == Window) {
            shown.push_back(i);
        }
    }

    if (TIndicator* old = set->FindByName(Name)) {
        old->FromFormulaText(Text);
    } else {
        TIndicator* added = set->AddFromText(Name, Text);
        // A new indicator without a group goes into the last group caption.
        if (added->GroupName.empty())
            added->GroupName = Utf8ToGbk(IndicatorGroupCaptions().back());
        // A new indicator saved from window 0 joins the main window unless its text asks for a
        // window of its own with TECHWIN.
        if (Window == 0 && formula::UpperText(Text).find("TECHWIN") == std::string::npos)
            added->MainWin = true;
    }

    const std::string upper = formula::UpperText(Name);
    // A name that is already listed is left where it is, so saving does not list the same
    // indicator twice.
    if (std::find(names.begin(), names.end(), upper) == names.end()) {
        if (shown.empty()) {
            names.push_back(upper);
        } else {
            // The first index shown is replaced in place. The others are erased from the back, so
            // the smaller indexes still to be erased do not move.
            names[shown.front()] = upper;
            for (size_t k = shown.size(); k-- > 1;)
                names.erase(names.begin() + static_cast<std::ptrdiff_t>(shown[k]));
        }
    }

    const bool saved = set->SaveToFile(std::string());
    // With no OnIndicatorSetChanged callback, only this chart applies the changed set.
    if (Chart.OnIndicatorSetChanged)
        Chart.OnIndicatorSetChanged();
    else
        Chart.ApplyIndicators();
    return saved;
}

bool EditWindowFormula(TGP& Chart, int Window, QWidget* Parent)
{
    TGS& gs = Chart.Gs(Window);
    // With no Parent given, the chart is the dialog's parent, so the dialog opens over it.
    TEditFunc1 dlg(Parent ? Parent : &Chart);
    dlg.SetFileName(WindowFormulaFile(gs));
    // The editor starts from the window's source text in upper case, so an unchanged text compiled
    // with OK comes back upper-cased.
    dlg.SetFormula(formula::UpperText(gs.SourceText()));
    if (Chart.IndicatorList.IndicatorSet()) {
        // The lambda holds the chart by reference; that is enough because the dialog is gone by
        // the time this function returns.
        dlg.OnSaveAsIndicator = [&Chart, Window](const std::string& Text, std::string& Name) {
            return SaveWindowAsIndicator(Chart, Window, Text, Name);
        };
        dlg.SaveAsButton->show();
    }
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Only OK compiles the memo into the window; Cancel leaves the window's formula as it was.
    Chart.Gs(Window).Compile(dlg.Formula());
    Chart.Redraw();
    return true;
}

} // namespace zeb
