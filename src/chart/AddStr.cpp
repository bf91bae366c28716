/*
 * A dialog for a chart text object: the text is typed in a memo, the size is set in a spin box,
 * and the colour is picked through a button that shows it. The colour is kept as a 24-bit formula
 * colour in m_color, and SetColor repaints the button's background to match. The colour button
 * uses the PickColor hook when it is set and the standard colour dialog otherwise. OK accepts the
 * dialog.
 */
#include "chart/AddStr.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zeb {

namespace {

// Formula colours keep red in the low byte, so 0x0000FF becomes QColor(255, 0, 0).
QColor toQColor(TFormulaColor C)
{
    return QColor(
        static_cast<int>(C & 0xFF), static_cast<int>((C >> 8) & 0xFF), static_cast<int>((C >> 16) & 0xFF));
}

} // namespace

TAddStr::TAddStr(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("添加文字"));
    Memo = new QPlainTextEdit(this);
    ColorButton = new QPushButton(this);
    ColorButton->setFixedSize(40, 20);
    // Without this, Enter typed elsewhere could press the colour button instead of OK.
    ColorButton->setAutoDefault(false);
    SizeEdit = new QSpinBox(this);
    // Values set outside 1 to 72, including through SetFontSize, are clamped to that range by the
    // spin box.
    SizeEdit->setRange(1, 72);
    SizeEdit->setValue(8);
    OkButton = new QPushButton(QStringLiteral("确定"), this);
    OkButton->setDefault(true);

    auto* row = new QHBoxLayout;
    row->addWidget(ColorButton);
    row->addWidget(SizeEdit);
    row->addStretch();
    row->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo);
    layout->addLayout(row);

    connect(ColorButton, &QPushButton::clicked, this, &TAddStr::pickColor);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    // The starting colour is light grey. It goes through SetColor so the button shows it too.
    SetColor(FormulaRgb(192, 192, 192));
}

QString TAddStr::Text() const
{
    return Memo->toPlainText();
}

void TAddStr::SetText(const QString& Value)
{
    Memo->setPlainText(Value);
}

void TAddStr::SetColor(TFormulaColor Value)
{
    // The top byte is dropped, so Color() only ever returns the 24 bits that toQColor reads.
    m_color = Value & 0xFFFFFFu;
    ColorButton->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid gray;").arg(toQColor(m_color).name()));
}

int TAddStr::FontSize() const
{
    return SizeEdit->value();
}

void TAddStr::SetFontSize(int Value)
{
    SizeEdit->setValue(Value);
}

void TAddStr::pickColor()
{
    QColor c = toQColor(m_color);
    bool ok = false;
    if (PickColor) {
        ok = PickColor(c);
    } else {
        const QColor picked = QColorDialog::getColor(c, this, windowTitle());
        // The colour dialog returns an invalid colour when cancelled, so the colour is left as it
        // was.
        ok = picked.isValid();
        c = picked;
    }
    if (ok)
        SetColor(FormulaRgb(c.red(), c.green(), c.blue()));
}

} // namespace zeb
