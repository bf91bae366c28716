// The main window's account commands driven through its actions, against the
// dealer: the windows each one opens, the fund pages by the distribution
// descriptor, and the calculator and editor items by what the PATH holds.

#include "WindowsFixture.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "app/AccountDialogs.h"
#include "app/Explorer.h"
#include "app/FundPages.h"
#include "model/Records.h"
#include "support/EventPump.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

namespace zeb::test {
namespace {

class AccountCommandsTest : public LoggedInWindowsTest {
protected:
    void TearDown() override
    {
        // Clears the fund page shower and URL opener a test may install before the base teardown
        // runs, so a later test never calls a lambda that holds references to a finished test's
        // locals.
        SetFundPageShower({});
        SetUrlOpener({});
        LoggedInWindowsTest::TearDown();
    }
};

// The class name, a space, then the window title; the expected strings in EachActionOpensItsWindow
// are built the same way, e.g. "zeb::TfrmPassword 设置密码".
QString describe(const QWidget* W)
{
    return QString::fromLatin1(W->metaObject()->className()) + " " + W->windowTitle();
}

// The windows an action opened, in order: each modal one as it comes (the
// report range is submitted with its own dates, every other one closed) and
// then those it left shown.
QStringList windowsOpenedBy(QAction* Action)
{
    // Windows already visible before the trigger are remembered so that only windows the action
    // itself opened are reported afterwards.
    std::set<const QWidget*> shownBefore;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shownBefore.insert(w);
    QStringList opened;
    QPointer<QWidget> last;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // Ticks with no modal window, or with one already handled, do nothing, so each modal
        // window is listed once; the QPointer turns null if that window is deleted.
        if (!modal || modal == last)
            return;
        last = modal;
        opened << describe(modal);
        // Submitting the report range lets the action go on to its print preview, which a later
        // tick then sees as the next modal window.
        if (auto* range = qobject_cast<TfrmReportRange*>(modal))
            range->Submit();
        else
            modal->close();
    });
    // A zero-interval timer still fires inside the event loop a modal dialog runs, so it can
    // handle each dialog while trigger() is blocked in it.
    look.start(0);
    Action->trigger();
    look.stop();
    // Once trigger() returns, the new top-level windows still shown are listed after the modal
    // ones and closed, so they do not leak into the next case.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !shownBefore.count(w)) {
            opened << describe(w);
            w->close();
        }
    return opened;
}

TEST_F(AccountCommandsTest, EachActionOpensItsWindow)
{
    TfrmExplorer w;
    const QString preview = QStringLiteral("QPrintPreviewDialog ");
    const struct {
        QAction* Action;
        QStringList Want;
    } cases[] = {
        { w.actAccountInfo, { QStringLiteral("zeb::TfrmAccountInfo 账户信息") } },
        { w.actAccountPwd, { QStringLiteral("zeb::TfrmPassword 设置密码") } },
        { w.actAccountRpt1,
            { QStringLiteral("zeb::TfrmReportRange 客户报表"), preview + QStringLiteral("客户报表") } },
        { w.actAccountRpt2,
            { QStringLiteral("zeb::TfrmReportRange 活动报表"), preview + QStringLiteral("活动报表") } },
        { w.actAccountRpt3, { QStringLiteral("zeb::TfrmBalanceInterest 账户红利") } },
        { w.actSysMessages, { QStringLiteral("zeb::TfrmMessages 系统广播") } },
        { w.actSysAbout, { "zeb::TfrmAbout " + QCoreApplication::applicationName() } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action->objectName().toStdString());
        // Each action must be enabled and open exactly the listed windows in that order; a report
        // action lists its range dialog first, then the preview.
        EXPECT_TRUE(c.Action->isEnabled());
        EXPECT_EQ(windowsOpenedBy(c.Action), c.Want);
    }
}

TEST_F(AccountCommandsTest, FundPagesFollowTheDistribution)
{
    // Both URLs keep a literal %s; the cases tell the pages opened as they are from those where it
    // becomes the upper-cased account.
    m_dist->CustPayUrl = "https://bank.example/pay?acct=%s";
    m_dist->TradeHost5B = "https://custody.example/in?acct=%s";
    TfrmExplorer w;
    EXPECT_TRUE(w.miPay2->isVisible());
    std::string got;
    // The opener and the browser record "desktop " or "page " plus the URL, so got names both the
    // route and the address; an empty got means nothing was opened.
    SetUrlOpener([&](const std::string& Url) { got = "desktop " + Url; });
    const TFundPageShower browser = [&](QWidget*, const QString& Url) { got = "page " + Url.toStdString(); };

    struct Case {
        const char* Name;
        int Type; // the account's itype
        int CanFund;
        bool Custody; // miPay2, else miPay
        bool Browser; // an embedded browser installed
        int PayType;
        const char *Host4B, *Host5;
        const char* Want;
    };
    const Case cases[] = {
        { "practice account", kPractice, 1, false, true, 1, "", "", "" },
        { "practice account, custody", kPractice, 1, true, true, 1, "", "1", "" },
        { "no fund rights", kLive, 0, false, true, 1, "", "", "" },
        { "type 0: the page as it is", kLive, 1, false, true, 0, "", "",
            "page https://bank.example/pay?acct=%s" },
        { "type 0 without a browser", kLive, 1, false, false, 0, "", "",
            "desktop https://bank.example/pay?acct=%s" },
        { "type 1: the account upper-cased", kLive, 1, false, true, 1, "", "",
            "desktop https://bank.example/pay?acct=DEMO1" },
        { "another type", kLive, 1, false, true, 7, "", "", "desktop https://bank.example/pay?acct=DEMO1" },
        { "custody 2", kLive, 1, true, true, 0, "0", "2", "desktop https://custody.example/in?acct=%s" },
        { "custody 0 by TradeHost4B", kLive, 1, true, true, 1, "0", "",
            "page https://custody.example/in?acct=%s" },
        { "custody 0 by TradeHost5", kLive, 1, true, true, 1, "", "0",
            "page https://custody.example/in?acct=%s" },
        { "custody 1", kLive, 1, true, true, 0, "1", "", "desktop https://custody.example/in?acct=DEMO1" },
        { "custody otherwise", kLive, 1, true, true, 0, "3", "9", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The account is set in lower case each time; the cases that substitute it expect "DEMO1",
        // which shows the upper-casing.
        m_state->Customer->CustId = "demo1";
        m_state->Customer->itype = c.Type;
        m_state->Customer->bCanFund = c.CanFund;
        m_dist->CustPayType = c.PayType;
        m_dist->TradeHost4B = c.Host4B;
        m_dist->TradeHost5 = c.Host5;
        // An empty shower stands for no embedded browser being installed.
        SetFundPageShower(c.Browser ? browser : TFundPageShower {});
        got.clear();
        (c.Custody ? w.miPay2 : w.miPay)->trigger();
        EXPECT_EQ(got, c.Want);
    }
}

// Restores the PATH however the test ends.
struct TPathGuard {
    // PATH is saved when the guard is built and put back in its destructor, even when an ASSERT
    // leaves the test early.
    QByteArray Saved = qgetenv("PATH");
    ~TPathGuard() { qputenv("PATH", Saved); }
};

TEST_F(AccountCommandsTest, CalculatorAndEditorFollowThePath)
{
    struct Case {
        const char* Name;
        QStringList Programs;
        bool Calc, Editor;
    };
    const Case cases[] = {
        { "nothing installed", {}, false, false },
        { "a calculator", { "gnome-calculator" }, true, false },
        { "an editor", { "mousepad" }, false, true },
        { "both", { "kcalc", "gedit" }, true, true },
        { "not executable", { "-gnome-calculator" }, false, false },
    };
    TPathGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (QString name : c.Programs) {
            // A leading "-": the file is there but may not be run.
            const bool runnable = !name.startsWith('-');
            if (!runnable)
                name.remove(0, 1);
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The script leaves a file named after itself plus ".started", which shows which
            // program an item ran.
            f.write("#!/bin/sh\necho started > \"$0.started\"\n");
            f.close();
            if (runnable)
                f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        }
        // PATH holds only this case's folder, so only the programs written above can be found.
        qputenv("PATH", QFile::encodeName(dir.path()));
        // The window is built after PATH is set, and its items' enabled states are checked
        // straight away.
        TfrmExplorer w;
        EXPECT_EQ(w.miCalc->isEnabled(), c.Calc);
        EXPECT_EQ(w.miNotepad->isEnabled(), c.Editor);
        // The item starts the program it found.
        for (QAction* item : { w.miCalc, w.miNotepad }) {
            if (!item->isEnabled())
                continue;
            item->trigger();
            EXPECT_TRUE(pumpUntil([&] {
                const QStringList started = QDir(dir.path()).entryList({ "*.started" });
                // chopped(8) strips ".started", leaving the program name; exactly one marker means
                // one listed program was started.
                return started.size() == 1 && c.Programs.contains(started[0].chopped(8));
            })) << item->objectName().toStdString();
            // The markers are removed so the next item's check sees only its own program.
            for (const QString& f : QDir(dir.path()).entryList({ "*.started" }))
                QFile::remove(dir.filePath(f));
        }
    }
}

} // namespace
} // namespace zeb::test
