/*
 * Splits a formula's source into its usage notes and the rest, and lets the user edit the notes of
 * one chart window's formula in a small dialog. FormulaNotes pulls the notes out for display, the
 * dialog edits them as UTF-8 text, and WithFormulaNotes rebuilds the source with the edited notes,
 * which EditWindowNotes writes to the formula file and compiles back into the window.
 */
#include "chart/Notes.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "chart/EditFunc.h"
#include "chart/GP.h"
#include "chart/IndicatorDialogs.h"
#include "formula/FormulaText.h"
#include "formula/GS.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zeb {

namespace {

// A lone "*" is not a note, because trimmed to length one it fails the size test and stays in the
// source; " *Buy on cross " trims to "*Buy on cross" and yields the note "Buy on cross".
bool isNoteLine(const std::string& Line, std::string& Trimmed)
{
    Trimmed = formula::TrimText(Line);
    return Trimmed.size() > 1 && Trimmed[0] == '*';
}

} // namespace

TNotes::TNotes(QWidget* Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("TNotes"));
    setWindowTitle(QStringLiteral("指标用法"));
    Memo = new QPlainTextEdit(this);
    const QFont font = FormulaDialogFont(14);
    Memo->setFont(font);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CloseButton = new QPushButton(QStringLiteral("关闭"), this);
    SaveButton = new QPushButton(QStringLiteral("保存"), this);
    ClearButton = new QPushButton(QStringLiteral("清除"), this);
    // With autoDefault off, no button becomes the default button when it takes focus, so only a
    // click chooses how the dialog ends.
    for (QPushButton* b : { CloseButton, SaveButton, ClearButton })
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    buttons->addWidget(SaveButton);
    buttons->addWidget(ClearButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo, 1);
    layout->addLayout(buttons);
    resize(420, 300);

    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(SaveButton, &QPushButton::clicked, this, [this] { done(ResultYes); });
    // Clearing only empties the memo; saving it empty then removes every note from the file.
    connect(ClearButton, &QPushButton::clicked, Memo, &QPlainTextEdit::clear);
}

std::vector<std::string> FormulaNotes(const std::vector<std::string>& Source)
{
    std::vector<std::string> notes;
    std::string t;
    for (const std::string& line : Source)
        if (isNoteLine(line, t))
            notes.push_back(t.substr(1));
    return notes;
}

std::vector<std::string> WithFormulaNotes(
    const std::vector<std::string>& Source, const std::vector<std::string>& Notes)
{
    std::vector<std::string> out;
    std::string t;
    for (const std::string& line : Source)
        if (!isNoteLine(line, t))
            out.push_back(line);
    for (const std::string& note : Notes) {
        std::string n = formula::TrimText(note);
        if (!n.empty())
            out.push_back("*" + n);
    }
    return out;
}

bool EditWindowNotes(TGP& Chart, int Window, const std::string& Folder, QWidget* Parent)
{
    TGS& gs = Chart.Gs(Window);
    const std::string file = WindowFormulaFile(gs);
    TNotes dlg(Parent ? Parent : &Chart);
    dlg.setWindowTitle(QString::fromStdString(GbkToUtf8(file)) + QStringLiteral("指标用法"));
    QStringList shown;
    for (const std::string& note : FormulaNotes(gs.SourceLines()))
        shown.push_back(QString::fromStdString(GbkToUtf8(note)));
    dlg.Memo->setPlainText(shown.join(QLatin1Char('\n')));
    // A window whose formula has no file name cannot be written, so even Save returns false then.
    if (dlg.exec() != TNotes::ResultYes || file.empty())
        return false;

    std::vector<std::string> notes;
    for (const QString& line : dlg.Memo->toPlainText().split(QLatin1Char('\n')))
        notes.push_back(Utf8ToGbk(line.toStdString()));
    std::string bytes;
    for (const std::string& line : WithFormulaNotes(gs.SourceLines(), notes))
        bytes += line + "\r\n";
    const std::string path = NativePath(PathJoin({ Folder, file }));
    // On a failed write the window keeps its current compiled formula and nothing is redrawn.
    if (!WriteFileAtomic(path, bytes))
        return false;
    gs.CompileFile(path);
    Chart.Redraw();
    return true;
}

} // namespace zeb
