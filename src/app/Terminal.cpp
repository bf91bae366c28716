#include "app/Terminal.h"

#include "app/AppDM.h"
#include "app/AppLogin.h"
#include "app/AppState.h"
#include "app/AppWidgets.h"
#include "app/Explorer.h"
#include "app/LoginX.h"

#include "chart/GP.h"
#include "chart/QMChartXMng.h"

#include "Public/ClientConfig.h"
#include "Public/Log.h"
#include "Public/Utils.h"
#include "model/SYSResources.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace zeb {

namespace {

constexpr int kShotTimeoutMs = 30000;
constexpr int kShotTicks = 20;

// Demo runs without a person: ZEB_AUTOLOGIN="ACCOUNT:PASSWORD" fills the
// login dialog and presses its button.
void scheduleAutoLogin(TfrmLoginX& Login)
{
    const char* auto_ = std::getenv("ZEB_AUTOLOGIN");
    if (!auto_ || !*auto_)
        return;
    const QString value = QString::fromUtf8(auto_);
    const int colon = value.indexOf(':');
    const QString user = colon < 0 ? value : value.left(colon);
    const QString pwd = colon < 0 ? QString() : value.mid(colon + 1);
    QTimer::singleShot(500, &Login, [&Login, user, pwd] {
        Login.cmbUser->setEditText(user);
        Login.edtPwd->setText(pwd);
        Login.BitBtn4->click();
    });
}

void sendMouse(QWidget* W, QEvent::Type Type, QPoint P, Qt::MouseButtons Held)
{
    QMouseEvent e(Type, QPointF(P), QPointF(W->mapToGlobal(P)),
        Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Held, Qt::NoModifier);
    QApplication::sendEvent(W, &e);
}

// The current chart with a trend line drawn across its main window and the
// cross-hair on, as a person would do it with the mouse.
void drawOnChart(TfrmExplorer& Main)
{
    TfrmStockChart* f = Main.ChartMng->ActiveChart();
    if (!f || !f->Loaded)
        return;
    TGP* chart = f->Chart;
    const QRect plot = chart->Window(0).PlotRect;
    const QPoint from(plot.left() + plot.width() / 4, plot.top() + plot.height() * 3 / 4);
    const QPoint to(plot.left() + plot.width() * 3 / 4, plot.top() + plot.height() / 4);
    Main.findChild<QAction*>("actChart_LineTrend")->trigger();
    sendMouse(chart, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(chart, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(chart, QEvent::MouseButtonRelease, to, Qt::NoButton);
    Main.findChild<QAction*>("actChart_CrossHairs")->trigger();
    sendMouse(chart, QEvent::MouseMove, plot.center(), Qt::NoButton);
}

// ZEB_SCREENSHOT=FILE: once quotes have arrived and the chart is in (or
// after 30 s), saves the main window's picture to FILE, then one with a
// trend line and the cross-hair to FILE's name with "-crosshair" added, and
// ends the application.
void scheduleScreenshot(TfrmExplorer& Main)
{
    const char* file = std::getenv("ZEB_SCREENSHOT");
    if (!file || !*file)
        return;
    const QString path = QString::fromLocal8Bit(file);
    auto* poll = new QTimer(&Main);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, &Main, [&Main, poll, clock, path] {
        const TfrmStockChart* chart = Main.ChartMng->ActiveChart();
        const bool ready = Main.TickCount >= kShotTicks && chart && chart->Loaded;
        if (!ready && clock->elapsed() < kShotTimeoutMs)
            return;
        poll->stop();
        if (!Main.grab().save(path))
            WriteLogFmt("Screenshot to %s failed", path.toLocal8Bit().constData());
        drawOnChart(Main);
        QString second = path;
        const int dot = second.lastIndexOf('.');
        second.insert(dot > second.lastIndexOf('/') ? dot : second.size(), "-crosshair");
        if (!Main.grab().save(second))
            WriteLogFmt("Screenshot to %s failed", second.toLocal8Bit().constData());
        Main.Terminate();
    });
    poll->start(250);
}

} // namespace

int RunTerminal(TAppDM& DM)
{
    InstallWidgetHandlers();
    TSessionState state(*DM.Session);
    SetApp(&state);

    int rc = 0;
    std::unique_ptr<TfrmExplorer> main;
    {
        TfrmLoginX login;
        scheduleAutoLogin(login);
        if (login.Execute()) {
            main = std::make_unique<TfrmExplorer>();
            main->show();
            scheduleScreenshot(*main);
        }
    }
    if (main) {
        QApplication::setQuitOnLastWindowClosed(true);
        rc = QApplication::exec();
        main.reset();
    }
    SetApp(nullptr);
    return rc;
}

} // namespace zeb
