/*
 * Fuzzes the language-text parser: the input bytes are parsed, the entries are added to a resource
 * table, and the run traps if any parsed entry has an empty ResID.
 */
#include "app/LanguageText.h"

#include "model/SYSResources.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::vector<std::string> errors;
    const auto entries
        = zeb::ParseLanguageText(std::string_view(reinterpret_cast<const char*>(Data), Size), &errors);
    zeb::TSYSResources res;
    zeb::AddLanguageText(res, entries);
    for (const auto& e : entries)
        if (e.ResID.empty())
            __builtin_trap();
    return 0;
}
