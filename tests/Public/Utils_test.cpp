// The ToolsUtils functions: formats, paths, text, quantities, checks, processes.

#include "TempHome.h"

#include "Public/Log.h"
#include "Public/Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

using namespace zeb;
using namespace zeb::test;

namespace {

// FormatAmount groups thousands with commas, rounds half away from zero, and puts the prefix
// before the sign. It prints "" for zero when Blank is set, but 0.25 at one decimal still prints
// "0.3". -0.001 rounds to zero and loses its sign. More than 7 decimals gives 7.
TEST(FormatAmount, Table)
{
    struct Row {
        int Decimals;
        bool Blank;
        const char* Prefix;
        double Value;
        const char* Expected;
    };
    const Row rows[] = {
        { 2, true, "", 0, "" },
        { 2, false, "", 0, "0.00" },
        { 2, false, "", 1234.5, "1,234.50" },
        { 0, false, "", 1234567.4, "1,234,567" },
        { 0, false, "", 999.5, "1,000" },
        { 2, false, "$", -1234.567, "$-1,234.57" },
        { 2, false, "", 1.235, "1.24" }, // half away from zero on the decimal digits
        { 2, false, "", -0.001, "0.00" },
        { 1, true, "", 0.25, "0.3" },
        { 7, false, "", 0.1234567, "0.1234567" },
        { 9, false, "", 1.5, "1.5000000" }, // the pattern has 7 decimals
        { 2, false, "", 123456789012.0, "123,456,789,012.00" },
        { 3, false, "", 100, "100.000" },
    };
    for (const Row& r : rows)
        EXPECT_EQ(FormatAmount(r.Decimals, r.Blank, r.Prefix, r.Value), r.Expected)
            << r.Decimals << " " << r.Value;
}

// FormatPrice uses no thousands separator (1234.5 gives "1234.50") and rounds half away from zero:
// 0.000015 at 5 decimals gives "0.00002", and -7.12345 at 4 gives "-7.1235".
TEST(FormatPrice, Table)
{
    struct Row {
        int Decimals;
        bool Blank;
        double Value;
        const char* Expected;
    };
    const Row rows[] = {
        { 3, false, 1.23456, "1.235" },
        { 3, true, 0, "" },
        { 0, false, 1234.6, "1235" },
        { 2, false, 1234.5, "1234.50" },
        { 5, false, 0.000015, "0.00002" },
        { 4, false, -7.12345, "-7.1235" },
    };
    for (const Row& r : rows)
        EXPECT_EQ(FormatPrice(r.Decimals, r.Blank, "", r.Value), r.Expected) << r.Value;
}

TEST(DigitsOfUnit, Table)
{
    const std::pair<double, int> rows[] = { { 0.0001, 4 }, { 0.01, 2 }, { 1, 0 }, { 0.1, 1 }, { 0.001, 3 },
        { 0.00001, 4 }, { 5, 0 }, { 0.05, 2 } };
    for (auto [unit, digits] : rows)
        EXPECT_EQ(DigitsOfUnit(unit), digits) << unit;
}

// SameValue6 calls values the same when they agree to about 6 decimals. CompareValue4's rows fit
// comparing after rounding to 4 decimals: 1.0000499 equals 1.0, 1.00015 is greater. Round sends
// halves to the even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2). RoundTo with -2 keeps two
// decimals.
TEST(CompareValues, Table)
{
    EXPECT_TRUE(SameValue6(1.0000001, 1.0000009));
    EXPECT_FALSE(SameValue6(1.000001, 1.000002));
    EXPECT_TRUE(SameValue6(1e300, 2e300)); // saturates instead of overflowing
    EXPECT_EQ(CompareValue4(1.00004, 1.0), 0);
    EXPECT_EQ(CompareValue4(1.0000499, 1.0), 0);
    EXPECT_EQ(CompareValue4(1.00015, 1.0), 1);
    EXPECT_EQ(CompareValue4(0.9999, 1.0), -1);
    EXPECT_EQ(IfThenStr(true, "a", "b"), "a");
    EXPECT_EQ(IfThenStr(false, "a", "b"), "b");
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(3.5), 4);
    EXPECT_EQ(Round(-2.5), -2);
    EXPECT_DOUBLE_EQ(RoundTo(1.23456, -2), 1.23);
}

// StrToIntDef trims spaces and accepts a sign, "$" hex and "0x" hex. It returns the default for
// trailing junk, empty text, a decimal point or any value outside int32: 2147483648 fails,
// -2147483648 passes. StrToFloatDef accepts only '.' as the decimal mark and rejects "nan".
TEST(StrToIntDef, Table)
{
    struct Row {
        const char* Text;
        int32_t Expected;
    };
    const Row rows[] = { { "12", 12 }, { " -7 ", -7 }, { "+3", 3 }, { "$1F", 31 }, { "0x10", 16 },
        { "12abc", 99 }, { "", 99 }, { "abc", 99 }, { "4294967296", 99 }, { "2147483647", 2147483647 },
        { "-2147483648", INT32_MIN }, { "2147483648", 99 }, { "1.5", 99 } };
    for (const Row& r : rows)
        EXPECT_EQ(StrToIntDef(r.Text, 99), r.Expected) << r.Text;
    EXPECT_DOUBLE_EQ(StrToFloatDef("1.25", 0), 1.25);
    EXPECT_DOUBLE_EQ(StrToFloatDef("1,25", -1), -1);
    EXPECT_DOUBLE_EQ(StrToFloatDef("nan", -1), -1);
}

TEST(DateTime, UnixConversions)
{
    struct Row {
        double T;
        int64_t Unix;
    };
    const Row rows[] = {
        { 25569.0, 0 },
        { 25569.5, 43200 },
        { EncodeDateTime(2024, 2, 29, 13, 45, 30), 1709214330 },
        { EncodeDateTime(1970, 1, 1, 0, 0, 1), 1 },
    };
    for (const Row& r : rows) {
        EXPECT_EQ(DateTimeToUnix(r.T), r.Unix);
        EXPECT_NEAR(UnixToDateTime(r.Unix), r.T, 1e-9);
    }
    EXPECT_EQ(FormatUnixTime(1709214330), "13:45:30");
    EXPECT_DOUBLE_EQ(ShiftHours(8, 0, 1.5), 1.5 - 8.0 / 24);
    EXPECT_NEAR(DateTimeToUnix(Now()), NowUnix(), 2);
}

// Day 0 is 1899-12-30, so 1900-01-01 is 2. Six hours add 0.25.
TEST(DateTime, EncodeDecode)
{
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30), 0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1), 2);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 6), 36526.25);
    int y, m, d, h, n, s, ms;
    DecodeDateTime(36526.25, y, m, d, h, n, s, ms);
    EXPECT_EQ(std::vector<int>({ y, m, d, h, n, s, ms }), std::vector<int>({ 2000, 1, 1, 6, 0, 0, 0 }));
    // Just before midnight rounds into the next day, not to hour 24.
    DecodeDateTime(36526.9999999999, y, m, d, h, n, s, ms);
    EXPECT_EQ(std::vector<int>({ y, m, d, h, n, s, ms }), std::vector<int>({ 2000, 1, 2, 0, 0, 0, 0 }));
}

// yyyy or yy is the year. mm or m is the month, but minutes right after an hour ("h:mm" gives
// 9:07). dd, d, mmm and ddd give the day, the month name and the weekday name. nn is minutes and
// zzz milliseconds. Text in single quotes is literal, and am/pm selects a 12-hour clock. A "/" in
// the date prints as Sep. A value with no date part prints the time only, and 0 prints "". Short
// drops the seconds only for such time-only values.
TEST(DateTime, Formats)
{
    double t = EncodeDateTime(2024, 3, 5, 9, 7, 3, 45);
    struct Row {
        const char* Fmt;
        char Sep;
        double T;
        const char* Expected;
        bool Short;
    };
    const Row rows[] = {
        { "yyyy-mm-dd", '-', 0, "", false },
        { "yyyy-mm-dd", '-', 0.5, "12:00:00", false },
        { "yyyy-mm-dd", '-', 0.5, "12:00", true },
        { "yyyy/mm/dd hh:nn:ss", '.', t, "2024.03.05 09:07:03", false },
        { "yyyy/mm/dd hh:nn:ss", '-', t, "2024-03-05 09:07:03", true },
        { "yy/m/d h:mm", '/', t, "24/3/5 9:07", false },
        { "mm-dd hh:nn:ss.zzz", '-', t, "03-05 09:07:03.045", false },
        { "dd mmm yyyy 'at' hh", '-', t, "05 Mar 2024 at 09", false },
        { "ddd hh:nn am/pm", '-', EncodeDateTime(2024, 3, 5, 15, 0), "Tue 03:00 pm", false },
    };
    for (const Row& r : rows) {
        std::string got
            = r.Short ? FormatDateTimeShort(r.Fmt, r.Sep, r.T) : FormatDateTimeEx(r.Fmt, r.Sep, r.T);
        EXPECT_EQ(got, r.Expected) << r.Fmt;
    }
    EXPECT_EQ(FormatUnixDateTime(1709214330, "yyyy/mm/dd hh:nn", '-'), "2024-02-29 13:45");
    EXPECT_EQ(DateTimeToStr(t), "2024-03-05 09:07:03");
    // Midnight prints without a time part.
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 3, 5)), "2024-03-05");
    // Day 0 falls on a Saturday.
    EXPECT_EQ(FormatDateTime("dddd", EncodeDateTime(1899, 12, 30)), "Saturday");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", std::nan("")), "1899-12-30"); // not a date: no crash
}

// Leading and trailing whitespace is trimmed and the text upper-cased before hashing, and only the
// first 16 hex digits of the MD5 are kept. Empty text gives the start of the MD5 of empty input.
TEST(PasswordDigest, Table)
{
    // MD5("ABC") = 902fbdd2b1df0c4f70b4a5d23525e932
    const std::pair<const char*, const char*> rows[] = {
        { "abc", "902fbdd2b1df0c4f" },
        { "  AbC\t", "902fbdd2b1df0c4f" },
        { "", "d41d8cd98f00b204" },
    };
    for (auto [pw, digest] : rows)
        EXPECT_EQ(PasswordDigest(pw), digest) << pw;
    // The second byte of a GBK character is not upper-cased.
    EXPECT_EQ(UpperCase("\xB0"
                        "a"
                        "a"),
        "\xB0"
        "aA");
}

// SplitText replaces the list's contents, so "stale" goes. The delimiter may be several
// characters. Empty pieces are dropped unless KeepEmpty is set, and even then a trailing delimiter
// adds no empty last piece. Empty text gives an empty list, an empty delimiter keeps the text
// whole, and a null list throws std::invalid_argument.
TEST(SplitText, Table)
{
    using V = std::vector<std::string>;
    struct Row {
        const char* Text;
        const char* Delim;
        bool KeepEmpty;
        V Expected;
    };
    const Row rows[] = {
        { "1,2,5,10", ",", false, { "1", "2", "5", "10" } },
        { "a,,b,", ",", false, { "a", "b" } },
        { "a,,b,", ",", true, { "a", "", "b" } },
        { ",a", ",", true, { "", "a" } },
        { "a<>b<>c", "<>", false, { "a", "b", "c" } },
        { "", ",", true, {} },
        { "abc", "", false, { "abc" } },
    };
    for (const Row& r : rows) {
        V list { "stale" };
        SplitText(r.Text, r.Delim, &list, r.KeepEmpty);
        EXPECT_EQ(list, r.Expected) << r.Text;
    }
    EXPECT_THROW(SplitText("a", ",", nullptr, false), std::invalid_argument);
}

TEST(TextCutting, Table)
{
    // SplitFirst moves the trimmed text before the first separator into head and leaves the
    // trimmed rest. With no separator, head takes all of it and the text becomes empty.
    std::string s = " key : value : more ", head;
    SplitFirst(s, ':', head);
    EXPECT_EQ(head, "key");
    EXPECT_EQ(s, "value : more");
    s = " no colon ";
    SplitFirst(s, ':', head);
    EXPECT_EQ(head, "no colon");
    EXPECT_EQ(s, "");

    // TakeBetween drops everything up to the end mark and trims what is left. With no start mark,
    // both strings stay as they were and between is empty. With no end mark, between takes the
    // rest.
    std::string between;
    s = "<a> x <b>first</b> rest ";
    TakeBetween(s, "<b>", "</b>", between);
    EXPECT_EQ(between, "first");
    EXPECT_EQ(s, "rest");
    s = "no marks";
    TakeBetween(s, "<b>", "</b>", between);
    EXPECT_EQ(between, "");
    EXPECT_EQ(s, "no marks");
    s = "<b> open";
    TakeBetween(s, "<b>", "</b>", between);
    EXPECT_EQ(between, "open");
    EXPECT_EQ(s, "");

    // TakeBefore works like SplitFirst with a string separator. A separator at the very start is
    // dropped and the rest goes to head.
    s = " head | tail ";
    TakeBefore(s, "|", head);
    EXPECT_EQ(head, "head");
    EXPECT_EQ(s, "tail");
    s = "| tail";
    TakeBefore(s, "|", head);
    EXPECT_EQ(head, "tail");
    EXPECT_EQ(s, "");
    s = " whole ";
    TakeBefore(s, "|", head);
    EXPECT_EQ(head, "whole");
    EXPECT_EQ(s, "");

    // Truncates at the first NUL byte.
    s = std::string("abc\0def", 7);
    SetLengthToNul(s);
    EXPECT_EQ(s, "abc");
}

// Each %s takes the next argument, or nothing once the arguments run out. Other % sequences stay
// as written. In "%%s" the first % is literal and the %s is replaced, so %% is no escape.
TEST(FormatS, Table)
{
    struct TRow {
        const char* Format;
        std::initializer_list<std::string> Args;
        const char* Expected;
    };
    const TRow rows[] = {
        { "%s (%s)", { "a", "b" }, "a (b)" },
        { "%s and %s", { "one" }, "one and " }, // arguments run out
        { "%s", { "x", "unused" }, "x" },
        { "100% %d %", { "ignored" }, "100% %d %" }, // only %s is replaced
        { "%%s", { "v" }, "%v" },
        { "", { "v" }, "" },
    };
    for (const TRow& r : rows)
        EXPECT_EQ(FormatS(r.Format, r.Args), r.Expected) << r.Format;
}

// Factor scales each number. A MaxQty of 0 means no limit. Otherwise larger values are dropped,
// and MaxQty itself is put first when it is not already in the list, which is how empty text with
// 4 gives {"4.0"}. FillQtyValues drops values the same way but does not add MaxQty.
TEST(FillQtyList, Table)
{
    using V = std::vector<std::string>;
    struct Row {
        const char* Text;
        double Factor;
        int MaxQty;
        bool KeepEmpty;
        V Expected;
    };
    const Row rows[] = {
        { "1,2,5,10", 1, 3, false, { "3.0", "1.0", "2.0" } },
        { "1,2,5,10", 1, 0, false, { "1.0", "2.0", "5.0", "10" } },
        { "1,2,5,10", 1, 5, false, { "1.0", "2.0", "5.0" } },
        { "1,2,5,10", 0.01, 0, false, { "0.01", "0.02", "0.05", "0.1" } },
        { "10,20", 100, 0, false, { "1,000", "2,000" } },
        { "1,,2", 1, 0, true, { "1.0", "", "2.0" } },
        { "", 1, 4, false, { "4.0" } },
    };
    for (const Row& r : rows) {
        V list;
        FillQtyList(r.Text, ",", &list, r.Factor, r.MaxQty, r.KeepEmpty);
        EXPECT_EQ(list, r.Expected) << r.Text << " max " << r.MaxQty;
    }
    V list;
    const int values[] = { 1, 2, 5, 10 };
    FillQtyValues(values, &list, 1, 3);
    EXPECT_EQ(list, V({ "1.0", "2.0" }));
    FillQtyValues(values, &list, 1, 0);
    EXPECT_EQ(list, V({ "1.0", "2.0", "5.0", "10" }));
}

// Entries are read back as numbers, so "1,000" matches 1000 and the empty entry is passed over. An
// unmatched value gives 0 for a non-empty list and -1 for an empty one.
TEST(IndexOfQty, Table)
{
    std::vector<std::string> list { "0.5", "1.0", "1,000" };
    EXPECT_EQ(IndexOfQty(list, 1), 1);
    EXPECT_EQ(IndexOfQty(list, 1000), 2);
    EXPECT_EQ(IndexOfQty(list, 7), 0);
    EXPECT_EQ(IndexOfQty({}, 7), -1);
    EXPECT_EQ(IndexOfQty({ "", "2.0" }, 2), 1);
}

// IsIdCardNumber wants exactly 18 characters with a final X in either case. IsPhoneNumber accepts
// "123456-" and "010-1234" but rejects letters, empty text and "123456".
TEST(InputChecks, Table)
{
    const std::pair<const char*, bool> ids[] = {
        { "11010519491231002X", true },
        { "11010519491231002x", true },
        { "1101051949123100", false },
        { "11010519491231002", false }, // 17 characters
        { "11010519491231002Y", false },
        { "1101051949123100zz", false },
    };
    for (auto [s, ok] : ids)
        EXPECT_EQ(IsIdCardNumber(s), ok) << s;
    const std::pair<const char*, bool> phones[] = { { "010-1234", true }, { "123456-", true },
        { "123456", false }, { "1234567a", false }, { "", false } };
    for (auto [s, ok] : phones)
        EXPECT_EQ(IsPhoneNumber(s), ok) << s;
}

// These helpers keep paths with backslashes even on this platform. "/" becomes "\", and doubled
// backslashes are halved in a single left-to-right pass, so three become two. PathJoin normalizes
// the joined result, and NativePath turns the separators back into "/".
TEST(Paths, Table)
{
    EXPECT_EQ(NormalizePath("C:/zeb//x\\\\y"), "C:\\zeb\\x\\y");
    EXPECT_EQ(NormalizePath("a\\\\\\b"), "a\\\\b"); // one pass halves pairs left to right
    EXPECT_EQ(ExcludeTrailingBackslash("C:\\zeb\\"), "C:\\zeb");
    EXPECT_EQ(ExcludeTrailingBackslash("C:\\zeb"), "C:\\zeb");
    EXPECT_EQ(PathJoin({ "C:\\zeb\\", "user.cfg" }), "C:\\zeb\\user.cfg");
    EXPECT_EQ(PathJoin({ "/opt/zeb", "lang/English.lng" }), "\\opt\\zeb\\lang\\English.lng");
    // Five backslashes after "a": two passes leave two.
    EXPECT_EQ(PathJoin({ "a\\\\\\\\", "b" }), "a\\\\b");
    EXPECT_EQ(NativePath("\\opt\\zeb\\user.cfg"), "/opt/zeb/user.cfg");
}

// GetExeDir returns ZEB_HOME while it is set and the executable's folder once it is unset.
// WriteFileAtomic replaces the existing content, and CopyFile fails when the source is missing.
TEST(Paths, ProgramFolderFollowsZebHome)
{
    std::string exe = GetExeName();
    EXPECT_NE(exe.find("public_tests"), std::string::npos);
    {
        TempHome home;
        EXPECT_EQ(GetExeDir(), home.Dir());
        home.Write("a.txt", "x");
        EXPECT_TRUE(FileExists(PathJoin({ GetExeDir(), "a.txt" })));
        EXPECT_TRUE(CopyFile(PathJoin({ GetExeDir(), "a.txt" }), PathJoin({ GetExeDir(), "b.txt" })));
        EXPECT_EQ(home.Read("b.txt"), "x");
        EXPECT_TRUE(WriteFileAtomic(PathJoin({ GetExeDir(), "b.txt" }), "new"));
        EXPECT_EQ(home.Read("b.txt"), "new");
        EXPECT_TRUE(DeleteFile(PathJoin({ GetExeDir(), "b.txt" })));
        EXPECT_FALSE(FileExists(home.Path("b.txt")));
        EXPECT_FALSE(CopyFile(home.Path("missing"), home.Path("c.txt")));
    }
    ::unsetenv("ZEB_HOME");
    EXPECT_EQ(GetExeDir(), std::filesystem::path(exe).parent_path().string());
}

// The log is named after the program and sits in GetExeDir. Each line is a 19-character timestamp,
// ";", the text and CRLF. WriteLogFmt takes printf-style arguments.
TEST(DebugLog, AppendsLinesNextToTheProgram)
{
    TempHome home;
    WriteLog("first");
    WriteLogFmt("%s %d", "second", 2);
    std::string log = home.Read("public_tests.log");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.find(";first\r\n"), std::string::npos);
    EXPECT_NE(log.find(";second 2\r\n"), std::string::npos);
    // "yyyy-mm-dd hh:nn:ss;"
    EXPECT_EQ(log.find(';'), 19u);
    struct stat st { };
    ASSERT_EQ(::stat(home.Path("public_tests.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // readable by its owner only
}

// ZEB_HOME now names a missing folder, so the log cannot be written; the test passes as long as
// the call returns. The TempHome destructor still restores the variable.
TEST(DebugLog, UnwritableFolderIsIgnored)
{
    TempHome home;
    ::setenv("ZEB_HOME", (home.Dir() + "/missing/folder").c_str(), 1);
    WriteLog("dropped"); // must simply return
    SUCCEED();
}

// Records the last message box call and returns a fixed answer.
struct RecordingBoxes : IMessageBoxes {
    std::string Last;
    bool Answer = true;
    void ShowInfo(void*, std::string_view Text) override { Last = "info:" + std::string(Text); }
    bool AskYesNo(void*, std::string_view Text) override
    {
        Last = "ask:" + std::string(Text);
        return Answer;
    }
};

// Without a handler, both calls write their text to stderr and AskYesNo answers false. Once a
// handler is set, the calls go to it. Setting nullptr afterwards keeps later tests off the local
// handler.
TEST(MessageBoxes, HandlerOrStandardError)
{
    testing::internal::CaptureStderr();
    ShowInfo(nullptr, "hello");
    bool answer = AskYesNo(nullptr, "sure?");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(answer);
    EXPECT_NE(err.find("hello"), std::string::npos);
    EXPECT_NE(err.find("sure?"), std::string::npos);

    RecordingBoxes boxes;
    SetMessageBoxes(&boxes);
    ShowInfo(nullptr, "x");
    EXPECT_EQ(boxes.Last, "info:x");
    EXPECT_TRUE(AskYesNo(nullptr, "y"));
    EXPECT_EQ(boxes.Last, "ask:y");
    SetMessageBoxes(nullptr);
}

TEST(OpenUrl, Table)
{
    std::vector<std::string> opened;
    SetUrlOpener([&](const std::string& Url) { opened.push_back(Url); });
    OpenUrl("");
    OpenUrl("www.example.com/a b;rm -rf");
    OpenUrl("https://example.com");
    SetUrlOpener({});
    EXPECT_EQ(
        opened, std::vector<std::string>({ "http://www.example.com/a b;rm -rf", "https://example.com" }));
}

// A switch matches with a single leading "-", "/" or "\" and the exact name in any case.
// "--debug", "-debugx" and bare words do not match.
TEST(CmdLineSwitch, Table)
{
    struct Row {
        std::vector<const char*> Args;
        bool Debug;
        bool Zebum;
    };
    const Row rows[] = {
        { { "zeb" }, false, false },
        { { "zeb", "/zebum" }, false, true },
        { { "zeb", "-DEBUG" }, true, false },
        { { "zeb", "\\Debug", "-x" }, true, false },
        { { "zeb", "DEBUG", "ZEBUM" }, false, false }, // no leading mark
        { { "zeb", "--debug" }, false, false },
        { { "zeb", "-debugx" }, false, false },
    };
    for (const Row& r : rows) {
        int argc = static_cast<int>(r.Args.size());
        EXPECT_EQ(FindCmdLineSwitch(argc, r.Args.data(), "DEBUG"), r.Debug) << r.Args.back();
        EXPECT_EQ(FindCmdLineSwitch(argc, r.Args.data(), "ZEBUM"), r.Zebum) << r.Args.back();
    }
}

// Copies sleep under a Windows-style name and spawns it with that name as argv[0]. The lookup
// ignores case and is retried up to 200 times, 10 ms apart, because the new process may not show
// up at once. KillProcess refuses 0, -1 and the test's own pid.
TEST(Processes, FindAndKillByName)
{
    TempHome home;
    std::string prog = home.Path("zebtum.exe");
    ASSERT_TRUE(CopyFile("/bin/sleep", prog));
    char arg0[] = "zebtum.exe";
    char arg1[] = "30";
    char* argv[] = { arg0, arg1, nullptr };
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, environ), 0);
    int found = 0;
    for (int i = 0; i < 200 && found != pid; ++i) {
        found = FindProcessByName("ZEBTUM.EXE");
        if (found != pid)
            usleep(10000);
    }
    EXPECT_EQ(found, pid);
    KillProcessByName("zebtum.exe");
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG) == pid || waitpid(pid, &status, 0) == -1, true);
    EXPECT_EQ(FindProcessByName("zebtum.exe"), 0);
    EXPECT_FALSE(KillProcess(0));
    EXPECT_FALSE(KillProcess(-1));
    EXPECT_FALSE(KillProcess(getpid()));
}

// For the running program, the text matches ProgramVersionText and the four parts joined with
// dots. A file without a version stamp gives "" and zeroes the parts. A missing file gives "-1".
TEST(FileVersion, Table)
{
    TempHome home;
    int a = 9, b = 9, c = 9, d = 9;
    std::string own = GetFileVersionText(GetExeName(), a, b, c, d);
    EXPECT_EQ(own, ProgramVersionText());
    EXPECT_EQ(
        own, std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d));
    home.Write("plain.bin", "no stamp here");
    EXPECT_EQ(GetFileVersionText(home.Path("plain.bin"), a, b, c, d), "");
    EXPECT_EQ(a + b + c + d, 0);
    EXPECT_EQ(GetFileVersionText(home.Path("missing.bin"), a, b, c, d), "-1");
}

// Two forked children each write 300 lines of over 500 bytes to the same log. Every line must
// arrive whole: it ends in CR before the LF that getline removes, and has the timestamp and ";" at
// 19. Each writer's numbers must appear in order with none missing.
TEST(DebugLog, TwoProcessesAppendWholeLines)
{
    TempHome home;
    // Each writer opens the log on its own, as two instances of the program do.
    constexpr int kLines = 300;
    const std::string pad(500, 'x');
    pid_t writers[2] = {};
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            for (int i = 0; i < kLines; ++i)
                WriteLog("writer" + std::to_string(w) + " " + std::to_string(i) + " " + pad);
            ::_exit(0);
        }
    }
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Every line whole, and each writer's lines all there in its own order.
    std::istringstream in(home.Read("public_tests.log"));
    std::string line;
    int next[2] = { 0, 0 };
    while (std::getline(in, line)) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r') << line;
        line.pop_back();
        ASSERT_EQ(line.find(';'), 19u) << line;
        int w = -1, i = -1, used = 0;
        // The text starts at offset 20, after the timestamp and ";". %n records how far sscanf
        // read, so what follows "writerN i " can be compared with the padding.
        ASSERT_EQ(std::sscanf(line.c_str() + 20, "writer%d %d %n", &w, &i, &used), 2) << line;
        ASSERT_TRUE(w == 0 || w == 1) << line;
        EXPECT_EQ(i, next[w]);
        EXPECT_EQ(line.substr(20 + static_cast<std::size_t>(used)), pad);
        next[w] = i + 1;
    }
    EXPECT_EQ(next[0], kLines);
    EXPECT_EQ(next[1], kLines);
}

// After the file is removed, the next write creates a new log holding only the new line.
TEST(DebugLog, StartsAgainWhenTheFileIsRemoved)
{
    TempHome home;
    WriteLog("before");
    ASSERT_TRUE(home.Exists("public_tests.log"));
    std::filesystem::remove(home.Path("public_tests.log"));
    WriteLog("after");
    const std::string log = home.Read("public_tests.log");
    EXPECT_EQ(log.find(";before"), std::string::npos);
    EXPECT_NE(log.find(";after\r\n"), std::string::npos);
}

// DaysFromCivil counts days from 1970-01-01, negative before it. WeekDayOfDays gives 0 for Sunday,
// and CivilFromDays reverses the count, including year 0, negative years and year 40000.
// 1899-12-30 is -25569, the DateTime zero, and 400 years are 146097 days.
TEST(CivilDates, DaysWeekdaysAndBack)
{
    const struct {
        int64_t Year;
        int Month, Day;
        int64_t Days;
        int WeekDay; // 0 Sunday
    } rows[] = {
        { 1970, 1, 1, 0, 4 }, { 1899, 12, 30, -25569, 6 }, { 2000, 2, 29, 11016, 2 },
        { 2024, 3, 1, 19783, 5 }, { 1, 1, 1, -719162, 1 }, { 0, 3, 1, -719468, 3 },
        { -400, 3, 1, -719468 - 146097, 3 }, { 9999, 12, 31, 2932896, 5 },
        { 40000, 1, 1, 13890172, 6 }, // beyond std::chrono's years
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(
            std::to_string(row.Year) + "-" + std::to_string(row.Month) + "-" + std::to_string(row.Day));
        EXPECT_EQ(DaysFromCivil(row.Year, row.Month, row.Day), row.Days);
        EXPECT_EQ(WeekDayOfDays(row.Days), row.WeekDay);
        int y = 0, m = 0, d = 0;
        CivilFromDays(row.Days, y, m, d);
        EXPECT_EQ(y, row.Year);
        EXPECT_EQ(m, row.Month);
        EXPECT_EQ(d, row.Day);
    }
    // Days and months past their end run on.
    EXPECT_EQ(DaysFromCivil(2023, 2, 29), DaysFromCivil(2023, 3, 1));
    EXPECT_EQ(DaysFromCivil(2023, 13, 1), DaysFromCivil(2024, 1, 1));
    // Month 0 falls back to December of the year before.
    EXPECT_EQ(DaysFromCivil(2023, 0, 1), DaysFromCivil(2022, 12, 1));
}

} // namespace
