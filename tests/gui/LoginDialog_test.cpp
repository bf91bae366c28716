// The login dialog against the dealer.

#include "WindowsFixture.h"

#include "app/AccountDialogs.h"
#include "app/CustRegister.h"
#include "app/LoginX.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/Records.h"
#include "net/ClientTrading.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>

namespace zeb::test {
namespace {

// The text colour of a label, taken from its palette's WindowText; the tests use it to see which
// label was turned red.
QColor textColor(QWidget* W)
{
    return W->palette().color(QPalette::WindowText);
}

// Puts the account into the editable combo's text and the password into its field.
void fill(TfrmLoginX& D, const QString& User, const QString& Password)
{
    D.cmbUser->setEditText(User);
    D.edtPwd->setText(Password);
}

// An empty password and one of spaces are both refused locally: the password label turns red, no
// connection is made, no box appears, and the dialog's result stays 0.
TEST_F(WindowsTest, BlankPasswordNeverContactsTheServer)
{
    TfrmLoginX dlg;
    Screenshot(&dlg, "login");
    for (const QString& pwd : { QString(), QString("   ") }) {
        fill(dlg, kUser, pwd);
        dlg.BitBtn4Click();
        EXPECT_EQ(textColor(dlg.Label10), QColor(Qt::red));
        EXPECT_FALSE(m_state->Trading->Connected());
        EXPECT_TRUE(m_boxes.Infos.empty());
        EXPECT_EQ(dlg.result(), 0);
    }
}

TEST_F(WindowsTest, AgreementBoxRequiredWhenConfirmTextExists)
{
    // A minimal RTF confirm.rtf in the home folder makes the agreement appear; NewSession comes
    // after it so that the dialog reads the file.
    std::ofstream(Home("confirm.rtf")) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}Agreement\\par text}";
    NewSession();
    TfrmLoginX dlg;
    ASSERT_TRUE(dlg.chbConfirm->isVisibleTo(&dlg));
    fill(dlg, kUser, kPassword);
    dlg.BitBtn4Click();
    // Without the tick the login is refused locally, the agreement label turns red and nothing
    // connects.
    EXPECT_EQ(textColor(dlg.lblConfirm), QColor(Qt::red));
    EXPECT_FALSE(m_state->Trading->Connected());

    dlg.chbConfirm->setChecked(true);
    dlg.BitBtn4Click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Once ticked, the login goes through and the label returns to navy (0, 0, 0x80).
    EXPECT_EQ(textColor(dlg.lblConfirm), QColor(0, 0, 0x80));
}

TEST_F(WindowsTest, AgreementHiddenWithoutConfirmText)
{
    TfrmLoginX dlg;
    // Without the agreement file the checkbox and its label stay hidden.
    EXPECT_FALSE(dlg.chbConfirm->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.lblConfirm->isVisibleTo(&dlg));
}

TEST_F(WindowsTest, WrongPasswordShowsTheServersMessage)
{
    TfrmLoginX dlg;
    // A wrong password reaches the server, whose message is shown in exactly one box; the dialog
    // stays open and the login button is enabled for another try.
    fill(dlg, kUser, "wrong");
    dlg.BitBtn4Click();
    ASSERT_EQ(m_boxes.Infos.size(), 1u);
    EXPECT_EQ(GbkToUtf8(m_boxes.Infos[0]), "密码错误,登录失败");
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.BitBtn4->isEnabled());
    Screenshot(&dlg, "login-wrong-password");
}

TEST_F(WindowsTest, SuccessfulLoginFillsTheProgressAndCloses)
{
    TfrmLoginX dlg;
    std::vector<int> steps;
    // Records every value the progress bar takes during the login.
    QObject::connect(dlg.ProgressBar1, &QProgressBar::valueChanged, [&](int V) { steps.push_back(V); });
    fill(dlg, kUser, kPassword);
    dlg.BitBtn4Click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The bar's maximum is 9 and its last step is 9; it is hidden after success, and the products
    // have been loaded.
    EXPECT_EQ(dlg.ProgressBar1->maximum(), 9);
    EXPECT_FALSE(dlg.ProgressBar1->isVisibleTo(&dlg));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), 9);
    EXPECT_GT(m_state->Products->Count(), 0);
}

TEST_F(WindowsTest, RememberedAccount)
{
    struct TRow {
        bool Remind;
        QString Expected;
    };
    // The remembered row comes first, so in the second row the account is already in the list even
    // though it is not pre-filled.
    for (const TRow& row : { TRow { true, kUser }, TRow { false, QString() } }) {
        SCOPED_TRACE(row.Remind);
        // Each login runs in a fresh session, and the inner block destroys the dialog before the
        // next session begins.
        NewSession();
        {
            TfrmLoginX dlg;
            fill(dlg, kUser, kPassword);
            dlg.chbRemind->setChecked(row.Remind);
            dlg.BitBtn4Click();
            ASSERT_EQ(dlg.result(), QDialog::Accepted);
        }
        NewSession();
        TfrmLoginX next;
        EXPECT_EQ(next.cmbUser->currentText(), row.Expected);
        // Remembered once, the account stays in the list.
        EXPECT_GE(next.cmbUser->findText(kUser), 0);
    }
}

TEST_F(WindowsTest, LanguageSwitchRetranslates)
{
    {
        // An English language file with three strings is saved before the dialog is built. The
        // empty form name makes "PRACTICE" a shared string rather than one tied to a form.
        TSYSResources english;
        english.FileName = LanguageFileName(GetExeDir(), "English");
        english.SetRes("TfrmLoginX", "BitBtn4", true, "Login");
        english.SetRes("TfrmLoginX", "Label10", true, "Password");
        english.SetRes("", "PRACTICE", true, "Practice");
        english.SaveResources();
    }
    TfrmLoginX dlg;
    // Index 1 is Simplified Chinese and is selected at first; index 0 is English. Switching
    // retranslates the dialog in place, and switching back restores the Chinese texts.
    EXPECT_EQ(dlg.cmblanguage->currentIndex(), 1);
    EXPECT_EQ(dlg.BitBtn4->text(), QString::fromUtf8("登录"));
    dlg.cmblanguage->setCurrentIndex(0);
    EXPECT_EQ(dlg.BitBtn4->text(), "Login");
    EXPECT_EQ(dlg.Label10->text(), "Password");
    EXPECT_EQ(dlg.cmbtype->itemText(0), "Practice");
    Screenshot(&dlg, "login-english");
    dlg.cmblanguage->setCurrentIndex(1);
    EXPECT_EQ(dlg.BitBtn4->text(), QString::fromUtf8("登录"));
    EXPECT_EQ(dlg.Label10->text(), QString::fromUtf8("用户密码"));
    EXPECT_EQ(dlg.cmbtype->itemText(0), QString::fromUtf8("模拟账户"));
}

TEST_F(WindowsTest, UnknownStoredLanguageSelectsSimplified)
{
    // A stored language name with no file falls back to index 1.
    m_config->SYSResourceFile = "Klingon";
    TfrmLoginX dlg;
    EXPECT_EQ(dlg.cmblanguage->currentIndex(), 1);
}

TEST_F(WindowsTest, OptionsToggleBothPanels)
{
    TfrmLoginX dlg;
    // BitBtn1 swaps the main panel for the options panel, placed at (0, 63), and AdvGlowButton1
    // brings the main panel back.
    EXPECT_FALSE(dlg.pnOption->isVisibleTo(&dlg));
    dlg.BitBtn1->click();
    EXPECT_TRUE(dlg.pnOption->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.pnMain->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.pnOption->pos(), QPoint(0, 63));
    Screenshot(&dlg, "login-options");
    dlg.AdvGlowButton1->click();
    EXPECT_TRUE(dlg.pnMain->isVisibleTo(&dlg));
}

// After a practice account has been registered, Enter logs in with it: the
// default button stays "登录", also when "设置" had the keyboard focus (it
// gets it back when the registration closes).
TEST_F(WindowsTest, EnterLogsInAfterRegistering)
{
    TfrmLoginX dlg;
    // The dialog is shown and made active so that focus and the later key press reach it.
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    dlg.BitBtn1->setFocus(Qt::TabFocusReason);
    bool registered = false;
    // The zero-delay shot runs inside the registration's modal loop started by Label4Click and
    // fills in its fields. If the window is not found yet, registered stays false and the test
    // fails.
    QTimer::singleShot(0, [&] {
        TfrmCustRegister* reg = dlg.findChild<TfrmCustRegister*>();
        if (!reg)
            return;
        reg->Edit1->setText("Newcomer");
        reg->Edit3->setText("Area");
        reg->Edit2->setText("11010519491231002X");
        reg->Edit6->setText("n@example.com");
        reg->Edit7->setText("Street 1");
        reg->Edit4->setText("010-1234");
        reg->Edit5->setText("139-1234");
        // The registration's button gets focus before its click, as it would for a user.
        reg->BitBtn1->setFocus();
        registered = reg->BitBtn1Click();
        // On failure the registration is rejected so that Label4Click returns and the assertion
        // can report.
        if (!registered)
            reg->reject();
    });
    dlg.Label4Click();
    // The login dialog is made active again after the registration has closed.
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(registered);
    // The registration is expected to fill in the password for the new account.
    ASSERT_FALSE(dlg.edtPwd->text().isEmpty());
    EXPECT_TRUE(dlg.BitBtn4->isDefault());
    EXPECT_FALSE(dlg.BitBtn1->isDefault());
    // Return goes to whatever holds focus, or to the dialog itself if nothing does.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &dlg;
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_FALSE(dlg.pnOption->isVisibleTo(&dlg)) << "Enter opened the settings";
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// A login through the dialog, an order and a password change through its
// dialog leave neither password nor digest in the program folder, which holds
// the debug log and user.cfg.
TEST_F(WindowsTest, NothingSecretInTheProgramFolder)
{
    // The new password must be absent from every file, just as the old one must be.
    const std::string newPassword = "Zq9-new-secret";
    {
        TfrmLoginX dlg;
        fill(dlg, kUser, kPassword);
        dlg.BitBtn4Click();
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
    }
    TProductItem* product = nullptr;
    // Takes the first product that is active and tradable, leaving out USDX and USDCNY.
    for (int i = 0; i < m_state->Products->Count() && !product; ++i) {
        TProductItem* p = m_state->Products->Items(i);
        if (p->State == 1 && p->CanTrade == 1 && p->Symbol != "USDX" && p->Symbol != "USDCNY")
            product = p;
    }
    ASSERT_NE(product, nullptr);
    TCustBillItem bill;
    bill.CustId = kUser;
    bill.Symbol = product->Symbol;
    bill.itype = 1;
    bill.Qty = 1;
    bill.Price = product->Ask;
    bill.stype = "MO";
    std::string err;
    const int before = m_state->Positions->Count();
    // The order goes straight through the trading service; the wait ends when a new position has
    // arrived.
    ASSERT_TRUE(m_state->Trading->SendNewOrder(bill, err)) << err;
    ASSERT_TRUE(pumpUntil([&] { return m_state->Positions->Count() > before; }));
    {
        TfrmPassword dlg;
        dlg.edtOld->setText(kPassword);
        dlg.edtNew->setText(QString::fromStdString(newPassword));
        dlg.edtConfirm->setText(QString::fromStdString(newPassword));
        ASSERT_TRUE(dlg.Submit());
    }
    // The debug log and user.cfg are among the files searched.
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(Home("user.cfg"))));
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(Home("gui_tests.log"))));
    // Both passwords and both digests are searched for. Comparing in lower case makes the case of
    // hex digits irrelevant.
    const std::vector<QByteArray> secrets { kPassword, PasswordDigest(kPassword).c_str(), newPassword.c_str(),
        PasswordDigest(newPassword).c_str() };
    // Searches every file under the home folder, hidden ones and subfolders included.
    QDirIterator it(m_home.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        // A file that cannot be opened fails the test rather than being skipped.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        ++files;
        const QByteArray bytes = f.readAll().toLower();
        for (const QByteArray& s : secrets)
            EXPECT_FALSE(bytes.contains(s.toLower()))
                << f.fileName().toStdString() << ": " << s.toStdString();
    }
    // More than one file must have been searched.
    EXPECT_GT(files, 1);
}

} // namespace
} // namespace zeb::test
