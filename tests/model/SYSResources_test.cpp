// Text resources: built-in texts, language files, lookups, form translation.
#include "ModelTestUtil.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/SYSResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zeb {
namespace {

namespace fs = std::filesystem;

// Each test gets its own directory under the build tree, named after the test. It is removed
// before the test runs, so leftovers from an aborted run cannot leak in, and removed again
// afterwards.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::path(ZEB_BINARY_DIR) / "model_tests_tmp"
            / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const char* Name) const { return (dir / Name).string(); }
    // Converts a UTF-8 literal to GBK, the encoding returned by GetRes and GetResCode (GetResUtf8
    // returns UTF-8).
    static std::string gbk(std::string_view Utf8) { return Utf8ToGbk(Utf8); }

    fs::path dir;
};

// With no language file, the built-in table answers. Keys match regardless of case, and ClassId ""
// is the shared scope. A numeric key with no text, "60005", comes back as the key itself rather
// than the given default.
TEST_F(ResourcesTest, BuiltinLookupsWithoutLanguageFile)
{
    TSYSResources res;
    res.FileName = file("Simplified.lng"); // does not exist
    res.LoadResources();
    const struct {
        const char* ClassId;
        const char* Key;
        const char* Utf8;
    } rows[] = {
        { "", "Sell", "卖出" },
        { "", "sell", "卖出" },
        { "", "PRACTICE", "模拟账户" },
        { "", "AccountSimpleInfoShow",
            "账户 <B>%s</B>  余额 <B>%s</B> 净值 <B>%s</B> 浮动盈亏 <B>%s</B> 可用保证金 <B>%s</B> 风险率 "
            "<B>%s</B>" },
        { "", "30008", "交易保证金不足，交易失败." },
        { "", "60005", "60005" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Key);
        EXPECT_EQ(res.GetResUtf8(row.ClassId, row.Key, "whatever"), row.Utf8);
    }
    // GetResCodeUtf8 takes the code as an int and finds the same entry as its decimal key "30008".
    EXPECT_EQ(res.GetResCodeUtf8("", 30008, "x"), "交易保证金不足，交易失败.");
    EXPECT_EQ(res.GetResCode("", 10003, "x"), gbk("对象序列化错误")); // GBK in the table
    // Built-ins are shared texts: another scope does not see them.
    EXPECT_EQ(res.GetRes("TfrmMain", "Sell", "S"), "S");
}

// GetRes adds a missing key with the default as its value. The count therefore grows by one, and a
// second call with another default returns the first default. Saving and loading into a new
// instance keeps that entry.
TEST_F(ResourcesTest, MissingKeyIsAddedAndSaved)
{
    TSYSResources res;
    res.FileName = file("English.lng");
    res.LoadResources();
    const int before = res.Count();
    EXPECT_EQ(res.GetRes("TfrmOrder", "btnOK", "OK"), "OK");
    EXPECT_EQ(res.Count(), before + 1);
    EXPECT_EQ(res.GetRes("tfrmorder", "BTNOK", "other"), "OK"); // now present
    EXPECT_EQ(res.Count(), before + 1);
    res.SaveResources();

    TSYSResources again;
    again.FileName = res.FileName;
    again.LoadResources();
    EXPECT_EQ(again.Count(), before + 1);
    EXPECT_EQ(again.GetRes("TfrmOrder", "btnOK", "x"), "OK");
}

// The file is written by a separate instance inside its own block. The instance tested below
// starts fresh and only reads it.
TEST_F(ResourcesTest, LanguageFileWinsOverBuiltins)
{
    {
        TSYSResources lang;
        lang.FileName = file("English.lng");
        // The true flag makes SetRes replace an existing value; with false, an existing value is
        // kept.
        lang.SetRes("", "SELL", true, "Sell");
        lang.SetRes("", "30008", true, "Not enough margin.");
        lang.SetRes("TfrmMain", "Caption", true, "Trader");
        lang.SaveResources();
    }
    TSYSResources res;
    res.FileName = file("English.lng");
    res.LoadResources();
    EXPECT_EQ(res.GetRes("", "Sell", "x"), "Sell");
    EXPECT_EQ(res.GetResCode("", 30008, "x"), "Not enough margin.");
    EXPECT_EQ(res.GetRes("TFRMMAIN", "caption", "x"), "Trader");
    EXPECT_EQ(res.GetResUtf8("", "Buy", "x"), "买入"); // not in the file
    // File entries replace built-ins with the same key instead of adding a second entry. Exactly
    // one shared "Sell" entry must remain, while keys absent from the file still come from the
    // built-ins.
    int sells = 0;
    for (int i = 0; i < res.Count(); ++i)
        sells += SameText(res[i]->ResID, "Sell") && res[i]->ClassId.empty();
    EXPECT_EQ(sells, 1);
}

// After loading, entries must be ordered by ClassId and then ResID using plain byte comparison.
// The order is checked pair by pair over the whole list, built-ins included.
TEST_F(ResourcesTest, LoadSortsCaseSensitively)
{
    TSYSResources res;
    res.SetRes("b", "x", false, "1");
    res.SetRes("B", "y", false, "2");
    res.SetRes("", "b", false, "3");
    res.SetRes("", "a", false, "4");
    res.FileName = file("Traditional.lng");
    res.SaveResources();
    res.LoadResources();
    for (int i = 1; i < res.Count(); ++i) {
        const TResItem& a = *res[i - 1];
        const TResItem& b = *res[i];
        EXPECT_TRUE(a.ClassId < b.ClassId || (a.ClassId == b.ClassId && a.ResID <= b.ResID))
            << a.ClassId << "/" << a.ResID << " before " << b.ClassId << "/" << b.ResID;
    }
    EXPECT_EQ(res[res.Count() - 1]->ClassId, "b"); // 'B' (0x42) before 'b' (0x62)
}

// SetRes keys ignore case, so "f"/"K" hits the "F"/"k" entry. With false, "one" is kept; with
// true, "three" replaces it. Only one entry ever exists.
TEST_F(ResourcesTest, SetRes)
{
    TSYSResources res;
    res.SetRes("F", "k", false, "one");
    res.SetRes("f", "K", false, "two");
    EXPECT_EQ(res.GetRes("F", "k", ""), "one");
    res.SetRes("f", "K", true, "three");
    EXPECT_EQ(res.GetRes("F", "k", ""), "three");
    EXPECT_EQ(res.Count(), 1);
}

// A file whose bytes cannot be parsed does not throw from LoadResources, and the built-in texts
// stay available.
TEST_F(ResourcesTest, UnreadableFileLeavesBuiltins)
{
    {
        std::ofstream out(file("Simplified.lng"), std::ios::binary);
        out << "\xFF\xFF\xFF\x7F garbage";
    }
    TSYSResources res;
    res.FileName = file("Simplified.lng");
    res.LoadResources();
    EXPECT_EQ(res.GetResUtf8("", "Sell", "x"), "卖出");
}

// The code depends only on the file name, with either path separator: English gives 0, Simplified
// gives 1, and anything else, including an empty name, gives 2.
TEST(Resources, LanguageCode)
{
    const struct {
        const char* File;
        int Code;
    } rows[] = {
        { "C:\\zeb\\English.lng", 0 },
        { "/opt/zeb/English.lng", 0 },
        { "Traditional.lng", 2 },
        { "/x/Simplified.lng", 1 },
        { "/Simplified/English.lng", 0 }, // the folder does not count
        { "", 2 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.File);
        TSYSResources res;
        res.FileName = row.File;
        EXPECT_EQ(res.LanguageCode(), row.Code);
    }
    // The directory, the language name and ".lng" are joined with "/".
    EXPECT_EQ(LanguageFileName("/opt/zeb", "English"), "/opt/zeb/English.lng");
}

// Implements ITranslatable over plain fields, so the captions TranslateForm writes through
// SetCaption can be read back afterwards.
struct FakeComponent : ITranslatable {
    FakeComponent(
        std::string Name, std::string Caption, int Tag = 0, bool Action = false, bool HasText = true)
        : m_name(std::move(Name))
        , m_caption(std::move(Caption))
        , m_tag(Tag)
        , m_action(Action)
        , m_hasText(HasText)
    {
    }
    std::string Name() const override { return m_name; }
    int Tag() const override { return m_tag; }
    bool HasAction() const override { return m_action; }
    bool HasCaption() const override { return m_hasText; }
    std::string Caption() const override { return m_caption; }
    void SetCaption(const std::string& Utf8) override { m_caption = Utf8; }

    std::string m_name, m_caption;
    int m_tag;
    bool m_action, m_hasText;
};

// Inherits FakeComponent's constructor for the form's own name and caption, and holds its controls
// in Components.
struct FakeForm : FakeComponent {
    using FakeComponent::FakeComponent;
    int ComponentCount() const { return static_cast<int>(Components.size()); }
    std::vector<FakeComponent> Components;
};

// Exposes a FakeForm through ITranslatableForm. updates counts BeginUpdate calls minus EndUpdate
// calls, so a result of 0 shows the calls were paired.
struct FormAdapter : ITranslatableForm {
    explicit FormAdapter(FakeForm& F)
        : f(F)
    {
    }
    std::string Name() const override { return f.Name(); }
    int Tag() const override { return f.Tag(); }
    std::string Caption() const override { return f.Caption(); }
    void SetCaption(const std::string& Utf8) override { f.SetCaption(Utf8); }
    int ComponentCount() const override { return f.ComponentCount(); }
    ITranslatable* Component(int Index) override { return &f.Components[static_cast<std::size_t>(Index)]; }
    void BeginUpdate() override { ++updates; }
    void EndUpdate() override { --updates; }
    FakeForm& f;
    int updates = 0;
};

// Reading the rows: these captions are left as they are: Tag 99, "-", HasAction true, an empty
// caption, an empty translation, and HasCaption false. A nameless control is neither translated
// nor added as a key. A control with no entry gets one, using its current caption as the default.
TEST(Resources, TranslateForm)
{
    TSYSResources res;
    res.SetRes("TfrmOrder", "Caption", true, "Order");
    res.SetRes("TfrmOrder", "btnOK", true, "Send");
    res.SetRes("TfrmOrder", "lblKept", true, "changed");
    res.SetRes("TfrmOrder", "miSep", true, "changed");
    res.SetRes("TfrmOrder", "btnAct", true, "changed");
    res.SetRes("TfrmOrder", "lblBlank", true, "");
    FakeForm form("TfrmOrder", "Old order");
    form.Components = {
        { "btnOK", "OK" },
        { "lblKept", "Kept", 99 },
        { "miSep", "-" },
        { "btnAct", "From action", 0, true },
        { "", "Nameless" },
        { "lblEmpty", "" },
        { "lblBlank", "Blank stays" }, // an empty translation is not applied
        { "pnNoText", "Panel", 0, false, false },
        { "lblNew", "中文" },
    };
    FormAdapter adapter(form);
    res.TranslateForm(adapter);
    // Back to 0, so every BeginUpdate the translation made was matched by an EndUpdate.
    EXPECT_EQ(adapter.updates, 0);
    EXPECT_EQ(form.Caption(), "Order");
    const char* expected[]
        = { "Send", "Kept", "-", "From action", "Nameless", "", "Blank stays", "Panel", "中文" };
    for (std::size_t i = 0; i < form.Components.size(); ++i)
        EXPECT_EQ(form.Components[i].Caption(), expected[i]) << form.Components[i].Name();
    // Missing keys were added with the current captions as defaults.
    EXPECT_EQ(res.GetResUtf8("TfrmOrder", "lblNew", "x"), "中文");
    for (int i = 0; i < res.Count(); ++i)
        EXPECT_NE(res[i]->ResID, "Nameless");
}

// Given a scope, keys are looked up under "Shared" instead of the form's own name. A form with Tag
// 99 still keeps its caption.
TEST(Resources, TranslateFormScopeAndTag99)
{
    TSYSResources res;
    res.SetRes("Shared", "Caption", true, "From scope");
    FakeForm kept("TfrmA", "Mine", 99);
    FormAdapter a(kept);
    res.TranslateForm(a, "Shared");
    EXPECT_EQ(kept.Caption(), "Mine");
    FakeForm other("TfrmB", "Mine");
    FormAdapter b(other);
    res.TranslateForm(b, "Shared");
    EXPECT_EQ(other.Caption(), "From scope");
}

} // namespace
} // namespace zeb
