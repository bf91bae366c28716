// zeb-indc: builds the shipped indicator set "Chart.ind" from formula files.
//
//   zeb-indc OUTPUT.ind FORMULA.WFC...
//
// Each file becomes one indicator, read as formula text. A file that names
// its window (TECHWIN) or group (TECHGROUP) keeps them; otherwise an
// indicator that draws on the K-lines (DRAWK:=TRUE) goes to the main window,
// and its group comes from the table below. Exit 1 on an unreadable input or
// an unwritable output.

#include "chart/Indicators.h"

#include "Public/Codec.h"
#include "formula/FormulaText.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

// Trend followers, oscillators that turn against the trend, the one volume-
// and-price energy line, and the bands that mark support and resistance.
const std::map<std::string, const char*>& groupTable()
{
    static const std::map<std::string, const char*> table = {
        { "MA", "趋向类指标" },
        { "EXPMA", "趋向类指标" },
        { "DMA", "趋向类指标" },
        { "DMI", "趋向类指标" },
        { "MACD", "趋向类指标" },
        { "TRIX", "趋向类指标" },
        { "KDJ", "反趋向类指标" },
        { "RSI", "反趋向类指标" },
        { "W&R", "反趋向类指标" },
        { "CCI", "反趋向类指标" },
        { "BIAS", "反趋向类指标" },
        { "ROC", "反趋向类指标" },
        { "MTM", "反趋向类指标" },
        { "PSY", "反趋向类指标" },
        { "CR", "能量类指标" },
        { "BOLL", "压力支撑指标" },
    };
    return table;
}

std::string stripBlanks(const std::string& Text)
{
    std::string out;
    for (char c : Text)
        if (c != ' ' && c != '\t')
            out += c;
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: zeb-indc OUTPUT.ind FORMULA.WFC...\n");
        return 2;
    }
    zeb::TIndicators set;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "zeb-indc: cannot read %s\n", argv[i]);
            return 1;
        }
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string name = argv[i];
        if (const size_t slash = name.find_last_of('/'); slash != std::string::npos)
            name.erase(0, slash + 1);
        if (const size_t dot = name.rfind('.'); dot != std::string::npos)
            name.erase(dot);
        zeb::TIndicator* ind = set.AddFromText(name, text);
        const std::string upper = zeb::formula::UpperText(stripBlanks(text));
        if (upper.find("TECHWIN") == std::string::npos)
            ind->MainWin = upper.find("DRAWK:=TRUE") != std::string::npos;
        if (upper.find("TECHGROUP") == std::string::npos) {
            const auto g = groupTable().find(zeb::formula::UpperText(ind->SName));
            ind->GroupName = zeb::Utf8ToGbk(g != groupTable().end() ? g->second : "其他指标");
        }
    }
    if (!set.SaveToFile(argv[1])) {
        std::fprintf(stderr, "zeb-indc: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %d indicators\n", argv[1], set.Count());
    return 0;
}
