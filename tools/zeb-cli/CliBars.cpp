/*
 * Reads bar columns from a CSV file into a map keyed by lower-case column name, and fetches a
 * product's history from the chart-data server. readBarsCsv splits each line into trimmed comma
 * cells, notes which known columns the header names, then parses each row's cells under those
 * columns, stopping at the first bad one. loadChartHistory fills a chart-data container with the
 * configured server and proxy, sends one history request and waits for its loaded callback before
 * copying the bars out.
 */
#include "CliBars.h"

#include "CliSession.h"

#include "Public/ClientConfig.h"
#include "model/Records.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zeb::cli {

namespace {

// Trailing carriage returns go too, so a file with CRLF line ends reads like one with LF ends.
std::string trimmed(std::string S)
{
    while (!S.empty() && (S.back() == '\r' || S.back() == ' ' || S.back() == '\t'))
        S.pop_back();
    size_t b = 0;
    while (b < S.size() && (S[b] == ' ' || S[b] == '\t'))
        ++b;
    return S.substr(b);
}

// getline yields no empty field after a final comma, so one is added: "a,b," gives three cells,
// "a,b" two.
std::vector<std::string> cells(const std::string& Line)
{
    std::vector<std::string> out;
    std::stringstream ss(Line);
    std::string cell;
    while (std::getline(ss, cell, ','))
        out.push_back(trimmed(cell));
    if (!Line.empty() && Line.back() == ',')
        out.emplace_back();
    return out;
}

} // namespace

TBarsRead readBarsCsv(
    const std::string& Path, std::map<std::string, std::vector<double>>& Columns, std::string& Error)
{
    std::ifstream f(Path, std::ios::binary);
    if (!f) {
        Error = "cannot read " + Path;
        return TBarsRead::Unreadable;
    }
    std::string line;
    if (!std::getline(f, line)) {
        Error = Path + ": empty file";
        return TBarsRead::Malformed;
    }
    std::vector<std::string> header = cells(trimmed(line));
    static const std::vector<std::string> known { "date", "time", "open", "high", "low", "close", "vol",
        "amount" };
    // Names are lower-cased in place, so the row loop below compares the lower-case header with
    // the known names again; "Close,CLOSE" is Malformed.
    for (auto& h : header) {
        for (auto& ch : h)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (std::find(known.begin(), known.end(), h) == known.end())
            continue;
        if (Columns.count(h)) {
            Error = Path + ": the column " + h + " stands twice";
            return TBarsRead::Malformed;
        }
        Columns[h]; // named in the header: present even without a row
    }
    int lineNo = 1;
    while (std::getline(f, line)) {
        ++lineNo;
        line = trimmed(line);
        if (line.empty())
            continue;
        std::vector<std::string> row = cells(line);
        for (size_t k = 0; k < header.size(); ++k) {
            if (std::find(known.begin(), known.end(), header[k]) == known.end())
                continue;
            double v = 0;
            // A row shorter than the header gives an empty cell, which is rejected; cells beyond
            // the header are ignored.
            const std::string text = k < row.size() ? row[k] : std::string();
            char* end = nullptr;
            v = std::strtod(text.c_str(), &end);
            // strtod must use up the whole cell: "1.5x" and "" both fail.
            if (text.empty() || *end != '\0') {
                Error = Path + ":" + std::to_string(lineNo) + ": not a number: '" + text + "'";
                return TBarsRead::Malformed;
            }
            Columns[header[k]].push_back(v);
        }
    }
    // A header naming close with no data rows is Ok, with an empty close column.
    if (!Columns.count("close")) {
        Error = Path + ": no close column";
        return TBarsRead::Malformed;
    }
    return TBarsRead::Ok;
}

bool loadChartHistory(const TClientConfig& Config, const TProductItem& Product, int Period, int TimeZone,
    int WaitMs, std::vector<TChartData>& Bars)
{
    TChartDataContainer data;
    data.Symbol = Product.Symbol;
    data.Host = Config.TickCenter_Host;
    data.Port = Config.TickCenter_Port;
    data.ProxyType = static_cast<uint8_t>(Config.ProxyIs);
    data.ProxyHost = Config.ProxyHost;
    data.ProxyPort = Config.ProxyPort;
    data.ProxyUser = Config.ProxyUser;
    data.ProxyPassword = Config.ProxyPassword;
    TChartRequest request;
    // The data symbol is used when set, else the product's own symbol.
    request.SetDataSymbol(Product.DSymbol.empty() ? Product.Symbol : Product.DSymbol);
    request.SetPeriod(Period);
    request.SetDigits(Product.Digit);
    request.SetTimeZone(TimeZone);
    data.SetRequest(request);
    bool loaded = false;
    data.OnDataLoaded = [&](TChartDataContainer*) { loaded = true; };
    data.RequestHistory();
    // Fails at once when the client is not connected after the request, else waits up to WaitMs
    // for the callback; Bars is left untouched on failure.
    if (!data.Client()->Connected() || !waitFor([&] { return loaded; }, WaitMs))
        return false;
    Bars = data.Bars();
    return true;
}

} // namespace zeb::cli
