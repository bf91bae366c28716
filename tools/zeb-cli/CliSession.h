#pragma once
// Shared by zeb-cli's trading commands: the connection options, the
// logged-in session, waiting inside the event loop, and JSON output.
//
// Output is JSON; record fields are named as the records name them and texts
// are converted from GBK to UTF-8. Errors go to stderr as one line
// "zeb-cli: COMMAND: TEXT", TEXT being the terminal's own message for what
// the server or the network refused (exit 1); usage errors exit 2.

#include "CliCommand.h"

#include "app/AppLogin.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QCoreApplication;

namespace zeb::cli {

// Numbers and dates of the command line; false when the text is not one.
bool parseInt(const std::string& Text, int& Value);
bool parseDouble(const std::string& Text, double& Value);
// "YYYY-MM-DD" as a date-time at midnight.
bool parseDate(const std::string& Text, double& Value);

// Prints "zeb-cli: COMMAND: TEXT" (UTF-8) on stderr; returns 2.
int usageError(const std::string& Command, const std::string& Text);
// The same with a GBK text; returns 1.
int fail(const std::string& Command, const std::string& GbkText);

// A QCoreApplication unless one exists (then null); the caller keeps it. With
// Widgets a QApplication, on the offscreen platform unless QT_QPA_PLATFORM
// names one.
std::unique_ptr<QCoreApplication> ensureApplication(bool Widgets = false);
// Runs the event loop until Done() holds or Ms pass; returns Done().
bool waitFor(const std::function<bool()>& Done, int Ms);

// The program state of one zeb-cli run.
class TCliSession {
public:
    explicit TCliSession(const TCliArgs& Args);
    ~TCliSession();

private:
    std::unique_ptr<QCoreApplication> m_app; // outlives everything below

public:
    const TCliArgs& Args;
    TClientConfig Config;
    TSoftDistribution Distribution;
    TSYSResources Resources;
    std::unique_ptr<TAppSession> Session;
    bool UseDistribution = false; // --dir: the descriptor's servers and the line choice

    // Applies the connection options (--host ... or --dir). Returns the exit
    // status on failure (usage 2, error 1), 0 when ready.
    int Configure();
    // The password of --password, else the first line of --password-file,
    // else ZEB_PASSWORD, else asked for without echo when standard input is a
    // terminal. Returns the exit status on failure, 0 when found.
    int ReadPassword(std::string& Password);
    // Login and account loading with --user, the password and --live; the
    // account figures are then those of the loaded products' prices.
    int LoginAndLoad();

    // fail() and usageError() for this command.
    int Fail(const std::string& GbkText) const { return fail(Args.Command, GbkText); }
    int Usage(const std::string& Text) const { return usageError(Args.Command, Text); }

    std::string Res(std::string_view Key, const char* DefaultUtf8);
};

// The positions' profit and the account figures from the products' current
// prices, as a quote recomputes them in the terminal.
void recalcFigures(TAppSession& A);

// ---- JSON ----

QString jsonText(std::string_view Gbk);
// One record: its published properties by name, texts as UTF-8.
QJsonObject recordJson(const TPersistentEx& Item);
// The customer record with its password field empty: the field holds the
// password digest, which logs in as well as the password itself.
QJsonObject customerJson(const TCustomerItem& Customer);
// Every item of a list, under its lock.
QJsonArray listJson(TCollectionEx& List);
// One compact line on stdout.
void printJson(const QJsonObject& Object);

} // namespace zeb::cli
