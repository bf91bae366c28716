#pragma once
// TfrmLoginX: the first window. Account, password, account type, language
// and connection options; runs the login handshake and the account loading
// through the application state and closes with OK when both succeeded.
// TfrmWarningDlg shows the market-entry agreement.

#include "app/BaseDlgEx.h"

#include <QDialog>
#include <QLabel>
#include <QPoint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace zeb {

// A label that reports clicks (the hand-cursor labels of the dialogs).
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* E) override;
};

class TfrmWarningDlg : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    explicit TfrmWarningDlg(QWidget* Parent = nullptr);
    QLabel* Label1;
    QTextEdit* RichEdit1;
    QPushButton* BitBtn1;
};

class TfrmLoginX : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 525;
    static constexpr int kHeight = 312;
    static constexpr int kOptionTop = 63;
    static constexpr int kCaptionRows = 50;

    explicit TfrmLoginX(QWidget* Parent = nullptr);

    // Modal; true when the login and the account loading succeeded.
    bool Execute();

    // Progress of the account loading.
    void OnStart(int Count);
    void OnProgress(int N);
    void OnDone();

    // Entry 1 "Simplified", 2 "Traditional", otherwise "English": loads that
    // language file and retranslates.
    void ApplyLanguage();

    void BitBtn4Click(); // log in
    void ToggleOptions();
    void Label4Click(); // register a practice account
    void lblConfirmClick();
    void lblHomePageClick();

    QLabel* Image1;
    TClickLabel* Image2;
    QLabel* lblSoftName;
    QWidget* pnMain;
    QLabel* Label1;
    QComboBox* cmblanguage;
    QLabel* Label2;
    QComboBox* cmbUser;
    QLabel* Label10;
    QLineEdit* edtPwd;
    QLabel* Label3;
    QComboBox* cmbtype;
    QCheckBox* chbRemind;
    TClickLabel* lblConfirm;
    QCheckBox* chbConfirm;
    TClickLabel* Label4;
    TClickLabel* lblHomePage;
    QPushButton* BitBtn1;
    QPushButton* BitBtn4;
    QProgressBar* ProgressBar1;
    QWidget* pnOption;
    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QComboBox* cmbNet;
    QComboBox* cmbServer;
    QPushButton* AdvGlowButton1;

protected:
    void mousePressEvent(QMouseEvent* E) override;
    void mouseMoveEvent(QMouseEvent* E) override;
    void mouseReleaseEvent(QMouseEvent* E) override;

private:
    void formCreate();
    void resetLabelColours();
    bool m_dragging = false;
    QPoint m_dragOffset;
};

} // namespace zeb
