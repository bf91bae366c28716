// zeb-cli chart: the chart control drawn into a PNG file without a display,
// from a CSV file and from the real zeb-dealer's history. The pictures are
// kept in build/test/screenshots for people to look at.

#include "CliSupport.h"

#include "support/ProxyProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace zeb::clitest {
namespace {

// The whole stderr message that DeadDataPortIsANetworkFailure expects after the "zeb-cli: chart: "
// prefix.
const std::string kNetworkText = "网络连接无效或操作超时网络连接无效或操作超时";

// Parses one stdout line. A line that is not a JSON object yields an empty object, so the later
// field checks fail instead of crashing.
QJsonObject json(const std::string& Line)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(Line)).object();
}

// Lists the window names in order. A window that holds no indicator has an empty name, as the rows
// of WindowsOfTheIndicators expect.
std::vector<std::string> names(const QJsonObject& Chart)
{
    std::vector<std::string> out;
    for (const auto& w : Chart["windows"].toArray())
        out.push_back(w.toObject()["name"].toString().toStdString());
    return out;
}

// Bars a chart reads in the bars shown: the plot rectangles lie inside the
// picture, one below the other, and each range is a range.
void expectWindowsInside(const QJsonObject& Chart, int Width, int Height)
{
    // The bottom edge of the previous window; each plot rectangle is read as left, top, right,
    // bottom, and its top must not rise above this value.
    int below = 0;
    for (const auto& v : Chart["windows"].toArray()) {
        const QJsonObject w = v.toObject();
        SCOPED_TRACE(w["name"].toString().toStdString());
        const QJsonArray r = w["PlotRect"].toArray();
        ASSERT_EQ(r.size(), 4);
        EXPECT_GE(r[0].toInt(), 0);
        EXPECT_GE(r[1].toInt(), below);
        EXPECT_LT(r[0].toInt(), r[2].toInt());
        EXPECT_LT(r[1].toInt(), r[3].toInt());
        EXPECT_LT(r[2].toInt(), Width);
        EXPECT_LT(r[3].toInt(), Height);
        EXPECT_LT(w["BottomValue"].toDouble(), w["TopValue"].toDouble());
        below = r[3].toInt();
    }
}

// A copy for people to look at (not part of the checks).
void keep(const QString& Png, const QString& Name)
{
    // The path is joined at compile time from the build directory macro.
    const QString dir = ZEB_BINARY_DIR "/screenshots";
    QDir().mkpath(dir);
    // The old copy is removed first so that the copy can write a new picture in its place.
    QFile::remove(dir + "/" + Name);
    QFile::copy(Png, dir + "/" + Name);
}

// Each test gets its own temporary directory and a 300-bar CSV of M30 bars. The dealer tests
// derive from this fixture.
class CliChart : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Csv;

    void SetUp() override
    {
#ifndef ZEB_CLI
        // Skipping in SetUp skips the test body as well; the derived fixture checks IsSkipped
        // before doing its own setup.
        GTEST_SKIP() << "zeb-cli not built";
#endif
        ASSERT_TRUE(Dir.isValid());
        Csv = write("bars.csv", csvText(300));
    }
    QString path(const QString& Name) const
    {
        return Dir.filePath(Name);
    }
    // A failed open is recorded as a test failure, but the path is still returned so the caller
    // can go on.
    QString write(const QString& Name, const QByteArray& Text) const
    {
        QFile f(path(Name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
        return path(Name);
    }
    // N bars of M30 from 2024-05-06, a wave around 2300 with bodies and wicks.
    static QByteArray csvText(int N, const char* Header = "Date,Time,Open,High,Low,Close")
    {
        // The header can be passed in, so tests can build files with a missing column or with
        // other letter case.
        QByteArray out = QByteArray(Header) + "\n";
        double close = 2300;
        for (int i = 0; i < N; ++i) {
            // 48 bars make a day. Time is written as HHMM: bar 3 is at minute 90, which gives 130,
            // and bar 48 is at minute 1440, which gives day 7 and time 0.
            const int minutes = i * 30;
            const int day = 6 + minutes / 1440;
            const double open = close;
            // A slow wave of amplitude 40 plus a ripple of 8 keeps every close within 2300 ± 48,
            // which is why CsvChartWithIndicators can expect the main range to lie between 2200
            // and 2400.
            close = 2300 + 40 * std::sin(i / 15.0) + 8 * std::sin(i * 1.7);
            // The high lies 3 to 7 above the body and the low 2 to 4 below it, so high is always
            // above low.
            const double high = std::max(open, close) + 3 + (i % 5);
            const double low = std::min(open, close) - 2 - (i % 3);
            out += QString::asprintf("%d,%d,%.2f,%.2f,%.2f,%.2f\n", 20240500 + day,
                (minutes % 1440) / 60 * 100 + minutes % 60, open, high, low, close)
                       .toUtf8();
        }
        return out;
    }
};

// Wrong command lines exit 2 (a file that cannot be read or written 1) with
// one error line, print nothing and write no picture.
TEST_F(CliChart, BadInputWritesNoFile)
{
    // No row may create this picture; every row is also checked for a picture in the missing
    // folder.
    const QString png = path("out.png");
    // A free port that nothing listens on, so any connection attempt made before the argument
    // checks would fail.
    const QString dead = QString::number(test::freePort());
    const QString noLow = write("nolow.csv", csvText(20, "date,time,open,high,close"));
    const QString text = write("text.csv", "date,time,open,high,low,close\n20240506,0,1,2,0.5,x\n");
    const QString headerOnly = write("header.csv", "date,time,open,high,low,close\n");
    QDir().mkpath(path("formulas"));
    // BAD calls a function that does not exist and so fails to compile. RUNFAIL compiles, but its
    // moving average gets a negative period, so it fails only when run over the bars.
    write("formulas/BAD.WFC", "TECHNAME:=BAD;\nX:NOSUCH(CLOSE);\n");
    write("formulas/RUNFAIL.WFC", "TECHNAME:=RUNFAIL;\nY:MA(CLOSE,0-1);\n");
    // close and Close count as one column name, so the file names the close column twice.
    const QString twice = write("twice.csv", "date,time,open,high,low,close,Close\n20240506,0,1,2,0.5,1,1\n");
    // Ten MACD windows below the main one are one too many; the row also proves that the limit
    // counts the main window.
    const QStringList macd10 { "--indicators", "MACD,MACD,MACD,MACD,MACD,MACD,MACD,MACD,MACD,MACD" };
    struct TRow {
        const char* Name;
        QStringList Args;
        int Exit;
        std::string Err; // a part of stderr
    };
    const TRow rows[] = {
        { "no --png", { "--bars", Csv }, 2, "zeb-cli: chart: --png is required\n" },
        { "no bars", { "--png", png }, 2, "zeb-cli: chart: give either --bars CSV or --symbol S\n" },
        { "bars and symbol", { "--bars", Csv, "--symbol", "XAUUSD", "--png", png }, 2, "give either" },
        { "width 9", { "--bars", Csv, "--png", png, "--width", "9" }, 2,
            "zeb-cli: chart: --width and --height take pixels from 10 to 8192\n" },
        { "height not a number", { "--bars", Csv, "--png", png, "--height", "8OO" }, 2, "--height take" },
        { "scale 1", { "--bars", Csv, "--png", png, "--scale", "1" }, 2, "--scale takes" },
        { "eleven windows", { "--bars", Csv, "--png", png, "--windows", "11" }, 2,
            "--windows takes 1 to 10" },
        { "no such period", { "--bars", Csv, "--png", png, "--period", "7" }, 2, "--period takes" },
        { "unknown indicator", { "--bars", Csv, "--png", png, "--indicators", "MA,NOPE" }, 2,
            "zeb-cli: chart: unknown indicator 'NOPE'" },
        { "empty indicator name", { "--bars", Csv, "--png", png, "--indicators", "MA,,MACD" }, 2,
            "unknown indicator ''" },
        { "ten windows below the main one", QStringList { "--bars", Csv, "--png", png } + macd10, 2,
            "too many indicators" },
        { "formula that does not compile",
            { "--bars", Csv, "--png", png, "--formulas", path("formulas"), "--indicators", "BAD" }, 2,
            "zeb-cli: chart: BAD: " },
        { "formula that fails over the bars",
            { "--bars", Csv, "--png", png, "--formulas", path("formulas"), "--indicators", "RUNFAIL" }, 2,
            "zeb-cli: chart: RUNFAIL: " },
        { "a column twice", { "--bars", twice, "--png", png }, 2,
            "twice.csv: the column close stands twice\n" },
        { "missing column", { "--bars", noLow, "--png", png }, 2, "nolow.csv: no low column\n" },
        { "a cell not a number", { "--bars", text, "--png", png }, 2, "text.csv:2: not a number: 'x'\n" },
        { "header only", { "--bars", headerOnly, "--png", png }, 2, "header.csv: no bars\n" },
        { "no such CSV", { "--bars", path("none.csv"), "--png", png }, 1, "cannot read " },
        { "picture in a missing folder", { "--bars", Csv, "--png", path("none/out.png") }, 1,
            "zeb-cli: chart: cannot write " },
        // Checked before any connection: the ports lead nowhere.
        { "unknown indicator before the login",
            { "--symbol", "XAUUSD", "--png", png, "--indicators", "NOPE", "--trade-port", dead, "--user", "1",
                "--password", "x" },
            2, "unknown indicator 'NOPE'" },
        { "too many indicators before the login",
            QStringList {
                "--symbol", "XAUUSD", "--png", png, "--trade-port", dead, "--user", "1", "--password", "x" }
                + macd10,
            2, "too many indicators" },
    };
    // Each run must exit with the row's code, put its error text within exactly one stderr line,
    // print nothing to stdout and leave no picture behind.
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        const TCliResult res = runCli(QStringList { "chart" } + r.Args);
        EXPECT_EQ(res.Exit, r.Exit) << res.Err;
        EXPECT_NE(res.Err.find(r.Err), std::string::npos) << res.Err;
        EXPECT_EQ(std::count(res.Err.begin(), res.Err.end(), '\n'), 1) << res.Err;
        EXPECT_EQ(res.Out, "");
        EXPECT_FALSE(QFileInfo::exists(png));
        EXPECT_FALSE(QFileInfo::exists(path("none/out.png")));
    }
}

// formula run reads its bars with the same reader: a header without rows and
// a column named twice are told as such (they once gave a run failure and
// doubled values).
TEST_F(CliChart, FormulaRunReadsTheSameCsv)
{
    // MA.WFC from the source tree serves as a formula known to run.
    const QString ma = ZEB_SOURCE_DIR "/resources/formulas/MA.WFC";
    struct TRow {
        const char* Name;
        QByteArray Csv;
        int Exit;
        std::string Err; // after "zeb-cli: formula: CSV: "
        std::size_t Lines;
    };
    // For 30 bars a good run prints 32 lines, matching the note on its row.
    const TRow rows[] = {
        { "bars", csvText(30), 0, "", 2 + 30 }, // the outputs, the header, one line a bar
        { "header only", "date,time,open,high,low,close\n", 1, "no bars\n", 0 },
        { "a column twice", "close,Close\n1,2\n", 1, "the column close stands twice\n", 0 },
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        const QString csv = write("f.csv", r.Csv);
        const TCliResult res = runCli({ "formula", "run", ma, "--bars", csv });
        EXPECT_EQ(res.Exit, r.Exit) << res.Err;
        EXPECT_EQ(res.Lines().size(), r.Lines);
        if (r.Exit != 0) {
            // The whole error names the CSV path, followed by the row's text.
            EXPECT_EQ(res.Err, "zeb-cli: formula: " + csv.toStdString() + ": " + r.Err);
        }
    }
}

TEST_F(CliChart, CsvChartWithIndicators)
{
    const QString png = path("ma_macd.png");
    const TCliResult r = runCli({ "chart", "--bars", Csv, "--png", png, "--indicators", "MA,MACD" });
    ASSERT_EQ(r.Exit, 0) << r.Err;
    ASSERT_EQ(r.Lines().size(), 1u) << r.Out;
    const QJsonObject c = json(r.Lines()[0]);
    // All 300 rows of the fixture's CSV are read.
    EXPECT_EQ(c["bars"].toInt(), 300);
    // 1200 px less the axis and the free right end, at pitch 7: 156 bars,
    // the newest at the right.
    EXPECT_EQ(c["scale"].toInt(), 7);
    EXPECT_EQ(c["shown"].toInt(), 156);
    // 300 bars less 156 shown puts the leftmost shown bar at 144, so the newest bar is the last
    // one drawn.
    EXPECT_EQ(c["LeftBar"].toInt(), 300 - 156);
    EXPECT_EQ(c["png"].toString(), png);
    EXPECT_EQ(names(c), (std::vector<std::string> { "MA", "MACD" }));
    expectWindowsInside(c, 1200, 800);
    // The main window's range holds the bars; MACD's sticks stand on zero.
    const QJsonObject main = c["windows"].toArray()[0].toObject();
    EXPECT_GT(main["BottomValue"].toDouble(), 2200);
    EXPECT_LT(main["TopValue"].toDouble(), 2400);
    const QJsonObject macd = c["windows"].toArray()[1].toObject();
    // The MACD window's range spans zero, so its bottom is negative and its top positive.
    EXPECT_LT(macd["BottomValue"].toDouble(), 0);
    EXPECT_GT(macd["TopValue"].toDouble(), 0);
    const QImage image(png);
    // Without --width or --height the picture is 1200 by 800.
    EXPECT_EQ(image.size(), QSize(1200, 800));
    keep(png, "cli_chart_csv_ma_macd.png");
}

// Main-window indicators join window 0 whatever their place in the list; the
// others take windows in the order given; --windows adds empty ones.
TEST_F(CliChart, WindowsOfTheIndicators)
{
    // TOP asks for the main window and SUB for window 1, while KLINE draws candles. The file name
    // is given in lower case as sub and is still found.
    QDir().mkpath(path("formulas"));
    write("formulas/TOP.WFC", "TECHNAME:=TOP;\nTECHWIN:=0;\nT:HIGH+1;\n");
    write("formulas/SUB.WFC", "TECHNAME:=SUB;\nTECHWIN:=1;\nS:CLOSE-OPEN,COLORSTICK;\n");
    write("formulas/KLINE.WFC", "TECHNAME:=KLINE;\ndrawk : true;\nK:CLOSE;\n");
    struct TRow {
        const char* Name;
        QStringList Args;
        std::vector<std::string> Windows;
    };
    // Window 0 takes the name of the last main-window indicator given: MA then BOLL names it BOLL,
    // and TOP then KLINE names it KLINE. Asking for fewer windows than the indicators need still
    // gives every indicator its own window.
    const TRow rows[] = {
        { "none", {}, { "" } },
        { "none in three windows", { "--windows", "3" }, { "", "", "" } },
        { "main one after the others", { "--indicators", "MACD,MA,KDJ" }, { "MA", "MACD", "KDJ" } },
        { "two main ones share window 0", { "--indicators", "MA,BOLL", "--windows", "2" }, { "BOLL", "" } },
        { "fewer windows asked than needed", { "--indicators", "RSI,KDJ", "--windows", "2" },
            { "", "RSI", "KDJ" } },
        { "TECHWIN and DRAWK of a formula folder",
            { "--formulas", path("formulas"), "--indicators", "sub,TOP,KLINE" }, { "KLINE", "SUB" } },
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString png = path("w.png");
        // The old picture is removed so that the existence check proves this run wrote it.
        QFile::remove(png);
        const TCliResult r = runCli(QStringList { "chart", "--bars", Csv, "--png", png } + row.Args);
        ASSERT_EQ(r.Exit, 0) << r.Err;
        const QJsonObject c = json(r.Lines().at(0));
        EXPECT_EQ(names(c), row.Windows);
        expectWindowsInside(c, 1200, 800);
        EXPECT_TRUE(QFileInfo::exists(png));
    }
}

TEST_F(CliChart, SizeScaleAndStyle)
{
    struct TRow {
        const char* Name;
        QStringList Args;
        QSize Size;
        int Scale;
        int Shown;
        int Bars;
    };
    // In the narrow row the reserved free right end is gone: (120 - 55) / 3 leaves room for 21
    // bars. The pitch drops from 7 to 3. In the wide row at pitch 2 all 300 bars fit, so LeftBar
    // is 0.
    const TRow rows[] = {
        { "small, pitch 3, American bars",
            { "--width", "400", "--height", "300", "--scale", "3", "--american", "--period", "1440" },
            QSize(400, 300), 3, 98, 300 }, // (400 - 55 - 50) / 3
        { "too narrow for four bars halves the pitch",
            { "--width", "120", "--height", "100", "--scale", "7" }, QSize(120, 100), 3, 21,
            300 }, // (120 - 55) / 3
        { "fewer bars than room", { "--width", "1200", "--scale", "2", "--symbol-name", "金" },
            QSize(1200, 800), 2, 300, 300 },
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString png = path("s.png");
        QFile::remove(png);
        const TCliResult r = runCli(QStringList { "chart", "--bars", Csv, "--png", png } + row.Args);
        ASSERT_EQ(r.Exit, 0) << r.Err;
        const QJsonObject c = json(r.Lines().at(0));
        EXPECT_EQ(c["scale"].toInt(), row.Scale);
        EXPECT_EQ(c["shown"].toInt(), row.Shown);
        EXPECT_EQ(c["LeftBar"].toInt(), row.Bars - row.Shown);
        EXPECT_EQ(QImage(png).size(), row.Size);
    }
    // A long file: the newest 1501 rows, as the chart frame hands a history.
    const QString png = path("long.png");
    // Of 2000 rows only the newest 1501 are kept as bars.
    const TCliResult r
        = runCli({ "chart", "--bars", write("long.csv", csvText(2000)), "--png", png, "--indicators", "MA" });
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(json(r.Lines().at(0))["bars"].toInt(), 1501);
}

// The dealer's gold history through the chart-data server.
class CliChartDealer : public CliChart {
protected:
    TDealer Dealer;
    const TAccount* Practice = nullptr;

    // If the base fixture has already skipped the test, nothing more is set up. Otherwise the
    // dealer is started and its first practice account is used for the logins.
    void SetUp() override
    {
        CliChart::SetUp();
        if (IsSkipped())
            return;
#ifndef ZEB_DEALER
        GTEST_SKIP() << "zeb-dealer not built";
#endif
        std::string error;
        ASSERT_TRUE(Dealer.Start({ "--rate", "0" }, error)) << error;
        Practice = Dealer.First("practice");
        ASSERT_NE(Practice, nullptr);
    }
};

TEST_F(CliChartDealer, GoldHistoryWithMaAndMacd)
{
    struct TRow {
        const char* Period;
        const char* Screenshot;
    };
    // One run per period, M30 and D1, and each keeps its own screenshot.
    for (const TRow& row :
        { TRow { "30", "cli_chart_xauusd_m30.png" }, TRow { "1440", "cli_chart_xauusd_d1.png" } }) {
        SCOPED_TRACE(row.Period);
        const QString png = path(row.Screenshot);
        const TCliResult r = runCli(QStringList { "chart", "--symbol", "XAUUSD", "--period", row.Period,
                                        "--png", png, "--indicators", "MA,MACD" }
            + connection(Dealer, *Practice));
        ASSERT_EQ(r.Exit, 0) << r.Err;
        ASSERT_EQ(r.Lines().size(), 1u) << r.Out;
        const QJsonObject c = json(r.Lines()[0]);
        const int bars = c["bars"].toInt();
        // The history must fill more than one screen of 156 bars but stay within the 1501-bar
        // limit.
        EXPECT_GT(bars, 156);
        EXPECT_LE(bars, 1501);
        EXPECT_EQ(c["shown"].toInt(), 156);
        EXPECT_EQ(c["LeftBar"].toInt(), bars - 156);
        EXPECT_EQ(names(c), (std::vector<std::string> { "MA", "MACD" }));
        expectWindowsInside(c, 1200, 800);
        EXPECT_EQ(QImage(png).size(), QSize(1200, 800));
        keep(png, row.Screenshot);
    }
}

TEST_F(CliChartDealer, DeadDataPortIsANetworkFailure)
{
    const QString png = path("dead.png");
    QStringList args = connection(Dealer, *Practice);
    // Only the data port is pointed at a port nothing listens on; the other connection arguments
    // still lead to the dealer.
    args[args.indexOf("--data-port") + 1] = QString::number(test::freePort());
    const TCliResult r = runCli(QStringList { "chart", "--symbol", "XAUUSD", "--png", png } + args);
    EXPECT_EQ(r.Exit, 1);
    // A dead data port is reported as a network failure: exit code 1 and a single stderr line.
    EXPECT_EQ(r.Err, "zeb-cli: chart: " + kNetworkText + "\n");
    EXPECT_EQ(r.Out, "");
    EXPECT_FALSE(QFileInfo::exists(png));
}

} // namespace
} // namespace zeb::clitest
