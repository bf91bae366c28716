// zeb-cli chart: draws a chart with the terminal's own chart control into a
// PNG file, without a display. The bars come from a CSV file (--bars) or from
// the chart-data server as a product's history (--symbol, after a login);
// the indicators are formula files NAME.WFC of the formulas folder.
//
// An indicator that draws the K-lines (DRAWK:=TRUE) or names window 0
// (TECHWIN:=0) joins the main window, all of them compiled as one text in the
// order given; every other one gets a window of its own below it.

#include "chart/ChartData.h"
#include "chart/ChartSeries.h"
#include "chart/GP.h"
#include "formula/FormulaText.h"

#include "CliBars.h"
#include "CliCommand.h"
#include "CliSession.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "net/ClientTrading.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace zeb::cli {
namespace {

constexpr int kHistoryWaitMs = 10000;
constexpr int kMaxPixels = 8192;

// A float as the shortest decimal that reads back as it, not as the double
// it widens to.
double floatJson(float Value)
{
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, Value);
    return ec == std::errc() ? std::strtod(std::string(buf, end).c_str(), nullptr) : 0.0;
}

// The interpreter's message box text as one error line: its lines joined,
// the empty "symbol:file" head of a formula compiled from text left out.
std::string oneLine(const std::string& Text)
{
    std::string out;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);) {
        line = formula::TrimText(line);
        if (line.empty() || line == ":")
            continue;
        out += (out.empty() ? "" : " ") + line;
    }
    return out;
}

// An error line for a file that could not be read or written: exit 1.
int fileError(const TCliArgs& A, const std::string& Text)
{
    usageError(A.Command, Text);
    return kExitError;
}

struct TIndicator {
    std::string Name; // as typed
    std::string Text; // GBK
    bool Main = false;
};

// The statements of a formula's text, blanks removed and upper-cased; comment
// lines are left out.
std::vector<std::string> statements(const std::string& Text)
{
    std::vector<std::string> out;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);) {
        line = formula::TrimText(line);
        if (line.empty() || line[0] == '*' || line[0] == '#')
            continue;
        line.erase(std::remove_if(line.begin(), line.end(), [](char C) { return C == ' ' || C == '\t'; }),
            line.end());
        std::istringstream parts(formula::UpperText(line));
        for (std::string s; std::getline(parts, s, ';');)
            if (!s.empty())
                out.push_back(s);
    }
    return out;
}

// DRAWK set to TRUE, or TECHWIN read as the number 0 (a value that is not a
// number counts as 0, as the indicator set reads it).
bool joinsMainWindow(const std::string& Text)
{
    bool main = false;
    for (const std::string& s : statements(Text)) {
        std::size_t len = 0;
        const std::size_t at = formula::FindSeparator(s, len);
        if (at == std::string::npos)
            continue;
        const std::string key = s.substr(0, at), value = s.substr(at + len);
        if (key == "DRAWK")
            main = main || value == "TRUE";
        else if (key == "TECHWIN")
            main = main || std::atoi(value.c_str()) == 0;
    }
    return main;
}

// --formulas, else a "formulas" or "resources/formulas" folder beside the
// program or above it (the demo folder, or the source tree above a build)
// that holds formula files: a build tree has a resources/formulas folder of
// its own, without them.
QString formulasFolder(const TCliArgs& A)
{
    if (A.Has("formulas"))
        return A.Parser.value("formulas");
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        for (const char* sub : { "formulas", "resources/formulas" }) {
            const QDir candidate(dir.filePath(sub));
            if (candidate.exists() && !candidate.entryList({ "*.WFC", "*.wfc" }, QDir::Files).isEmpty())
                return candidate.path();
        }
    } while (dir.cdUp());
    return {};
}

// The indicators of --indicators; false, with Error, for an unknown name.
bool loadIndicators(const TCliArgs& A, std::vector<TIndicator>& Out, std::string& Error)
{
    if (!A.Has("indicators"))
        return true;
    const QString folder = formulasFolder(A);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        Error = "no formulas folder" + (folder.isEmpty() ? std::string() : " " + folder.toStdString())
            + "; --formulas DIR names one";
        return false;
    }
    for (const QString& name : A.Parser.value("indicators").split(',')) {
        const QString trimmed = name.trimmed();
        QString path;
        if (!trimmed.isEmpty() && !trimmed.contains('/'))
            for (const QString& file : { trimmed, trimmed.toUpper() })
                if (path.isEmpty() && QFileInfo(QDir(folder).filePath(file + ".WFC")).isFile())
                    path = QDir(folder).filePath(file + ".WFC");
        if (path.isEmpty()) {
            Error = "unknown indicator '" + trimmed.toStdString() + "' (no " + trimmed.toStdString()
                + ".WFC in " + folder.toStdString() + ")";
            return false;
        }
        std::ifstream f(path.toStdString(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (!f.good() && !f.eof()) {
            Error = "cannot read " + path.toStdString();
            return false;
        }
        Out.push_back({ trimmed.toStdString(), text, joinsMainWindow(text) });
    }
    return true;
}

struct TChartOptions {
    int Width = 1200;
    int Height = 800;
    int Scale = 7;
    int Windows = 0; // 0: as many as the indicators need
    int Period = 30;
    bool American = false;
    std::string Png;
};

// The options that need no file or server; the exit status when one is wrong.
int readOptions(const TCliArgs& A, TChartOptions& O)
{
    auto number = [&](const char* Name, int& Value, int Min, int Max) {
        if (!A.Has(Name))
            return true;
        return parseInt(A.Get(Name), Value) && Value >= Min && Value <= Max;
    };
    if (A.Has("bars") == A.Has("symbol"))
        return usageError(A.Command, "give either --bars CSV or --symbol S");
    if (!A.Has("png") || A.Get("png").empty())
        return usageError(A.Command, "--png is required");
    O.Png = A.Get("png");
    if (!number("width", O.Width, 10, kMaxPixels) || !number("height", O.Height, 10, kMaxPixels))
        return usageError(
            A.Command, "--width and --height take pixels from 10 to " + std::to_string(kMaxPixels));
    if (!number("scale", O.Scale, 2, 1000))
        return usageError(A.Command, "--scale takes the bar pitch in pixels, from 2 to 1000");
    if (!number("windows", O.Windows, 1, TGP::kWindows))
        return usageError(A.Command, "--windows takes 1 to " + std::to_string(TGP::kWindows));
    if (!number("period", O.Period, 1, 1 << 30) || WeekStyleOfMinutes(O.Period) == TWeekStyle::wsNone)
        return usageError(A.Command, "--period takes 1, 5, 15, 30, 60, 240, 1440, 10080 or 43200 minutes");
    O.American = A.Has("american");
    return kExitOk;
}

// Hands a new chart its input series and takes it to the newest bar.
using TFeed = std::function<void(TGP& Chart)>;

// The newest kChartShownBars rows of a CSV, as the chart frame hands a history.
TFeed csvFeed(std::map<std::string, std::vector<double>> Columns)
{
    return [Columns = std::move(Columns)](TGP& Chart) {
        static const char* const kNames[] = { "date", "time", "open", "high", "low", "close" };
        for (const char* name : kNames) {
            const std::vector<double>& v = Columns.at(name);
            const int n = std::min(static_cast<int>(v.size()), kChartShownBars);
            Chart.SetData(name, v.data() + v.size() - static_cast<std::size_t>(n), n,
                std::string_view(name) == "close");
        }
    };
}

// The windows of the indicators: the main ones as one text in window 0, each
// other one in a window of its own.
struct TLayout {
    std::string MainText, MainNames;
    std::vector<const TIndicator*> Own;
    int Windows = 1;
};

// False, with Error, when the indicators need more windows than a chart has.
bool layOut(const TChartOptions& O, const std::vector<TIndicator>& Indicators, TLayout& L, std::string& Error)
{
    for (const TIndicator& i : Indicators) {
        if (i.Main) {
            L.MainText += i.Text + "\r\n";
            L.MainNames += (L.MainNames.empty() ? "" : ",") + i.Name;
        } else {
            L.Own.push_back(&i);
        }
    }
    L.Windows = std::max(1 + static_cast<int>(L.Own.size()), O.Windows);
    if (L.Windows <= TGP::kWindows)
        return true;
    Error = "too many indicators: " + std::to_string(L.Own.size()) + " windows below the main one, at most "
        + std::to_string(TGP::kWindows - 1);
    return false;
}

// Draws the chart, writes the PNG and prints the JSON line.
int drawChart(const TCliArgs& A, const TChartOptions& O, const TLayout& L, const TFeed& Feed,
    const std::string& NameGbk, const std::string& LabelGbk)
{
    const int windows = L.Windows;
    TCollectedMessages messages;
    TGP chart;
    chart.resize(O.Width, O.Height);
    chart.SetTechWindows(windows);
    chart.SetScale(O.Scale);
    chart.SetKStyle(O.American ? TKStyle::American : TKStyle::Bar);
    // The terminal's chart frame shows flat bodies and grey axes.
    chart.SetShowBar3d(false);
    chart.SetLineColor(kChartActiveBorder);
    chart.SetZhouQi(WeekStyleOfMinutes(O.Period));
    chart.StkName = NameGbk;
    chart.StkLabel = LabelGbk;
    Feed(chart);

    // Series first, then the formulas, as the chart frame does: a compile
    // looks up the series it reads, and runs the formula.
    auto compile = [&](int Window, const std::string& Text, const std::string& Names) {
        TGS& gs = chart.Gs(Window);
        gs.SetMessages(&messages);
        messages.Texts.clear();
        const bool ok = gs.Compile(Text);
        gs.SetMessages(nullptr);
        if (ok)
            return true;
        std::string why = !gs.ErrorText().empty() ? gs.ErrorText()
            : messages.Texts.empty()              ? std::string()
                                                  : messages.Texts.back();
        usageError(A.Command, Names + ": " + oneLine(GbkToUtf8(why)));
        return false;
    };
    if (!L.MainText.empty() && !compile(0, L.MainText, L.MainNames))
        return kExitUsage;
    for (std::size_t i = 0; i < L.Own.size(); ++i)
        if (!compile(static_cast<int>(i) + 1, L.Own[i]->Text, L.Own[i]->Name))
            return kExitUsage;
    if (chart.BarCount() > 0)
        for (int i = 0; i < windows; ++i) {
            TGS& gs = chart.Gs(i);
            if (!gs.Program().empty() && gs.LastRunResult() != static_cast<int>(gs.Program().size())) {
                const std::string& names
                    = i == 0 ? L.MainNames : L.Own[static_cast<std::size_t>(i) - 1]->Name;
                return usageError(A.Command, names + ": " + oneLine(GbkToUtf8(gs.ErrorText())));
            }
        }

    const QImage& image = chart.RenderImage();
    if (image.isNull() || !image.save(QString::fromStdString(O.Png), "PNG"))
        return fileError(A, "cannot write " + O.Png);

    QJsonArray shownWindows;
    for (int i = 0; i < windows; ++i) {
        const TChartWindow& w = chart.Window(i);
        const QRect r = w.PlotRect;
        shownWindows.append(QJsonObject { { "name", jsonText(UpperCase(chart.Gs(i).TechName())) },
            { "TopValue", floatJson(w.TopValue) }, { "BottomValue", floatJson(w.BottomValue) },
            { "PlotRect", QJsonArray { r.left(), r.top(), r.right(), r.bottom() } } });
    }
    const int shown = std::max(0, chart.Window(0).LastBar() - chart.LeftBar() + 1);
    printJson({ { "bars", chart.BarCount() }, { "LeftBar", chart.LeftBar() }, { "shown", shown },
        { "scale", chart.Scale() }, { "windows", shownWindows }, { "png", QString::fromStdString(O.Png) } });
    return kExitOk;
}

int chartFromCsv(const TCliArgs& A, const TChartOptions& O, const TLayout& L)
{
    const std::string path = A.Get("bars");
    std::map<std::string, std::vector<double>> columns;
    std::string error;
    switch (readBarsCsv(path, columns, error)) {
    case TBarsRead::Ok:
        break;
    case TBarsRead::Unreadable:
        return fileError(A, error);
    case TBarsRead::Malformed:
        return usageError(A.Command, error);
    }
    for (const char* name : { "date", "time", "open", "high", "low", "close" })
        if (!columns.count(name))
            return usageError(A.Command, path + ": no " + name + " column");
    if (columns.at("close").empty())
        return usageError(A.Command, path + ": no bars");
    const std::string label = QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
    return drawChart(A, O, L, csvFeed(std::move(columns)), Utf8ToGbk(A.Get("symbol-name")), Utf8ToGbk(label));
}

int chartFromServer(const TCliArgs& A, const TChartOptions& O, const TLayout& L)
{
    TCliSession s(A);
    if (const int rc = s.Configure(); rc != kExitOk)
        return rc;
    if (const int rc = s.LoginAndLoad(); rc != kExitOk)
        return rc;
    TAppSession& a = *s.Session;
    const TProductItem* p = a.Products.ProductOf(Utf8ToGbk(A.Get("symbol")));
    if (!p)
        return s.Fail(a.Trading->ErrorText(30005, TradeFailedText()));

    std::vector<TChartData> bars;
    if (!loadChartHistory(s.Config, *p, O.Period, a.SysParams.ServerTimeZone(), kHistoryWaitMs, bars))
        return s.Fail(a.Trading->ErrorText(kErrNetwork));

    const std::string name = A.Has("symbol-name") ? Utf8ToGbk(A.Get("symbol-name"))
        : p->sName.empty()                        ? p->Symbol
                                                  : p->sName;
    return drawChart(
        A, O, L, [&bars](TGP& Chart) { SetChartBars(Chart, bars, true); }, name, p->Symbol);
}

int runChart(TCliArgs& A)
{
    TChartOptions o;
    if (const int rc = readOptions(A, o); rc != kExitOk)
        return rc;
    std::vector<TIndicator> indicators;
    std::string error;
    TLayout layout;
    if (!loadIndicators(A, indicators, error) || !layOut(o, indicators, layout, error))
        return usageError(A.Command, error);
    return A.Has("bars") ? chartFromCsv(A, o, layout) : chartFromServer(A, o, layout);
}

TCliCommand chartCommand()
{
    TCliCommand c { "chart",
        "Draws a chart of CSV bars or of a product's history into a PNG file without a display, with "
        "indicators; prints its figures.",
        {
            { "bars",
                "The bars: a CSV file with a header naming date, time, open, high, low and close (the "
                "newest 1501 are drawn).",
                "CSV" },
            { "symbol", "The product whose history is drawn (logs in).", "S" },
            { "period", "The bar period: 1, 5, 15, 30, 60, 240, 1440, 10080 or 43200 (30).", "MINUTES" },
            { "png", "The picture to write.", "FILE" },
            { "indicators", "Formula files of the formulas folder, in window order.", "NAME,..." },
            { "formulas", "The formulas folder (formulas or resources/formulas beside or above the program).",
                "DIR" },
            { "width", "The chart's width (1200).", "W" },
            { "height", "The chart's height (800).", "H" },
            { "scale", "The bar pitch in pixels (7).", "P" },
            { "windows", "At least this many windows (1 to 10).", "N" },
            { "american", "American bars instead of candles." },
            { "symbol-name", "The name in the title line.", "TEXT" },
        } };
    c.Widgets = true;
    return c;
}

const TCliRegistration registration(chartCommand(), &runChart);

} // namespace
} // namespace zeb::cli
