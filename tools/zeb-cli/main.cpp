// zeb-cli: the terminal's services without windows, one command per word.

#include "CliCommand.h"

#include <cstdio>

namespace zeb::cli {

std::vector<TCliCommand>& Commands()
{
    static std::vector<TCliCommand> commands; // built during static initialisation of the command files
    return commands;
}

TCliRegistration::TCliRegistration(std::string Name, std::string Usage, TCliHandler Run)
{
    Commands().push_back({ std::move(Name), std::move(Usage), Run });
}

} // namespace zeb::cli

namespace {

void usage(std::FILE* Out)
{
    std::fprintf(Out, "usage: zeb-cli COMMAND [ARGS...]\ncommands:\n");
    for (const auto& c : zeb::cli::Commands())
        std::fprintf(Out, "  %s\n", c.Usage.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
        usage(stdout);
        return 0;
    }
    for (const auto& c : zeb::cli::Commands())
        if (c.Name == name)
            return c.Run(std::vector<std::string>(argv + 2, argv + argc));
    std::fprintf(stderr, "zeb-cli: unknown command '%s'\n", name.c_str());
    usage(stderr);
    return 2;
}
