#include "app/Terminal.h"

#include "app/AppDM.h"
#include "app/AppLogin.h"
#include "app/AppState.h"
#include "app/AppWidgets.h"
#include "app/Explorer.h"
#include "app/LoginX.h"

#include "Public/ClientConfig.h"
#include "Public/Log.h"
#include "Public/Utils.h"
#include "model/SYSResources.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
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

// ZEB_SCREENSHOT=FILE: once quotes have arrived (or after 30 s), saves the
// main window's picture to FILE and ends the application.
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
        if (Main.TickCount < kShotTicks && clock->elapsed() < kShotTimeoutMs)
            return;
        poll->stop();
        if (!Main.grab().save(path))
            WriteLogFmt("Screenshot to %s failed", path.toLocal8Bit().constData());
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
