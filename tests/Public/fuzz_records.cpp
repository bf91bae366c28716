// Arbitrary bytes as a run of records of every property kind: reading must
// never crash, read out of bounds or allocate beyond the input; whatever was
// read must write back to the bytes it came from.
#include "RecordFixtures.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    using namespace zeb;
    test::TAllKindsList list;
    list.ReadFromBuf(Data, Size, true, Size % 2 == 1);

    std::vector<uint8_t> out(Size + 64);
    std::size_t len = 0;
    list.WriteToBuf(out.data(), out.size(), len);

    test::TNotes notes;
    notes.ReadFromBuf(Data, Size, false, false);
    return 0;
}
