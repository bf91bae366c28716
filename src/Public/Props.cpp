/*
 * Describes an object's published properties as a table of TPropInfo entries sorted by name
 * without regard to letter case, and reads or writes a property through PropField according to its
 * kind. A class table copies the table it inherits and adds its own entries. The Get and Set
 * functions throw EPropertyError when a property is not of a kind they handle. Wide strings are
 * UTF-16 in the object and GBK text outside.
 */
#include "Public/Props.h"

#include "Public/Codec.h"

#include <algorithm>
#include <cmath>

namespace zeb {

namespace {

inline uint8_t foldCase(char C)
{
    // Clearing bit 0x20 maps 'a'..'z' onto 'A'..'Z', so ComparePropNames orders "apple" and
    // "APPLE" as equal.
    return static_cast<uint8_t>(static_cast<uint8_t>(C) & 0xDF);
}

bool sameName(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        char a = A[i], b = B[i];
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

[[noreturn]] void wrongKind(const TPropInfo& Prop)
{
    throw EPropertyError(std::string("Invalid property type: ") + Prop.Name);
}

} // namespace

bool IsOrdinalKind(TPropKind Kind)
{
    // Relies on the declaration order of TPropKind: every kind declared up to Int64 counts as
    // ordinal.
    return Kind <= TPropKind::Int64;
}

bool IsFloatKind(TPropKind Kind)
{
    // The floating kinds are those declared from DateTime to Currency.
    return Kind >= TPropKind::DateTime && Kind <= TPropKind::Currency;
}

bool IsStringKind(TPropKind Kind)
{
    return Kind == TPropKind::String || Kind == TPropKind::WideString;
}

int ComparePropNames(std::string_view A, std::string_view B)
{
    std::size_t n = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < n; ++i) {
        uint8_t a = foldCase(A[i]), b = foldCase(B[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (A.size() == B.size())
        return 0;
    // Where one name is a prefix of the other, the shorter sorts first: "Id" before "IdCard".
    return A.size() < B.size() ? -1 : 1;
}

TPropTable::TPropTable(std::initializer_list<TPropInfo> Own, const TPropTable* Inherited)
{
    if (Inherited)
        m_props = Inherited->m_props;
    m_props.insert(m_props.end(), Own.begin(), Own.end());
    // stable_sort keeps inherited entries ahead of own entries with the same name, so Find, which
    // returns the first match, gives the inherited one.
    std::stable_sort(m_props.begin(), m_props.end(),
                     [](const TPropInfo& a, const TPropInfo& b) { return ComparePropNames(a.Name, b.Name) < 0; });
}

const TPropInfo* TPropTable::Find(std::string_view Name) const
{
    for (const TPropInfo& p : m_props) {
        if (sameName(p.Name, Name))
            return &p;
    }
    return nullptr;
}

const TPropTable& TPersistentEx::ClassProps()
{
    // The base class publishes nothing; Props returns this empty table, which LoadFromIni treats
    // as having no properties.
    static const TPropTable table({});
    return table;
}

const TPropTable& TPersistentEx::Props() const
{
    return ClassProps();
}

int64_t GetOrdProp(const TPersistentEx& Obj, const TPropInfo& Prop)
{
    switch (Prop.Kind) {
    case TPropKind::Int8:
        return PropField<int8_t>(Obj, Prop);
    case TPropKind::UInt8:
        return PropField<uint8_t>(Obj, Prop);
    case TPropKind::Int16:
        return PropField<int16_t>(Obj, Prop);
    case TPropKind::UInt16:
        return PropField<uint16_t>(Obj, Prop);
    case TPropKind::Int32:
        return PropField<int32_t>(Obj, Prop);
    case TPropKind::UInt32:
        return PropField<uint32_t>(Obj, Prop);
    case TPropKind::Enum:
        // Enum properties are stored as bool fields and read as 1 or 0.
        return PropField<bool>(Obj, Prop) ? 1 : 0;
    case TPropKind::Int64:
        return PropField<int64_t>(Obj, Prop);
    default:
        wrongKind(Prop);
    }
}

void SetOrdProp(TPersistentEx& Obj, const TPropInfo& Prop, int64_t Value)
{
    switch (Prop.Kind) {
    case TPropKind::Int8:
        // Each narrowing cast keeps the low bits: 300 into an Int8 field stores 44.
        PropField<int8_t>(Obj, Prop) = static_cast<int8_t>(Value);
        break;
    case TPropKind::UInt8:
        PropField<uint8_t>(Obj, Prop) = static_cast<uint8_t>(Value);
        break;
    case TPropKind::Int16:
        PropField<int16_t>(Obj, Prop) = static_cast<int16_t>(Value);
        break;
    case TPropKind::UInt16:
        PropField<uint16_t>(Obj, Prop) = static_cast<uint16_t>(Value);
        break;
    case TPropKind::Int32:
        PropField<int32_t>(Obj, Prop) = static_cast<int32_t>(Value);
        break;
    case TPropKind::UInt32:
        PropField<uint32_t>(Obj, Prop) = static_cast<uint32_t>(Value);
        break;
    case TPropKind::Enum:
        PropField<bool>(Obj, Prop) = Value != 0;
        break;
    case TPropKind::Int64:
        PropField<int64_t>(Obj, Prop) = Value;
        break;
    default:
        wrongKind(Prop);
    }
}

double GetFloatProp(const TPersistentEx& Obj, const TPropInfo& Prop)
{
    // Single fields are float; every other floating kind, DateTime included, is a double field.
    if (Prop.Kind == TPropKind::Single)
        return PropField<float>(Obj, Prop);
    if (IsFloatKind(Prop.Kind))
        return PropField<double>(Obj, Prop);
    wrongKind(Prop);
}

void SetFloatProp(TPersistentEx& Obj, const TPropInfo& Prop, double Value)
{
    if (Prop.Kind == TPropKind::Single)
        PropField<float>(Obj, Prop) = static_cast<float>(Value);
    else if (IsFloatKind(Prop.Kind))
        PropField<double>(Obj, Prop) = Value;
    else
        wrongKind(Prop);
}

std::string GetStrProp(const TPersistentEx& Obj, const TPropInfo& Prop)
{
    if (Prop.Kind == TPropKind::String)
        return PropField<std::string>(Obj, Prop);
    if (Prop.Kind == TPropKind::WideString)
        return Utf16ToGbk(PropField<std::u16string>(Obj, Prop));
    wrongKind(Prop);
}

void SetStrProp(TPersistentEx& Obj, const TPropInfo& Prop, std::string_view Value)
{
    if (Prop.Kind == TPropKind::String)
        PropField<std::string>(Obj, Prop).assign(Value);
    else if (Prop.Kind == TPropKind::WideString)
        PropField<std::u16string>(Obj, Prop) = GbkToUtf16(Value);
    else
        wrongKind(Prop);
}

} // namespace zeb
