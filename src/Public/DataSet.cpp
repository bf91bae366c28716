/*
 * Keeps a table in memory as rows of TFieldValue variants, with one slot per field in AddField
 * order, and TField objects act as typed views onto a column. Each TField reads through its
 * owner's currentValueConst, which serves the edit buffer in Insert or Edit state, else the
 * current posted row, else a shared null. Setters go through currentValue, which throws outside
 * Insert and Edit. The expected order is AddField while closed, Open, then Append or Edit, the
 * setters, and Post or Cancel.
 */
#include "Public/DataSet.h"

#include <cstdio>
#include <stdexcept>

namespace zeb {

namespace {

// ASCII-only case-insensitive equality for FindField: lower-case letters are shifted to upper case
// before comparing, so "Name" matches "NAME" while other bytes must be identical.
bool sameText(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        char a = A[i], b = B[i];
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 32);
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 32);
        if (a != b)
            return false;
    }
    return true;
}

// Returned by currentValueConst when no row is current, so reads on an empty table see null
// instead of indexing m_rows.
const TFieldValue kNull {};

} // namespace

// ---- TField ----

TField::TField(TMemDataSet* Owner, std::string Name, TFieldType Type, int Size, int Index)
    : m_owner(Owner)
    , m_name(std::move(Name))
    , m_type(Type)
    , m_size(Size)
    , m_index(Index)
{
}

bool TField::IsNull() const
{
    return std::holds_alternative<std::monostate>(m_owner->currentValueConst(m_index));
}

int64_t TField::AsInteger() const
{
    const TFieldValue& v = m_owner->currentValueConst(m_index);
    if (auto p = std::get_if<int64_t>(&v))
        return *p;
    if (auto p = std::get_if<bool>(&v))
        return *p ? 1 : 0;
    if (auto p = std::get_if<double>(&v))
        return static_cast<int64_t>(*p);
    // std::stoll parses a leading number, so "12abc" gives 12; text with no leading number, or out
    // of int64 range, gives 0.
    if (auto p = std::get_if<std::string>(&v)) {
        try {
            return std::stoll(*p);
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

bool TField::AsBoolean() const
{
    const TFieldValue& v = m_owner->currentValueConst(m_index);
    if (auto p = std::get_if<bool>(&v))
        return *p;
    // Only a stored bool is taken as is; every other alternative is tested through AsInteger, so
    // the string "0" and a null are both false.
    return AsInteger() != 0;
}

double TField::AsFloat() const
{
    const TFieldValue& v = m_owner->currentValueConst(m_index);
    if (auto p = std::get_if<double>(&v))
        return *p;
    if (auto p = std::get_if<std::string>(&v)) {
        try {
            return std::stod(*p);
        } catch (const std::exception&) {
            return 0;
        }
    }
    return static_cast<double>(AsInteger());
}

std::string TField::AsString() const
{
    const TFieldValue& v = m_owner->currentValueConst(m_index);
    if (auto p = std::get_if<std::string>(&v))
        return *p;
    if (auto p = std::get_if<int64_t>(&v))
        return std::to_string(*p);
    if (auto p = std::get_if<bool>(&v))
        return *p ? "True" : "False";
    if (auto p = std::get_if<double>(&v)) {
        char text[64];
        // Up to 15 significant digits, so 0.1 prints as "0.1" rather than 0.10000000000000001.
        std::snprintf(text, sizeof text, "%.15g", *p);
        return text;
    }
    return {};
}

void TField::SetInteger(int64_t Value)
{
    TFieldValue& v = m_owner->currentValue(m_index);
    // The stored alternative follows the field's type, not the argument: a Boolean field stores 5
    // as true, a String field stores it as "5", and Integer fields keep the int64.
    switch (m_type) {
    case TFieldType::Boolean:
        v = Value != 0;
        break;
    case TFieldType::Float:
    case TFieldType::DateTime:
        v = static_cast<double>(Value);
        break;
    case TFieldType::String:
        v = std::to_string(Value);
        break;
    default:
        v = Value;
    }
}

void TField::SetBoolean(bool Value)
{
    // A Boolean field stores the bool directly; other types take it as 1 or 0 through SetInteger's
    // conversions.
    if (m_type == TFieldType::Boolean)
        m_owner->currentValue(m_index) = Value;
    else
        SetInteger(Value ? 1 : 0);
}

void TField::SetFloat(double Value)
{
    TFieldValue& v = m_owner->currentValue(m_index);
    switch (m_type) {
    case TFieldType::Integer:
        v = static_cast<int64_t>(Value);
        break;
    case TFieldType::Boolean:
        v = Value != 0;
        break;
    case TFieldType::String: {
        char text[64];
        std::snprintf(text, sizeof text, "%.15g", Value);
        v = std::string(text);
        break;
    }
    default:
        v = Value;
    }
}

void TField::SetString(std::string_view Value)
{
    TFieldValue& v = m_owner->currentValue(m_index);
    switch (m_type) {
    case TFieldType::String:
        // Size 0 or less means no limit; with Size 3, "12345" is stored as "123".
        if (m_size > 0 && Value.size() > static_cast<std::size_t>(m_size))
            Value = Value.substr(0, static_cast<std::size_t>(m_size));
        v = std::string(Value);
        break;
    case TFieldType::Integer:
    case TFieldType::Boolean:
        try {
            // Boolean fields parse as integers too, so "2" becomes true; text that does not start
            // with a number stores null instead of throwing.
            SetInteger(std::stoll(std::string(Value)));
        } catch (const std::exception&) {
            v = TFieldValue {};
        }
        break;
    default:
        try {
            SetFloat(std::stod(std::string(Value)));
        } catch (const std::exception&) {
            v = TFieldValue {};
        }
    }
}

void TField::Clear()
{
    m_owner->currentValue(m_index) = TFieldValue {};
}

// ---- TMemDataSet ----

TMemDataSet::TMemDataSet(std::string Name)
    : m_name(std::move(Name))
{
}

TField& TMemDataSet::AddField(std::string Name, TFieldType Type, int Size)
{
    // The row layout is fixed while open: every buffer and posted row has one slot per field, and
    // the index passed here is the field's slot.
    if (Active())
        throw std::logic_error("Cannot perform this operation on an open dataset");
    m_fields.emplace_back(this, std::move(Name), Type, Size, static_cast<int>(m_fields.size()));
    return m_fields.back();
}

TField* TMemDataSet::FindField(std::string_view Name)
{
    for (TField& f : m_fields) {
        if (sameText(f.FieldName(), Name))
            return &f;
    }
    return nullptr;
}

TField& TMemDataSet::FieldByName(std::string_view Name)
{
    if (TField* f = FindField(Name))
        return *f;
    throw std::out_of_range("Field '" + std::string(Name) + "' not found");
}

void TMemDataSet::Open()
{
    if (Active())
        return;
    m_state = TDataSetState::Browse;
    First();
}

void TMemDataSet::Close()
{
    m_state = TDataSetState::Inactive;
    m_buffer.clear();
}

void TMemDataSet::EmptyTable()
{
    m_rows.clear();
    m_buffer.clear();
    m_current = -1;
    m_eof = true;
    // A pending Append or Edit is dropped with the buffer, and an open table returns to Browse
    // with no current row.
    if (Active())
        m_state = TDataSetState::Browse;
}

void TMemDataSet::Append()
{
    if (!Active())
        throw std::logic_error("Cannot perform this operation on a closed dataset");
    // An Append or Edit still in progress is posted before the new row begins, so calling Append
    // twice keeps the first row.
    if (m_state != TDataSetState::Browse)
        Post();
    m_buffer.assign(m_fields.size(), TFieldValue {});
    m_state = TDataSetState::Insert;
}

void TMemDataSet::Edit()
{
    if (!Active())
        throw std::logic_error("Cannot perform this operation on a closed dataset");
    if (m_state != TDataSetState::Browse)
        return;
    if (m_current < 0)
        throw std::logic_error("Cannot edit an empty dataset");
    // Edits work on a copy; the row in m_rows changes only at Post, so Cancel restores it just by
    // dropping the buffer.
    m_buffer = m_rows[static_cast<std::size_t>(m_current)];
    m_state = TDataSetState::Edit;
}

void TMemDataSet::Post()
{
    if (m_state == TDataSetState::Insert) {
        // The appended row becomes current and Eof clears; in Browse state Post does nothing.
        m_rows.push_back(std::move(m_buffer));
        m_current = static_cast<int>(m_rows.size()) - 1;
        m_eof = false;
    } else if (m_state == TDataSetState::Edit) {
        m_rows[static_cast<std::size_t>(m_current)] = std::move(m_buffer);
    } else {
        return;
    }
    m_buffer.clear();
    m_state = TDataSetState::Browse;
}

void TMemDataSet::Cancel()
{
    if (m_state == TDataSetState::Insert || m_state == TDataSetState::Edit) {
        m_buffer.clear();
        m_state = TDataSetState::Browse;
    }
}

void TMemDataSet::First()
{
    m_current = m_rows.empty() ? -1 : 0;
    m_eof = m_rows.empty();
}

void TMemDataSet::Next()
{
    // On the last row Next only sets Eof, so RecNo stays there; for 3 rows, First then Next while
    // !Eof visits rows 0, 1 and 2.
    if (m_current + 1 < static_cast<int>(m_rows.size()))
        ++m_current;
    else
        m_eof = true;
}

bool TMemDataSet::Eof() const
{
    return m_eof;
}

const TFieldValue& TMemDataSet::Value(int Row, int Field) const
{
    // Reads posted rows only, ignoring any edit buffer; both indexes are bounds-checked and throw
    // std::out_of_range.
    return m_rows.at(static_cast<std::size_t>(Row)).at(static_cast<std::size_t>(Field));
}

TFieldValue& TMemDataSet::currentValue(int Field)
{
    if (m_state != TDataSetState::Insert && m_state != TDataSetState::Edit)
        throw std::logic_error("Dataset not in edit or insert mode");
    return m_buffer.at(static_cast<std::size_t>(Field));
}

const TFieldValue& TMemDataSet::currentValueConst(int Field) const
{
    // While appending or editing, reads see the buffer, so a value just set reads back before
    // Post.
    if (m_state == TDataSetState::Insert || m_state == TDataSetState::Edit)
        return m_buffer.at(static_cast<std::size_t>(Field));
    if (m_current < 0)
        return kNull;
    return m_rows[static_cast<std::size_t>(m_current)].at(static_cast<std::size_t>(Field));
}

} // namespace zeb
