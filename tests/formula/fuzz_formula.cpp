// Feeds arbitrary formula text and bars to the compiler and the evaluator, and
// arbitrary bytes to the raw-data file reader.
//
// Layout of an input: byte 0 selects the mode (odd: raw-data file, the rest
// of the input is the file). Otherwise byte 1 is the number of bars (0-63),
// followed by that many 2-byte values feeding close, high, low, open, date
// and time; the rest is the formula text.

#include "formula/GS.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2)
        return 0;
    zeb::TCollectedMessages messages;
    zeb::TGS gs(nullptr, &messages);
    if (Data[0] & 1) {
        gs.LoadDataBytes(std::string_view(reinterpret_cast<const char*>(Data + 1), Size - 1));
        gs.Run();
        return 0;
    }
    const size_t bars = Data[1] % 64;
    size_t pos = 2;
    std::vector<double> close, high, low, open, date, time;
    for (size_t i = 0; i < bars && pos + 1 < Size; ++i, pos += 2) {
        const int v = static_cast<int8_t>(Data[pos]) * 256 + Data[pos + 1];
        close.push_back(v / 100.0);
        high.push_back(v / 100.0 + 1);
        low.push_back(v / 100.0 - 1);
        open.push_back(v / 50.0);
        date.push_back(20200101 + static_cast<double>(i));
        time.push_back(930 + static_cast<double>(i));
    }
    const int n = static_cast<int>(close.size());
    gs.SetSeries("date", date.data(), n);
    gs.SetSeries("time", time.data(), n);
    gs.SetSeries("close", close.data(), n);
    gs.SetSeries("high", high.data(), n);
    gs.SetSeries("low", low.data(), n);
    gs.SetSeries("open", open.data(), n);
    std::string text(reinterpret_cast<const char*>(Data + pos), Size - pos);
    if (gs.Compile(text)) {
        gs.Run();
        gs.SetValue("close", 1.5, true);
        gs.Run();
    }
    return 0;
}
