#pragma once
// The add-text dialog: the text, colour and size of a text object being
// placed on a chart.

#include "formula/LineCanvas.h"

#include <QDialog>

#include <functional>

class QColor;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace zeb {

class TAddStr : public QDialog {
    Q_OBJECT
public:
    explicit TAddStr(QWidget* Parent = nullptr);

    QString Text() const;
    void SetText(const QString& Value);
    TFormulaColor Color() const { return m_color; }
    void SetColor(TFormulaColor Value);
    int FontSize() const;
    void SetFontSize(int Value);

    // Asks for a colour starting from the given one; false when cancelled.
    // Unset: the colour dialog.
    std::function<bool(QColor& Color)> PickColor;

    QPlainTextEdit* Memo = nullptr;
    QPushButton* ColorButton = nullptr;
    QSpinBox* SizeEdit = nullptr;
    QPushButton* OkButton = nullptr;

private:
    void pickColor();
    TFormulaColor m_color = 0;
};

} // namespace zeb
