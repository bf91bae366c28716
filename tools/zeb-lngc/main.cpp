// zeb-lngc: compiles the editable language texts into a language file.
//
//   zeb-lngc INPUT.txt OUTPUT.lng
//
// The output is the record file the terminal loads ("English.lng",
// "Traditional.lng"); it holds the translations only, the terminal adds its
// built-in texts at load. Exit 1 on a bad line or an unwritable output.

#include "app/LanguageText.h"

#include "model/SYSResources.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zeb-lngc INPUT.txt OUTPUT.lng\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zeb-lngc: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> errors;
    const auto entries = zeb::ParseLanguageText(text, &errors);
    for (const std::string& e : errors)
        std::fprintf(stderr, "%s:%s\n", argv[1], e.c_str());
    if (!errors.empty())
        return 1;
    zeb::TSYSResources res;
    zeb::AddLanguageText(res, entries);
    res.FileName = argv[2];
    try {
        res.SaveResources();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zeb-lngc: %s: %s\n", argv[2], e.what());
        return 1;
    }
    std::printf("%s: %d texts\n", argv[2], res.Count());
    return 0;
}
