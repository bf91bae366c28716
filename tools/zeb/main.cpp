// zeb: the trading terminal. The update launcher starts it with the switch
// ZEBUM, a technician with DEBUG (after "-", "/" or "\", in any case); without
// either it ends at once, showing nothing.

#include "Public/ClientConfig.h"
#include "Public/Log.h"
#include "Public/Utils.h"
#include "app/AppDM.h"
#include "app/AppWidgets.h"
#include "app/Terminal.h"
#include "app/web/FundPageBrowser.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

constexpr const char* kProductName = "zeb";

} // namespace

int main(int argc, char** argv)
{
    using namespace zeb;
    // The switches are checked before the application object exists, so that a
    // start without them needs no display and prints nothing.
    bool debug = FindCmdLineSwitch(argc, argv, "DEBUG");
    bool zebum = FindCmdLineSwitch(argc, argv, "ZEBUM");
    if (!debug && !zebum)
        return 0;

    InstallFundPageBrowser();
    TZebApplication app(argc, argv);
    std::string icon = PathJoin({ GetExeDir(), "zeb.ico" });
    if (FileExists(icon))
        QApplication::setWindowIcon(QIcon(QString::fromStdString(NativePath(icon))));
    QApplication::setApplicationName(kProductName);
    QApplication::setApplicationDisplayName(kProductName);
    DebugMode = debug;

    try {
        AppDM = new TAppDM;
    } catch (const std::exception& e) {
        WriteLogFmt("Start-up failed: %s", e.what());
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // The login dialog; after a successful login the main window and the
    // message loop, which ends when the window closes or on push 108.
    const int rc = RunTerminal(*AppDM);
    delete AppDM;
    AppDM = nullptr;
    return rc;
}
