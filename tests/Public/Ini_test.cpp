// The ini reader/writer (Windows profile rules) and the ini property loader.

#include "TempHome.h"

#include "Public/Ini.h"
#include "Public/Utils.h"

#include <gtest/gtest.h>

using namespace zeb;
using namespace zeb::test;

namespace {

// The lines mix CRLF and bare LF endings. They include a key before any section, padded, quoted
// and empty values, a key that repeats "Name" in another case, and a line without "=". The header
// "[ main ]" matches [Main] once trimmed and case-folded.
const char* const kSample = "; comment\r\n"
                            "orphan=1\r\n"
                            "[Main]\r\n"
                            "  Name =  \xD0\xC5\xCF\xA2  \r\n"
                            "Port=4791\n"
                            "Bad=12abc\r\n"
                            "Hex=$10\r\n"
                            "Flag=1\r\n"
                            "Quoted=\"  padded \"\r\n"
                            "Empty=\r\n"
                            "name=second\r\n"
                            "no equals sign\r\n"
                            "[ main ]\r\n"
                            "Other=ignored\r\n"
                            "[Second]\r\n"
                            "b=2\r\n"
                            "a=1\r\n";

// Section and key lookups ignore case. Values are trimmed unless quoted, in which case the quotes
// go and the inner spaces stay. Only the first of duplicate keys or sections is read, and keys
// outside any section or lines without "=" cannot be read.
TEST(IniFile, ReadsByProfileRules)
{
    TIniFile ini;
    ini.SetText(kSample);
    struct Row {
        const char* Section;
        const char* Key;
        const char* Expected;
    };
    const Row strings[] = {
        { "MAIN", "name", "\xD0\xC5\xCF\xA2" }, // case-insensitive, trimmed, first key wins
        { "Main", "Quoted", "  padded " },
        { "Main", "Empty", "" },
        { "Main", "Missing", "dflt" },
        { "Main", "Other", "dflt" }, // the second [main] is not read
        { "Nowhere", "orphan", "dflt" },
        { "Main", "no equals sign", "dflt" },
    };
    for (const Row& r : strings)
        EXPECT_EQ(ini.ReadString(r.Section, r.Key, "dflt"), r.Expected) << r.Key;
    // ReadInteger takes a "$" hex prefix, so "$10" gives 16. Trailing junk ("12abc"), an empty
    // value or a missing key all give the default.
    const std::pair<const char*, int> ints[]
        = { { "Port", 4791 }, { "Bad", -5 }, { "Hex", 16 }, { "Empty", -5 }, { "Missing", -5 } };
    for (auto [key, v] : ints)
        EXPECT_EQ(ini.ReadInteger("Main", key, -5), v) << key;
    EXPECT_TRUE(ini.ReadBool("Main", "Flag", false));
    EXPECT_FALSE(ini.ReadBool("Main", "Bad", false));
    EXPECT_TRUE(ini.ReadBool("Main", "Missing", true));
    // ReadSection keeps file order (b before a) and finds the section without regard to case.
    // ReadSections lists the duplicate [ main ] only once.
    EXPECT_EQ(ini.ReadSection("second"), std::vector<std::string>({ "b", "a" }));
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>({ "Main", "Second" }));
    EXPECT_TRUE(ini.ValueExists("main", "PORT"));
    EXPECT_FALSE(ini.SectionExists("Third"));
}

// Each value has leading or trailing spaces, quotes, "=", ";", brackets, high bytes, or is empty.
// After a write to disk, each must read back exactly, so whatever the reader would trim or strip
// has to be stored in a form it turns back into the same bytes.
TEST(IniFile, ValuesRoundTripByteForByte)
{
    const std::string values[] = {
        "plain",
        "\xD0\xC5\xCF\xA2 \xFF\x80\x5C",
        "  leading and trailing  ",
        "\"quoted\"",
        "'single'",
        "a=b;c",
        "[not a section]",
        "",
    };
    TempHome home;
    // GetExeDir follows ZEB_HOME, so the file is created in the TempHome folder and removed with
    // it.
    std::string file = PathJoin({ GetExeDir(), "t.ini" });
    {
        // The inner scope destroys the writer before the reader opens the file.
        TIniFile ini(file);
        int i = 0;
        for (const std::string& v : values)
            ini.WriteString("S", "k" + std::to_string(i++), v);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TIniFile back(file);
    int i = 0;
    for (const std::string& v : values)
        EXPECT_EQ(back.ReadString("S", "k" + std::to_string(i++), "missing"), v);
}

// Writes change the in-memory text. An existing key is matched without regard to case and
// replaced, a new section is appended, and erasing an absent section changes nothing. The comment
// line survives all of it.
TEST(IniFile, WritingKeepsTheRestOfTheFile)
{
    TIniFile ini;
    ini.SetText(kSample);
    ini.WriteString("main", "PORT", "1");
    ini.WriteString("New", "x", "line1\r\nline2");
    ini.DeleteKey("Second", "b");
    ini.EraseSection("nothing");
    TIniFile back;
    back.SetText(ini.Text());
    EXPECT_EQ(back.ReadString("Main", "Port", ""), "1");
    EXPECT_EQ(back.ReadString("New", "x", ""), "line1  line2"); // a line cannot hold CR LF
    EXPECT_FALSE(back.ValueExists("Second", "b"));
    EXPECT_EQ(back.ReadString("Second", "a", ""), "1");
    EXPECT_NE(back.Text().find("; comment"), std::string::npos);
    back.EraseSection("MAIN");
    EXPECT_EQ(back.ReadString("main", "Other", "gone"), "gone"); // every [main] is erased
}

// A missing file reads as empty, so the default comes back. UpdateFile returns false when the
// target folder does not exist.
TEST(IniFile, MissingFileIsEmptyAndUnwritableFails)
{
    TempHome home;
    TIniFile ini(home.Path("none.ini"));
    EXPECT_EQ(ini.ReadInteger("a", "b", 7), 7);
    TIniFile bad(home.Path("no/such/folder/x.ini"));
    bad.WriteString("a", "b", "c");
    EXPECT_FALSE(bad.UpdateFile());
}

// Gives the loader one field of each kind it handles. Every field starts at 5 or "five", so a load
// that clears a missing key shows up as a change.
class TIniTarget : public TPersistentEx {
    ZEB_PERSISTENT(TIniTarget)
public:
    int32_t Count = 5;
    int64_t Big = 5;
    bool Flag = true;
    double Ratio = 5;
    std::string Name = "five";
    std::u16string Wide = u"five";
};

// A function-local static built once, listing the published fields and chaining to TPersistentEx's
// table as parent.
const TPropTable& TIniTarget::ClassProps()
{
    static const TPropTable table(
        { ZEB_PROP(TIniTarget, Count), ZEB_PROP(TIniTarget, Big), ZEB_PROP(TIniTarget, Flag),
            ZEB_PROP(TIniTarget, Ratio), ZEB_PROP(TIniTarget, Name), ZEB_PROP(TIniTarget, Wide) },
        &TPersistentEx::ClassProps());
    return table;
}

TEST(IniSerializer, LoadsEveryKindAndClearsMissingKeys)
{
    TempHome home;
    // The section is found as "obj" despite the header [Obj]. Flag is absent from the file. Name
    // and Wide get the same GBK bytes: Name keeps them, Wide receives them converted to UTF-16.
    home.Write("o.ini", "[Obj]\nCount=12\nBig=123456789012\nRatio=0.25\nName=\xD0\xC5\nWide=\xD0\xC5\n");
    TIniTarget t;
    EXPECT_TRUE(TIniSerializer::LoadFromIni(home.Path("o.ini"), &t, "obj"));
    EXPECT_EQ(t.Count, 12);
    EXPECT_EQ(t.Big, 123456789012);
    EXPECT_FALSE(t.Flag); // missing: false
    EXPECT_DOUBLE_EQ(t.Ratio, 0.25);
    EXPECT_EQ(t.Name, "\xD0\xC5");
    EXPECT_EQ(t.Wide, u"信");

    // A missing file still counts as a successful load, but every property is cleared to zero or
    // empty.
    TIniTarget u;
    EXPECT_TRUE(TIniSerializer::LoadFromIni(home.Path("missing.ini"), &u, "Obj"));
    EXPECT_EQ(u.Count, 0);
    EXPECT_EQ(u.Name, "");
}

// An empty file name, an empty section or a null object throws EIniSerializerError with a fixed
// message. A plain TPersistentEx makes LoadFromIni return false instead of throwing.
TEST(IniSerializer, ArgumentErrors)
{
    TIniTarget t;
    TPersistentEx none;
    struct Row {
        const char* File;
        TPersistentEx* Obj;
        const char* Section;
        const char* Message;
    };
    const Row rows[] = {
        { "", &t, "S", "FileName is null" },
        { "x.ini", &t, "", "Section is null" },
        { "x.ini", nullptr, "S", "obj is null" },
    };
    for (const Row& r : rows) {
        try {
            TIniSerializer::LoadFromIni(r.File, r.Obj, r.Section);
            ADD_FAILURE() << r.Message;
        } catch (const EIniSerializerError& e) {
            EXPECT_STREQ(e.what(), r.Message);
        }
    }
    EXPECT_FALSE(TIniSerializer::LoadFromIni("x.ini", &none, "S"));
}

} // namespace
