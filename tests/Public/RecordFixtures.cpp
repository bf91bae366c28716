/*
 * Builds the property tables for the record classes declared in RecordFixtures.h, which the layout
 * tests and the fuzz target use. Each table is a function-local static made on first use, lists
 * the fields that take part in the binary layout, and chains to TCollectionDBItem's table as its
 * parent. ZEB_PROP_KIND marks a double field to be stored as DateTime, Extended, Comp or Currency
 * instead of plain double. Declaration order here does not fix the layout order, which follows the
 * sorted names.
 */
#include "RecordFixtures.h"

namespace zeb::test {

const TPropTable& TNoteItem::ClassProps()
{
    static const TPropTable table({ ZEB_PROP(TNoteItem, subject), ZEB_PROP(TNoteItem, FId) },
                                  &TCollectionDBItem::ClassProps());
    return table;
}

const TPropTable& TAllKindsItem::ClassProps()
{
    static const TPropTable table({ ZEB_PROP(TAllKindsItem, I8), ZEB_PROP(TAllKindsItem, U8),
                                    ZEB_PROP(TAllKindsItem, I16), ZEB_PROP(TAllKindsItem, U16),
                                    ZEB_PROP(TAllKindsItem, I32), ZEB_PROP(TAllKindsItem, U32),
                                    ZEB_PROP(TAllKindsItem, Flag), ZEB_PROP(TAllKindsItem, I64),
                                    ZEB_PROP_KIND(TAllKindsItem, dtWhen, DateTime), ZEB_PROP(TAllKindsItem, Dbl),
                                    ZEB_PROP(TAllKindsItem, Sgl), ZEB_PROP_KIND(TAllKindsItem, Ext, Extended),
                                    ZEB_PROP_KIND(TAllKindsItem, Cmp, Comp),
                                    ZEB_PROP_KIND(TAllKindsItem, Cur, Currency), ZEB_PROP(TAllKindsItem, Str),
                                    ZEB_PROP(TAllKindsItem, WStr) },
                                  &TCollectionDBItem::ClassProps());
    return table;
}

const TPropTable& TOtherItem::ClassProps()
{
    static const TPropTable table({ ZEB_PROP(TOtherItem, FId), ZEB_PROP(TOtherItem, Amount) },
                                  &TCollectionDBItem::ClassProps());
    return table;
}

} // namespace zeb::test
