// zeb-cli: the terminal's services without windows, one command per word.
// Options go before or after the command: the words before it are parsed
// with the connection options alone, then all the words but the command's
// name with the command's own parser.

#include "CliCommand.h"
#include "CliSession.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace zeb::cli {

// The function-local static is built on first use, so a registration object in any file can append
// to it during static initialisation.
std::vector<TCliCommand>& Commands()
{
    static std::vector<TCliCommand> commands; // built during static initialisation of the command files
    return commands;
}

// Run is stored into the command before the append. Names are not checked for repeats, and
// findCommand returns the first match.
TCliRegistration::TCliRegistration(TCliCommand Command, TCliHandler Run)
{
    Command.Run = Run;
    Commands().push_back(std::move(Command));
}

} // namespace zeb::cli

namespace {

using namespace zeb::cli;

void print(std::FILE* Out, const QString& Text)
{
    // The UTF-8 bytes are written raw and flushed at once, so each message appears immediately.
    const QByteArray bytes = Text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), Out);
    std::fflush(Out);
}

const TCliCommand* findCommand(const QString& Name)
{
    // A linear search by exact name; unknown names give nullptr.
    for (const TCliCommand& c : Commands())
        if (QString::fromStdString(c.Name) == Name)
            return &c;
    return nullptr;
}

// Qt's own help option would add --help-all, about options zeb-cli does not take.
const QCommandLineOption kHelp({ "h", "help" }, "Shows this help.");

void setUpGlobal(QCommandLineParser& P)
{
    P.setApplicationDescription("The terminal's services without windows: each command prints JSON.\n"
                                "Options may stand before or after the command; "
                                "'zeb-cli COMMAND --help' shows a command's own.\n"
                                "Exit status: 0 done, 1 failed (server, network, file), 2 wrong usage.");
    // After the first positional word, everything is kept as positional, so the global parser does
    // not reject a command's own options after its name.
    P.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    P.addOption(kHelp);
    P.addOptions(connectionOptions());
    P.addPositionalArgument("command", "One of the commands below.", "COMMAND [OPTIONS]");
}

QString globalHelp(const QCommandLineParser& P)
{
    // Command names are padded to the longest plus two: with "closeall" at 8 characters, summaries
    // start at column 10.
    QString text = P.helpText() + "\nCommands:\n";
    std::size_t width = 0;
    for (const TCliCommand& c : Commands())
        width = std::max(width, c.Name.size());
    for (const TCliCommand& c : Commands())
        text += "  " + QString::fromStdString(c.Name).leftJustified(static_cast<int>(width) + 2)
            + QString::fromStdString(c.Summary) + "\n";
    return text;
}

void setUpCommand(QCommandLineParser& P, const TCliCommand& C)
{
    P.setApplicationDescription(QString::fromStdString(C.Summary));
    P.addOption(kHelp);
    P.addOptions(C.Options);
    // Connection options are added only for commands that connect.
    if (C.Connects)
        P.addOptions(connectionOptions());
    for (const auto& p : C.Positionals)
        P.addPositionalArgument(p.Name, p.Description, p.Syntax);
}

// The parser's help with the command's name in its usage line.
QString commandHelp(const QCommandLineParser& P, const TCliCommand& C)
{
    QString text = P.helpText();
    // The name is inserted after the first "zeb-cli", 7 characters long, so "zeb-cli [options]"
    // becomes "zeb-cli order [options]".
    const qsizetype at = text.indexOf("zeb-cli");
    if (at >= 0)
        text.insert(at + 7, " " + QString::fromStdString(C.Name));
    return text;
}

bool needsWidgets(const QStringList& Args)
{
    // A throwaway parse finds the command before any application object exists; a parse error just
    // answers false.
    QCommandLineParser p;
    setUpGlobal(p);
    if (!p.parse(Args) || p.positionalArguments().isEmpty())
        return false;
    const TCliCommand* c = findCommand(p.positionalArguments().first());
    return c && c->Widgets;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args { "zeb-cli" };
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Named "zeb-cli" for the usage lines, whatever path started it; a
    // command that draws needs the widgets' application.
    const auto app = ensureApplication(needsWidgets(args));

    QCommandLineParser global;
    setUpGlobal(global);
    if (!global.parse(args)) {
        print(stderr, "zeb-cli: " + global.errorText() + "\n");
        return kExitUsage;
    }
    const QStringList rest = global.positionalArguments();
    if (rest.isEmpty()) {
        if (global.isSet("help")) {
            print(stdout, globalHelp(global));
            return kExitOk;
        }
        print(stderr, "zeb-cli: no command given; 'zeb-cli --help' lists the commands\n");
        return kExitUsage;
    }
    const QString name = rest.first();
    // Handles "help" alone and "help NAME". With more words it falls through and is looked up as a
    // command.
    if (name == "help" && rest.size() <= 2) {
        if (rest.size() == 1) {
            print(stdout, globalHelp(global));
            return kExitOk;
        }
        const TCliCommand* c = findCommand(rest[1]);
        if (!c) {
            print(
                stderr, "zeb-cli: unknown command '" + rest[1] + "'; 'zeb-cli --help' lists the commands\n");
            return kExitUsage;
        }
        QCommandLineParser p;
        setUpCommand(p, *c);
        print(stdout, commandHelp(p, *c));
        return kExitOk;
    }
    const TCliCommand* command = findCommand(name);
    if (!command) {
        print(stderr, "zeb-cli: unknown command '" + name + "'; 'zeb-cli --help' lists the commands\n");
        return kExitUsage;
    }

    TCliArgs a;
    a.Command = name.toStdString();
    setUpCommand(a.Parser, *command);
    // args.size() - rest.size() counts the program name and the options before the command. Those
    // words plus everything after the command's name go to its parser, so "zeb-cli --x 1 order
    // --lots 2" parses ["zeb-cli", "--x", "1", "--lots", "2"].
    const QStringList words = args.mid(0, args.size() - rest.size()) + rest.mid(1);
    if (!a.Parser.parse(words))
        return usageError(a.Command, a.Parser.errorText().toStdString());
    // --help on either side of the command shows that command's help.
    if (a.Parser.isSet("help") || global.isSet("help")) {
        print(stdout, commandHelp(a.Parser, *command));
        return kExitOk;
    }
    // A command declaring no positionals refuses any leftover word, naming the first one.
    if (command->Positionals.empty() && !a.Parser.positionalArguments().isEmpty())
        return usageError(
            a.Command, "unexpected argument '" + a.Parser.positionalArguments().first().toStdString() + "'");
    return command->Run(a);
}
