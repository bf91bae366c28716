// The binary record layout, the collection base and the dataset export.

#include "RecordFixtures.h"

#include "Public/DataSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

using namespace zeb;
using namespace zeb::test;

namespace {

using Bytes = std::vector<uint8_t>;

// Serializes one item into an 8 KB scratch buffer and trims the buffer to the length WriteToBuf
// reports. A failed write becomes a test failure, not an exception.
template <class T>
Bytes bytesOf(const T& Item)
{
    Bytes buf(8192);
    std::size_t len = 0;
    EXPECT_TRUE(Item.WriteToBuf(buf.data(), buf.size(), len));
    buf.resize(len);
    return buf;
}

// Concatenates byte vectors to build buffers that hold several items.
Bytes operator+(Bytes A, const Bytes& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// Returns the property names in table order, the order in which the layout writes them.
std::vector<std::string> propNames(const TPersistentEx& Obj)
{
    std::vector<std::string> names;
    for (const TPropInfo& p : Obj.Props())
        names.emplace_back(p.Name);
    return names;
}

} // namespace

// Only the sign of ComparePropNames is checked. The rows expect case to be ignored, digits before
// letters, "_" after "Z", and any name before a longer name it prefixes.
TEST(RecordLayout, PropertyOrderFoldsCaseAndPutsPrefixesFirst)
{
    struct Row {
        const char* a;
        const char* b;
        int sign;
    };
    const Row rows[] = {
        { "Digit", "DSymbol", -1 }, // 'I' < 'S'
        { "DSymbol", "dUnit", -1 }, // 'S' < 'U' whatever the case
        { "dUnit", "Pips", -1 },
        { "Pips", "Symbol", -1 },
        { "FId", "fid", 0 },
        { "Amount", "Amount_DP", -1 }, // a prefix sorts first
        { "TickPort", "TickPort2", -1 },
        { "A_B", "AZ", 1 }, // "_" after "Z"
        { "A9", "AA", -1 }, // digits before letters
        { "TradeHost2", "TradeHost2B", -1 },
        { "TradeHost5B", "TradeHostB", -1 },
    };
    for (const Row& r : rows) {
        int got = ComparePropNames(r.a, r.b);
        EXPECT_EQ((got > 0) - (got < 0), r.sign) << r.a << " vs " << r.b;
    }
}

// Props() follows ComparePropNames, not declaration order. "dtWhen" lands between "Dbl" and "Ext"
// because case is ignored, and "I8" follows "I64" because '6' sorts before '8'.
TEST(RecordLayout, TableIsSortedWhateverTheDeclarationOrder)
{
    TNoteItem note;
    EXPECT_EQ(propNames(note), (std::vector<std::string> { "FId", "subject" }));
    TAllKindsItem all;
    EXPECT_EQ(propNames(all), (std::vector<std::string> { "Cmp", "Cur", "Dbl", "dtWhen", "Ext", "Flag", "I16",
                                                          "I32", "I64", "I8", "Sgl", "Str", "U16", "U32", "U8",
                                                          "WStr" }));
}

// An integer is 4 bytes little-endian, so -2 is FE FF FF FF. A string is a 4-byte length followed
// by its raw bytes with no terminator.
TEST(RecordLayout, KnownByteLayouts)
{
    struct Row {
        const char* name;
        std::function<Bytes()> make;
        Bytes expected;
    };
    const Row rows[] = {
        { "FId 7 and subject abc",
          [] {
              TNoteItem n;
              n.FId = 7;
              n.subject = "abc";
              return bytesOf(n);
          },
          { 0x07, 0, 0, 0, 0x03, 0, 0, 0, 'a', 'b', 'c' } },
        { "empty string is a zero length",
          [] {
              TNoteItem n;
              n.FId = -2;
              return bytesOf(n);
          },
          { 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0 } },
        { "GBK bytes go out as they are",
          [] {
              TNoteItem n;
              n.subject = "\xD6\xD0\xCE\xC4\xFF";
              return bytesOf(n);
          },
          { 0, 0, 0, 0, 5, 0, 0, 0, 0xD6, 0xD0, 0xCE, 0xC4, 0xFF } },
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.make(), r.expected) << r.name;
}

// Width depends on the property kind, not the C++ type. Boolean takes 4 bytes and Extended 10.
// Comp, Currency and DateTime take 8, although all of them are doubles here.
TEST(RecordLayout, EveryKindHasItsWidth)
{
    TAllKindsItem item;
    item.Flag = true;
    item.Ext = 1.0;
    item.Cmp = 3.6;
    item.Cur = 1.5;
    item.Str = "x";
    item.WStr = u"\u4E2D";
    Bytes b = bytesOf(item);
    // Cmp 8, Cur 8, Dbl 8, dtWhen 8, Ext 10, Flag 4, I16 2, I32 4, I64 8, I8 1,
    // Sgl 4, Str 4+1, U16 2, U32 4, U8 1, WStr 4+2
    ASSERT_EQ(b.size(), 8u + 8 + 8 + 8 + 10 + 4 + 2 + 4 + 8 + 1 + 4 + 5 + 2 + 4 + 1 + 6);
    // Comp is stored as a rounded 64-bit integer: 3.6 becomes 4.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes { 4, 0, 0, 0, 0, 0, 0, 0 })) << "Comp rounds";
    // Currency is stored as value × 10000 in 64 bits: 1.5 gives 15000 = 0x3A98, written
    // little-endian as 98 3A.
    EXPECT_EQ(Bytes(b.begin() + 8, b.begin() + 16), (Bytes { 0x98, 0x3A, 0, 0, 0, 0, 0, 0 })) << "Currency x 10000";
    // Ext starts after four 8-byte fields (offset 32). In the 10-byte extended form, 1.0 has
    // mantissa 0x8000000000000000 and exponent 0x3FFF.
    EXPECT_EQ(Bytes(b.begin() + 32, b.begin() + 42), (Bytes { 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F }))
        << "Extended 1.0";
    // Flag follows Ext at 32 + 10 = 42.
    EXPECT_EQ(Bytes(b.begin() + 42, b.begin() + 46), (Bytes { 1, 0, 0, 0 })) << "Boolean true";
    // WStr is last. Its length prefix is 1, counting characters, but 2 data bytes follow: one
    // UTF-16 unit, little-endian.
    EXPECT_EQ(Bytes(b.end() - 6, b.end()), (Bytes { 1, 0, 0, 0, 0x2D, 0x4E })) << "wide string";
}

// Every Extended value must survive the 10-byte form, including -0.0, a subnormal, a huge value
// and infinity. The reader must also consume exactly the bytes written and leave the unpublished
// field at 0.
TEST(RecordLayout, EveryKindRoundTrips)
{
    const double extendedValues[] = { 0.0, -0.0, 1.5, -123456.789, 1e-310, 1e300, INFINITY };
    for (double ext : extendedValues) {
        TAllKindsItem a;
        a.I8 = -5;
        a.U8 = 250;
        a.I16 = -30000;
        a.U16 = 65000;
        a.I32 = -2000000000;
        a.U32 = 4000000000u;
        a.Flag = true;
        a.I64 = -(int64_t(1) << 40);
        a.dtWhen = 45000.25;
        a.Dbl = 1.0 / 3;
        a.Sgl = 0.5f;
        a.Ext = ext;
        a.Cmp = -7;
        a.Cur = 12.3456;
        a.Str = std::string("a\0b", 3);
        a.WStr = u"wide";
        a.NotPublished = 99;
        Bytes b = bytesOf(a);
        TAllKindsItem r;
        std::size_t used = 0;
        ASSERT_TRUE(r.ReadObjectFromBuf(b.data(), b.size(), used));
        EXPECT_EQ(used, b.size());
        EXPECT_EQ(r.I8, a.I8);
        EXPECT_EQ(r.U8, a.U8);
        EXPECT_EQ(r.I16, a.I16);
        EXPECT_EQ(r.U16, a.U16);
        EXPECT_EQ(r.I32, a.I32);
        EXPECT_EQ(r.U32, a.U32);
        EXPECT_EQ(r.Flag, a.Flag);
        EXPECT_EQ(r.I64, a.I64);
        EXPECT_EQ(r.dtWhen, a.dtWhen);
        EXPECT_EQ(r.Dbl, a.Dbl);
        EXPECT_EQ(r.Sgl, a.Sgl);
        EXPECT_EQ(r.Ext, a.Ext);
        // Checked on its own because -0.0 == 0.0 would pass the equality above.
        EXPECT_EQ(std::signbit(r.Ext), std::signbit(a.Ext));
        EXPECT_EQ(r.Cmp, a.Cmp);
        EXPECT_EQ(r.Cur, a.Cur);
        EXPECT_EQ(r.Str, a.Str);
        EXPECT_EQ(r.WStr, a.WStr);
        EXPECT_EQ(r.NotPublished, 0);
    }
}

// Flag is at offset 42 for any item, because every property before it has a fixed width.
TEST(RecordLayout, BooleanReadsOnlyTheFirstByte)
{
    TAllKindsItem a;
    Bytes b = bytesOf(a);
    b[42] = 2; // Flag's first byte: any nonzero is true
    b[43] = 0xFF; // the other three are ignored
    TAllKindsItem r;
    std::size_t used = 0;
    ASSERT_TRUE(r.ReadObjectFromBuf(b.data(), b.size(), used));
    EXPECT_TRUE(r.Flag);
}

// A string length past the buffer's end, or an item cut short, fails the read. A negative length
// reads as an empty string and still succeeds.
TEST(RecordLayout, MalformedInputFailsTheItem)
{
    TNoteItem good;
    good.FId = 1;
    good.subject = "abc";
    const Bytes ok = bytesOf(good);
    struct Row {
        const char* name;
        Bytes input;
        bool readable;
        std::string subject;
    };
    const Row rows[] = {
        { "whole item", ok, true, "abc" },
        { "string length beyond the buffer", { 1, 0, 0, 0, 0x10, 0, 0, 0, 'a' }, false, "" },
        { "huge string length", { 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F }, false, "" },
        { "negative length reads as empty", { 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF }, true, "" },
        { "string cut short", Bytes(ok.begin(), ok.end() - 1), false, "" },
        { "integer cut short", { 1, 0, 0 }, false, "" },
    };
    for (const Row& r : rows) {
        TNoteItem item;
        std::size_t used = 0;
        EXPECT_EQ(item.ReadObjectFromBuf(r.input.data(), r.input.size(), used), r.readable) << r.name;
        if (r.readable) {
            EXPECT_EQ(item.subject, r.subject) << r.name;
        }
    }
    TNoteItem item;
    std::size_t used = 99;
    // A zero Len fails even on a good buffer.
    EXPECT_FALSE(item.ReadObjectFromBuf(ok.data(), 0, used)) << "Len 0";
}

// A length prefix of 16 with no bytes after it throws EReadError, and the whole message text is
// compared.
TEST(RecordLayout, InvalidStringLengthText)
{
    TSerializer s;
    const Bytes in { 0x10, 0, 0, 0 };
    s.Stream().Write(in.data(), in.size());
    s.Stream().Seek(0);
    std::string value;
    try {
        s.ReadString("subject", value, -1);
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error: Invalid string length \"16");
    }
}

namespace {

// Concatenates the layouts of notes built from (FId, subject) pairs.
Bytes notes(std::initializer_list<std::pair<int, const char*>> Items)
{
    Bytes all;
    for (auto [id, subject] : Items) {
        TNoteItem n;
        n.FId = id;
        n.subject = subject;
        all = all + bytesOf(n);
    }
    return all;
}

// Returns the FId of each item, in list order.
std::vector<int> ids(const TNotes& List)
{
    std::vector<int> out;
    for (int i = 0; i < List.Count(); ++i)
        out.push_back(List[i]->FId);
    return out;
}

} // namespace

// Each list starts with one item whose FId is 9. Clear empties the list first. Front inserts each
// item read at index 0, so a run comes out reversed, ahead of the old items. The broken tail
// declares 9 string bytes but supplies one, so that item is dropped, the items before it stay, and
// the call returns false.
TEST(CollectionRead, RunsOfItems)
{
    const Bytes three = notes({ { 1, "a" }, { 2, "" }, { 3, "ccc" } });
    Bytes broken = notes({ { 1, "a" }, { 2, "b" } });
    broken = broken + Bytes { 3, 0, 0, 0, 9, 0, 0, 0, 'x' };
    struct Row {
        const char* name;
        Bytes buf;
        std::size_t len;
        bool clear;
        bool front;
        bool result;
        std::vector<int> ids;
    };
    const Row rows[] = {
        { "appends after what is there", three, three.size(), false, false, true, { 9, 1, 2, 3 } },
        { "Clear first", three, three.size(), true, false, true, { 1, 2, 3 } },
        { "at the front, reversed", three, three.size(), false, true, true, { 3, 2, 1, 9 } },
        { "Len 0 reads nothing", three, 0, false, false, true, { 9 } },
        { "Len 0 with Clear still empties", three, 0, true, false, true, {} },
        { "a failing item leaves the list again", broken, broken.size(), true, false, false, { 1, 2 } },
        { "a failing item at the front", broken, broken.size(), true, true, false, { 2, 1 } },
        { "Len cuts the last item", three, three.size() - 1, true, false, false, { 1, 2 } },
    };
    for (const Row& r : rows) {
        TNotes list;
        list.Add()->FId = 9;
        EXPECT_EQ(list.ReadFromBuf(r.buf.data(), r.len, r.clear, r.front), r.result) << r.name;
        EXPECT_EQ(ids(list), r.ids) << r.name;
    }
}

// A note is 4 bytes of FId, 4 of length and 4 of "abcd", so three notes take 36 bytes. A limit of
// 35 fits two (24 bytes) and returns false. A limit of 11 fits none.
TEST(CollectionWrite, StopsAtTheFirstItemThatDoesNotFit)
{
    TNotes list;
    for (int i = 1; i <= 3; ++i) {
        TNoteItem* n = list.Add();
        n->FId = i;
        n->subject = "abcd"; // 12 bytes an item
    }
    struct Row {
        std::size_t maxLen;
        bool result;
        std::size_t len;
    };
    const Row rows[] = { { 36, true, 36 }, { 100, true, 36 }, { 35, false, 24 }, { 11, false, 0 }, { 0, false, 0 } };
    for (const Row& r : rows) {
        // One byte more than maxLen, filled with 0xEE, so stray writes show.
        Bytes buf(r.maxLen + 1, 0xEE);
        std::size_t len = 999;
        EXPECT_EQ(list.WriteToBuf(buf.data(), r.maxLen, len), r.result) << r.maxLen;
        EXPECT_EQ(len, r.len) << r.maxLen;
        EXPECT_EQ(buf[r.len], r.len < r.maxLen ? 0xEE : buf[r.len]) << "nothing written past the items that fit";
    }
    TNotes empty;
    std::size_t len = 5;
    // An empty list succeeds with a null buffer and reports length 0.
    EXPECT_TRUE(empty.WriteToBuf(nullptr, 0, len));
    EXPECT_EQ(len, 0u);
}

TEST(CollectionFile, SaveLoadAppendsAndMissingFileIsNothing)
{
    // The process id in the folder name keeps concurrent runs apart.
    auto dir = std::filesystem::temp_directory_path() / ("zeb-records-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    TNotes saved;
    saved.FileName = (dir / "notes.dat").string();
    for (int i = 1; i <= 2; ++i)
        saved.Add()->FId = i;
    saved.SaveToFile();

    TNotes loaded;
    loaded.FileName = saved.FileName;
    loaded.Add()->FId = 7;
    // Loading appends to the list, so the existing 7 stays first. A missing file adds nothing.
    loaded.LoadFromFile();
    EXPECT_EQ(ids(loaded), (std::vector<int> { 7, 1, 2 }));

    TNotes missing;
    missing.FileName = (dir / "absent.dat").string();
    missing.LoadFromFile();
    EXPECT_EQ(missing.Count(), 0);

    // A damaged file keeps the items read before the damage.
    std::ofstream(dir / "bad.dat", std::ios::binary).write("\x01\0\0\0\x01\0\0\0a\x02\0\0\0\x50\0\0\0", 17);
    // bad.dat holds one whole note followed by one whose string length runs past the 17 bytes
    // written.
    TNotes bad;
    TSerializerCollection serializer;
    EXPECT_FALSE(serializer.LoadCollectionFromFile(bad, (dir / "bad.dat").string()));
    EXPECT_EQ(ids(bad), (std::vector<int> { 1 }));
    std::filesystem::remove_all(dir);
}

// AssignTo copies by property name in table order and throws EPropertyError at the first source
// property the target lacks. Properties copied before that point stay copied, which is why
// other.FId becomes 5 below.
TEST(CollectionCopy, ByPropertyName)
{
    TNoteItem note;
    note.FId = 5;
    note.subject = "s";
    TOtherItem other;
    other.Amount = 2.5;

    // TOtherItem -> TNoteItem: FId is copied, then Amount is missing.
    TNoteItem target;
    try {
        other.FId = 8;
        other.AssignTo(target);
        FAIL() << "no error";
    } catch (const EPropertyError& e) {
        EXPECT_STREQ(e.what(), "Property Amount does not exist");
    }
    EXPECT_EQ(target.FId, 0) << "Amount sorts before FId: nothing was copied";

    // TNoteItem -> TOtherItem: FId copied, subject missing.
    EXPECT_THROW(note.AssignTo(other), EPropertyError);
    EXPECT_EQ(other.FId, 5);

    // Same class: everything; the whole-collection Assign goes through it.
    TNotes a, b;
    a.Add()->Assign(note);
    a.Add()->FId = 6;
    b.Add();
    // The collection Assign replaces b's existing item with copies of a's items.
    b.Assign(a);
    EXPECT_EQ(ids(b), (std::vector<int> { 5, 6 }));
    EXPECT_EQ(b[0]->subject, "s");

    // Except: names without regard to case; null source does nothing.
    TNoteItem partial;
    // AssignFromExcept skips listed names in any case. A null source leaves the target as it was.
    partial.AssignFromExcept(&note, { "SUBJECT" });
    EXPECT_EQ(partial.FId, 5);
    EXPECT_EQ(partial.subject, "");
    partial.AssignFromExcept(nullptr, {});
    EXPECT_EQ(partial.FId, 5);
}

// WriteToDataSet matches fields to properties by name, ignoring case. It leaves read-only fields
// and fields without a property alone. It fails on null, on a closed dataset and in browse state,
// and works after Append.
TEST(CollectionDataSet, ExportByFieldName)
{
    TAllKindsItem item;
    item.I32 = 42;
    item.Flag = true;
    item.Dbl = 1.25;
    item.Str = "\xC4\xE3";
    item.U8 = 3;

    TMemDataSet ds("report");
    ds.AddField("i32", TFieldType::Integer);
    ds.AddField("Flag", TFieldType::Boolean);
    ds.AddField("DBL", TFieldType::Float);
    ds.AddField("Str", TFieldType::String, 10);
    ds.AddField("U8", TFieldType::Integer).ReadOnly = true;
    ds.AddField("Unrelated", TFieldType::String);

    EXPECT_FALSE(item.WriteToDataSet(nullptr));
    EXPECT_FALSE(item.WriteToDataSet(&ds)) << "closed";
    ds.Open();
    EXPECT_FALSE(item.WriteToDataSet(&ds)) << "browse state";
    ds.Append();
    ASSERT_TRUE(item.WriteToDataSet(&ds));
    ds.Post();
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("I32").AsInteger(), 42);
    EXPECT_TRUE(ds.FieldByName("flag").AsBoolean());
    EXPECT_EQ(ds.FieldByName("Dbl").AsFloat(), 1.25);
    EXPECT_EQ(ds.FieldByName("Str").AsString(), "\xC4\xE3");
    EXPECT_TRUE(ds.FieldByName("U8").IsNull()) << "read-only fields are left alone";

    TAllKindsList list;
    list.Add()->I32 = 1;
    list.Add()->I32 = 2;
    // SaveToDataSet adds one record per item, so 1 + 2 = 3. It fails once the dataset is closed.
    EXPECT_TRUE(list.SaveToDataSet(&ds));
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.Close();
    EXPECT_FALSE(list.SaveToDataSet(&ds));
}


// Items checks its index. A deleted index and a negative one both throw std::out_of_range.
TEST(CollectionItems, OutsideTheListThrows)
{
    TNotes list;
    list.Add();
    list.Delete(0);
    EXPECT_THROW(list.Items(0), std::out_of_range);
    EXPECT_THROW(list.Items(-1), std::out_of_range);
}
