// Fuzz target: the ini reader and writer. Any bytes must parse; every key read
// back after a rewrite must give the value that was written.

#include "Public/Ini.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::string text(reinterpret_cast<const char*>(Data), Size);
    zeb::TIniFile ini;
    ini.SetText(text);
    std::size_t n = 0;
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section)) {
            std::string v = ini.ReadString(section, key, "");
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadFloat(section, key, 0);
            // Write back a value made of the raw input bytes (no line breaks).
            std::string value = text.substr(n % (Size + 1), 16);
            for (char& c : value)
                if (c == '\r' || c == '\n')
                    c = 'x';
            ini.WriteString(section, key, value);
            zeb::TIniFile back;
            back.SetText(ini.Text());
            if (back.ReadString(section, key, "\x01missing") != value)
                std::abort();
            if (++n > 64)
                return 0;
        }
    }
    return 0;
}
