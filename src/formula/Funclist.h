#pragma once
// TFunclist: the name table of one interpreter. Names are kept in lower case;
// a name may come without a function (data names and header keys), which the
// compiler refuses to call.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zeb {

class TGS;
class Tbian;
class TFormulaMessages;

// One argument of a compiled call or one side of a binary operation, with the
// series it named the last time it was looked up. The lookup is reused while
// no series has been created or dropped anywhere since (see TGS::SeriesOf).
struct TOperand {
    std::string Text;
    uint64_t Generation = 0;
    Tbian* Series = nullptr;
};

// What a built-in receives: the result name, its own name (lower case) and
// its arguments as compiled (at most 19).
struct TFormulaCall {
    std::string Name;
    std::string Func;
    std::vector<TOperand> Args; // always MaxCallArgs + 1 entries, the unused ones empty
    int ArgCount = 0;
    TOperand Result; // cache of the result series, keyed like the arguments
};

// Returns false when the call fails, which stops the run.
using TFormulaFunc = bool (*)(TGS& Gs, TFormulaCall& Call);

class TFunclist {
public:
    static constexpr int SlotCount = 400;
    static constexpr int MaxNames = 396;

    struct TEntry {
        std::string Name;
        TFormulaFunc Func = nullptr;
    };

    explicit TFunclist(TFormulaMessages* Messages = nullptr)
        : m_messages(Messages)
    {
    }

    // Adds a name while fewer than MaxNames are listed. A name already listed
    // is reported ("函数表已存在:" name) and left as it is.
    bool Add(std::string_view Name, TFormulaFunc Func);
    // Case-insensitive; an empty name finds nothing.
    const TEntry* Find(std::string_view Name) const;
    const std::vector<TEntry>& Entries() const { return m_entries; }
    int Count() const { return static_cast<int>(m_entries.size()); }
    void SetMessages(TFormulaMessages* Messages) { m_messages = Messages; }

private:
    std::vector<TEntry> m_entries;
    std::unordered_map<std::string, size_t> m_index;
    TFormulaMessages* m_messages;
};

// Fills a table with the language's names: 33 data names and header keys,
// then the 80 functions, in the order users' tools list them.
void RegisterBuiltins(TFunclist& List);

} // namespace zeb
