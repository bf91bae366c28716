#pragma once
// Ini files by the rules of the Windows profile functions, and the loader of
// an object's published properties from an ini section.
//
// Reading: sections and keys match without regard to (ASCII) case; the first
// section of a name and, inside it, the first key of a name win; names and
// values are trimmed; a value enclosed in a pair of matching quotes (" or ')
// loses them; lines starting with ";" and lines without "=" are not keys.
// Lines end in LF or CR LF. Bytes are not interpreted otherwise, so GBK text
// comes back as the bytes that were written.
//
// Writing: changes are kept in memory until UpdateFile(), which replaces the
// file atomically (temporary file, then rename) with one readable by its
// owner only (0600), as the files hold passwords. Comments and unknown lines
// survive. A value that would not read back as written (leading or trailing
// blanks, enclosing quotes) is written inside double quotes; CR and LF, which
// a line cannot hold, are written as blanks.

#include "Public/Props.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zeb {

class TIniFile {
public:
    TIniFile() = default;
    // Reads the file (a path in the text form; NativePath is applied). A
    // missing or unreadable file is an empty ini.
    explicit TIniFile(std::string_view FileName);

    const std::string& FileName() const { return m_fileName; }
    void SetText(std::string_view Text);
    std::string Text() const;

    std::string ReadString(std::string_view Section, std::string_view Key, std::string_view Default) const;
    // Delphi's rules: the whole trimmed value must be a number (decimal, "$" or
    // "0x" hex) in range, otherwise Default.
    int32_t ReadInteger(std::string_view Section, std::string_view Key, int32_t Default) const;
    int64_t ReadInt64(std::string_view Section, std::string_view Key, int64_t Default) const;
    // ReadInteger(Key, Default ? 1 : 0) != 0.
    bool ReadBool(std::string_view Section, std::string_view Key, bool Default) const;
    double ReadFloat(std::string_view Section, std::string_view Key, double Default) const;

    void WriteString(std::string_view Section, std::string_view Key, std::string_view Value);
    void WriteInteger(std::string_view Section, std::string_view Key, int64_t Value);
    void WriteBool(std::string_view Section, std::string_view Key, bool Value);

    // Key names of the section in file order (each name once).
    std::vector<std::string> ReadSection(std::string_view Section) const;
    std::vector<std::string> ReadSections() const;
    bool SectionExists(std::string_view Section) const;
    bool ValueExists(std::string_view Section, std::string_view Key) const;
    void EraseSection(std::string_view Section);
    void DeleteKey(std::string_view Section, std::string_view Key);

    // Writes the whole file atomically; false when that fails.
    bool UpdateFile();

private:
    struct Line {
        bool IsKey = false;
        std::string Key;
        std::string Value;
        std::string Raw; // the line as read, for lines that are not keys
    };
    struct Section {
        std::string Name;
        bool Preamble = false; // lines before the first section
        std::vector<Line> Lines;
    };

    const Section* findSection(std::string_view Name) const;
    Section* findSection(std::string_view Name);
    const Line* findKey(std::string_view Section, std::string_view Key) const;

    std::string m_fileName;
    std::vector<Section> m_sections;
};

// An error of the ini loader's arguments ("FileName is null", "Section is
// null", "obj is null").
class EIniSerializerError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class TIniSerializer {
public:
    // Sets every published property of Obj from the key of the same name in
    // Section: integers with default 0, Booleans default false, floats default
    // 0, strings default empty; other kinds untouched. So a missing key clears
    // the property. False when Obj has no published properties.
    static bool LoadFromIni(std::string_view FileName, TPersistentEx* Obj, std::string_view Section);
    static bool LoadFromIni(const TIniFile& Ini, TPersistentEx* Obj, std::string_view Section);
};

} // namespace zeb
