// zeb-cli formula: compiles a formula file and prints its compiled program, or
// runs it over bars read from a CSV file and prints the output list and the
// named series it computed.
//
//   zeb-cli formula compile FILE
//   zeb-cli formula run FILE --bars CSV
//
// The CSV's header names any of date, time, open, high, low, close, vol,
// amount (close is required; other columns are ignored). The columns present
// become input series in that order, so the first of them sets the bar count.

// Before any Qt header: the formula series has a member named like a Qt keyword.
#include "formula/GS.h"

#include "CliBars.h"
#include "CliCommand.h"
#include "CliSession.h"

#include "Public/Codec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace zeb;

void printErrors(const TCollectedMessages& Messages, const TGS& Gs)
{
    for (const auto& t : Messages.Texts)
        std::fprintf(stderr, "zeb-cli: formula: %s\n", GbkToUtf8(t).c_str());
    if (Messages.Texts.empty() || (!Gs.ErrorText().empty() && Gs.ErrorText() != Messages.Texts.back()))
        if (!Gs.ErrorText().empty())
            std::fprintf(stderr, "zeb-cli: formula: %s\n", GbkToUtf8(Gs.ErrorText()).c_str());
}

bool isTemporary(const std::string& Name)
{
    std::string_view n(Name);
    if (n.substr(0, 4) == "@tt_")
        return true;
    if (n.substr(0, 2) != "@_" && n.substr(0, 2) != "l_")
        return false;
    n.remove_prefix(2);
    size_t us = n.find('_');
    if (us == 0 || us == std::string_view::npos || us + 1 == n.size())
        return false;
    for (size_t i = 0; i < n.size(); ++i)
        if (i != us && (n[i] < '0' || n[i] > '9'))
            return false;
    return true;
}

int compileCommand(const std::string& File)
{
    TCollectedMessages messages;
    TGS gs(nullptr, &messages);
    if (!gs.CompileFile(File)) {
        printErrors(messages, gs);
        return 1;
    }
    for (const auto& line : gs.Program())
        std::printf("%s\n", GbkToUtf8(line).c_str());
    return 0;
}

int runCommand(const std::string& File, const std::string& Csv)
{
    std::map<std::string, std::vector<double>> columns;
    std::string error;
    if (zeb::cli::readBarsCsv(Csv, columns, error) == zeb::cli::TBarsRead::Ok && columns.at("close").empty())
        error = Csv + ": no bars";
    if (!error.empty()) {
        std::fprintf(stderr, "zeb-cli: formula: %s\n", error.c_str());
        return 1;
    }
    TCollectedMessages messages;
    TGS gs(nullptr, &messages);
    for (const char* name : { "date", "time", "open", "high", "low", "close", "vol", "amount" }) {
        auto it = columns.find(name);
        if (it == columns.end())
            continue;
        const auto& v = it->second;
        if (!gs.SetSeries(name, v.data(), static_cast<int>(v.size())) || !gs.ErrorText().empty()) {
            std::fprintf(stderr, "zeb-cli: formula: %s\n", GbkToUtf8(gs.ErrorText()).c_str());
            return 1;
        }
    }
    if (!gs.CompileFile(File)) {
        printErrors(messages, gs);
        return 1;
    }
    const int lines = static_cast<int>(gs.Program().size());
    if (!gs.Program().empty() && gs.LastRunResult() != lines) {
        if (messages.Texts.empty() && gs.ErrorText().empty())
            std::fprintf(stderr, "zeb-cli: formula: run stopped at compiled line %d: %s\n",
                gs.LastRunResult() + 1,
                gs.LastRunResult() >= 0
                    ? GbkToUtf8(gs.Program()[static_cast<size_t>(gs.LastRunResult())]).c_str()
                    : "");
        printErrors(messages, gs);
        return 1;
    }

    std::string outputs;
    for (const auto& o : gs.Outputs())
        outputs += (outputs.empty() ? "" : " | ") + o;
    std::printf("# outputs: %s\n", GbkToUtf8(outputs).c_str());

    // Named series in order of first assignment: outputs and assignment targets.
    std::vector<Tbian*> series;
    std::vector<std::string> names;
    for (const auto& raw : gs.Program()) {
        std::string line = raw;
        size_t sep = line.find(":=");
        if (sep == std::string::npos)
            sep = line.find(':');
        if (sep == std::string::npos)
            sep = line.find('=');
        if (sep == std::string::npos || sep == 0)
            continue;
        std::string name = line.substr(0, sep);
        for (auto& ch : name)
            if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch + 32);
        if (isTemporary(name) || name == "techname" || name == "techtitle" || name == "drawk")
            continue;
        Tbian* s = gs.FindSeries(name);
        if (!s || std::find(series.begin(), series.end(), s) != series.end())
            continue;
        series.push_back(s);
        names.push_back(name);
    }
    std::string header = "bar";
    for (const auto& n : names)
        header += "," + n;
    std::printf("%s\n", GbkToUtf8(header).c_str());
    for (int i = 0; i < gs.BarCount(); ++i) {
        std::printf("%d", i);
        for (const Tbian* s : series)
            std::printf(",%.6f", s->at(i));
        std::printf("\n");
    }
    return 0;
}

int formulaCommand(zeb::cli::TCliArgs& A)
{
    const std::vector<std::string> words = A.Positional();
    if (words.size() == 2 && words[0] == "compile" && !A.Has("bars"))
        return compileCommand(words[1]);
    if (words.size() == 2 && words[0] == "run" && A.Has("bars"))
        return runCommand(words[1], A.Get("bars"));
    return zeb::cli::usageError(A.Command, "expected 'compile FILE' or 'run FILE --bars CSV'");
}

const zeb::cli::TCliRegistration registration(
    { "formula", "Compiles a formula file and prints its program, or runs it over bars from a CSV file.",
        { { "bars", "The bars to run over: a CSV file with a header naming its columns.", "CSV" } }, false,
        { { "action", "compile: print the compiled program; run: run it over --bars.", "compile|run" },
            { "file", "The formula file.", "FILE" } } },
    &formulaCommand);

} // namespace
