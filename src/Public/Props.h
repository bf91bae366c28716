#pragma once
// Published properties of records.
//
// C++ has no run-time type information for fields, so every record class
// carries one static table of its published properties: name, kind and an
// accessor to the field. The binary layout, the copy by name, the dataset
// export and the ini loader all walk this table. The table is kept in layout
// order: names compared byte by byte after ANDing each byte with 0xDF (letters
// without regard to case, digits before letters, "_" after "Z"), a prefix
// before the longer name. Inherited properties take part like the class's own.
//
// Declaring a record:
//
//   class TFooItem : public TCollectionItemEx {
//       ZEB_PERSISTENT(TFooItem)
//   public:
//       int32_t FId = 0;
//       std::string subject;
//   };
//
//   const zeb::TPropTable& TFooItem::ClassProps()
//   {
//       static const zeb::TPropTable table({ZEB_PROP(TFooItem, FId), ZEB_PROP(TFooItem, subject)},
//                                          &TCollectionItemEx::ClassProps());
//       return table;
//   }

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zeb {

enum class TPropKind : uint8_t {
    // ordinals
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Enum, // Boolean: 4 bytes on the wire, the ordinal in the first
    Int64,
    // floating point; all held as double in memory
    DateTime, // days since 1899-12-30, time of day as the fraction
    Double,
    Single, // held as float
    Extended, // 10 bytes (x87) on the wire
    Comp, // 8 bytes: the value rounded to a 64-bit integer
    Currency, // 8 bytes: the value times 10,000 rounded to a 64-bit integer
    // strings
    String, // 8-bit bytes as they came (GBK)
    WideString, // UTF-16
    // not part of the layout (class-typed properties and the like)
    Other,
};

bool IsOrdinalKind(TPropKind Kind);
bool IsFloatKind(TPropKind Kind);
bool IsStringKind(TPropKind Kind);

class TPersistentEx;

struct TPropInfo {
    const char* Name;
    TPropKind Kind;
    // Address of the field inside an object of the class that declared it.
    void* (*Field)(TPersistentEx& Obj);
};

// Orders two property names as the binary layout does (<0, 0, >0).
int ComparePropNames(std::string_view A, std::string_view B);

class TPropTable {
public:
    // Own properties plus those of the base class's table, sorted once.
    TPropTable(std::initializer_list<TPropInfo> Own, const TPropTable* Inherited = nullptr);

    const std::vector<TPropInfo>& Sorted() const { return m_props; }
    std::size_t size() const { return m_props.size(); }
    auto begin() const { return m_props.begin(); }
    auto end() const { return m_props.end(); }
    // Case-insensitive lookup by name; nullptr when absent.
    const TPropInfo* Find(std::string_view Name) const;

private:
    std::vector<TPropInfo> m_props;
};

// Base of every object with published properties.
class TPersistentEx {
public:
    virtual ~TPersistentEx() = default;
    virtual const TPropTable& Props() const;
    virtual const char* ClassName() const { return "TPersistentEx"; }
    static const TPropTable& ClassProps();
};

// Raised where a property lookup by name fails ("Property %s does not exist").
class EPropertyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Typed access to a property whatever its storage. Ordinals (and Boolean as
// 0/1) through int64, floating-point kinds through double, strings as 8-bit
// GBK text (a wide string is converted through the codec). Calling the wrong group
// for a kind throws EPropertyError.
int64_t GetOrdProp(const TPersistentEx& Obj, const TPropInfo& Prop);
void SetOrdProp(TPersistentEx& Obj, const TPropInfo& Prop, int64_t Value);
double GetFloatProp(const TPersistentEx& Obj, const TPropInfo& Prop);
void SetFloatProp(TPersistentEx& Obj, const TPropInfo& Prop, double Value);
std::string GetStrProp(const TPersistentEx& Obj, const TPropInfo& Prop);
void SetStrProp(TPersistentEx& Obj, const TPropInfo& Prop, std::string_view Value);

template <class T>
T& PropField(TPersistentEx& Obj, const TPropInfo& Prop)
{
    return *static_cast<T*>(Prop.Field(Obj));
}
template <class T>
const T& PropField(const TPersistentEx& Obj, const TPropInfo& Prop)
{
    return *static_cast<const T*>(Prop.Field(const_cast<TPersistentEx&>(Obj)));
}

namespace detail {

template <class T>
constexpr TPropKind defaultKind()
{
    if constexpr (std::is_same_v<T, bool>)
        return TPropKind::Enum;
    else if constexpr (std::is_same_v<T, int8_t>)
        return TPropKind::Int8;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return TPropKind::UInt8;
    else if constexpr (std::is_same_v<T, int16_t>)
        return TPropKind::Int16;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return TPropKind::UInt16;
    else if constexpr (std::is_same_v<T, int32_t>)
        return TPropKind::Int32;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return TPropKind::UInt32;
    else if constexpr (std::is_same_v<T, int64_t>)
        return TPropKind::Int64;
    else if constexpr (std::is_same_v<T, double>)
        return TPropKind::Double;
    else if constexpr (std::is_same_v<T, float>)
        return TPropKind::Single;
    else if constexpr (std::is_same_v<T, std::string>)
        return TPropKind::String;
    else if constexpr (std::is_same_v<T, std::u16string>)
        return TPropKind::WideString;
    else
        return TPropKind::Other;
}

// The storage type each kind expects, checked at compile time.
template <class T>
constexpr bool storageFits(TPropKind Kind)
{
    switch (Kind) {
    case TPropKind::DateTime:
    case TPropKind::Extended:
    case TPropKind::Comp:
    case TPropKind::Currency:
        return std::is_same_v<T, double>;
    case TPropKind::Other:
        return true;
    default:
        return Kind == defaultKind<T>();
    }
}

// Fails to compile when the field's type does not hold the kind.
template <class T>
consteval TPropKind checkedKind(TPropKind Kind = defaultKind<T>())
{
    if (Kind == TPropKind::Other || !storageFits<T>(Kind))
        throw "field type does not match the property kind";
    return Kind;
}

template <class M>
struct MemberTraits;
template <class C, class T>
struct MemberTraits<T C::*> {
    using Class = C;
    using Type = T;
};

} // namespace detail

template <auto Member>
constexpr TPropInfo MakeProp(const char* Name, TPropKind Kind)
{
    using Traits = detail::MemberTraits<decltype(Member)>;
    return TPropInfo { Name, Kind, [](TPersistentEx& Obj) -> void* {
                          return &(static_cast<typename Traits::Class&>(Obj).*Member);
                      } };
}

} // namespace zeb

// A field whose kind follows from its C++ type (int32_t, double, std::string, bool ...).
#define ZEB_PROP(Class, Field)                                                                               \
    ::zeb::MakeProp<&Class::Field>(#Field, ::zeb::detail::checkedKind<decltype(Class::Field)>())
// A field of an explicit kind: DateTime, Extended, Comp, Currency (held as double).
#define ZEB_PROP_KIND(Class, Field, Kind)                                                                    \
    ::zeb::MakeProp<&Class::Field>(#Field,                                                                   \
                                   ::zeb::detail::checkedKind<decltype(Class::Field)>(::zeb::TPropKind::Kind))

// Inside a class body: declares the class's table and its virtual accessors.
#define ZEB_PERSISTENT(Class)                                                                                \
public:                                                                                                      \
    static const ::zeb::TPropTable& ClassProps();                                                            \
    const ::zeb::TPropTable& Props() const override { return ClassProps(); }                                 \
    const char* ClassName() const override { return #Class; }                                                \
                                                                                                             \
private:
