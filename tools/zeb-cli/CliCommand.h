#pragma once
// zeb-cli's command registry. A command lives in its own .cpp file in this
// folder and joins the program with one static registration object:
//
//     static zeb::cli::TCliRegistration reg({ "quotes", "Prints quotes ...", { ...options } }, &runQuotes);
//
// main.cpp knows no command by name. Options are Qt's: main.cpp parses the
// words before the command and after it with one parser per command, so the
// connection options may stand on either side of the command's name.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <string>
#include <vector>

namespace zeb::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1; // the server refused, the network or a file failed
inline constexpr int kExitUsage = 2;

// The command line of one command, parsed.
class TCliArgs {
public:
    std::string Command; // the name the user typed
    QCommandLineParser Parser;

    bool Has(const QString& Name) const { return Parser.isSet(Name); }
    // The last value given, UTF-8; Default when the option is absent.
    std::string Get(const QString& Name, const std::string& Default = {}) const
    {
        return Parser.isSet(Name) ? Parser.value(Name).toStdString() : Default;
    }
    std::vector<std::string> Positional() const
    {
        std::vector<std::string> out;
        for (const QString& p : Parser.positionalArguments())
            out.push_back(p.toStdString());
        return out;
    }
};

// Returns the exit status.
using TCliHandler = int (*)(TCliArgs& Args);

struct TCliCommand {
    // Positional words: name, description and syntax for the help.
    struct TPositional {
        QString Name, Description, Syntax;
    };
    TCliCommand(std::string Name, std::string Summary, QList<QCommandLineOption> Options = {},
        bool Connects = true, std::vector<TPositional> Positionals = {})
        : Name(std::move(Name))
        , Summary(std::move(Summary))
        , Options(std::move(Options))
        , Connects(Connects)
        , Positionals(std::move(Positionals))
    {
    }

    std::string Name;
    std::string Summary; // one line in "zeb-cli --help", the description in "zeb-cli NAME --help"
    QList<QCommandLineOption> Options; // the command's own
    bool Connects; // takes the connection options
    std::vector<TPositional> Positionals; // none: the command takes no positional word
    bool Widgets = false; // runs in a QApplication (offscreen unless a platform is set)
    TCliHandler Run = nullptr;
};

// Every registered command, in order of registration.
std::vector<TCliCommand>& Commands();

struct TCliRegistration {
    TCliRegistration(TCliCommand Command, TCliHandler Run);
};

// The options every connecting command takes.
QList<QCommandLineOption> connectionOptions();

} // namespace zeb::cli
