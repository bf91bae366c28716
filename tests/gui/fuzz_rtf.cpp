#include "app/RtfText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string text = zeb::RtfToText(std::string_view(reinterpret_cast<const char*>(Data), Size));
    // The text never grows beyond the document.
    if (text.size() > Size)
        __builtin_trap();
    return 0;
}
