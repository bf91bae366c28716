#include "Public/Props.h"

#include <algorithm>
#include <cmath>

namespace zeb {

namespace {

inline uint8_t foldCase(char C)
{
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

// UTF-16 <-> UTF-8, for wide-string properties read or written as 8-bit text.
std::string utf16ToUtf8(const std::u16string& In)
{
    std::string out;
    for (std::size_t i = 0; i < In.size(); ++i) {
        uint32_t c = In[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < In.size() && In[i + 1] >= 0xDC00 && In[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (In[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view In)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < In.size()) {
        auto b = static_cast<uint8_t>(In[i]);
        uint32_t c = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            c = b & 0x07;
        }
        if (len > 1) {
            bool ok = i + len <= In.size();
            for (std::size_t k = 1; ok && k < len; ++k) {
                auto cb = static_cast<uint8_t>(In[i + k]);
                ok = (cb & 0xC0) == 0x80;
                c = (c << 6) | (cb & 0x3F);
            }
            if (!ok) {
                c = 0xFFFD;
                len = 1;
            }
        }
        i += len;
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c);
        }
    }
    return out;
}

} // namespace

bool IsOrdinalKind(TPropKind Kind)
{
    return Kind <= TPropKind::Int64;
}

bool IsFloatKind(TPropKind Kind)
{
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
    return A.size() < B.size() ? -1 : 1;
}

TPropTable::TPropTable(std::initializer_list<TPropInfo> Own, const TPropTable* Inherited)
{
    if (Inherited)
        m_props = Inherited->m_props;
    m_props.insert(m_props.end(), Own.begin(), Own.end());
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
        return utf16ToUtf8(PropField<std::u16string>(Obj, Prop));
    wrongKind(Prop);
}

void SetStrProp(TPersistentEx& Obj, const TPropInfo& Prop, std::string_view Value)
{
    if (Prop.Kind == TPropKind::String)
        PropField<std::string>(Obj, Prop).assign(Value);
    else if (Prop.Kind == TPropKind::WideString)
        PropField<std::u16string>(Obj, Prop) = utf8ToUtf16(Value);
    else
        wrongKind(Prop);
}

} // namespace zeb
