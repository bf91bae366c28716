#pragma once
// A small in-memory table standing in for a dataset: named, typed columns,
// rows, the browse/append/edit states and per-field read-only flags. Records
// export into it by property name; the reports read it.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zeb {

enum class TFieldType { Integer, Boolean, Float, DateTime, String };
enum class TDataSetState { Inactive, Browse, Insert, Edit };

using TFieldValue = std::variant<std::monostate, int64_t, bool, double, std::string>;

class TMemDataSet;

class TField {
public:
    TField(TMemDataSet* Owner, std::string Name, TFieldType Type, int Size, int Index);

    const std::string& FieldName() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    int Size() const { return m_size; }
    bool ReadOnly = false;

    bool IsNull() const;
    int64_t AsInteger() const;
    bool AsBoolean() const;
    double AsFloat() const;
    std::string AsString() const;
    // Setters need the dataset in insert or edit state (std::logic_error otherwise).
    void SetInteger(int64_t Value);
    void SetBoolean(bool Value);
    void SetFloat(double Value);
    // A string field keeps at most Size bytes when Size > 0.
    void SetString(std::string_view Value);
    void Clear();

private:
    TMemDataSet* m_owner;
    std::string m_name;
    TFieldType m_type;
    int m_size;
    int m_index;
};

class TMemDataSet {
public:
    explicit TMemDataSet(std::string Name = {});
    TMemDataSet(const TMemDataSet&) = delete;
    TMemDataSet& operator=(const TMemDataSet&) = delete;

    const std::string& Name() const { return m_name; }
    // Only while closed.
    TField& AddField(std::string Name, TFieldType Type, int Size = 0);
    // Case-insensitive; nullptr when absent.
    TField* FindField(std::string_view Name);
    TField& FieldByName(std::string_view Name); // std::out_of_range when absent
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    TField& Fields(int Index) { return m_fields.at(static_cast<std::size_t>(Index)); }

    void Open();
    void Close();
    bool Active() const { return m_state != TDataSetState::Inactive; }
    TDataSetState State() const { return m_state; }
    void EmptyTable();

    void Append(); // new row at the end, insert state
    void Edit(); // the current row, edit state
    void Post();
    void Cancel();

    int RecordCount() const { return static_cast<int>(m_rows.size()); }
    int RecNo() const { return m_current; } // 0-based; -1 when empty
    void First();
    void Next();
    bool Eof() const;
    const TFieldValue& Value(int Row, int Field) const;

private:
    friend class TField;
    TFieldValue& currentValue(int Field);
    const TFieldValue& currentValueConst(int Field) const;

    std::string m_name;
    std::vector<TField> m_fields;
    std::vector<std::vector<TFieldValue>> m_rows;
    std::vector<TFieldValue> m_buffer; // the row being appended or edited
    int m_current = -1;
    bool m_eof = true;
    TDataSetState m_state = TDataSetState::Inactive;
};

} // namespace zeb
