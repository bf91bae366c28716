/*
 * Implements the collection base. Each item is owned through a unique_ptr in m_items and points
 * back to its collection, which Index uses. Copying between objects goes through copyProp, which
 * matches properties by name in the destination's table. ReadFromBuf and WriteToBuf take the
 * recursive lock and hand each item to the serializer in list order. SaveToDataSet appends and
 * posts one record per item.
 */
#include "Public/Collection.h"

#include "Public/DataSet.h"
#include "Public/Log.h"

#include <algorithm>
#include <stdexcept>

namespace zeb {

namespace {

// The comparison ignores case for ASCII letters only, upper-casing a-z by subtracting 32. For
// example, "price" matches "PRICE"; other bytes must be equal.
bool nameListed(std::string_view Name, std::span<const std::string> Names)
{
    for (const std::string& n : Names) {
        if (n.size() == Name.size() && std::equal(n.begin(), n.end(), Name.begin(), [](char a, char b) {
                return (a >= 'a' && a <= 'z' ? a - 32 : a) == (b >= 'a' && b <= 'z' ? b - 32 : b);
            }))
            return true;
    }
    return false;
}

// One property of Source into the property of the same name of Dest:
// ordinals as 32-bit values, floats as floats, strings as strings. Other kinds
// are skipped without looking at Dest.
void copyProp(const TPersistentEx& Source, const TPropInfo& From, TPersistentEx& Dest)
{
    // Other kinds return before the lookup, so Dest does not need a property of that name.
    if (From.Kind == TPropKind::Other)
        return;
    const TPropInfo* to = Dest.Props().Find(From.Name);
    // The exception stops the copy, and properties copied before it keep their new values.
    if (!to)
        throw EPropertyError(std::string("Property ") + From.Name + " does not exist");
    if (IsOrdinalKind(From.Kind)) {
        // The value is narrowed to 32 bits. It can go into an ordinal or a float target; an
        // ordinal into a string target is skipped.
        auto v = static_cast<int32_t>(GetOrdProp(Source, From));
        if (IsOrdinalKind(to->Kind))
            SetOrdProp(Dest, *to, v);
        else if (IsFloatKind(to->Kind))
            SetFloatProp(Dest, *to, v);
    } else if (IsFloatKind(From.Kind)) {
        // A float goes only into a float target and is never converted to an integer.
        if (IsFloatKind(to->Kind))
            SetFloatProp(Dest, *to, GetFloatProp(Source, From));
    } else if (IsStringKind(From.Kind)) {
        if (IsStringKind(to->Kind))
            SetStrProp(Dest, *to, GetStrProp(Source, From));
    }
}

} // namespace

// ---- TCollectionItemEx ----

const TPropTable& TCollectionItemEx::ClassProps()
{
    // The item base adds no properties of its own.
    return TPersistentEx::ClassProps();
}

int TCollectionItemEx::Index() const
{
    // Returns -1 for an item that no collection owns.
    return m_collection ? m_collection->IndexOf(this) : -1;
}

void TCollectionItemEx::AssignTo(TPersistentEx& Dest) const
{
    // Loops over this item's own properties, so Dest must have every one that is not of kind
    // Other.
    for (const TPropInfo& p : Props())
        copyProp(*this, p, Dest);
}

void TCollectionItemEx::AssignFromExcept(
    const TPersistentEx* Source, std::span<const std::string> ExcludedNames)
{
    if (!Source)
        return;
    // Loops over Source's properties, so this item must have every one that is neither excluded
    // nor of kind Other.
    for (const TPropInfo& p : Source->Props()) {
        if (!nameListed(p.Name, ExcludedNames))
            copyProp(*Source, p, *this);
    }
}

bool TCollectionItemEx::ReadObjectFromBuf(const uint8_t* Buf, std::size_t Len, std::size_t& Consumed)
{
    Consumed = 0;
    if (Len == 0)
        return false;
    // Any exception from the serializer is logged and returned as false.
    try {
        TSerializerObj serializer;
        return serializer.ReadFromBuffer(*this, Buf, Consumed, Len);
    } catch (...) {
        WriteLog("TCollectionItemEx.ReadObjectFromBuf Failed");
        return false;
    }
}

bool TCollectionItemEx::WriteToBuf(uint8_t* Buf, std::size_t MaxLen, std::size_t& Len) const
{
    TSerializerObj serializer;
    return serializer.WriteToBuffer(*this, Buf, Len, MaxLen);
}

bool TCollectionItemEx::WriteToStream(TMemoryStream& Stream) const
{
    TSerializerObj serializer;
    return serializer.WriteObjectToStream(*this, Stream);
}

bool TCollectionDBItem::WriteToDataSet(TMemDataSet* DataSet) const
{
    // Browse state is rejected, because field values can only be set while a record is being
    // appended or edited.
    if (!DataSet || !DataSet->Active() || DataSet->State() == TDataSetState::Browse)
        return false;
    for (const TPropInfo& p : Props()) {
        TField* field = DataSet->FindField(p.Name);
        if (!field || field->ReadOnly)
            continue;
        // An Enum is stored as a boolean, so ordinal 2 is stored as true.
        if (p.Kind == TPropKind::Enum)
            field->SetBoolean(GetOrdProp(*this, p) != 0);
        else if (IsOrdinalKind(p.Kind))
            field->SetInteger(GetOrdProp(*this, p));
        else if (IsFloatKind(p.Kind))
            field->SetFloat(GetFloatProp(*this, p));
        else if (IsStringKind(p.Kind))
            field->SetString(GetStrProp(*this, p));
    }
    return true;
}

// ---- TCollectionEx ----

TCollectionEx::~TCollectionEx() = default;

TCollectionItemEx* TCollectionEx::Add()
{
    return Insert(Count());
}

TCollectionItemEx* TCollectionEx::Insert(int Index)
{
    // Index == Count is allowed and appends the item.
    if (Index < 0 || Index > Count())
        throwIndexError(Index);
    std::unique_ptr<TCollectionItemEx> item = NewItem();
    // The back pointer is set before the item enters the list, so Index works at once.
    item->m_collection = this;
    TCollectionItemEx* raw = item.get();
    m_items.insert(m_items.begin() + Index, std::move(item));
    return raw;
}

void TCollectionEx::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throwIndexError(Index);
    // Erasing destroys the owned item, and any pointer to it dangles afterwards.
    m_items.erase(m_items.begin() + Index);
}

void TCollectionEx::Clear()
{
    m_items.clear();
}

void TCollectionEx::throwIndexError(int Index)
{
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
}

int TCollectionEx::IndexOf(const TCollectionItemEx* Item) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == Item)
            return static_cast<int>(i);
    }
    return -1;
}

void TCollectionEx::Assign(const TCollectionEx& Source)
{
    // Without this guard, Clear would destroy the very items that are about to be copied.
    if (&Source == this)
        return;
    Clear();
    // Each copy uses this collection's NewItem class and goes through Source.AssignTo, so that
    // class must have all of the source item's properties.
    for (int i = 0; i < Source.Count(); ++i)
        Add()->Assign(*Source.Items(i));
}

void TCollectionEx::LoadFromFile()
{
    TSerializerCollection serializer;
    serializer.LoadCollectionFromFile(*this, FileName);
}

bool TCollectionEx::LoadFromStream(const TMemoryStream& Stream)
{
    TSerializerCollection serializer;
    return serializer.LoadCollectionFromStream(*this, Stream);
}

void TCollectionEx::SaveToFile()
{
    TSerializerCollection serializer;
    if (!serializer.SaveCollectionToFile(*this, FileName))
        WriteLogFmt("%s  SaveToFile  %s  Failed", ClassName(), FileName.c_str());
}

bool TCollectionEx::ReadFromBuf(const uint8_t* Buf, std::size_t Len, bool Clear, bool InsertAtFront)
{
    std::lock_guard guard(m_lock);
    // The parameter Clear hides the method, hence this->Clear.
    if (Clear)
        this->Clear();
    bool result = true;
    std::size_t consumed = 0;
    while (consumed < Len) {
        // With InsertAtFront, a buffer holding A, B, C ends up as C, B, A.
        TCollectionItemEx* item = InsertAtFront ? Insert(0) : Add();
        std::size_t n = 0;
        // An item that reads nothing would never reach the end: treat it as a failure.
        if (!item->ReadObjectFromBuf(Buf + consumed, Len - consumed, n) || n == 0) {
            // A half-read item is not a record: it leaves the list again.
            Delete(IndexOf(item));
            result = false;
            break;
        }
        consumed += n;
    }
    return result;
}

bool TCollectionEx::WriteToBuf(uint8_t* Buf, std::size_t MaxLen, std::size_t& Len)
{
    std::lock_guard guard(m_lock);
    bool result = true;
    std::size_t total = 0;
    for (int i = 0; i < Count(); ++i) {
        std::size_t n = 0;
        if (!Items(i)->WriteToBuf(Buf ? Buf + total : nullptr, MaxLen - total, n)) {
            result = false;
            WriteLogFmt("%s  %s  Not enough buf  Count: %d  maxlen: %d)", ClassName(), "WriteToBuf", Count(),
                static_cast<int>(MaxLen));
            break;
        }
        total += n;
    }
    // Set even on failure, to the bytes of the items written whole.
    Len = total;
    return result;
}

bool TCollectionDBEx::SaveToDataSet(TMemDataSet* DataSet)
{
    std::lock_guard guard(Mutex());
    if (!DataSet || !DataSet->Active())
        return false;
    for (int i = 0; i < Count(); ++i) {
        // A null cast (not a TCollectionDBItem) counts as a failure.
        auto* item = dynamic_cast<TCollectionDBItem*>(Items(i));
        DataSet->Append();
        if (!item || !item->WriteToDataSet(DataSet)) {
            // Cancels only the record just appended; records posted earlier stay in the dataset.
            if (DataSet->State() == TDataSetState::Insert)
                DataSet->Cancel();
            return false;
        }
        DataSet->Post();
    }
    return true;
}

} // namespace zeb
