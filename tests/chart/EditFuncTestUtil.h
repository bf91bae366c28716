#pragma once
// The formula editor tests' helpers: GBK texts, files, recorded message
// boxes and a fixture with the application.

#include "ChartTestUtil.h"

#include "chart/EditFunc.h"

#include "Public/Codec.h"
#include "Public/Utils.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zeb::test {

inline std::string gbk(const char* Utf8)
{
    return Utf8ToGbk(Utf8);
}

inline std::string readFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Message boxes as a list of their texts (UTF-8).
struct TRecordedBoxes : IMessageBoxes {
    TRecordedBoxes() { SetMessageBoxes(this); }
    ~TRecordedBoxes() override { SetMessageBoxes(nullptr); }
    void ShowInfo(void*, std::string_view Text) override { Texts.push_back(GbkToUtf8(Text)); }
    bool AskYesNo(void*, std::string_view) override { return false; }
    std::vector<std::string> Texts;
};

class EditFunc : public ::testing::Test {
protected:
    struct TApp {
        TApp() { app(); }
    } App;
    TRecordedBoxes Boxes;

    // The memo's text, lines joined by "\n" (UTF-8).
    static std::string memo(const QPlainTextEdit* Memo) { return Memo->toPlainText().toStdString(); }
    static void setFormula(TEditFunc1& Dlg, const char* Utf8)
    {
        std::string text = Utf8;
        std::string crlf;
        for (char c : text)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        Dlg.SetFormula(gbk(crlf.c_str()));
    }
};

} // namespace zeb::test
