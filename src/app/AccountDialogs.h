#pragma once
// The small windows of the account menu: password change, account
// information, the reports' date range, the balance interest view, the
// broadcast viewer and the about box.

#include "app/BaseDlgEx.h"

#include <QDialog>
#include <QString>

#include <string>
#include <string_view>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTextBrowser;
class QTimeEdit;

namespace zeb {

class TMails;
class TSoftDistribution;

// "设置密码".
class TfrmPassword : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    explicit TfrmPassword(QWidget* Parent = nullptr);
    QLabel *lblOld, *lblNew, *lblConfirm;
    QLineEdit *edtOld, *edtNew, *edtConfirm;
    QPushButton *btnSubmit, *btnCancel;
    // "提交"; true when the server took the new password.
    bool Submit();
    // The labels a refusal turned red.
    static bool IsRed(const QLabel* Label);
};

// "账户信息": the account record's figures, refreshed on every quote while
// it is open (the figures are those the account grid shows).
class TfrmAccountInfo : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    explicit TfrmAccountInfo(QWidget* Parent = nullptr);
    // The value label of a field ("CustId", "Comm", "usblMrgScale" ...).
    QLabel* Value(const char* Field) const;
    void Fill();
    void UpdateTick(TTickUpdateObserver* Sender, const TTickRec& Tick) override;
    QPushButton* btnExit;
};

// "客户报表" range: the first day of the server's month to the server's today.
class TfrmReportRange : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    TfrmReportRange(const QString& Caption, QWidget* Parent = nullptr);
    QLineEdit *edtAccount, *edtName;
    QDateEdit *dtpStart, *dtpEnd;
    QPushButton *btnSubmit, *btnCancel;
    // "提交": closes with OK unless the end is before the start.
    void Submit();
    // Midnight of the start; the last second of the end day.
    double DateFrom() const;
    double DateTo() const;
};

// "账户红利": the dividends ("DV" fund movements) of a range.
class TfrmBalanceInterest : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    explicit TfrmBalanceInterest(QWidget* Parent = nullptr);
    QDateEdit *dtpStart, *dtpEnd;
    QTimeEdit *tmStart, *tmEnd;
    QPushButton* btnSearch;
    QTableWidget* grid;
    QLabel *lblSum, *lblRate;
    // "检索"; runs once by itself 500 ms after creation.
    void Search();
};

// "系统广播": one message at a time, starting with the last.
class TfrmMessages : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    explicit TfrmMessages(TMails* Mails, QWidget* Parent = nullptr);
    QLineEdit *edtSubject, *edtFrom;
    QPlainTextEdit* memContent;
    QPushButton *btnPrev, *btnNext, *btnExit;
    // Back to the last message of the list (as it is now).
    void ShowLast();
    void ShowIndex(int Index);
    int Index() const { return m_index; }

private:
    TMails* m_mails;
    int m_index = -1;
};

// The about box (not on the dialog base).
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    TfrmAbout(
        const TSoftDistribution* Distribution, const std::string& ProgramFile, QWidget* Parent = nullptr);
    QLabel *imgPicture, *lblSoftName, *lblCompName, *lblVersion;
    QTextBrowser* txtStatement;
    QPushButton* btnExit;
};

// "Version: %d.%d%d Build %d" of a program file's stamp; empty without one.
QString AboutVersionText(const std::string& ProgramFile);
// SoftStatement with every "<CompShortName>" (any case) replaced.
QString AboutStatement(const std::string& StatementGbk, const std::string& CompShortNameGbk);
// A fund page's address: "%s" becomes the account in upper case.
std::string FundPageUrl(std::string_view Url, std::string_view CustId);
// The first of the desktop's calculators or text editors found on the PATH;
// empty when none is installed.
QString FindCalculator();
QString FindTextEditor();

} // namespace zeb
