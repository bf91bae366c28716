/*
 * Converts RTF to plain text in a single forward scan. A stack holds one flag per open group,
 * telling whether that group's text is dropped. A group inherits its parent's flag, and either \*
 * or a known destination word sets the flag for the current group. Escapes, control words and
 * control symbols are consumed along with their parameters. Only \par, \line, \sect, \page, \tab
 * and a few symbols produce output.
 */
#include "app/RtfText.h"

#include <cctype>
#include <vector>

namespace zeb {

namespace {

// Once 1000 groups are open, further '{' push no entry, which keeps the flag stack bounded on
// deeply nested input.
constexpr std::size_t kMaxDepth = 1000;

// Returns the value of one hex digit, or -1 for any other character. For example, 'b' gives 11.
int hexValue(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

bool isSkippedDestination(std::string_view Word)
{
    static constexpr std::string_view kSkipped[] = { "fonttbl", "colortbl", "stylesheet", "info", "pict",
        "header", "footer", "headerl", "headerr", "footerl", "footerr", "listtable", "listoverridetable",
        "rsidtbl", "generator", "themedata", "latentstyles", "datastore", "xmlnstbl" };
    for (std::string_view s : kSkipped)
        if (Word == s)
            return true;
    return false;
}

} // namespace

std::string RtfToText(std::string_view Rtf)
{
    if (Rtf.substr(0, 5) != "{\\rtf")
        return std::string(Rtf);
    std::string out;
    // One entry per open group: true when its text is dropped.
    std::vector<bool> skip { false };
    std::size_t i = 0;
    const std::size_t n = Rtf.size();
    auto emit = [&](char C) {
        if (!skip.back())
            out.push_back(C);
    };
    while (i < n) {
        const char c = Rtf[i];
        if (c == '{') {
            // A new group copies its parent's flag, so text nested inside a dropped table stays
            // dropped.
            if (skip.size() < kMaxDepth)
                skip.push_back(skip.back());
            ++i;
        } else if (c == '}') {
            // A stray '}' at the outermost level is ignored rather than emptying the stack.
            if (skip.size() > 1)
                skip.pop_back();
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i >= n)
                break;
            const char d = Rtf[i];
            if (d == '\\' || d == '{' || d == '}') {
                emit(d);
                ++i;
            } else if (d == '\'') {
                // Builds one byte from two hex digits. For example, \'b0 gives 11*16+0 = 176,
                // which is emitted as a raw byte in the document's code page.
                const int hi = i + 1 < n ? hexValue(Rtf[i + 1]) : -1;
                const int lo = i + 2 < n ? hexValue(Rtf[i + 2]) : -1;
                if (hi >= 0 && lo >= 0) {
                    emit(static_cast<char>(hi * 16 + lo));
                    i += 3;
                } else {
                    // A broken escape is dropped with its hex digits.
                    ++i;
                    // For "\'4z", the quote and the '4' are skipped, and scanning resumes at 'z'.
                    for (int k = 0; k < 2 && i < n && hexValue(Rtf[i]) >= 0; ++k)
                        ++i;
                }
            } else if (d == '*') {
                skip.back() = true;
                ++i;
            } else if (std::isalpha(static_cast<unsigned char>(d))) {
                // A control word is a run of letters, an optional minus sign, digits, and one
                // delimiting space, all consumed here. For example, "\fs24 Hi" consumes "fs24 "
                // and then emits "Hi".
                std::size_t start = i;
                while (i < n && std::isalpha(static_cast<unsigned char>(Rtf[i])))
                    ++i;
                const std::string_view word = Rtf.substr(start, i - start);
                if (i < n && Rtf[i] == '-')
                    ++i;
                while (i < n && std::isdigit(static_cast<unsigned char>(Rtf[i])))
                    ++i;
                if (i < n && Rtf[i] == ' ')
                    ++i;
                if (word == "par" || word == "line" || word == "sect" || word == "page")
                    emit('\n');
                else if (word == "tab")
                    emit('\t');
                // \uN is dropped: the stand-in characters after it are the
                // 8-bit form of the same text.
                else if (isSkippedDestination(word))
                    skip.back() = true;
            } else {
                // Control symbols such as \~ \- \_: a space, nothing, a hyphen.
                if (d == '~')
                    emit(' ');
                else if (d == '_')
                    emit('-');
                ++i;
            }
        } else if (c == '\r' || c == '\n') {
            ++i;
        } else {
            emit(c);
            ++i;
        }
    }
    return out;
}

} // namespace zeb
