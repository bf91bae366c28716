// The CSV record loader of the demo data: byte 0 picks the list, the rest is
// the file's text.
#include "model/DemoData.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace zeb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(Data + 1), Size - 1);
    std::string error;
    switch (Data[0] % 5) {
    case 0: {
        TProducts list;
        LoadRecordsCsv(list, text, &error);
        break;
    }
    case 1: {
        TCustBills list;
        LoadRecordsCsv(list, text, &error);
        break;
    }
    case 2: {
        TCustomerList list;
        LoadRecordsCsv(list, text, &error);
        break;
    }
    case 3: {
        TSYSParams list;
        LoadRecordsCsv(list, text, &error);
        break;
    }
    default: {
        TCompanyList list;
        LoadRecordsCsv(list, text, &error);
        break;
    }
    }
    return 0;
}
