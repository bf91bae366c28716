// The indicator set file "Chart.ind": arbitrary bytes as the file. A file that
// reads must write back to a file that reads to the same set.
#include "chart/Indicators.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    zeb::TIndicators set;
    if (!set.LoadFromXml(std::string_view(reinterpret_cast<const char*>(Data), Size))) {
        if (set.Count() != 0) // a failed read leaves the set empty
            std::abort();
        return 0;
    }
    const std::string first = set.ToXml();
    zeb::TIndicators again;
    if (!again.LoadFromXml(first) || again.ToXml() != first)
        std::abort();
    for (int i = 0; i < set.Count(); ++i) {
        (void)set.Items(i)->ToFullText();
        zeb::TIndicator copy;
        copy.FromFormulaText(set.Items(i)->ToFullText());
    }
    return 0;
}
