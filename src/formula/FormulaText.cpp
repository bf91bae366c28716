/*
 * Byte-level helpers for formula text held in GBK: case flipping that leaves double-byte
 * characters alone, trimming, ASCII case-insensitive prefix tests, replacement and field
 * splitting. The splitting, operator counting and separator search treat each single quote as
 * toggling a quoted region, and they ignore the bytes inside it. FormulaField and FormulaFields
 * build on SplitFields, which uses ReplaceAll to shield a quoted span. ParseNumber accepts only
 * plain fixed-point text, and GbkText turns UTF-8 input into GBK.
 */
#include "formula/FormulaText.h"

#include "Public/Codec.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace zeb::formula {

namespace {

bool isGbkLead(unsigned char C)
{
    return C >= 0x81 && C <= 0xFE;
}
// The trail range 0x40..0xFE takes in the ASCII letters, so a trail byte such as 0x41 would be
// read as 'A' unless its pair is skipped as a whole.
bool isGbkTrail(unsigned char C)
{
    return C >= 0x40 && C <= 0xFE && C != 0x7F;
}

// Flips the case of the letters First..First+25 in eight ASCII bytes: a byte
// of Word in that range gets 0x20 toggled, the other bytes stay.
uint64_t flipRange(uint64_t Word, unsigned char First)
{
    constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    // Callers pass only bytes below 0x80, and First is 'A' or 'a', so each sum stays under 0x100
    // and no carry spills into the next byte. For example, 'Q' (0x51) plus 0x3F gives 0x90, so bit
    // 7 is set.
    const uint64_t atLeast = Word + ones * (0x80u - First); // bit 7 set where byte >= First
    // With First 'A', 'Q' plus 0x25 gives 0x76 with bit 7 clear, so 'Q' is in range. Shifting bit
    // 7 right by two gives 0x20, which turns 0x51 into 0x71 ('q').
    const uint64_t beyond = Word + ones * (0x80u - First - 26u); // bit 7 set where byte > First + 25
    return Word ^ (((atLeast & ~beyond) & highs) >> 2);
}

// Maps the letters First..First+25 of [Begin, End) to the other case in
// place, stepping over GBK pairs; runs of plain ASCII go eight bytes a step.
void flipLetters(char* Begin, char* End, unsigned char First)
{
    char* p = Begin;
    while (p < End) {
        if (End - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            // The fast path runs only when all eight bytes are ASCII. Any lead byte in the chunk
            // sends the loop to the single-byte path, which keeps GBK pairs intact.
            if ((w & 0x8080808080808080ULL) == 0) {
                w = flipRange(w, First);
                std::memcpy(p, &w, 8);
                p += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            if (c >= First && c < First + 26)
                *p = static_cast<char>(c ^ 0x20);
        } else if (isGbkLead(c) && p + 1 < End && isGbkTrail(static_cast<unsigned char>(p[1]))) {
            ++p;
        }
        ++p;
    }
}

} // namespace

std::string LowerText(std::string_view Text)
{
    std::string out(Text);
    LowerInPlace(out.data(), out.data() + out.size());
    return out;
}

std::string UpperText(std::string_view Text)
{
    std::string out(Text);
    UpperInPlace(out.data(), out.data() + out.size());
    return out;
}

void LowerInPlace(char* Begin, char* End)
{
    flipLetters(Begin, End, 'A');
}

void UpperInPlace(char* Begin, char* End)
{
    flipLetters(Begin, End, 'a');
}

std::string_view TrimView(std::string_view Text)
{
    size_t b = 0, e = Text.size();
    // Any byte up to and including a space counts as blank, control characters included. Text that
    // is all blank gives an empty view.
    while (b < e && static_cast<unsigned char>(Text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(Text[e - 1]) <= ' ')
        --e;
    return Text.substr(b, e - b);
}

std::string TrimText(std::string_view Text)
{
    return std::string(TrimView(Text));
}

bool StartsWithNoCase(std::string_view Text, std::string_view Prefix)
{
    if (Text.size() < Prefix.size())
        return false;
    for (size_t i = 0; i < Prefix.size(); ++i) {
        char a = Text[i], b = Prefix[i];
        // Only A..Z are folded, one byte at a time. Every other byte, GBK bytes included, must
        // match exactly.
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a + 32);
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b + 32);
        if (a != b)
            return false;
    }
    return true;
}

void ReplaceAll(std::string& Text, std::string_view From, std::string_view To)
{
    // An empty From would be found at every position and the loop would never end.
    if (From.empty())
        return;
    size_t pos = 0;
    while ((pos = Text.find(From, pos)) != std::string::npos) {
        Text.replace(pos, From.size(), To);
        // Skipping past the inserted text keeps a replacement from being matched again. With From
        // "a" and To "aa", "a" becomes "aa" and the loop stops.
        pos += To.size();
    }
}

std::vector<std::string> SplitFields(std::string_view Text, std::string_view Sep)
{
    static constexpr std::string_view placeholder = "@@_f";
    if (Text.find('\'') == std::string_view::npos) { // nothing to protect
        std::vector<std::string> fields;
        size_t start = 0;
        while (true) {
            // An empty Sep gives a single field holding the whole text. Empty text gives one empty
            // field, and adjacent separators give empty fields.
            const size_t pos = Sep.empty() ? std::string_view::npos : Text.find(Sep, start);
            fields.emplace_back(
                Text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
            if (pos == std::string_view::npos)
                return fields;
            start = pos + Sep.size();
        }
    }
    std::string work(Text);
    std::string quoted;
    // Only the first quoted span is shielded, from the first quote to the next one, or to the end
    // if it is never closed. Every copy of that span becomes the placeholder, and each piece gets
    // the span back after the cut. For example, "a,'x,y',b" split on "," gives a, 'x,y' and b.
    size_t q1 = work.find('\'');
    if (q1 != std::string::npos) {
        size_t q2 = work.find('\'', q1 + 1);
        quoted = work.substr(q1, q2 == std::string::npos ? std::string::npos : q2 - q1 + 1);
        ReplaceAll(work, quoted, placeholder);
    }
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t pos = Sep.empty() ? std::string::npos : work.find(Sep, start);
        std::string piece = work.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        if (!quoted.empty())
            ReplaceAll(piece, placeholder, quoted);
        fields.push_back(std::move(piece));
        if (pos == std::string::npos)
            break;
        start = pos + Sep.size();
    }
    return fields;
}

std::string FormulaField(std::string_view Text, std::string_view Sep, int K)
{
    auto fields = SplitFields(Text, Sep);
    // K counts from 1. Zero, a negative K or a K past the last field gives an empty string. For
    // example, "a;b;c" with ";" and K 2 gives "b".
    if (K < 1 || static_cast<size_t>(K) > fields.size())
        return {};
    return fields[static_cast<size_t>(K - 1)];
}

std::vector<std::string> FormulaFields(std::string_view Text, std::string_view Sep, int Max)
{
    std::vector<std::string> out;
    // Both paths stop at the first empty field or once Max fields are taken. "a,,b" therefore
    // gives only "a", and a Max of zero or less gives nothing.
    if (Text.find('\'') == std::string_view::npos && !Sep.empty()) { // nothing to protect: cut in place
        size_t start = 0;
        while (static_cast<int>(out.size()) < Max) {
            const size_t pos = Text.find(Sep, start);
            const std::string_view f = Text.substr(start, pos == std::string_view::npos ? pos : pos - start);
            if (f.empty())
                break;
            out.emplace_back(f);
            if (pos == std::string_view::npos)
                break;
            start = pos + Sep.size();
        }
        return out;
    }
    auto fields = SplitFields(Text, Sep);
    for (auto& f : fields) {
        if (f.empty() || static_cast<int>(out.size()) >= Max)
            break;
        out.push_back(std::move(f));
    }
    return out;
}

bool IsOperatorChar(char C)
{
    switch (C) {
    case '&':
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
    case '^':
    case '|':
        return true;
    default:
        return false;
    }
}

int OperatorCount(std::string_view Text, bool LeadingSign)
{
    int n = 0;
    bool quoted = false;
    for (size_t i = 0; i < Text.size(); ++i) {
        char c = Text[i];
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || !IsOperatorChar(c))
            continue;
        // The '=' of "<=" or ">=" is not counted, so each of those pairs counts once, while "<>"
        // counts twice.
        if (c == '=' && i > 0 && (Text[i - 1] == '<' || Text[i - 1] == '>'))
            continue;
        // A minus after '(' or ',' is taken as a sign. For example, "-a+b*(-c)" with LeadingSign
        // set counts only '+' and '*', which gives 2.
        if (c == '-' && i > 0 && (Text[i - 1] == '(' || Text[i - 1] == ','))
            continue;
        if (c == '-' && i == 0 && LeadingSign)
            continue;
        ++n;
    }
    return n;
}

// The first ":=" wins and sets Len to 2. Otherwise the first ':' is chosen, then the first '=' not
// preceded by '<' or '>', each with Len 1. If none is found, npos is returned with Len 1. For
// example, "X:=A>=B" gives 1 with Len 2.
size_t FindSeparator(std::string_view Text, size_t& Len)
{
    if (Text.find('\'') == std::string_view::npos) { // no quotes: searches instead of a scan
        const size_t colon = Text.find(':');
        for (size_t c = colon; c != std::string_view::npos; c = Text.find(':', c + 1))
            if (c + 1 < Text.size() && Text[c + 1] == '=') {
                Len = 2;
                return c;
            }
        Len = 1;
        if (colon != std::string_view::npos)
            return colon;
        size_t e = Text.find('=');
        while (e != std::string_view::npos && e > 0 && (Text[e - 1] == '<' || Text[e - 1] == '>'))
            e = Text.find('=', e + 1);
        return e;
    }
    size_t colon = std::string::npos, equal = std::string::npos;
    bool quoted = false;
    for (size_t i = 0; i < Text.size(); ++i) {
        char c = Text[i];
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == ':') {
            if (i + 1 < Text.size() && Text[i + 1] == '=') {
                Len = 2;
                return i;
            }
            if (colon == std::string::npos)
                colon = i;
        } else if (c == '=' && equal == std::string::npos
            && !(i > 0 && (Text[i - 1] == '<' || Text[i - 1] == '>'))) {
            equal = i;
        }
    }
    Len = 1;
    return colon != std::string::npos ? colon : equal;
}

size_t AttributeStart(std::string_view Text)
{
    // The search for the comma starts after the last ')', so commas inside the arguments are
    // passed over. For example, "MA(C,5),COLORRED" gives 7.
    size_t paren = Text.rfind(')');
    return Text.find(',', paren == std::string::npos ? 0 : paren + 1);
}

bool ParseNumber(std::string_view Text, double& Value)
{
    if (Text.empty())
        return false;
    // Only '-', '.' and digits pass this check, so exponents, '+' and spaces fail. from_chars must
    // then use up the whole text, which means "1.2.3" or a bare "-" returns false and leaves Value
    // unchanged.
    for (char c : Text)
        if (!(c == '-' || c == '.' || (c >= '0' && c <= '9')))
            return false;
    double v = 0;
    auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || end != Text.data() + Text.size())
        return false;
    Value = v;
    return true;
}

std::string GbkText(std::string_view Utf8)
{
    return Utf8ToGbk(Utf8);
}

} // namespace zeb::formula
