// The agreement text reader and the editable language texts.

#include "app/AppLogin.h"
#include "app/AppState.h"
#include "app/AppWidgets.h"
#include "app/CustRegister.h"
#include "app/Explorer.h"
#include "app/LanguageText.h"
#include "app/LoginX.h"
#include "app/RtfText.h"

#include "Public/Codec.h"
#include "model/SYSResources.h"

#include "Public/ClientConfig.h"
#include "model/Products.h"
#include "model/SoftDistribution.h"
#include "views/QMRatePanel.h"

#include <QComboBox>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include <fstream>
#include <iterator>

namespace zeb::test {
namespace {

TEST(RtfToText, Table)
{
    struct TRow {
        const char* Name;
        std::string Rtf;
        std::string Text;
    };
    const TRow rows[] = {
        { "plain text stays", "no rtf here {x}", "no rtf here {x}" },
        { "paragraphs and tabs", "{\\rtf1\\ansi a\\par b\\tab c\\line d}", "a\nb\tc\nd" },
        { "escaped bytes are GBK", "{\\rtf1 \\'c8\\'eb\\'ca\\'d0}", "\xC8\xEB\xCA\xD0" },
        { "tables dropped", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0;}Hi}", "Hi" },
        { "ignorable destinations dropped", "{\\rtf1{\\*\\generator Msftedit;}x}", "x" },
        { "literal braces and backslash", "{\\rtf1 \\{a\\}\\\\}", "{a}\\" },
        { "unicode keeps its stand-in", "{\\rtf1 \\u8364?}", "?" },
        { "control word eats one space", "{\\rtf1\\b bold\\b0  text}", "bold text" },
        { "truncated escape", "{\\rtf1 x\\'c", "x" },
        { "unbalanced closing braces", "{\\rtf1 a}}}b", "ab" },
    };
    for (const TRow& r : rows)
        EXPECT_EQ(RtfToText(r.Rtf), r.Text) << r.Name;
}

TEST(RtfToText, DeepNestingDoesNotOverflow)
{
    std::string deep = "{\\rtf1 " + std::string(100000, '{') + "x" + std::string(100000, '}');
    EXPECT_EQ(RtfToText(deep), "x");
}

TEST(LanguageText, Table)
{
    std::vector<std::string> errors;
    const auto e
        = ParseLanguageText("\xEF\xBB\xBF# c\n; c\n\nA=1\n[TfrmLoginX]\r\n BitBtn4 = Log in \nbad\n=x\n"
                            "[]\nMulti=a\\nb\nEq=a=b\n",
            &errors);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].ClassId, "");
    EXPECT_EQ(e[0].ResID, "A");
    EXPECT_EQ(e[0].Text, "1");
    EXPECT_EQ(e[1].ClassId, "TfrmLoginX");
    EXPECT_EQ(e[1].ResID, "BitBtn4");
    EXPECT_EQ(e[1].Text, " Log in ");
    EXPECT_EQ(e[2].Text, "a\nb");
    EXPECT_EQ(e[3].Text, "a=b");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("line 7:", 0), 0u);
    EXPECT_EQ(errors[1].rfind("line 8:", 0), 0u);
}

TEST(LanguageText, TextsBecomeGbkAndLaterEntriesWin)
{
    TSYSResources res;
    AddLanguageText(res, ParseLanguageText("[]\nSell=賣出\nSell=賣\n"));
    EXPECT_EQ(GbkToUtf8(res.GetRes("", "Sell", "x")), "賣");
}

std::string readFile(const std::string& Name)
{
    std::ifstream in(Name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every text the windows ask for (the list beside the translations) has an
// English and a Traditional entry, and the files parse cleanly.
TEST(LanguageText, CommittedTranslationsCoverEveryText)
{
    const std::string dir = ZEB_LANG_DIR;
    std::vector<std::string> errors;
    const auto keys = ParseLanguageText(readFile(dir + "/Simplified.txt"), &errors);
    ASSERT_TRUE(errors.empty()) << errors[0];
    ASSERT_GT(keys.size(), 100u);
    for (const char* lang : { "English", "Traditional" }) {
        SCOPED_TRACE(lang);
        const auto entries = ParseLanguageText(readFile(dir + "/" + lang + ".txt"), &errors);
        ASSERT_TRUE(errors.empty()) << errors[0];
        TSYSResources res;
        AddLanguageText(res, entries);
        for (const TLanguageText& k : keys) {
            const std::string got = res.GetRes(Utf8ToGbk(k.ClassId), Utf8ToGbk(k.ResID), "\x01missing");
            EXPECT_NE(got, "\x01missing") << "[" << k.ClassId << "] " << k.ResID;
            // A character outside GBK would show as "?".
            if (std::string(lang) == "Traditional" && k.Text.find('?') == std::string::npos) {
                EXPECT_EQ(got.find('?'), std::string::npos) << "[" << k.ClassId << "] " << k.ResID;
            }
        }
    }
}

// Not a test: writes every text the windows asked for, in the editable
// language format, to ZEB_TEXT_DUMP (run with --gtest_also_run_disabled_tests).
TEST(LanguageText, DISABLED_DumpTexts)
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = { name, nullptr };
        static TZebApplication app(argc, argv);
    }
    TClientConfig config;
    TSoftDistribution dist;
    TSYSResources res;
    res.LoadResources();
    TAppSession session(&config, &dist, &res);
    TSessionState state(session);
    SetApp(&state);
    TSYSResources* m_res = &res;
    {
        TProductItem* p = session.Products.Add();
        p->Symbol = "XAUUSD";
        p->State = 1;
    }
    {
        TfrmLoginX login;
        TfrmCustRegister reg;
        TfrmWarningDlg warn;
        TfrmExplorer main;
        main.show();
        main.cmbProListType->setCurrentIndex(1);
        QCoreApplication::processEvents();
    }
    const char* out = std::getenv("ZEB_TEXT_DUMP");
    ASSERT_NE(out, nullptr);
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> scopes;
    for (int i = 0; i < m_res->Count(); ++i) {
        const TResItem* r = m_res->Items(i);
        scopes[GbkToUtf8(r->ClassId)].emplace_back(GbkToUtf8(r->ResID), GbkToUtf8(r->Resource));
    }
    std::ofstream f(out);
    for (const auto& [scope, items] : scopes) {
        f << "[" << scope << "]\n";
        for (const auto& [key, text] : items) {
            std::string t;
            for (char c : text)
                t += c == '\n' ? std::string("\\n") : std::string(1, c);
            f << key << "=" << t << "\n";
        }
        f << "\n";
    }
    SetApp(nullptr);
}

} // namespace
} // namespace zeb::test
