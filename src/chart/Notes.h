#pragma once
// The usage notes of a formula: its "*" lines, shown and edited without the
// "*", and written back into the formula file.

#include <QDialog>

#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace zeb {

class TGP;

class TNotes : public QDialog {
    Q_OBJECT
public:
    // "保存" closes with this result, "关闭" with Accepted.
    static constexpr int ResultYes = 6;

    explicit TNotes(QWidget* Parent = nullptr);

    QPlainTextEdit* Memo;
    QPushButton* CloseButton;
    QPushButton* SaveButton;
    QPushButton* ClearButton;
};

// The text after the "*" of every line that, trimmed, is longer than one
// character and starts with "*" (GBK).
std::vector<std::string> FormulaNotes(const std::vector<std::string>& Source);
// Source without those lines, then "*" and the trimmed text of every
// non-empty note.
std::vector<std::string> WithFormulaNotes(
    const std::vector<std::string>& Source, const std::vector<std::string>& Notes);

// The notes dialog for the formula of the chart's window. Saved, the source
// with the new notes is written (atomically) under the formula's file name
// in Folder and compiled from there into the window. True when saved.
bool EditWindowNotes(TGP& Chart, int Window, const std::string& Folder, QWidget* Parent = nullptr);

} // namespace zeb
