/*
 * Gathers general helpers for a POSIX program: paths kept internally with backslashes and turned
 * into native slashes at each file system call, plain and atomic file writes, decimal formatting
 * rounded from 15 significant digits, and a double date-time counting days from 1899-12-30 with
 * the time of day as the fraction. The date-time is converted to and from calendar fields, Unix
 * seconds and format strings, with FormatDateTime built on DecodeDateTime and DaysFromCivil.
 * Quantity lists chain SplitText, StrToIntDef and FormatAmount. Message boxes and URL opening go
 * through replaceable hooks held in globals, falling back to stderr and xdg-open. Processes are
 * found and stopped through /proc, and a version stamp built into the binary can be searched for
 * in any file.
 */
#include "Public/Utils.h"

#include "Public/Codec.h"
#include "Public/Ini.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <md5.h>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawnp so that xdg-open inherits the caller's environment.
extern char** environ;

namespace zeb {

// ---------------------------------------------------------------- paths

std::string GetExeName()
{
    // readlink neither terminates the text nor succeeds on every process; the string is cut to the
    // returned length, so a failure (-1) gives an empty name.
    std::string exe(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    exe.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return exe;
}

// ZEB_HOME, when set and non-empty, wins over the executable's own directory. Example:
// "/opt/app/bin/prog" is cut after its last separator to "/opt/app/bin/", then trailing separators
// are dropped to give "/opt/app/bin". An empty executable name gives "".
std::string GetExeDir()
{
    const char* home = std::getenv("ZEB_HOME");
    std::string dir;
    if (home && *home) {
        dir = home;
    } else {
        dir = GetExeName();
        std::size_t slash = dir.find_last_of("/\\");
        dir.resize(slash == std::string::npos ? 0 : slash + 1);
    }
    // "/" alone stays the root.
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    return dir;
}

// Only one separator is removed: "a//" becomes "a/".
std::string ExcludeTrailingBackslash(std::string_view Path)
{
    if (!Path.empty() && (Path.back() == '\\' || Path.back() == '/'))
        Path.remove_suffix(1);
    return std::string(Path);
}

// Works left to right and collapses pairs once, so "a//b" becomes "a\b" while three separators
// become two, because the third is copied after the pair is skipped.
std::string NormalizePath(std::string_view Path)
{
    std::string s(Path);
    std::replace(s.begin(), s.end(), '/', '\\');
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\')
            ++i; // "\\" -> "\", left to right, not repeated
    }
    return out;
}

// Each part is followed by a backslash, then two normalizing passes bring runs of up to four
// separators down to one. Example {"C:/x/", "y"}: "C:/x/\y\" becomes "C:\x\\y\", then "C:\x\y\",
// and the last separator is dropped to give "C:\x\y". The result keeps backslashes; NativePath
// converts it before a file call.
std::string PathJoin(std::initializer_list<std::string_view> Parts)
{
    std::string s;
    for (std::string_view p : Parts) {
        s.append(p);
        s += '\\';
    }
    return ExcludeTrailingBackslash(NormalizePath(NormalizePath(s)));
}

// Every file function here passes its name through this, so backslash paths from PathJoin work
// with POSIX calls.
std::string NativePath(std::string_view Path)
{
    std::string s(Path);
#ifdef _WIN32
    std::replace(s.begin(), s.end(), '/', '\\');
#else
    std::replace(s.begin(), s.end(), '\\', '/');
#endif
    return s;
}

// True only for an existing regular file. An empty name or a directory gives false; stat follows
// links, so a link to a regular file counts.
bool FileExists(std::string_view FileName)
{
    struct stat st { };
    return !FileName.empty() && stat(NativePath(FileName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// On POSIX std::remove also removes an empty directory.
bool DeleteFile(std::string_view FileName)
{
    return std::remove(NativePath(FileName).c_str()) == 0;
}

// Bytes is cleared first, so a failed open leaves it empty. An empty file reads as true with no
// bytes; only a failed open or a stream error gives false.
bool ReadFileBytes(std::string_view FileName, std::string& Bytes)
{
    Bytes.clear();
    std::ifstream in(NativePath(FileName), std::ios::binary);
    if (!in)
        return false;
    Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

namespace {

// write may store fewer bytes than asked, so the loop advances by what was written. EINTR retries,
// while a zero return counts as failure so that the loop cannot spin forever.
bool writeAll(int fd, std::string_view Bytes)
{
    while (!Bytes.empty()) {
        ssize_t n = ::write(fd, Bytes.data(), Bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        Bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

// The whole source is read into memory first. A new destination gets the source's permission bits,
// or 0644 when stat fails; an existing one is truncated and keeps its own mode. close is checked
// because it can report a deferred write error.
bool CopyFile(std::string_view Source, std::string_view Dest)
{
    std::string bytes;
    if (!ReadFileBytes(Source, bytes))
        return false;
    struct stat st { };
    mode_t mode = stat(NativePath(Source).c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
    std::string dest = NativePath(Dest);
    int fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes);
    return ::close(fd) == 0 && ok;
}

// The temporary name carries the process id (e.g. "a.ini.tmp1234"), so two processes writing the
// same file do not share it. fsync before rename puts the data on disk before the name points to
// it, and rename replaces the target in one step, so readers see the old or the new content. On
// any failure the temporary file is removed and the target is left as it was.
bool WriteFileAtomic(std::string_view FileName, std::string_view Bytes, bool OwnerOnly)
{
    std::string dest = NativePath(FileName);
    std::string tmp = dest + ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, OwnerOnly ? 0600 : 0644);
    if (fd < 0)
        return false;
    // A temporary file left by an earlier run keeps its mode through O_CREAT.
    bool ok = (!OwnerOnly || ::fchmod(fd, 0600) == 0) && writeAll(fd, Bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(tmp.c_str(), dest.c_str()) == 0)
        return true;
    std::remove(tmp.c_str());
    return false;
}

// ---------------------------------------------------------------- numbers

namespace {

// Value as decimal digits rounded half away from zero at Decimals places,
// starting from its 15 significant digits (the precision the platform's
// float formatting works with). Returns the integer and fraction digits.
void decimalDigits(double Value, int Decimals, std::string& IntPart, std::string& Frac, bool& Negative)
{
    // Example 2.675 with 2 decimals: the double lies just below 2.675, but "%.14e" gives
    // "2.67500000000000e+00", so digits is "267500000000000", point 1, keep 3, digits[3] is '5',
    // and "267" rounds up to "268": IntPart "2", Frac "68".
    Negative = std::signbit(Value);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(Value));
    // buf: d.dddddddddddddde[+-]XX
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    int exp10 = *p == 'e' ? std::atoi(p + 1) : 0;
    // For 0.00123 the exponent is -3, so point is -2 and two zeros are put in front: "00123..."
    // with point 0 then reads as 0.00123.
    int point = exp10 + 1; // digits before the decimal point
    if (point < 0) {
        digits.insert(0, static_cast<std::size_t>(-point), '0');
        point = 0;
    }
    std::size_t keep = static_cast<std::size_t>(point + Decimals);
    // Pads with zeros so digits[keep] exists when the value has more integer digits than the 15
    // printed (e.g. 1e20), or when many decimals are asked for.
    if (digits.size() < keep + 1)
        digits.append(keep + 1 - digits.size(), '0');
    bool up = digits[keep] >= '5';
    digits.resize(keep);
    // A carry through nines grows the number. Example 9.995 with 2 decimals: "999" becomes "000",
    // a '1' goes in front and point becomes 2, giving IntPart "10" and Frac "00".
    if (up) {
        std::size_t i = keep;
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
        // With nothing kept (Decimals 0 and point 0, e.g. 0.6) the loop above does nothing, so the
        // result is set directly to "1" with one integer digit.
        if (keep == 0) {
            digits = "1";
            ++point;
        }
    }
    IntPart = digits.substr(0, static_cast<std::size_t>(point));
    Frac = digits.substr(static_cast<std::size_t>(point));
    // Leading zeros from the padding are stripped; an empty or all-zero integer part becomes "0".
    std::size_t nz = IntPart.find_first_not_of('0');
    IntPart = nz == std::string::npos ? "0" : IntPart.substr(nz);
    if (IntPart == "0" && Frac.find_first_not_of('0') == std::string::npos)
        Negative = false; // no "-0.00"
}

// Grouping puts commas every three digits from the right: ip "1234567" has a 1-digit lead, giving
// "1,234,567". With Decimals 0 no point is written.
std::string formatFixed(double Value, int Decimals, bool Group)
{
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value < 0 ? "-INF" : "INF";
    std::string ip, frac;
    bool neg = false;
    decimalDigits(Value, Decimals, ip, frac, neg);
    std::string out = neg ? "-" : "";
    if (Group) {
        std::size_t lead = ip.size() % 3 == 0 ? 3 : ip.size() % 3;
        out.append(ip, 0, lead);
        for (std::size_t i = lead; i < ip.size(); i += 3) {
            out += ',';
            out.append(ip, i, 3);
        }
    } else {
        out += ip;
    }
    if (Decimals > 0) {
        out += '.';
        out += frac;
    }
    return out;
}

// Both public formatters clamp Decimals to 0..7, so a negative count means no decimals.
constexpr int kMaxPatternDecimals = 7;

} // namespace

// Zero, including -0.0, gives an empty string when BlankIfZero is set. The prefix goes before the
// sign: prefix "$" and -5 with 2 decimals give "$-5.00"; 1234.5 gives "1,234.50".
std::string FormatAmount(int Decimals, bool BlankIfZero, std::string_view Prefix, double Value)
{
    if (Value == 0 && BlankIfZero)
        return {};
    return std::string(Prefix) + formatFixed(Value, std::clamp(Decimals, 0, kMaxPatternDecimals), true);
}

// Same rules as FormatAmount but without thousands commas: 1234.5 with 2 decimals gives "1234.50".
std::string FormatPrice(int Decimals, bool BlankIfZero, std::string_view Prefix, double Value)
{
    if (Value == 0 && BlankIfZero)
        return {};
    return std::string(Prefix) + formatFixed(Value, std::clamp(Decimals, 0, kMaxPatternDecimals), false);
}

int DigitsOfUnit(double Unit)
{
    // Rounded to 6 places so that 0.001 x 10,000 counts as 10 whatever the
    // binary representation.
    double u = std::round(Unit * 10000 * 1e6) / 1e6;
    if (u >= 10000)
        return 0;
    if (u >= 1000)
        return 1;
    if (u >= 100)
        return 2;
    if (u >= 10)
        return 3;
    return 4;
}

namespace {

// Out-of-range conversions are undefined; saturate instead.
int64_t toInt64(double V)
{
    // kLimit is 2^63 as a double; values at or above it, or at or below its negative, saturate
    // instead of being cast.
    constexpr double kLimit = 9.2233720368547748e18;
    if (std::isnan(V))
        return 0;
    if (V >= kLimit)
        return INT64_MAX;
    if (V <= -kLimit)
        return INT64_MIN;
    return static_cast<int64_t>(V);
}

} // namespace

// Equal when both values truncate toward zero to the same millionths. 1.2345678 and 1.2345671 both
// give 1234567 and match, while 1.0000009 and 0.9999999 give 1000000 and 999999 and differ.
bool SameValue6(double A, double B)
{
    return toInt64(std::trunc(A * 1e6)) == toInt64(std::trunc(B * 1e6));
}

int CompareValue4(double A, double B)
{
    int64_t a = toInt64(std::nearbyint(A * 1e4));
    int64_t b = toInt64(std::nearbyint(B * 1e4));
    return a < b ? -1 : a > b ? 1 : 0;
}

std::string IfThenStr(bool Condition, std::string_view A, std::string_view B)
{
    return std::string(Condition ? A : B);
}

// nearbyint follows the current rounding mode, ties to even by default: 2.5 gives 2 and 3.5 gives
// 4.
int64_t Round(double Value)
{
    return toInt64(std::nearbyint(Value));
}

// Digit is the power of ten of the step: -2 rounds to hundredths, so 1234.5678 becomes 123456.78,
// then 123457, then about 1234.57; 2 rounds to hundreds. The result carries the usual binary error
// of a multiplied double.
double RoundTo(double Value, int Digit)
{
    double f = std::pow(10.0, Digit);
    return std::nearbyint(Value / f) * f;
}

namespace {

// Accepts surrounding blanks, one sign, then "$" or "0x"/"0X" for hex; a sign with no digits is
// false. The overflow check before each step keeps v*base+d within 64 bits. A positive hex text
// may set the top bit, so "$FFFFFFFFFFFFFFFF" gives -1. "-9223372036854775808" is accepted because
// a negative magnitude may reach INT64_MAX+1, and the unsigned 0 - v produces that bit pattern.
bool parseInt64(std::string_view S, int64_t& Out)
{
    std::string t = Trim(S);
    std::string_view s(t);
    bool neg = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s[0] == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty())
        return false;
    uint64_t v = 0;
    for (char c : s) {
        int d = c >= '0' && c <= '9'             ? c - '0'
            : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
            : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (d < 0)
            return false;
        if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base))
            return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    if (base == 16 && !neg) {
        Out = static_cast<int64_t>(v); // hex may fill all 64 bits
        return true;
    }
    if (neg ? v > static_cast<uint64_t>(INT64_MAX) + 1 : v > static_cast<uint64_t>(INT64_MAX))
        return false;
    Out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return true;
}

} // namespace

// Hex texts whose value fits in 32 bits keep their bit pattern, so "$FFFFFFFF" gives -1, while
// decimal "4294967295" is out of range and gives Default. A negative hex such as "-$10" takes the
// range check and gives -16.
int32_t StrToIntDef(std::string_view S, int32_t Default)
{
    int64_t v = 0;
    if (!parseInt64(S, v))
        return Default;
    std::string t = Trim(S);
    bool hex = t.find('$') != std::string::npos || t.find("0x") != std::string::npos
        || t.find("0X") != std::string::npos;
    if (hex && v >= 0 && v <= UINT32_MAX)
        return static_cast<int32_t>(static_cast<uint32_t>(v));
    if (v < INT32_MIN || v > INT32_MAX)
        return Default;
    return static_cast<int32_t>(v);
}

int64_t StrToInt64Def(std::string_view S, int64_t Default)
{
    int64_t v = 0;
    return parseInt64(S, v) ? v : Default;
}

// After the character check, strtod must use the whole text and give a finite value: "1e999"
// overflows to infinity and gives Default, as do "1,5" and "12abc".
double StrToFloatDef(std::string_view S, double Default)
{
    std::string t = Trim(S);
    if (t.empty())
        return Default;
    // Only digits, sign, point and exponent: strtod would also take "inf",
    // "nan", hex floats and the locale's decimal comma.
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return Default;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(v))
        return Default;
    return v;
}

// ---------------------------------------------------------------- dates

namespace {

// A date-time adds 1/86400000 of a day per millisecond.
constexpr int64_t kMSecsPerDay = 86400000;

// std::chrono's years end at 32767: whole 400-year cycles of 146,097 days
// are taken out first, so that any date a double can hold stays exact.
constexpr int64_t kCycleDays = 146097;

// Rounds toward negative infinity: floorDiv(-1, 12) is -1 where -1 / 12 is 0. Negative month
// counts and days before 1970 need this to land in the right year.
int64_t floorDiv(int64_t A, int64_t B)
{
    const int64_t q = A / B;
    return (A % B != 0 && (A < 0) != (B < 0)) ? q - 1 : q;
}

// A date-time of 0 is midnight 1899-12-30; adding this to a day count from that date gives days
// since 1970-01-01.
constexpr int64_t kDelphiEpochDays = -25569; // 1899-12-30 relative to 1970-01-01

const char* const kShortMonths[]
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
const char* const kLongMonths[] = { "January", "February", "March", "April", "May", "June", "July", "August",
    "September", "October", "November", "December" };
const char* const kShortDays[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
const char* const kLongDays[]
    = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };

} // namespace

// Returns days since 1970-01-01. Example Year 2024, Month 13: months is 2024*12+12, so y is 2025
// and m is 1, giving 2025-01-01. Day is added as an offset, so Day 0 is the last day of the month
// before. y - cycles*400 is always 0..399, which chrono can hold, and the cycles are added back as
// whole 146,097-day blocks.
int64_t DaysFromCivil(int64_t Year, int Month, int Day)
{
    using namespace std::chrono;
    // Months outside 1..12 count on from the year given.
    const int64_t months = Year * 12 + (Month - 1);
    const int64_t y = floorDiv(months, 12);
    const auto m = static_cast<unsigned>(months - y * 12 + 1);
    const int64_t cycles = floorDiv(y, 400);
    const sys_days first { year { static_cast<int>(y - cycles * 400) } / month { m } / 1 };
    return cycles * kCycleDays + first.time_since_epoch().count() + (Day - 1);
}

// The inverse of DaysFromCivil. The remainder is 0..146096 days after 1970-01-01 and 400 years per
// cycle are added back. Example Days -1: cycles -1, remainder 146096 is 2369-12-31, minus 400
// years gives 1969-12-31.
void CivilFromDays(int64_t Days, int& Year, int& Month, int& Day)
{
    using namespace std::chrono;
    const int64_t cycles = floorDiv(Days, kCycleDays);
    const year_month_day ymd { sys_days { days { Days - cycles * kCycleDays } } };
    Year = static_cast<int>(static_cast<int>(ymd.year()) + cycles * 400);
    Month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    Day = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

int WeekDayOfDays(int64_t Days)
{
    using namespace std::chrono;
    // 146,097 days are exactly 20,871 weeks, so the shift keeps the weekday. c_encoding counts 0
    // for Sunday: day 0 (1970-01-01) gives 4, Thursday.
    const int64_t cycles = floorDiv(Days, kCycleDays); // a cycle is whole weeks
    return static_cast<int>(weekday { sys_days { days { Days - cycles * kCycleDays } } }.c_encoding());
}

// Example 1899-12-29 06:00: days is -1 and time 0.25, giving -1.25. Counting from 1899-12-30
// forwards, 2 is 1900-01-01.
double EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MSec)
{
    double days = static_cast<double>(DaysFromCivil(Year, Month, Day) - kDelphiEpochDays);
    double time = (((Hour * 60.0 + Minute) * 60.0 + Second) * 1000.0 + MSec) / kMSecsPerDay;
    // Before 1899-12-30 the time of day still counts forwards from the day.
    return days < 0 ? days - time : days + time;
}

void DecodeDateTime(double T, int& Year, int& Month, int& Day, int& Hour, int& Minute, int& Second, int& MSec)
{
    if (!std::isfinite(T) || std::fabs(T) > 1e9)
        T = 0;
    double whole = std::trunc(T);
    int64_t ms = static_cast<int64_t>(std::llround(std::fabs(T - whole) * kMSecsPerDay));
    int64_t days = static_cast<int64_t>(whole);
    if (ms >= kMSecsPerDay) {
        ms -= kMSecsPerDay;
        days += T < 0 ? -1 : 1;
    }
    CivilFromDays(days + kDelphiEpochDays, Year, Month, Day);
    Hour = static_cast<int>(ms / 3600000);
    Minute = static_cast<int>(ms / 60000 % 60);
    Second = static_cast<int>(ms / 1000 % 60);
    MSec = static_cast<int>(ms % 1000);
}

// The seconds are turned into local calendar fields with localtime_r, so the result is local wall
// time with milliseconds, not UTC.
double Now()
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm {};
    localtime_r(&ts.tv_sec, &tm);
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
        static_cast<int>(ts.tv_nsec / 1000000));
}

// Seconds are rounded with Round, so half a second goes to the even neighbour.
int64_t DateTimeToUnix(double T)
{
    return Round((T - kUnixDateDelta) * 86400);
}

double UnixToDateTime(int64_t S)
{
    return static_cast<double>(S) / 86400 + kUnixDateDelta;
}

int64_t NowUnix()
{
    return DateTimeToUnix(Now());
}

// Writes only the time of day from the Unix seconds.
std::string FormatUnixTime(int64_t S)
{
    return FormatDateTime("hh:nn:ss", UnixToDateTime(S));
}

// tzset refreshes ::timezone, the seconds west of UTC for standard time; daylight saving is not
// counted. Example UTC+8: -28800 seconds give -480 minutes and 8 hours. A half-hour zone such as
// +5:30 gives 330 / 60, which truncates to 5.
int LocalTimeZone()
{
    tzset();
    long biasMinutes = ::timezone / 60; // minutes west of UTC, standard time
    return static_cast<int>(-biasMinutes / 60);
}

// Zones are whole hours; going from 8 to 0 subtracts 8/24 of a day.
double ShiftHours(int FromZone, int ToZone, double T)
{
    return T + (ToZone - FromZone) / 24.0;
}

namespace {

// The fields of the date-time FormatDateTime writes.
struct TDateFields {
    // Filled from DecodeDateTime, so Month is always 1..12 and the month name tables can be
    // indexed with it.
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MSec = 0;
    int WeekDay = 0; // 0 Sunday
};

// Pads with zeros to Width but never cuts: 2024 at width 2 stays "2024", and width 1 means no
// padding.
void appendNumber(std::string& Out, int V, int Width)
{
    char b[16];
    std::snprintf(b, sizeof b, "%0*d", Width, V);
    Out += b;
}

// A run of Run letters 'y', 'm' or 'd'. Right after an hour, "m" and "mm"
// are the minutes.
void appendDateToken(
    std::string& Out, char C, std::size_t Run, bool AfterHour, const TDateFields& F, double T, char DateSep)
{
    // "y" and "yy" give two digits (24 for 2024), three or more give four. "mmm" and "mmmm" give
    // month names, "ddd" and "dddd" day names. Five or more 'd' give the whole date as
    // "yyyy/mm/dd" with DateSep.
    switch (C) {
    case 'y':
        if (Run <= 2)
            appendNumber(Out, F.Year % 100, 2);
        else
            appendNumber(Out, F.Year, 4);
        break;
    case 'm':
        if (AfterHour && Run <= 2)
            appendNumber(Out, F.Minute, Run == 2 ? 2 : 1);
        else if (Run == 1)
            appendNumber(Out, F.Month, 1);
        else if (Run == 2)
            appendNumber(Out, F.Month, 2);
        else if (Run == 3)
            Out += kShortMonths[F.Month - 1];
        else
            Out += kLongMonths[F.Month - 1];
        break;
    default: // 'd'
        if (Run <= 2)
            appendNumber(Out, F.Day, static_cast<int>(Run));
        else if (Run == 3)
            Out += kShortDays[F.WeekDay];
        else if (Run == 4)
            Out += kLongDays[F.WeekDay];
        else
            Out += FormatDateTime("yyyy/mm/dd", T, DateSep);
        break;
    }
}

// A run of Run letters 'h', 'n', 's', 'z' or 't'; returns how many of them
// it used.
std::size_t appendTimeToken(
    std::string& Out, char C, std::size_t Run, bool Twelve, const TDateFields& F, double T, char DateSep)
{
    // The returned count can be less than Run, and the caller starts the next token after it.
    // Example hour 9 with "hhh": "09" uses two letters, then the last "h" writes "9", giving
    // "099". In twelve-hour mode both 0 and 12 show as 12.
    switch (C) {
    case 'h':
        appendNumber(Out, Twelve ? (F.Hour % 12 == 0 ? 12 : F.Hour % 12) : F.Hour, Run >= 2 ? 2 : 1);
        return std::min<std::size_t>(Run, 2);
    case 'n':
        appendNumber(Out, F.Minute, Run >= 2 ? 2 : 1);
        return std::min<std::size_t>(Run, 2);
    case 's':
        appendNumber(Out, F.Second, Run >= 2 ? 2 : 1);
        return std::min<std::size_t>(Run, 2);
    case 'z':
        appendNumber(Out, F.MSec, Run >= 3 ? 3 : 1);
        return std::min<std::size_t>(Run, 3);
    default: // 't'
        Out += FormatDateTime(Run >= 2 ? "hh:nn:ss" : "hh:nn", T, DateSep);
        return std::min<std::size_t>(Run, 2);
    }
}

// "am/pm" or "a/p" at At of the lower-cased format; any other run of Run
// letters 'a' is copied. Returns how many characters it used.
std::size_t appendAmPm(std::string& Out, std::string_view Fmt, const std::string& Lower, std::size_t At,
    std::size_t Run, int Hour)
{
    // The lower-cased copy is matched, so "AM/PM" also fits, and the output is always lower case.
    if (Lower.compare(At, 5, "am/pm") == 0) {
        Out += std::string(Hour < 12 ? "am" : "pm");
        return 5;
    }
    if (Lower.compare(At, 3, "a/p") == 0) {
        Out += Hour < 12 ? 'a' : 'p';
        return 3;
    }
    Out.append(Fmt.substr(At, Run));
    return Run;
}

} // namespace

// Tokens are matched on a lower-cased copy, while literal text is copied from Fmt at the same
// positions; both have the same length because only ASCII letters change. Twelve-hour mode holds
// for the whole string as soon as "am/pm" or "a/p" appears anywhere. Example "yyyy/mm/dd hh:mm"
// with DateSep '-' at 2024-03-05 14:07: the ':' passes on the hour flag, so the second "mm" is
// minutes, giving "2024-03-05 14:07".
std::string FormatDateTime(std::string_view Fmt, double T, char DateSep)
{
    TDateFields f;
    DecodeDateTime(T, f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second, f.MSec);
    f.WeekDay = WeekDayOfDays(DaysFromCivil(f.Year, f.Month, f.Day));
    std::string lower;
    for (char c : Fmt)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    bool twelve = lower.find("am/pm") != std::string::npos || lower.find("a/p") != std::string::npos;

    std::string out;
    bool lastWasHour = false;
    std::size_t i = 0;
    while (i < lower.size()) {
        char c = lower[i];
        std::size_t run = 1;
        while (i + run < lower.size() && lower[i + run] == c)
            ++run;
        bool hourToken = false;
        switch (c) {
        case '"':
        case '\'': {
            // A quote with no closing match runs to the end, and i then passes the end, which
            // stops the loop.
            std::size_t end = Fmt.find(c, i + 1);
            if (end == std::string_view::npos)
                end = Fmt.size();
            out.append(Fmt.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        case 'y':
        case 'm':
        case 'd':
            appendDateToken(out, c, run, lastWasHour, f, T, DateSep);
            break;
        case 'h':
        case 'n':
        case 's':
        case 'z':
        case 't':
            run = appendTimeToken(out, c, run, twelve, f, T, DateSep);
            hourToken = c == 'h';
            break;
        case 'c':
            out += DateTimeToStr(T);
            // Only one 'c' is used per token, so "cc" writes the whole text twice.
            run = 1;
            break;
        case 'a':
            run = appendAmPm(out, Fmt, lower, i, run, f.Hour);
            break;
        case '/':
            // Each '/' in a run becomes one DateSep.
            out.append(run, DateSep);
            break;
        default:
            out.append(Fmt.substr(i, run));
            // A separator between hour and minutes keeps "h:m" meaning minutes.
            if (c == ':' || c == ' ')
                hourToken = lastWasHour;
            break;
        }
        lastWasHour = hourToken;
        i += run;
    }
    return out;
}

// Only the time 00:00:00.000 gives the date alone; any other time adds "hh:nn:ss".
std::string DateTimeToStr(double T)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(T, y, mo, d, h, mi, s, ms);
    if (h == 0 && mi == 0 && s == 0 && ms == 0)
        return FormatDateTime("yyyy/mm/dd", T);
    return FormatDateTime("yyyy/mm/dd hh:nn:ss", T);
}

// 0 gives an empty string. A value strictly between 0 and 1 only has a time of day on 1899-12-30,
// so it shows as "hh:nn:ss". Negative values and values from 1 up use Fmt.
std::string FormatDateTimeEx(std::string_view Fmt, char DateSep, double T)
{
    if (T == 0)
        return {};
    if (T < 1 && T > 0)
        return FormatDateTime("hh:nn:ss", T, DateSep);
    return FormatDateTime(Fmt, T, DateSep);
}

// The same rules as FormatDateTimeEx, but a time of day alone shows as "hh:nn".
std::string FormatDateTimeShort(std::string_view Fmt, char DateSep, double T)
{
    if (T == 0)
        return {};
    if (T < 1 && T > 0)
        return FormatDateTime("hh:nn", T, DateSep);
    return FormatDateTime(Fmt, T, DateSep);
}

// Converts the seconds with UnixToDateTime, then applies FormatDateTimeEx's empty and time-only
// rules to the result.
std::string FormatUnixDateTime(int64_t S, std::string_view Fmt, char DateSep)
{
    return FormatDateTimeEx(Fmt, DateSep, UnixToDateTime(S));
}

// Tries precisions 1..15 and keeps the first text that reads back equal: 0.1 stops at 1, while 1/3
// never does and stays at 15 digits, "0.333333333333333". From 1e-4 up to 1e15, an exponent form
// is rewritten with 15 decimals and its trailing zeros are dropped. Example 1e6: "1e+06" at
// precision 1 becomes "1000000". Non-finite values give "0".
std::string GeneralNumber(double Value)
{
    if (!std::isfinite(Value))
        return "0";
    char buf[64];
    for (int prec = 1; prec <= 15; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, Value);
        if (std::strtod(buf, nullptr) == Value)
            break;
    }
    std::string s = buf;
    // Exponent forms for ordinary prices would surprise; write them out.
    if (s.find('e') != std::string::npos && std::fabs(Value) >= 1e-4 && std::fabs(Value) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.15f", Value);
        s = buf;
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0')
                s.pop_back();
            if (!s.empty() && s.back() == '.')
                s.pop_back();
        }
    }
    return s;
}

// ---------------------------------------------------------------- digest

std::string PasswordDigest(std::string_view Password)
{
    // Blanks are trimmed and ASCII letters upper-cased first, so "abc " and "ABC" give the same
    // result. Only the first 8 of the 16 MD5 bytes are written, as 16 lowercase hex characters.
    std::string text = UpperCase(Trim(Password));
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    uint8_t digest[MD5_DIGEST_LENGTH];
    MD5Final(digest, &ctx);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 8; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// ---------------------------------------------------------------- text

std::string Trim(std::string_view S)
{
    // Every byte up to 0x20 counts as blank, control characters and NUL included; bytes from 0x80
    // are kept.
    std::size_t b = 0, e = S.size();
    while (b < e && static_cast<uint8_t>(S[b]) <= ' ')
        ++b;
    while (e > b && static_cast<uint8_t>(S[e - 1]) <= ' ')
        --e;
    return std::string(S.substr(b, e - b));
}

// A byte from 0x81 to 0xFE is kept together with the byte after it. Example: 'a', 0xB0, 'a', 'b'
// becomes 'A', 0xB0, 'a', 'B'. Such a byte in the last position is left alone.
std::string UpperCase(std::string_view S)
{
    std::string out(S);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto b = static_cast<uint8_t>(out[i]);
        if (b >= 0x81 && b <= 0xFE && i + 1 < out.size()) {
            ++i; // a GBK pair: its second byte may look like a letter
            continue;
        }
        if (b >= 'a' && b <= 'z')
            out[i] = static_cast<char>(b - 32);
    }
    return out;
}

// Only "%s" is a placeholder, and "%%" is no escape, so "%%s" gives "%" and then an argument.
// Placeholders beyond the arguments vanish, and extra arguments are ignored: FormatS("%s-%s",
// {"a"}) gives "a-".
std::string FormatS(std::string_view Format, std::initializer_list<std::string> Args)
{
    std::string out;
    auto arg = Args.begin();
    for (std::size_t i = 0; i < Format.size(); ++i) {
        if (Format[i] == '%' && i + 1 < Format.size() && Format[i + 1] == 's') {
            if (arg != Args.end())
                out += *arg++;
            ++i;
        } else {
            out += Format[i];
        }
    }
    return out;
}

// Folds only ASCII letters; the byte lengths must match.
bool SameText(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        auto a = static_cast<uint8_t>(A[i]), b = static_cast<uint8_t>(B[i]);
        if (a >= 'a' && a <= 'z')
            a -= 32;
        if (b >= 'a' && b <= 'z')
            b -= 32;
        if (a != b)
            return false;
    }
    return true;
}

// A null List throws. An empty Delimiter gives the whole text as one item, or none when the text
// is empty. Pieces are not trimmed. Empty pieces are kept only with KeepEmpty, and a piece after
// the final delimiter is added only when it is non-empty: "a,,b," gives "a", "", "b" with
// KeepEmpty and "a", "b" without it.
void SplitText(
    std::string_view Text, std::string_view Delimiter, std::vector<std::string>* List, bool KeepEmpty)
{
    if (!List)
        throw std::invalid_argument("SplitText: List is nil");
    List->clear();
    if (Delimiter.empty()) {
        if (!Text.empty())
            List->emplace_back(Text);
        return;
    }
    std::size_t pos = 0;
    for (;;) {
        std::size_t at = Text.find(Delimiter, pos);
        if (at == std::string_view::npos)
            break;
        if (at > pos || KeepEmpty)
            List->emplace_back(Text.substr(pos, at - pos));
        pos = at + Delimiter.size();
    }
    if (pos < Text.size())
        List->emplace_back(Text.substr(pos));
}

// Head gets the trimmed text before the first Ch and S the trimmed rest; without Ch everything
// goes to Head and S is emptied. Example "k = v" with '=' gives Head "k" and S "v".
void SplitFirst(std::string& S, char Ch, std::string& Head)
{
    std::size_t at = S.find(Ch);
    if (at == std::string::npos) {
        Head = Trim(S);
        S.clear();
        return;
    }
    Head = Trim(std::string_view(S).substr(0, at));
    S = Trim(std::string_view(S).substr(at + 1));
}

// Text before StartMark is dropped. Example "x[ab]y" with "[" and "]": Between is "ab" and S is
// "y". Without StartMark only S is trimmed. Without EndMark, or with an empty one, the whole rest
// goes to Between and S is emptied.
void TakeBetween(std::string& S, std::string_view StartMark, std::string_view EndMark, std::string& Between)
{
    Between.clear();
    std::size_t at = S.find(StartMark);
    if (at == std::string::npos) {
        S = Trim(S);
        return;
    }
    std::string rest = S.substr(at + StartMark.size());
    std::size_t end = EndMark.empty() ? std::string::npos : rest.find(EndMark);
    if (end == std::string::npos) {
        Between = Trim(rest);
        S.clear();
        return;
    }
    Between = Trim(std::string_view(rest).substr(0, end));
    S = Trim(std::string_view(rest).substr(end + EndMark.size()));
}

// When Mark is missing or the part before it trims to nothing, Head takes all of what is left in
// S. Example "a;b" with ";" gives Head "a" and S "b", while ";b" gives Head "b" and an empty S.
void TakeBefore(std::string& S, std::string_view Mark, std::string& Head)
{
    std::size_t at = Mark.empty() ? std::string::npos : S.find(Mark);
    if (at == std::string::npos) {
        Head.clear();
    } else {
        Head = Trim(std::string_view(S).substr(0, at));
        S = Trim(std::string_view(S).substr(at + Mark.size()));
    }
    if (Head.empty()) {
        Head = Trim(S);
        S.clear();
    }
}

// Cuts the string at its first NUL, dropping what a fixed-size C buffer left behind it.
void SetLengthToNul(std::string& S)
{
    std::size_t at = S.find('\0');
    if (at != std::string::npos)
        S.resize(at);
}

// ---------------------------------------------------------------- quantities

namespace {

// The decimals depend on the product: under 0.1 (negatives included) two, over 9 none, otherwise
// one. Factor 0.01 and Value 5 give "0.05", 0.5 gives "0.5", 1500 gives "1,500", and 0 gives "".
std::string qtyText(double Factor, int Value)
{
    double v = Factor * Value;
    int decimals = v < 0.1 ? 2 : v > 9 ? 0 : 1;
    return FormatAmount(decimals, true, "", v);
}

} // namespace

// List must not be null, since SplitText throws. Pieces that do not parse count as 0 and are
// written as "". With MaxQty set, the list is cut at the first value above it, dropping smaller
// later ones too, and MaxQty goes in front unless already present. Example "1|5|20|3" with "|",
// Factor 1 and MaxQty 10 gives "10", "1", "5".
void FillQtyList(std::string_view Text, std::string_view Delimiter, std::vector<std::string>* List,
    double Factor, int MaxQty, bool KeepEmpty)
{
    SplitText(Text, Delimiter, List, KeepEmpty);
    std::vector<int> values;
    values.reserve(List->size());
    for (const std::string& e : *List)
        values.push_back(StrToIntDef(e, 0));
    if (MaxQty != 0) {
        auto over = std::find_if(values.begin(), values.end(), [&](int v) { return v > MaxQty; });
        values.erase(over, values.end());
        if (std::find(values.begin(), values.end(), MaxQty) == values.end())
            values.insert(values.begin(), MaxQty);
    }
    List->clear();
    for (int v : values)
        List->push_back(qtyText(Factor, v));
}

// Stops at the first value above MaxQty but, unlike FillQtyList, does not add MaxQty itself.
void FillQtyValues(std::span<const int> Values, std::vector<std::string>* List, double Factor, int MaxQty)
{
    if (!List)
        throw std::invalid_argument("FillQtyValues: List is nil");
    List->clear();
    for (int v : Values) {
        if (MaxQty != 0 && v > MaxQty)
            break;
        List->push_back(qtyText(Factor, v));
    }
}

// Commas are removed, so a grouped "1,000" parses. Entries that are not numbers, such as "", are
// skipped. When nothing matches, the result is 0 for a non-empty list and -1 for an empty one.
int IndexOfQty(const std::vector<std::string>& List, double Value)
{
    for (std::size_t i = 0; i < List.size(); ++i) {
        std::string t;
        for (char c : List[i])
            if (c != ',')
                t += c;
        // A NaN default marks a failed parse, since 0 could be a real entry.
        double v = StrToFloatDef(t, std::nan(""));
        if (std::isnan(v))
            continue;
        // The platform's default tolerance for doubles.
        double eps = std::max(std::min(std::fabs(v), std::fabs(Value)) * 1e-12, 1e-12);
        if (std::fabs(v - Value) <= eps)
            return static_cast<int>(i);
    }
    return List.empty() ? -1 : 0;
}

// ---------------------------------------------------------------- message boxes

namespace {

// Atomic, so one thread can set the hook while another reads it without a lock. The object is not
// owned here; setting nullptr brings back the stderr fallback.
std::atomic<IMessageBoxes*> g_boxes { nullptr };

} // namespace

void SetMessageBoxes(IMessageBoxes* Boxes)
{
    g_boxes = Boxes;
}

// Without a hook the text goes to stderr, converted from GBK to UTF-8.
void ShowInfo(void* Owner, std::string_view Text)
{
    if (IMessageBoxes* b = g_boxes.load()) {
        b->ShowInfo(Owner, Text);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", kInfoCaption, GbkToUtf8(Text).c_str());
}

bool AskYesNo(void* Owner, std::string_view Text)
{
    if (IMessageBoxes* b = g_boxes.load())
        return b->AskYesNo(Owner, Text);
    // Without a hook the question is printed and the answer is always no.
    std::fprintf(stderr, "%s: %s\n", kQuestionCaption, GbkToUtf8(Text).c_str());
    return false;
}

// ---------------------------------------------------------------- input checks

bool IsIdCardNumber(std::string_view S)
{
    // Requires exactly 18 characters, each a digit or a letter A to X in either case; positions
    // are not checked.
    if (S.size() != 18)
        return false;
    return std::all_of(S.begin(), S.end(),
        [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'X') || (c >= 'a' && c <= 'x'); });
}

bool IsPhoneNumber(std::string_view S)
{
    // Requires at least 7 characters, all digits or '-', in any order.
    if (S.size() <= 6)
        return false;
    return std::all_of(S.begin(), S.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

// ---------------------------------------------------------------- URLs

namespace {

// OpenUrl copies the hook under this lock and calls it after release, so the hook may itself call
// SetUrlOpener, and a replacement does not affect a call already running.
std::mutex g_openerLock;
TUrlOpener g_opener;

void xdgOpen(const std::string& Url)
{
    std::string prog = "xdg-open";
    char* argv[] = { prog.data(), const_cast<char*>(Url.c_str()), nullptr };
    pid_t pid = 0;
    // posix_spawnp searches PATH and starts the program without a shell, so the URL arrives as one
    // argument and is not interpreted by a shell.
    if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot start xdg-open for %s\n", Url.c_str());
        return;
    }
    // Reap the child without blocking the caller.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

} // namespace

void SetUrlOpener(TUrlOpener Opener)
{
    std::lock_guard<std::mutex> g(g_openerLock);
    g_opener = std::move(Opener);
}

void OpenUrl(std::string_view Url)
{
    if (Url.empty())
        return;
    std::string url(Url);
    if (url.find("http") == std::string::npos)
        url = "http://" + url;
    TUrlOpener opener;
    {
        std::lock_guard<std::mutex> g(g_openerLock);
        opener = g_opener;
    }
    if (opener)
        opener(url);
    else
        xdgOpen(url);
}

// Opens the file on each call and returns ReadBool's answer, Default when the key does not give
// one.
bool IniReadBool(std::string_view FileName, std::string_view Section, std::string_view Key, bool Default)
{
    TIniFile ini(FileName);
    return ini.ReadBool(Section, Key, Default);
}

// argv[0] is skipped. One leading '-', '/' or '\' is removed and the rest must match Switch in
// full, ignoring ASCII case: "/Debug" matches "debug", while "--debug" compares "-debug".
bool FindCmdLineSwitch(int Argc, const char* const* Argv, std::string_view Switch)
{
    for (int i = 1; i < Argc; ++i) {
        std::string_view a = Argv[i] ? Argv[i] : "";
        if (a.size() > 1 && (a[0] == '-' || a[0] == '/' || a[0] == '\\') && SameText(a.substr(1), Switch))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- processes

namespace {

// At most this many numeric /proc entries are looked at in one search.
constexpr int kMaxProcesses = 1025;

std::string baseName(std::string_view Path)
{
    std::size_t slash = Path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? Path : Path.substr(slash + 1));
}

// Reads up to the first NUL: for cmdline that is argv[0], for stat the whole line. A missing file
// gives "".
std::string readSmallFile(const std::string& Name)
{
    std::ifstream in(Name, std::ios::binary);
    std::string s;
    std::getline(in, s, '\0');
    return s;
}

// A zombie has ended for our purposes.
bool processAlive(int Pid)
{
    // ESRCH means gone. EPERM means the process exists but belongs to someone else, so the checks
    // go on.
    if (::kill(Pid, 0) != 0 && errno == ESRCH)
        return false;
    int status = 0;
    if (waitpid(Pid, &status, WNOHANG) == Pid)
        return false; // our own child, now reaped
    // stat reads "pid (comm) S ...", and the name may itself contain ')', so the last one is used
    // and the state letter is two bytes after it. A missing stat file counts as ended.
    std::string stat = readSmallFile("/proc/" + std::to_string(Pid) + "/stat");
    std::size_t paren = stat.rfind(')');
    if (stat.empty())
        return false;
    return !(paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z');
}

} // namespace

// " (deleted)" is stripped from the link, which the kernel appends when the binary has been
// replaced. The base name must match ExeName in full, ignoring ASCII case. The first match in
// readdir order is returned, possibly the calling process itself, and 0 when none matches.
int FindProcessByName(std::string_view ExeName)
{
    DIR* dir = opendir("/proc");
    if (!dir)
        return 0;
    int found = 0;
    int examined = 0;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (*end != '\0' || pid <= 0)
            continue;
        if (++examined > kMaxProcesses)
            break;
        std::string base = "/proc/" + std::string(e->d_name);
        std::string exe(4096, '\0');
        ssize_t n = readlink((base + "/exe").c_str(), exe.data(), exe.size() - 1);
        std::string name;
        if (n > 0) {
            exe.resize(static_cast<std::size_t>(n));
            const std::string deleted = " (deleted)";
            if (exe.size() > deleted.size()
                && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
                exe.resize(exe.size() - deleted.size());
            name = baseName(exe);
        } else {
            // Not ours to inspect: the first word of its command line.
            name = baseName(readSmallFile(base + "/cmdline"));
        }
        if (!name.empty() && SameText(name, ExeName)) {
            found = static_cast<int>(pid);
            break;
        }
    }
    closedir(dir);
    return found;
}

// SIGTERM first, then the process is checked every 20 ms for up to 5 s. If it is still there,
// SIGKILL follows with up to 50 more checks (about 1 s), and the result is true after that either
// way. A failed kill returns true only when the process is already gone (ESRCH); EPERM gives
// false.
bool KillProcess(int Pid)
{
    if (Pid <= 0 || Pid == ::getpid())
        return false; // kill(0) and kill(-1) would hit whole groups
    if (::kill(Pid, SIGTERM) != 0)
        return errno == ESRCH;
    constexpr auto kWait = std::chrono::milliseconds(5000);
    auto deadline = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!processAlive(Pid))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (::kill(Pid, SIGKILL) != 0)
        return errno == ESRCH;
    for (int i = 0; i < 50 && processAlive(Pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return true;
}

// Only the first process found is stopped.
void KillProcessByName(std::string_view ExeName)
{
    int pid = FindProcessByName(ExeName);
    if (pid != 0)
        KillProcess(pid);
}

// ---------------------------------------------------------------- version

namespace {

// The two steps make the macro's value into text: ZEB_STR(ZEB_VERSION_MAJOR) gives "0", not the
// macro's name.
#define ZEB_STR2(x) #x
#define ZEB_STR(x) ZEB_STR2(x)
#ifndef ZEB_VERSION_MAJOR
// Without version macros from the build, the stamp reads 0.0.0.0.
#define ZEB_VERSION_MAJOR 0
#define ZEB_VERSION_MINOR 0
#define ZEB_VERSION_RELEASE 0
#define ZEB_VERSION_BUILD 0
#endif

// The stamp stands in for a file version resource: a marker, then the four
// numbers as text, then a zero byte. Every program linking this library
// carries it; GetFileVersionText finds it in any file.
constexpr char kStampMarker[] = "\x01ZEB-FILE-VERSION\x02";
[[gnu::used]] const char kVersionStamp[] = "\x01ZEB-FILE-VERSION\x02" ZEB_STR(ZEB_VERSION_MAJOR) "." ZEB_STR(
    ZEB_VERSION_MINOR) "." ZEB_STR(ZEB_VERSION_RELEASE) "." ZEB_STR(ZEB_VERSION_BUILD);

// Parses "a.b.c.d" at the start of S; false unless four numbers.
bool parseVersion(std::string_view S, int (&Out)[4])
{
    std::size_t p = 0;
    for (int k = 0; k < 4; ++k) {
        std::size_t start = p;
        long v = 0;
        while (p < S.size() && S[p] >= '0' && S[p] <= '9' && p - start < 6)
            v = v * 10 + (S[p++] - '0');
        if (p == start)
            return false;
        Out[k] = static_cast<int>(v);
        if (k < 3) {
            if (p >= S.size() || S[p] != '.')
                return false;
            ++p;
        }
    }
    return p < S.size() && S[p] == '\0';
}

} // namespace

// Returns "-1" when the file cannot be opened or read, "" when no well-formed stamp is found, and
// otherwise "a.b.c.d", setting the four outputs only in that case. A marker whose text does not
// parse is skipped, and the search goes on after it.
std::string GetFileVersionText(std::string_view FileName, int& Major, int& Minor, int& Release, int& Build)
{
    Major = Minor = Release = Build = 0;
    std::ifstream in(NativePath(FileName), std::ios::binary);
    if (!in)
        return "-1";
    // The marker is searched for by its bytes taken from the stamp itself, so
    // the search pattern never appears in the file a second time as a literal.
    std::string_view marker(kVersionStamp, sizeof kStampMarker - 1);
    constexpr std::size_t kChunk = 1 << 20;
    constexpr std::size_t kTail = 64; // marker and "nnnnnn.nnnnnn.nnnnnn.nnnnnn\0" fit
    std::string window;
    std::vector<char> chunk(kChunk);
    for (;;) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got == 0 && in.bad())
            return "-1";
        // A short read means end of file. A file whose size is a multiple of the chunk ends with a
        // read of 0 bytes, which also counts as last.
        bool last = got < kChunk;
        window.append(chunk.data(), got);
        std::size_t at = 0;
        while (
            const void* hit = memmem(window.data() + at, window.size() - at, marker.data(), marker.size())) {
            at = static_cast<std::size_t>(static_cast<const char*>(hit) - window.data()) + marker.size();
            // The marker starts within the last marker.size()+kTail bytes, which the erase below
            // keeps, so it is found again once more bytes are appended.
            if (!last && window.size() - at < kTail)
                break; // finish it with the next chunk
            int v[4];
            if (parseVersion(std::string_view(window).substr(at), v)) {
                Major = v[0];
                Minor = v[1];
                Release = v[2];
                Build = v[3];
                char text[64];
                std::snprintf(text, sizeof text, "%d.%d.%d.%d", Major, Minor, Release, Build);
                return text;
            }
        }
        // At end of file with no stamp found. Otherwise the window is cut down to its tail before
        // the next chunk, so memory stays near one chunk.
        if (last)
            return {};
        // Keep enough of the end to find a marker split across chunks.
        window.erase(0, window.size() > marker.size() + kTail ? window.size() - marker.size() - kTail : 0);
    }
}

std::string ProgramVersionText()
{
    return std::string(kVersionStamp + sizeof kStampMarker - 1);
}

} // namespace zeb
