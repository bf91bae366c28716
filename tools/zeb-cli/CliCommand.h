#pragma once
// zeb-cli's command registry. A command lives in its own .cpp file in this
// folder and joins the program with one static registration object:
//
//     static zeb::cli::TCliRegistration reg("quotes", "quotes SYMBOL ...", &runQuotes);
//
// main.cpp knows no command by name.

#include <string>
#include <vector>

namespace zeb::cli {

// Args are the words after the command name. Returns the exit status.
using TCliHandler = int (*)(const std::vector<std::string>& Args);

struct TCliCommand {
    std::string Name;
    std::string Usage; // one or more lines, shown by "zeb-cli help"
    TCliHandler Run = nullptr;
};

// Every registered command, in order of registration.
std::vector<TCliCommand>& Commands();

struct TCliRegistration {
    TCliRegistration(std::string Name, std::string Usage, TCliHandler Run);
};

} // namespace zeb::cli
