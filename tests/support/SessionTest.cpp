/*
 * Sets up and tears down the fixture that runs the terminal's session against a live dealer. SetUp
 * makes the application once per process, exports the temporary program folder, starts the dealer
 * with a single account line, then sends message boxes to the recorder and builds a session.
 * TearDown undoes these steps in reverse. A test may call NewSession again to rebuild
 * configuration, distribution, resources, session and state, and LoginDirect to log in and load
 * the account without the dialog.
 */
#include "SessionTest.h"

#include "app/AppWidgets.h"

#include <QDir>
#include <QWidget>

namespace zeb::test {

void Screenshot(QWidget* W, const std::string& Name)
{
    // mkpath also makes missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(ZEB_BINARY_DIR "/screenshots");
    W->grab().save(QString::fromStdString(std::string(ZEB_BINARY_DIR "/screenshots/") + Name + ".png"));
}

void SessionTest::SetUp()
{
    // The application is made only when none exists yet, so every later test in the process reuses
    // the first one.
    if (!QCoreApplication::instance()) {
        // Static because Qt keeps a reference to argc and the argv pointers for the application's
        // whole life.
        static int argc = 1;
        static char name[] = "zeb_tests";
        static char* argv[] = { name, nullptr };
        // Never destroyed: Qt's input devices must outlive the statics'
        // destruction at exit.
        static TZebApplication* app = new TZebApplication(argc, argv);
        (void)app;
    }
    ASSERT_TRUE(m_home.Valid());
    m_home.Export();
    std::string error;
    // The dealer reads its accounts from this input: one line of blank-separated words ending in a
    // newline, using the same user and password that LoginDirect sends.
    ASSERT_TRUE(
        m_dealer.Start(std::string(kUser) + " " + kPassword + " practice 100000\n", DealerArgs(), error))
        << error;

    DebugMode = true;
    SetMessageBoxes(&m_boxes);
    NewSession();
}

void SessionTest::TearDown()
{
    // The global app pointer is cleared first so nothing points at the state while it dies; the
    // state goes before the session because it was built from a reference to it.
    SetApp(nullptr);
    m_state.reset();
    m_session.reset();
    SetMessageBoxes(nullptr);
    TZebApplication::SetLogExceptions(false);
    m_dealer.Stop();
    DebugMode = false;
}

void SessionTest::NewSession()
{
    // The same order as in TearDown, since a test may call this while a session is live.
    SetApp(nullptr);
    m_state.reset();
    m_session.reset();
    m_config = std::make_unique<TClientConfig>();
    m_config->Load();
    // The loaded configuration is then overridden so that the session always talks to this dealer
    // on loopback, on the ports it picked, with no proxy.
    m_config->ZEB_Host = "127.0.0.1";
    m_config->Trade_Port = m_dealer.TradePort;
    m_config->Tick_Port = m_dealer.TickPort;
    m_config->TickCenter_Host = "127.0.0.1";
    m_config->TickCenter_Port = m_dealer.DataPort;
    m_config->ProxyIs = 0;
    m_dist = std::make_unique<TSoftDistribution>();
    // The distribution is read only when the program folder holds the file; otherwise it stays
    // empty.
    if (FileExists(Home("Distribution.dst")))
        m_dist->LoadDistribution(Home("Distribution.dst"));
    m_res = std::make_unique<TSYSResources>();
    m_res->LoadResources();
    m_session = std::make_unique<TAppSession>(m_config.get(), m_dist.get(), m_res.get());
    m_state = std::make_unique<TSessionState>(*m_session);
    SetApp(m_state.get());
}

void SessionTest::LoginDirect()
{
    std::string err;
    int server = 0;
    int line = 0;
    // The server and line outputs are not checked; a failure message comes back in err.
    ASSERT_TRUE(m_state->Login(kUser, kPassword, err, server, line, 0)) << err;
    ASSERT_TRUE(m_state->LoadAccount(err, {}, {}, {})) << err;
}

} // namespace zeb::test
