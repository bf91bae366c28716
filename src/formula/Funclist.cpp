/*
 * Keeps the interpreter's name table. Add lower-cases each name, appends it to a vector in call
 * order and maps it to its position. Find looks the lowered name up in that map.
 */
#include "formula/Funclist.h"

#include "Public/Log.h"
#include "formula/FormulaMessages.h"
#include "formula/FormulaText.h"

namespace zeb {

bool TFunclist::Add(std::string_view Name, TFormulaFunc Func)
{
    if (Count() >= MaxNames)
        return false;
    std::string lower = formula::LowerText(Name);
    if (m_index.count(lower)) {
        std::string text = formula::GbkText("函数表已存在:") + lower;
        if (m_messages)
            m_messages->ShowMessage(text);
        else
            WriteLog(text);
        return false;
    }
    // The map stores the vector position, so Entries keeps the order of registration.
    m_index.emplace(lower, m_entries.size());
    m_entries.push_back({ std::move(lower), Func });
    return true;
}

const TFunclist::TEntry* TFunclist::Find(std::string_view Name) const
{
    if (Name.empty())
        return nullptr;
    auto it = m_index.find(formula::LowerText(Name));
    return it == m_index.end() ? nullptr : &m_entries[it->second];
}

} // namespace zeb
