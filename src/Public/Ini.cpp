/*
 * Holds an ini file as an ordered list of sections, each an ordered list of lines, with a nameless
 * preamble section first for lines before any header. SetText splits text into that form and Text
 * joins it back with CR LF, so comments and unknown lines return as read while key lines are
 * rewritten as Key=value. Reads take the first section and first key of a name; WriteString
 * changes that key or adds one; nothing reaches disk until UpdateFile.
 */
#include "Public/Ini.h"

#include "Public/Utils.h"

namespace zeb {

namespace {

bool isQuote(char C)
{
    return C == '"' || C == '\'';
}

// Strips one pair of matching outer quotes; a value with different marks at each end, or a lone
// quote character, is kept as is.
std::string unquote(std::string V)
{
    if (V.size() >= 2 && isQuote(V.front()) && V.back() == V.front())
        return V.substr(1, V.size() - 2);
    return V;
}

std::string encodeValue(std::string_view Value)
{
    std::string v(Value);
    for (char& c : v)
        if (c == '\r' || c == '\n')
            c = ' ';
    // Quotes a value that would not read back as written: one starting or ending with a blank or
    // control byte would be trimmed, and one wrapped in matching quotes would lose them, so 'x'
    // with its single quotes is written as "'x'" and reads back with them.
    bool quote = !v.empty()
        && (static_cast<uint8_t>(v.front()) <= ' ' || static_cast<uint8_t>(v.back()) <= ' '
            || (v.size() >= 2 && isQuote(v.front()) && v.back() == v.front()));
    return quote ? "\"" + v + "\"" : v;
}

} // namespace

TIniFile::TIniFile(std::string_view FileName)
    : m_fileName(FileName)
{
    std::string bytes;
    if (ReadFileBytes(FileName, bytes))
        SetText(bytes);
}

void TIniFile::SetText(std::string_view Text)
{
    m_sections.clear();
    // The preamble is always the first section, so lines before any header have a place and Text
    // writes them with no header.
    m_sections.push_back(Section { {}, true, {} });
    std::size_t pos = 0;
    while (pos < Text.size()) {
        std::size_t nl = Text.find('\n', pos);
        std::string_view line
            = Text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? Text.size() : nl + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string t = Trim(line);
        if (!t.empty() && t[0] == '[') {
            // The name runs to the last ']' on the line and is trimmed: "[ Main ]" names Main;
            // with no ']' the rest of the line is the name.
            std::size_t close = t.rfind(']');
            std::string name
                = close == std::string::npos || close == 0 ? t.substr(1) : t.substr(1, close - 1);
            m_sections.push_back(Section { Trim(name), false, {} });
            continue;
        }
        Line l;
        std::size_t eq = t.find('=');
        // Not keys: comment lines, lines without '=', and lines with nothing but blanks before the
        // '='; these keep the untrimmed line in Raw.
        if (!t.empty() && t[0] != ';' && eq != std::string::npos && eq > 0) {
            l.IsKey = true;
            l.Key = Trim(std::string_view(t).substr(0, eq));
            // The value is trimmed before unquoting, so quotes protect inner blanks: Key = ' a '
            // reads as a space, a, space.
            l.Value = unquote(Trim(std::string_view(t).substr(eq + 1)));
            if (l.Key.empty())
                l.IsKey = false;
        }
        if (!l.IsKey)
            l.Raw = std::string(line);
        m_sections.back().Lines.push_back(std::move(l));
    }
}

std::string TIniFile::Text() const
{
    std::string out;
    for (const Section& s : m_sections) {
        if (!s.Preamble)
            out += "[" + s.Name + "]\r\n";
        for (const Line& l : s.Lines)
            out += (l.IsKey ? l.Key + "=" + encodeValue(l.Value) : l.Raw) + "\r\n";
    }
    return out;
}

const TIniFile::Section* TIniFile::findSection(std::string_view Name) const
{
    for (const Section& s : m_sections)
        if (!s.Preamble && SameText(s.Name, Name))
            return &s;
    return nullptr;
}

TIniFile::Section* TIniFile::findSection(std::string_view Name)
{
    // The non-const overload shares the const lookup, so both return the first section of the
    // name; the preamble never matches.
    return const_cast<Section*>(static_cast<const TIniFile*>(this)->findSection(Name));
}

const TIniFile::Line* TIniFile::findKey(std::string_view SectionName, std::string_view Key) const
{
    const Section* s = findSection(SectionName);
    if (!s)
        return nullptr;
    for (const Line& l : s->Lines)
        if (l.IsKey && SameText(l.Key, Key))
            return &l;
    return nullptr;
}

std::string TIniFile::ReadString(
    std::string_view Section, std::string_view Key, std::string_view Default) const
{
    const Line* l = findKey(Section, Key);
    return l ? l->Value : std::string(Default);
}

int32_t TIniFile::ReadInteger(std::string_view Section, std::string_view Key, int32_t Default) const
{
    const Line* l = findKey(Section, Key);
    return l ? StrToIntDef(l->Value, Default) : Default;
}

int64_t TIniFile::ReadInt64(std::string_view Section, std::string_view Key, int64_t Default) const
{
    const Line* l = findKey(Section, Key);
    return l ? StrToInt64Def(l->Value, Default) : Default;
}

bool TIniFile::ReadBool(std::string_view Section, std::string_view Key, bool Default) const
{
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(std::string_view Section, std::string_view Key, double Default) const
{
    const Line* l = findKey(Section, Key);
    return l ? StrToFloatDef(l->Value, Default) : Default;
}

void TIniFile::WriteString(std::string_view SectionName, std::string_view Key, std::string_view Value)
{
    // A default-constructed ini has no sections, not even the preamble that SetText adds.
    if (m_sections.empty())
        m_sections.push_back(Section { {}, true, {} });
    Section* s = findSection(SectionName);
    if (!s) {
        m_sections.push_back(Section { std::string(SectionName), false, {} });
        s = &m_sections.back();
    }
    for (Line& l : s->Lines) {
        if (l.IsKey && SameText(l.Key, Key)) {
            l.Value = std::string(Value);
            return;
        }
    }
    // New keys go after the last key, before trailing blank lines.
    auto at = s->Lines.end();
    // Steps back over blank non-key lines at the end: for lines k1, blank, ;c, blank, the new key
    // goes after the comment and before the last blank.
    while (at != s->Lines.begin() && !std::prev(at)->IsKey && Trim(std::prev(at)->Raw).empty())
        --at;
    Line l;
    l.IsKey = true;
    l.Key = std::string(Key);
    l.Value = std::string(Value);
    s->Lines.insert(at, std::move(l));
}

void TIniFile::WriteInteger(std::string_view Section, std::string_view Key, int64_t Value)
{
    WriteString(Section, Key, std::to_string(Value));
}

void TIniFile::WriteBool(std::string_view Section, std::string_view Key, bool Value)
{
    WriteString(Section, Key, Value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSection(std::string_view SectionName) const
{
    std::vector<std::string> keys;
    const Section* s = findSection(SectionName);
    if (!s)
        return keys;
    for (const Line& l : s->Lines) {
        if (!l.IsKey)
            continue;
        bool seen = false;
        for (const std::string& k : keys)
            seen = seen || SameText(k, l.Key);
        if (!seen)
            keys.push_back(l.Key);
    }
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const
{
    std::vector<std::string> names;
    for (const Section& s : m_sections) {
        // Only the first section of each name is listed: findSection returns the first match, so a
        // later duplicate is skipped.
        if (s.Preamble || findSection(s.Name) != &s)
            continue;
        names.push_back(s.Name);
    }
    return names;
}

bool TIniFile::SectionExists(std::string_view Section) const
{
    return findSection(Section) != nullptr;
}

bool TIniFile::ValueExists(std::string_view Section, std::string_view Key) const
{
    return findKey(Section, Key) != nullptr;
}

void TIniFile::EraseSection(std::string_view Name)
{
    // Every section of the name goes, as the profile functions do.
    std::erase_if(m_sections, [&](const Section& s) { return !s.Preamble && SameText(s.Name, Name); });
}

void TIniFile::DeleteKey(std::string_view SectionName, std::string_view Key)
{
    Section* s = findSection(SectionName);
    if (!s)
        return;
    // Only the first section of the name is searched, and every matching key in it is removed.
    std::erase_if(s->Lines, [&](const Line& l) { return l.IsKey && SameText(l.Key, Key); });
}

bool TIniFile::UpdateFile()
{
    // An ini with no file name, as from the default constructor, is never written.
    return !m_fileName.empty() && WriteFileAtomic(m_fileName, Text(), true);
}

} // namespace zeb
