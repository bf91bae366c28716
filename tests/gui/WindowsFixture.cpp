/*
 * Supplies the helpers and fixture for the windows tests: an event-pumping wait, widget
 * screenshots, and a fixture that runs a zeb-dealer child process and builds a client session
 * aimed at it. SetUp creates the Qt application once per process and writes an accounts file into
 * a temporary home. It then starts the dealer, reads the trade and tick ports from its first
 * output line, and calls NewSession. NewSession and TearDown detach and drop the session state
 * before the session, because the state is built from the session. DealerCommand talks to the
 * running dealer over its standard input and output.
 */
#include "WindowsFixture.h"

#include "app/AppWidgets.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <cstdlib>
#include <fstream>

namespace zeb::test {

// Processes Qt events for up to 20 ms, then sleeps 5 ms, between checks, so queued signals such as
// the process's readyRead are delivered while waiting. Done is tested before the clock, so a
// condition already true returns true even with a zero timeout.
bool pumpUntil(const std::function<bool()>& Done, int TimeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!Done()) {
        if (t.elapsed() > TimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Saves a rendering of W as <Name>.png in a screenshots folder under the build directory, creating
// the folder first.
void Screenshot(QWidget* W, const std::string& Name)
{
    QDir().mkpath(ZEB_BINARY_DIR "/screenshots");
    W->grab().save(QString::fromStdString(std::string(ZEB_BINARY_DIR "/screenshots/") + Name + ".png"));
}

void WindowsTest::SetUp()
{
    // The application is built only when none exists, so later tests reuse the first one; argc and
    // argv are static because Qt requires them to stay valid for the application's lifetime.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = { name, nullptr };
        // Never destroyed: Qt's input devices must outlive the statics'
        // destruction at exit.
        static TZebApplication* app = new TZebApplication(argc, argv);
        (void)app;
    }
    ASSERT_TRUE(m_home.isValid());
    ::setenv("ZEB_HOME", m_home.path().toLocal8Bit().constData(), 1);
    {
        // The temporary stream is flushed and closed at the end of this block, before the dealer
        // is started and reads the file.
        std::ofstream(Home("accounts.txt")) << kUser << " " << kPassword << " practice 100000\n";
    }
    // Only the dealer's stdout is read below; its stderr goes straight to the test's stderr.
    m_dealer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port arguments of 0 leave the choice of port to the dealer, which is why the ports are read
    // back from its output; it also writes the distribution file that NewSession loads.
    m_dealer.start(ZEB_DEALER,
        { "--trade-port", "0", "--tick-port", "0", "--seed", "7", "--rate", "20", "--accounts",
            QString::fromStdString(Home("accounts.txt")), "--write-distribution",
            QString::fromStdString(Home("Distribution.dst")) });
    ASSERT_TRUE(m_dealer.waitForStarted(10000)) << "zeb-dealer: " << m_dealer.errorString().toStdString();
    ASSERT_TRUE(pumpUntil([this] { return m_dealer.canReadLine(); }, 20000));
    const std::string first = m_dealer.readLine().trimmed().toStdString();
    int data = 0;
    // All three numbers must parse: "listening trade 40123 tick 40124 data 40125" sets m_tradePort
    // 40123 and m_tickPort 40124; the data port is kept only for the count.
    ASSERT_EQ(
        std::sscanf(first.c_str(), "listening trade %d tick %d data %d", &m_tradePort, &m_tickPort, &data), 3)
        << first;
    // The second output line is awaited and discarded before any session is built.
    ASSERT_TRUE(pumpUntil([this] { return m_dealer.canReadLine(); }, 5000));
    m_dealer.readLine();

    DebugMode = true;
    SetMessageBoxes(&m_boxes);
    NewSession();
}

void WindowsTest::TearDown()
{
    // State is dropped before the session because it was constructed from the session.
    SetApp(nullptr);
    m_state.reset();
    m_session.reset();
    SetMessageBoxes(nullptr);
    TZebApplication::SetLogExceptions(false);
    if (m_dealer.state() != QProcess::NotRunning) {
        // Asks the dealer to stop; it is killed only if it is still running after 3 s.
        m_dealer.write("quit\n");
        if (!m_dealer.waitForFinished(3000)) {
            m_dealer.kill();
            m_dealer.waitForFinished(3000);
        }
    }
    ::unsetenv("ZEB_HOME");
    DebugMode = false;
}

void WindowsTest::NewSession()
{
    SetApp(nullptr);
    m_state.reset();
    m_session.reset();
    // Replacing m_config frees the old config, which is safe only because the old session holding
    // its raw pointer was already reset above.
    m_config = std::make_unique<TClientConfig>();
    m_config->Load();
    m_config->ZEB_Host = "127.0.0.1";
    m_config->Trade_Port = m_tradePort;
    m_config->Tick_Port = m_tickPort;
    m_config->ProxyIs = 0;
    m_dist = std::make_unique<TSoftDistribution>();
    // The distribution is loaded only if the dealer wrote the file.
    if (FileExists(Home("Distribution.dst")))
        m_dist->LoadDistribution(Home("Distribution.dst"));
    m_res = std::make_unique<TSYSResources>();
    m_res->LoadResources();
    m_session = std::make_unique<TAppSession>(m_config.get(), m_dist.get(), m_res.get());
    m_state = std::make_unique<TSessionState>(*m_session);
    SetApp(m_state.get());
}

void WindowsTest::LoginDirect()
{
    std::string err;
    int server = 0;
    int line = 0;
    ASSERT_TRUE(m_state->Login(kUser, kPassword, err, server, line, 0)) << err;
    ASSERT_TRUE(m_state->LoadAccount(err, {}, {}, {})) << err;
}

// Returns the dealer's next output line, trimmed, or an empty string after 5 s; a late answer
// stays buffered and is returned by the next call.
std::string WindowsTest::DealerCommand(const std::string& Line)
{
    m_dealer.write((Line + "\n").c_str());
    std::string answer;
    if (pumpUntil([this] { return m_dealer.canReadLine(); }, 5000))
        answer = m_dealer.readLine().trimmed().toStdString();
    return answer;
}

std::string WindowsTest::Home(const std::string& File) const
{
    return (m_home.path() + "/" + QString::fromStdString(File)).toStdString();
}

} // namespace zeb::test
