#pragma once
// Small record classes for the record-layout tests and the fuzz target.

#include "Public/Collection.h"

#include <cstdint>
#include <string>

namespace zeb::test {

// FId and subject only: the smallest record with an integer and a string.
class TNoteItem : public TCollectionDBItem {
    ZEB_PERSISTENT(TNoteItem)
public:
    int32_t FId = 0;
    std::string subject;
};

// One property of every kind the layout knows.
class TAllKindsItem : public TCollectionDBItem {
    ZEB_PERSISTENT(TAllKindsItem)
public:
    int8_t I8 = 0;
    uint8_t U8 = 0;
    int16_t I16 = 0;
    uint16_t U16 = 0;
    int32_t I32 = 0;
    uint32_t U32 = 0;
    bool Flag = false;
    int64_t I64 = 0;
    double dtWhen = 0;
    double Dbl = 0;
    float Sgl = 0;
    double Ext = 0;
    double Cmp = 0;
    double Cur = 0;
    std::string Str;
    std::u16string WStr;
    int NotPublished = 0; // a field without a property: never in the layout
};

// Shares FId with TNoteItem, lacks subject, adds Amount.
class TOtherItem : public TCollectionDBItem {
    ZEB_PERSISTENT(TOtherItem)
public:
    int32_t FId = 0;
    double Amount = 0;
};

class TNotes : public TCollectionOf<TNoteItem, TCollectionDBEx> {
public:
    const char* ClassName() const override { return "TNotes"; }
};
class TAllKindsList : public TCollectionOf<TAllKindsItem, TCollectionDBEx> { };

} // namespace zeb::test
