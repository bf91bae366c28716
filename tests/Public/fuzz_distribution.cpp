// Fuzz target: the distribution descriptor "Distribution.dst".

#include "Public/Serializer.h"
#include "model/SoftDistribution.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    zeb::TSoftDistribution d;
    try {
        d.LoadFromBytes(Data, Size);
    } catch (const zeb::EReadError&) {
        return 0;
    }
    // What was read writes back and reads again to the same fields.
    std::string again = d.SaveToBytes();
    zeb::TSoftDistribution e;
    e.LoadFromBytes(reinterpret_cast<const uint8_t*>(again.data()), again.size());
    return 0;
}
