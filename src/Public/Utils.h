#pragma once
// ToolsUtils: the small free functions the whole terminal relies on.
//
// Text is 8-bit GBK throughout (see Codec.h); nothing here converts it.
//
// Paths are handled as text with backslashes ("C:\zeb\user.cfg"), as the
// configuration and the rest of the program build them. NativePath() is the
// one place where such a text becomes a path the file system understands; every
// function here that touches a file calls it, and so must any other code that
// opens a file by a name built with PathJoin.
//
// Number formats follow one fixed regional setting: "," groups thousands and
// "." is the decimal point, whatever the process locale says. Dates are
// "yyyy-mm-dd" with "-" as the date separator, times "hh:nn:ss".

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zeb {

// Raised where a file that must be there cannot be opened (the text is
// 'Cannot open file "<name>". <reason>').
class EFOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- program folder and paths ----

// Full path of the program file (native form).
std::string GetExeName();
// The program's folder without a trailing separator: the folder of the program
// file, or the folder named by the environment variable ZEB_HOME when that is
// set and not empty (an installed program's folder is read-only on Linux).
// Configuration, descriptor, language, chart and log files live here.
std::string GetExeDir();
// Path without one final backslash (or, for native paths, slash).
std::string ExcludeTrailingBackslash(std::string_view Path);
// Every "/" replaced by "\", then every "\\" by "\" (once, left to right).
std::string NormalizePath(std::string_view Path);
// Every part followed by "\", concatenated; NormalizePath twice; then
// ExcludeTrailingBackslash. PathJoin({"C:\zeb\", "user.cfg"}) == "C:\zeb\user.cfg".
std::string PathJoin(std::initializer_list<std::string_view> Parts);
// The platform's form of a path text: on Linux every "\" becomes "/", on
// Windows every "/" becomes "\".
std::string NativePath(std::string_view Path);

bool FileExists(std::string_view FileName);
bool DeleteFile(std::string_view FileName);
// Copies Source over Dest (overwriting); false on any failure.
bool CopyFile(std::string_view Source, std::string_view Dest);
// Writes the whole file through a temporary file and a rename, so a crash
// leaves either the old or the new file, never half of one. With OwnerOnly
// the new file has mode 0600 whatever the old one had.
bool WriteFileAtomic(std::string_view FileName, std::string_view Bytes, bool OwnerOnly = false);
// Reads the whole file; false when it cannot be opened or read.
bool ReadFileBytes(std::string_view FileName, std::string& Bytes);

// ---- numbers ----

// Prefix + Value formatted with the first 15 + Decimals characters of
// "##,###,###,##0.0000000": thousands grouped, exactly Decimals decimals (0 to 7).
// Empty when Value is 0 and BlankIfZero. Rounds half away from zero on the
// value's 15 significant decimal digits, so 1.235 shows as 1.24.
std::string FormatAmount(int Decimals, bool BlankIfZero, std::string_view Prefix, double Value);
// The same with the first Decimals + 2 characters of "0.0000000" (no grouping).
std::string FormatPrice(int Decimals, bool BlankIfZero, std::string_view Prefix, double Value);
// Decimals a price step needs: 0 for 1 and more, 1 for 0.1, 2 for 0.01, 3, else 4.
int DigitsOfUnit(double Unit);
bool SameValue6(double A, double B);
// -1, 0 or 1 comparing A and B rounded to 4 decimals (half to even).
int CompareValue4(double A, double B);
std::string IfThenStr(bool Condition, std::string_view A, std::string_view B);
// Nearest integer, ties to even; RoundTo(x, -n) rounds to n decimals.
int64_t Round(double Value);
double RoundTo(double Value, int Digit);
// Delphi's StrToIntDef: optional sign, decimal digits or "$"/"0x" hex; the
// whole text must be the number and fit in 32 bits, else Default.
int32_t StrToIntDef(std::string_view S, int32_t Default);
int64_t StrToInt64Def(std::string_view S, int64_t Default);
// A decimal number with "." (surrounding blanks allowed); Default otherwise.
double StrToFloatDef(std::string_view S, double Default);

// ---- dates and times ----
// A date-time is a double: days since 1899-12-30, time of day as the fraction.
// A Unix time here is whole seconds since 1970-01-01 00:00 of the same clock,
// without any time-zone shift.

constexpr double kUnixDateDelta = 25569.0;

double EncodeDateTime(
    int Year, int Month, int Day, int Hour = 0, int Minute = 0, int Second = 0, int MSec = 0);
void DecodeDateTime(
    double T, int& Year, int& Month, int& Day, int& Hour, int& Minute, int& Second, int& MSec);
// The current local date and time.
double Now();
// The proleptic Gregorian calendar as days since 1970-01-01. A day past the
// month's end runs on into the following month.
int64_t DaysFromCivil(int64_t Year, int Month, int Day);
void CivilFromDays(int64_t Days, int& Year, int& Month, int& Day);
// 0 Sunday .. 6 Saturday.
int WeekDayOfDays(int64_t Days);
int64_t DateTimeToUnix(double T);
double UnixToDateTime(int64_t S);
int64_t NowUnix();
std::string FormatUnixTime(int64_t S);
// Whole hours east of UTC of the local standard time.
int LocalTimeZone();
double ShiftHours(int FromZone, int ToZone, double T);
// Delphi format specifiers: yyyy yy m mm mmm mmmm d dd ddd dddd h hh n nn s ss
// z zzz am/pm c, "/" the date separator, ":" the time separator, text in
// quotes copied. "m" right after an hour is minutes.
std::string FormatDateTime(std::string_view Fmt, double T, char DateSep = '-');
// The default text of a date-time: "yyyy-mm-dd hh:nn:ss" ("yyyy-mm-dd" alone at midnight).
std::string DateTimeToStr(double T);
// Empty for 0; "hh:nn:ss" for a time of day only (T < 1); else Fmt with DateSep.
std::string FormatDateTimeEx(std::string_view Fmt, char DateSep, double T);
// The same with "hh:nn" for a time of day only.
std::string FormatDateTimeShort(std::string_view Fmt, char DateSep, double T);
std::string FormatUnixDateTime(int64_t S, std::string_view Fmt, char DateSep);
// A double in the shortest form that reads back the same, at most 15
// significant digits, no grouping ("1.205", "1950", "0.0001").
std::string GeneralNumber(double Value);

// ---- password digest ----

// First 16 lowercase hex digits of MD5 of the trimmed, upper-cased 8-bit text
// (ASCII letters only are upper-cased; the second byte of a GBK character is
// left alone).
std::string PasswordDigest(std::string_view Password);

// ---- text ----

// Delphi's Trim: drops leading and trailing bytes up to and including " ".
std::string Trim(std::string_view S);
std::string UpperCase(std::string_view S); // ASCII letters only
bool SameText(std::string_view A, std::string_view B); // ASCII case-insensitive
// Clears List, then cuts Text at every Delimiter. Empty pieces only with
// KeepEmpty; a non-empty rest after the last delimiter is the last piece.
// Throws std::invalid_argument when List is null. An empty Delimiter gives the
// whole text as one piece.
void SplitText(
    std::string_view Text, std::string_view Delimiter, std::vector<std::string>* List, bool KeepEmpty);
// Head = trimmed text before the first Ch, S = trimmed rest; without Ch, Head
// is the trimmed S and S becomes empty.
void SplitFirst(std::string& S, char Ch, std::string& Head);
// Drops S up to and including StartMark; Between is the text up to the next
// EndMark, S the text after it; both trimmed. Without StartMark, Between is
// empty and S only trimmed; without EndMark, Between takes the rest.
void TakeBetween(std::string& S, std::string_view StartMark, std::string_view EndMark, std::string& Between);
// Head = trimmed text before the first Mark, S = trimmed rest; when Head is
// empty it takes S and S becomes empty.
void TakeBefore(std::string& S, std::string_view Mark, std::string& Head);
// Cuts S at its first zero byte.
void SetLengthToNul(std::string& S);
// Format with each "%s" replaced by the next of Args (by nothing once they
// run out); every other byte, "%" included, is kept.
std::string FormatS(std::string_view Format, std::initializer_list<std::string> Args);

// ---- quantity lists of the order dialogs ----

// Splits Text; with MaxQty not 0 keeps the entries before the first whose
// integer value exceeds MaxQty and puts MaxQty at the top when not among them;
// then every entry becomes FormatAmount(Factor x value) with 2 decimals below
// 0.1, 0 above 9, else 1 (blank for 0). Non-numeric entries count as 0.
void FillQtyList(std::string_view Text, std::string_view Delimiter, std::vector<std::string>* List,
    double Factor, int MaxQty, bool KeepEmpty);
// The same for integers, without inserting MaxQty.
void FillQtyValues(std::span<const int> Values, std::vector<std::string>* List, double Factor, int MaxQty);
// Index of the first entry equal to Value (default floating-point tolerance);
// 0 when none matches in a non-empty list, -1 for an empty list.
int IndexOfQty(const std::vector<std::string>& List, double Value);

// ---- message boxes ----
// The widget layer installs the real boxes (owned by Owner, a window). Without
// a handler ShowInfo writes to standard error and AskYesNo writes the question
// there and answers No. Texts are 8-bit GBK.

inline constexpr const char* kInfoCaption = "信息"; // UTF-8
inline constexpr const char* kQuestionCaption = "询问"; // UTF-8

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    virtual void ShowInfo(void* Owner, std::string_view Text) = 0;
    virtual bool AskYesNo(void* Owner, std::string_view Text) = 0;
};
// Not owned; nullptr restores the default.
void SetMessageBoxes(IMessageBoxes* Boxes);
void ShowInfo(void* Owner, std::string_view Text);
bool AskYesNo(void* Owner, std::string_view Text);

// ---- input checks ----

bool IsIdCardNumber(std::string_view S);
bool IsPhoneNumber(std::string_view S);

// ---- other ----

// Nothing for an empty text; "http://" is put in front unless the text contains
// "http"; then the URL opener opens it. The default opener starts `xdg-open`
// with the URL as its one argument (no shell); the widget layer replaces it.
void OpenUrl(std::string_view Url);
using TUrlOpener = std::function<void(const std::string& Url)>;
// An empty function restores the default.
void SetUrlOpener(TUrlOpener Opener);

bool IniReadBool(std::string_view FileName, std::string_view Section, std::string_view Key, bool Default);

// True when the command line holds Switch after "-", "/" or "\", in any case.
bool FindCmdLineSwitch(int Argc, const char* const* Argv, std::string_view Switch);

// Processes (Linux: /proc and signals). Pids are > 0; 0 means none.
// First process (at most 1,025 examined) whose program file name, without its
// folder, equals ExeName in any case.
int FindProcessByName(std::string_view ExeName);
// Asks the process to end (SIGTERM), waits up to 5000 ms, then kills it
// (SIGKILL). False for pid <= 0, our own pid, or a process we may not signal.
bool KillProcess(int Pid);
void KillProcessByName(std::string_view ExeName);

// The version the build stamps into a program file: "%d.%d.%d.%d" and the four
// numbers; empty text (numbers 0) when the file has no stamp; "-1" when the
// file cannot be read.
std::string GetFileVersionText(std::string_view FileName, int& Major, int& Minor, int& Release, int& Build);
// This program's own stamp.
std::string ProgramVersionText();

} // namespace zeb
