#pragma once
// The collection base of the data model: an owned, indexed list of items of
// one class, with a re-entrant lock, reading a run of items from a buffer,
// writing all items into one, record files, copy by property name and export
// to a dataset.

#include "Public/Props.h"
#include "Public/Serializer.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace zeb {

class TCollectionEx;
class TMemDataSet;

class TCollectionItemEx : public TPersistentEx {
public:
    TCollectionItemEx() = default;
    ~TCollectionItemEx() override = default;
    TCollectionItemEx(const TCollectionItemEx&) = delete;
    TCollectionItemEx& operator=(const TCollectionItemEx&) = delete;

    const char* ClassName() const override { return "TCollectionItemEx"; }
    const TPropTable& Props() const override { return ClassProps(); }
    static const TPropTable& ClassProps();

    TCollectionEx* Collection() const { return m_collection; }
    int Index() const;

    // Copies every property of this item into the property of the same name
    // of Dest: ordinals as 32-bit values, floats as floats, strings as strings;
    // other kinds skipped. Throws EPropertyError ("Property %s does not exist")
    // on the first property Dest lacks; the ones before it stay copied.
    virtual void AssignTo(TPersistentEx& Dest) const;
    // The platform's Assign: Source copies itself into this item.
    void Assign(const TCollectionItemEx& Source) { Source.AssignTo(*this); }
    // Copies from Source (when not null) by the same rules, except the names
    // listed (compared without regard to case); a property this item lacks
    // raises EPropertyError as in AssignTo.
    virtual void AssignFromExcept(const TPersistentEx* Source, std::span<const std::string> ExcludedNames);
    void AssignFromExcept(const TPersistentEx* Source, std::initializer_list<std::string> ExcludedNames)
    {
        AssignFromExcept(Source, std::span<const std::string>(ExcludedNames.begin(), ExcludedNames.size()));
    }
    // False when Len is 0 or the item cannot be read from the Len bytes.
    virtual bool ReadObjectFromBuf(const uint8_t* Buf, std::size_t Len, std::size_t& Consumed);
    virtual bool WriteToBuf(uint8_t* Buf, std::size_t MaxLen, std::size_t& Len) const;
    virtual bool WriteToStream(TMemoryStream& Stream) const;

private:
    friend class TCollectionEx;
    TCollectionEx* m_collection = nullptr;
};

class TCollectionDBItem : public TCollectionItemEx {
public:
    const char* ClassName() const override { return "TCollectionDBItem"; }
    // Stores every property whose name is a writable field of DataSet. False
    // when DataSet is null, closed, or not in append/edit state.
    bool WriteToDataSet(TMemDataSet* DataSet) const;
};

class TCollectionEx {
public:
    TCollectionEx() = default;
    virtual ~TCollectionEx();
    TCollectionEx(const TCollectionEx&) = delete;
    TCollectionEx& operator=(const TCollectionEx&) = delete;

    virtual const char* ClassName() const { return "TCollectionEx"; }
    // A new, unowned item of the collection's item class.
    virtual std::unique_ptr<TCollectionItemEx> NewItem() const = 0;

    TCollectionItemEx* Add();
    // Index 0..Count; throws std::out_of_range otherwise.
    TCollectionItemEx* Insert(int Index);
    void Delete(int Index);
    void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    // Throws std::out_of_range outside 0..Count-1.
    TCollectionItemEx* Items(int Index) const
    {
        if (static_cast<unsigned>(Index) >= m_items.size())
            throwIndexError(Index);
        return m_items[static_cast<std::size_t>(Index)].get();
    }
    int IndexOf(const TCollectionItemEx* Item) const;
    // Replaces all items by copies of Source's items (item by item AssignTo).
    void Assign(const TCollectionEx& Source);

    std::string FileName;

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }
    std::recursive_mutex& Mutex() { return m_lock; }

    virtual void LoadFromFile();
    virtual bool LoadFromStream(const TMemoryStream& Stream);
    virtual void SaveToFile();
    // Reads items from Buf until Len bytes are consumed (new items at the
    // front when InsertAtFront, so they end up reversed). An item that fails
    // to read is removed again and the result is false; the items read
    // before it stay.
    virtual bool ReadFromBuf(const uint8_t* Buf, std::size_t Len, bool Clear, bool InsertAtFront);
    // Writes all items; stops at the first that does not fit (logged), false,
    // with Len the length of the items written.
    virtual bool WriteToBuf(uint8_t* Buf, std::size_t MaxLen, std::size_t& Len);

private:
    [[noreturn]] static void throwIndexError(int Index);

    std::vector<std::unique_ptr<TCollectionItemEx>> m_items;
    std::recursive_mutex m_lock;
};

class TCollectionDBEx : public TCollectionEx {
public:
    const char* ClassName() const override { return "TCollectionDBEx"; }
    // Appends one record per item (under the lock); false on the first item
    // that cannot be written.
    virtual bool SaveToDataSet(TMemDataSet* DataSet);
};

// Typed access for a collection of TItem.
template <class TItem, class TBase = TCollectionEx> class TCollectionOf : public TBase {
public:
    std::unique_ptr<TCollectionItemEx> NewItem() const override { return std::make_unique<TItem>(); }
    TItem* Add() { return static_cast<TItem*>(TBase::Add()); }
    TItem* Insert(int Index) { return static_cast<TItem*>(TBase::Insert(Index)); }
    TItem* Items(int Index) const { return static_cast<TItem*>(TBase::Items(Index)); }
    TItem* operator[](int Index) const { return Items(Index); }
};

} // namespace zeb
