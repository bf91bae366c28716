#pragma once
// Shared by zeb-cli's trading commands: option parsing, the logged-in
// session, waiting inside the event loop, and JSON output.
//
// Output is JSON; record fields are named as the records name them and texts
// are converted from GBK to UTF-8. Errors go to stderr as the terminal's own
// message text (exit 1); usage errors exit 2.

#include "app/AppLogin.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QCoreApplication;

namespace zeb::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;

// Parsed "--name value" options and "--flag"s.
class TCliOptions {
public:
    // Valued: the options of the command beside the connection options.
    // False with Error set on an unknown option, a missing value or a
    // positional word.
    bool Parse(const std::vector<std::string>& Args, const std::set<std::string>& Valued,
        const std::set<std::string>& Flags, std::string& Error);
    bool Has(const std::string& Name) const { return m_values.count(Name) || m_flags.count(Name); }
    std::string Get(const std::string& Name, const std::string& Default = {}) const;

private:
    std::map<std::string, std::string> m_values;
    std::set<std::string> m_flags;
};

// Numbers and dates of the command line; false when the text is not one.
bool parseInt(const std::string& Text, int& Value);
bool parseDouble(const std::string& Text, double& Value);
// "YYYY-MM-DD" as a date-time at midnight.
bool parseDate(const std::string& Text, double& Value);

// Usage error: prints "zeb-cli CMD: TEXT" to stderr, returns 2.
int usageError(const std::string& Command, const std::string& Text);
// The terminal's message (GBK) on stderr, returns 1.
int fail(const std::string& GbkText);

// A QCoreApplication unless one exists (then null); the caller keeps it.
std::unique_ptr<QCoreApplication> ensureApplication();
// Runs the event loop until Done() holds or Ms pass; returns Done().
bool waitFor(const std::function<bool()>& Done, int Ms);

// The program state of one zeb-cli run.
class TCliSession {
public:
    TCliSession();
    ~TCliSession();

private:
    std::unique_ptr<QCoreApplication> m_app; // outlives everything below

public:
    TClientConfig Config;
    TSoftDistribution Distribution;
    TSYSResources Resources;
    std::unique_ptr<TAppSession> Session;
    bool UseDistribution = false; // --dir: the descriptor's servers and the line choice

    // Applies the connection options (--host ... or --dir). Returns the exit
    // status on failure (usage 2, error 1), 0 when ready.
    int Configure(const TCliOptions& Options, const std::string& Command);
    // Login and account loading with --user/--password/--live.
    int LoginAndLoad(const TCliOptions& Options);

    std::string Res(std::string_view Key, const char* DefaultUtf8);
};

// The connection options every command takes.
const std::set<std::string>& connectionOptions();
const std::set<std::string>& connectionFlags();

// ---- JSON ----

std::string jsonString(std::string_view Utf8);
std::string jsonNumber(double V);
// One record: its published properties by name, texts as UTF-8.
std::string recordJson(const TPersistentEx& Item);
// Every item of a list, under its lock.
std::string listJson(TCollectionEx& List);

} // namespace zeb::cli
