// The deposit page's embedded browser against a small HTTP server on
// loopback: the window takes the bank's confirmation size, centred on the
// screen, once a page whose address contains "SendData.asp" has loaded.

#include "Public/Codec.h"
#include "app/FundPages.h"
#include "app/web/FundPageBrowser.h"
#include "support/EventPump.h"
#include "support/FeedServer.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <ostream>

// Faults inside the browser engine's own library (a sized delete of the
// wrong type, objects kept until exit) and the leaks of the libraries Qt
// loads, not in code of ours; built in so that they hold however the test
// program is started.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore\n"
           "leak:libfontconfig\n"
           "leak:libfreetype\n"
           "leak:libdbus\n"
           "leak:libglib\n"
           "leak:libQt6Gui\n"
           "leak:libQt6Core\n"
           "leak:libQt6Widgets\n";
}

// Sizes in a failure read "990x650".
void PrintTo(const QSize& S, std::ostream* Os)
{
    *Os << S.width() << "x" << S.height();
}

namespace zeb::test {
namespace {

void startApplication()
{
    if (QCoreApplication::instance())
        return;
    // Chromium's sandbox refuses root and needs user namespaces; CI has
    // neither a GPU nor a session bus, which the engine only warns about.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    InstallFundPageBrowser();
    static int argc = 1;
    static char name[] = "web_tests";
    static char* argv[] = { name, nullptr };
    // Never destroyed: the engine's profile must outlive every page.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

const char* const kSendData = "/bank/SendData.asp?acct=AB12";

class FundPageBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startApplication();
        ASSERT_TRUE(m_server.Start());
        const QByteArray html = "text/html; charset=utf-8";
        m_server.Set("/pay",
            "<html><head><title>pay</title></head><body>"
            "<a id='go' href='"
                + QByteArray(kSendData) + "'>go</a></body></html>",
            200, html);
        m_server.Set(kSendData, "<html><head><title>sent</title></head><body>ok</body></html>", 200, html);
        m_server.Redirect("/redirect", kSendData);
    }

    static QRect screenArea(const QWidget& W)
    {
        const QScreen* s = W.screen() ? W.screen() : QGuiApplication::primaryScreen();
        return s->availableGeometry();
    }

    TFeedServer m_server;
};

// Loads that have finished, with the address each ended on.
struct TLoads {
    explicit TLoads(TfrmFundPage& Page)
    {
        QObject::connect(Page.wbMain, &QWebEngineView::loadFinished, Page.wbMain,
            [this, &Page](bool Ok) { Urls << (Ok ? Page.wbMain->url().path() : QStringLiteral("failed")); });
    }
    QStringList Urls;
};

TEST_F(FundPageBrowserTest, SendDataPageResizesAndCentresTheWindow)
{
    struct Case {
        const char* Name;
        const char* Start;
        bool FollowLink;
        QStringList Loaded;
        bool Resized;
    };
    const Case cases[] = {
        { "a page of the bank keeps the window as it is", "/pay", false, { "/pay" }, false },
        { "a link to SendData.asp", "/pay", true, { "/pay", "/bank/SendData.asp" }, true },
        { "a redirect to SendData.asp", "/redirect", false, { "/bank/SendData.asp" }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmFundPage page;
        EXPECT_EQ(page.windowTitle(), QStringLiteral("客户出入金"));
        page.show();
        const QSize initial = page.size();
        ASSERT_NE(initial, TfrmFundPage::kSendDataSize);
        TLoads loads(page);
        page.Navigate(m_server.Url(c.Start));
        ASSERT_TRUE(pumpUntil([&] { return !loads.Urls.isEmpty(); }, 60000));
        if (c.FollowLink) {
            page.wbMain->page()->runJavaScript("document.getElementById('go').click();");
            ASSERT_TRUE(pumpUntil([&] { return loads.Urls.size() == 2; }, 60000));
        }
        EXPECT_EQ(loads.Urls, c.Loaded);
        if (c.Resized) {
            EXPECT_EQ(page.size(), TfrmFundPage::kSendDataSize);
            const QPoint off = page.geometry().center() - screenArea(page).center();
            EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
        } else {
            EXPECT_EQ(page.size(), initial);
        }
    }
}

// The main window's call: the page opens modally on the address as it is.
TEST_F(FundPageBrowserTest, InstalledPageOpensModally)
{
    ASSERT_TRUE(HasFundPageShower());
    QString title;
    QSize sized;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* page = qobject_cast<TfrmFundPage*>(QApplication::activeModalWidget());
        if (!page)
            return;
        look.stop();
        title = page->windowTitle();
        // After the page's own handler of the same signal.
        QObject::connect(page->wbMain, &QWebEngineView::loadFinished, page, [page, &sized] {
            sized = page->size();
            page->close();
        });
    });
    look.start(0);
    // The test's limit if the page never loads: the modal loop must end.
    QTimer::singleShot(90000, &look, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    ShowFundPage(nullptr, Utf8ToGbk(m_server.Url("/redirect").toStdString()));
    EXPECT_EQ(title, QStringLiteral("客户出入金"));
    EXPECT_EQ(sized, TfrmFundPage::kSendDataSize);
    EXPECT_EQ(m_server.Hits(kSendData), 1);
}

} // namespace
} // namespace zeb::test
