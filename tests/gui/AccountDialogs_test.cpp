// The account menu's windows against the dealer: password change, report
// range, balance interest, account information, the broadcast viewer, the
// about box, and the main window's account commands.

#include "WindowsFixture.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "app/AccountDialogs.h"
#include "app/AppState.h"
#include "app/Explorer.h"
#include "app/ReportPreview.h"
#include "model/Records.h"
#include "model/SysParams.h"
#include "net/ClientTrading.h"
#include "support/EventPump.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace zeb::test {
namespace {

// Adds nothing to LoggedInWindowsTest; the tests below rely on its m_state session, its m_boxes
// record of message boxes, and its NewSession and DealerCommand helpers.
class AccountDialogsTest : public LoggedInWindowsTest { };

TEST_F(AccountDialogsTest, PasswordRefusalsTurnLabelsRed)
{
    // One refused entry: OldRed is the colour expected on the old-password label, and NewRed is
    // the colour expected on both the new and the confirm labels.
    struct Case {
        const char* Name;
        const char *Old, *New, *Confirm;
        bool OldRed, NewRed;
    };
    // A wrong old password marks only its own label. A new password of spaces counts as blank and
    // is refused, as is a confirmation that differs; both of these mark the new and confirm
    // labels.
    const Case cases[] = {
        { "wrong old password", "wrong", "abc", "abc", true, false },
        { "blank new password", kPassword, "   ", "   ", false, true },
        { "confirmation differs", kPassword, "abc", "abd", false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmPassword dlg;
        dlg.edtOld->setText(c.Old);
        dlg.edtNew->setText(c.New);
        dlg.edtConfirm->setText(c.Confirm);
        // A refusal returns false and raises no message box, so the label colours are its only
        // trace.
        EXPECT_FALSE(dlg.Submit());
        EXPECT_EQ(TfrmPassword::IsRed(dlg.lblOld), c.OldRed);
        EXPECT_EQ(TfrmPassword::IsRed(dlg.lblNew), c.NewRed);
        // The confirm label is expected to follow the same flag as the new-password label.
        EXPECT_EQ(TfrmPassword::IsRed(dlg.lblConfirm), c.NewRed);
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(m_boxes.Infos.empty());
        // A second try starts from plain labels.
        dlg.edtOld->setText("wrong");
        // In the "blank new password" case the new field still holds spaces here. A plain lblNew
        // after this call shows that Submit clears the colours and stops at the wrong old password
        // before it judges the new one.
        dlg.Submit();
        EXPECT_FALSE(TfrmPassword::IsRed(dlg.lblNew));
    }
}

// "newpw " against the confirmation "newpw" is accepted, so the new password is trimmed before the
// two are compared.
TEST_F(AccountDialogsTest, PasswordTrimmedNewPasswordIsTakenAndTheStoredOneStays)
{
    // The password kept in the customer record is expected to be unchanged after a successful
    // change.
    const std::string stored = m_state->Customer->password;
    TfrmPassword dlg;
    dlg.edtOld->setText(kPassword);
    dlg.edtNew->setText("newpw ");
    dlg.edtConfirm->setText("newpw");
    EXPECT_TRUE(dlg.Submit());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // On success the dialog raises exactly one non-empty message box.
    ASSERT_EQ(m_boxes.Infos.size(), 1u);
    EXPECT_FALSE(m_boxes.Infos[0].empty());
    EXPECT_EQ(m_state->Customer->password, stored);

    // A fresh session that logs in with "newpw" shows that the server took the trimmed value.
    NewSession();
    std::string err;
    int server = 0, line = 0;
    EXPECT_TRUE(m_state->Login(kUser, "newpw", err, server, line, 0)) << err;
}

TEST_F(AccountDialogsTest, PasswordServerRejectionIsShownAndTheDialogStays)
{
    // With an unknown CustId every local check passes, so the server's refusal arrives as a single
    // message box, the dialog stays open and lblOld stays plain.
    m_state->Customer->CustId = "NOSUCH";
    TfrmPassword dlg;
    dlg.edtOld->setText(kPassword);
    dlg.edtNew->setText("abc");
    dlg.edtConfirm->setText("abc");
    EXPECT_FALSE(dlg.Submit());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(m_boxes.Infos.size(), 1u);
    EXPECT_FALSE(m_boxes.Infos[0].empty());
    EXPECT_FALSE(TfrmPassword::IsRed(dlg.lblOld));
}

TEST_F(AccountDialogsTest, ReportRangeStartsAtTheMonthAndRefusesAnEndBeforeTheStart)
{
    // The report dialog is built for the account currently logged in.
    TfrmReportRange dlg(QStringLiteral("客户报表"));
    const double now = m_state->SysParams->ServerNow();
    int y, m, d, h, n, s, z;
    // The expected dates come from server time, not local time. For example, a server date of the
    // 15th should give a start on the 1st of that month and an end on the 15th.
    DecodeDateTime(now, y, m, d, h, n, s, z);
    EXPECT_EQ(dlg.dtpStart->date(), QDate(y, m, 1));
    EXPECT_EQ(dlg.dtpEnd->date(), QDate(y, m, d));
    // The account field shows the GBK CustId converted to UTF-8 and cannot be edited.
    EXPECT_EQ(dlg.edtAccount->text().toStdString(), GbkToUtf8(m_state->Customer->CustId));
    EXPECT_TRUE(dlg.edtAccount->isReadOnly());

    // An end one day before the start is refused with no message box; an end equal to the start is
    // accepted.
    dlg.dtpEnd->setDate(dlg.dtpStart->date().addDays(-1));
    dlg.Submit();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(m_boxes.Infos.empty());
    dlg.dtpEnd->setDate(dlg.dtpStart->date());
    dlg.Submit();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // DateFrom is the start day at midnight and DateTo is the end day at 23:59:59. With both on
    // the 1st this gives the 1st from 00:00:00 to 23:59:59, so the whole day is included.
    EXPECT_DOUBLE_EQ(dlg.DateFrom(), EncodeDateTime(y, m, 1));
    EXPECT_DOUBLE_EQ(dlg.DateTo(), EncodeDateTime(y, m, 1, 23, 59, 59));
}

TEST_F(AccountDialogsTest, ReportPreviewAndDesigner)
{
    // The preview is modal: look at it from inside its own loop, then close
    // it. Building the report waits for replies in the event loop, so the
    // timer keeps looking until the preview is up.
    int pages = 0;
    QStringList actions;
    // A zero-interval timer fires on each pass of the event loop, including passes inside the
    // preview's own modal loop.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        // Early shots can come while the report is still waiting for replies and no preview exists
        // yet; the timer simply fires again.
        if (!preview)
            return;
        // The timer is stopped first so it cannot act on a later modal window.
        look.stop();
        if (auto* w = preview->findChild<QPrintPreviewWidget*>()) {
            // updatePreview lays the pages out so that pageCount reflects the built report.
            w->updatePreview();
            pages = w->pageCount();
        }
        if (auto* bar = preview->findChild<QToolBar*>())
            for (QAction* a : bar->actions())
                actions << a->text();
        // Closing ends the modal loop, which lets ShowCustomerReport return.
        preview->close();
    });
    look.start(0);
    // The 2000–2100 range is wide enough to take in the demo account's records.
    m_state->ShowCustomerReport(EncodeDateTime(2000, 1, 1), EncodeDateTime(2100, 1, 1));
    EXPECT_GE(pages, 1);
    EXPECT_TRUE(actions.contains(QStringLiteral("导出PDF")));
    EXPECT_TRUE(actions.contains(QStringLiteral("导出HTML")));

    // The same kind of report is built directly, without a preview, to feed the designer.
    TAccountReport report(TReportKind::Activity, EncodeDateTime(2000, 1, 1), EncodeDateTime(2100, 1, 1));
    report.Build({ m_state->Trading, m_state->RootCompany, m_state->Customer, m_state->Products,
        m_state->Positions, m_state->PendingOrders });
    // A {{#DBCustomer}}…{{/DBCustomer}} section repeats its body for the customer record, so the
    // expected text is "[" + CustId + "]".
    TfrmReportDesigner designer(report, "<p>{{#DBCustomer}}[{{CustId}}]{{/DBCustomer}}</p>");
    EXPECT_EQ(
        designer.viewPreview->toPlainText().toStdString(), "[" + GbkToUtf8(m_state->Customer->CustId) + "]");
    designer.edtLayout->setPlainText("<p>{{startdt}}</p>");
    // {{startdt}} renders the report's start as yyyy-mm-dd, here "2000-01-01".
    EXPECT_EQ(designer.viewPreview->toPlainText(), "2000-01-01");
    // A half-typed section shows the built-in layout until it is whole again.
    designer.edtLayout->setPlainText("<p>{{#DBCustomer}}</p>");
    EXPECT_TRUE(designer.viewPreview->toPlainText().contains(QStringLiteral("资金明细")));
    designer.edtLayout->setPlainText("<p>{{enddt}}</p>");
    // Save writes the layout text byte for byte to ReportTemplateFile for the Activity kind.
    ASSERT_TRUE(designer.Save());
    std::string saved;
    ASSERT_TRUE(ReadFileBytes(ReportTemplateFile(TReportKind::Activity), saved));
    EXPECT_EQ(saved, "<p>{{enddt}}</p>");
    bool fromFile = false;
    // LoadLayout returns the saved text and sets fromFile, which separates it from the built-in
    // layout.
    EXPECT_EQ(LoadLayout(TReportKind::Activity, &fromFile), saved);
    EXPECT_TRUE(fromFile);
}

TEST_F(AccountDialogsTest, BalanceInterestRowsAndSums)
{
    TfrmBalanceInterest dlg;
    // The default start is yesterday by the local date.
    EXPECT_EQ(dlg.dtpStart->date(), QDate::currentDate().addDays(-1));
    // The demo account's dividend of 12.50 a day ago.
    dlg.dtpStart->setDate(QDate::currentDate().addDays(-3));
    dlg.Search();
    // With a single dividend the grid has two rows: row 0 is numbered "1" and holds 12.50, and row
    // 1 has no item in column 0.
    ASSERT_EQ(dlg.grid->rowCount(), 2);
    ASSERT_NE(dlg.grid->item(0, 2), nullptr);
    EXPECT_EQ(dlg.grid->item(0, 0)->text(), "1");
    EXPECT_EQ(dlg.grid->item(0, 2)->text(), "12.50");
    EXPECT_EQ(dlg.grid->item(1, 0), nullptr);
    // The sum label shows the total with two decimals after its caption.
    EXPECT_EQ(dlg.lblSum->text(), QStringLiteral("红利收益： 12.50"));
    EXPECT_TRUE(dlg.lblRate->text().startsWith(QStringLiteral("收益率(日)：万分之")));

    // A range in 2001 has no records: there are still two rows, but they hold no items, the sum
    // after the caption is blank, and the search button is usable again.
    dlg.dtpStart->setDate(QDate(2001, 1, 1));
    dlg.dtpEnd->setDate(QDate(2001, 1, 2));
    dlg.Search();
    EXPECT_EQ(dlg.grid->rowCount(), 2);
    EXPECT_EQ(dlg.grid->item(0, 1), nullptr);
    EXPECT_EQ(dlg.lblSum->text(), QStringLiteral("红利收益： "));
    EXPECT_TRUE(dlg.btnSearch->isEnabled());
}

TEST_F(AccountDialogsTest, AccountInformationFollowsTheAccountRecord)
{
    TfrmAccountInfo dlg;
    TCustomerItem& c = *m_state->Customer;
    // Value(name) returns the value label for a field of the account record.
    EXPECT_EQ(dlg.Value("CustId")->text().toStdString(), GbkToUtf8(c.CustId));
    EXPECT_EQ(dlg.Value("Balance")->text().toStdString(), FormatAmount(2, false, "", c.Balance));
    // After the record is changed, a tick with no sender and an empty record refreshes the labels.
    // A commission of 0 shows blank, and an equity of 1234.5 shows as "1,234.50".
    c.Comm = 0;
    c.Equity = 1234.5;
    dlg.UpdateTick(nullptr, TTickRec {});
    EXPECT_EQ(dlg.Value("Comm")->text(), ""); // blank when 0
    EXPECT_EQ(dlg.Value("Equity")->text(), "1,234.50");
    // OpenTrades is shown as a plain integer.
    EXPECT_EQ(dlg.Value("OpenTrades")->text().toStdString(), std::to_string(c.OpenTrades));
}

TEST_F(AccountDialogsTest, BroadcastViewerStartsAtTheLastMessage)
{
    TMails mails;
    // The mails are added in order, so "three" is the last one and the viewer opens on it.
    for (const char* s : { "one", "two", "three" }) {
        TMailItem* m = mails.Add();
        m->subject = s;
        m->mailfrom = "desk";
        m->content = std::string("text of ") + s;
    }
    TfrmMessages dlg(&mails);
    EXPECT_EQ(dlg.edtSubject->text(), "three");
    EXPECT_EQ(dlg.memContent->toPlainText(), "text of three");
    // At the last message Next is disabled and Prev is enabled.
    EXPECT_FALSE(dlg.btnNext->isEnabled());
    EXPECT_TRUE(dlg.btnPrev->isEnabled());
    // Two steps back lead from "three" to "one", where Prev is disabled.
    dlg.btnPrev->click();
    dlg.btnPrev->click();
    EXPECT_EQ(dlg.edtSubject->text(), "one");
    EXPECT_FALSE(dlg.btnPrev->isEnabled());
    EXPECT_TRUE(dlg.btnNext->isEnabled());

    // A null mail list and an empty one both leave both buttons disabled.
    TfrmMessages none(nullptr);
    EXPECT_FALSE(none.btnPrev->isEnabled());
    EXPECT_FALSE(none.btnNext->isEnabled());
    TMails empty;
    TfrmMessages nothing(&empty);
    EXPECT_FALSE(nothing.btnPrev->isEnabled());
    EXPECT_FALSE(nothing.btnNext->isEnabled());
}

TEST_F(AccountDialogsTest, AboutBoxTexts)
{
    TSoftDistribution d;
    d.SoftName = Utf8ToGbk("交易终端");
    d.CompShortName = Utf8ToGbk("演示");
    // The statement carries an escaped placeholder and a lower-case one.
    d.SoftStatement = Utf8ToGbk("<p>&lt;CompShortName&gt; 版权所有 <compshortname></p>");
    // The text itself carries the placeholder; an HTML panel shows the result.
    EXPECT_EQ(AboutStatement(Utf8ToGbk("由<CompShortName>提供, <COMPSHORTNAME>"), d.CompShortName),
        QStringLiteral("由演示提供, 演示"));
    // A path with no file gives an empty version label.
    TfrmAbout about(&d, "/no/such/file");
    EXPECT_EQ(about.lblSoftName->text(), QStringLiteral("交易终端"));
    EXPECT_EQ(about.lblCompName->text(), QStringLiteral("演示"));
    EXPECT_EQ(about.lblVersion->text(), "");
    // The lower-case placeholder in the statement is expected to come out as the company name.
    EXPECT_TRUE(about.txtStatement->toPlainText().contains(QStringLiteral("演示")));

    int major = 0, minor = 0, release = 0, build = 0;
    // The expected version text is built from the running program's own stamp. An empty stamp
    // should give empty text. Otherwise minor and release are joined with no dot, so 1, 2, 3 and
    // 45 read "Version: 1.23 Build 45".
    const std::string stamp = GetFileVersionText(GetExeName(), major, minor, release, build);
    const QString version = AboutVersionText(GetExeName());
    if (stamp.empty())
        EXPECT_EQ(version, "");
    else
        EXPECT_EQ(version, QString::asprintf("Version: %d.%d%d Build %d", major, minor, release, build));
}

TEST_F(AccountDialogsTest, FundPageAddressesTakeTheAccountInUpperCase)
{
    struct Case {
        const char *Url, *Cust, *Want;
    };
    // %s in the address is replaced by the account in upper case, so "ab12cd" becomes "AB12CD"; an
    // address without %s is returned as it is.
    for (const Case& c :
        { Case { "https://bank.example/pay?acct=%s", "ab12cd", "https://bank.example/pay?acct=AB12CD" },
            Case { "https://bank.example/pay", "ab12", "https://bank.example/pay" } })
        EXPECT_EQ(FundPageUrl(c.Url, c.Cust), c.Want);
    // A practice account has no fund pages.
    m_state->Customer->itype = kPractice;
    // OpenFundPage(false) is expected to return false for a practice account, and again for a live
    // account whose bCanFund is 0.
    EXPECT_FALSE(TfrmExplorer::OpenFundPage(false));
    m_state->Customer->itype = kLive;
    m_state->Customer->bCanFund = 0;
    EXPECT_FALSE(TfrmExplorer::OpenFundPage(false));
}

TEST_F(AccountDialogsTest, MainWindowShowsTheBroadcastViewerWhenMessagesCome)
{
    TfrmExplorer w;
    // After login every account-menu action is expected to be enabled.
    for (QAction* a : { w.actAccountInfo, w.actAccountPwd, w.actAccountRpt1, w.actAccountRpt2,
             w.actAccountRpt3, w.actSysMessages, w.actSysAbout })
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // The calculator and notepad items depend on whether the helper finds the program on this
    // machine, so the expectation follows that result.
    EXPECT_EQ(w.miCalc->isEnabled(), !FindCalculator().isEmpty());
    EXPECT_EQ(w.miNotepad->isEnabled(), !FindTextEditor().isEmpty());
    ASSERT_NE(w.dlgMessages, nullptr);
    EXPECT_FALSE(w.dlgMessages->isVisible());
    // rfind("ok", 0) == 0 is a prefix test: the dealer's reply must begin with "ok".
    EXPECT_EQ(DealerCommand(std::string("mail ") + kUser + " Notice market closes early").rfind("ok", 0), 0u);
    // The pushed mail should show the hidden viewer within 10 s, with the word right after the
    // account, "Notice", as its subject.
    EXPECT_TRUE(pumpUntil([&] { return w.dlgMessages->isVisible(); }, 10000));
    EXPECT_EQ(w.dlgMessages->edtSubject->text(), "Notice");
}

} // namespace
} // namespace zeb::test
