#include "EventPump.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace zeb::test {

bool pumpUntil(const std::function<bool()>& Done, int Ms)
{
    QElapsedTimer clock;
    clock.start();
    // The wake-up is short so that conditions no event announces (a port a
    // program opens, a process's state) are looked at often enough.
    QTimer wake;
    wake.setSingleShot(true);
    while (!Done()) {
        const qint64 left = Ms - clock.elapsed();
        if (left <= 0)
            return false;
        if (!wake.isActive())
            wake.start(static_cast<int>(std::min<qint64>(left, 10)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void pumpFor(int Ms)
{
    pumpUntil([] { return false; }, Ms);
}

TQtEnvironment::TQtEnvironment(std::string Name)
    : m_name(std::move(Name))
{
    m_argv[0] = m_name.data();
}

void TQtEnvironment::SetUp()
{
    if (!QCoreApplication::instance())
        m_app = new QCoreApplication(m_argc, m_argv);
}

void TQtEnvironment::TearDown()
{
    delete m_app;
    m_app = nullptr;
}

} // namespace zeb::test
