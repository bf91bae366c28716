#pragma once
// Item positions of a list by symbol, for the lookups the quote path makes
// several times per record.

#include "model/Keys.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zeb {

// Items by PackKey of their symbol: the first item of each key, and per item
// the next one of the same key, so every item of a symbol is visited in list
// order. Symbols longer than 8 bytes are left out (a quote record's symbol is
// never longer): a miss says nothing about them. The index is a snapshot:
// its owner rebuilds it when the list changed, and checks each hit by name,
// since a symbol may have been edited in place since.
class TSymbolIndex {
public:
    // SymbolOf(i) gives item i's symbol, for i in 0..Count-1. True when every
    // symbol was non-empty: an empty one is usually an item just added whose
    // name is set next, and its owner should not rely on the index yet.
    template <class F> bool Build(int Count, F&& SymbolOf)
    {
        std::size_t capacity = 8;
        while (capacity < 2 * static_cast<std::size_t>(Count))
            capacity *= 2;
        m_slots.assign(capacity, TSlot {});
        m_shift = 64 - std::countr_zero(capacity);
        m_next.assign(static_cast<std::size_t>(Count), -1);
        bool named = true;
        // From the last item to the first, each one put in front of its key's
        // chain, so the chains come out in list order.
        for (int i = Count - 1; i >= 0; --i) {
            const std::string_view symbol = SymbolOf(i);
            named = named && !symbol.empty();
            uint64_t packed = 0;
            if (!PackKey(symbol, packed))
                continue;
            TSlot& slot = m_slots[slotOf(packed, symbol.size())];
            m_next[static_cast<std::size_t>(i)] = slot.First;
            slot = TSlot { packed, static_cast<uint32_t>(symbol.size()), i };
        }
        return named;
    }
    void Clear()
    {
        m_slots.clear();
        m_next.clear();
    }

    // The first item of the key, -1 when none is indexed.
    int First(uint64_t Packed, std::size_t Len) const
    {
        if (m_slots.empty())
            return -1;
        return m_slots[slotOf(Packed, Len)].First;
    }
    // The next item after Index (an indexed one) with the same key, -1 when
    // none.
    int Next(int Index) const { return m_next[static_cast<std::size_t>(Index)]; }

private:
    struct TSlot {
        uint64_t Packed = 0;
        uint32_t Len = 0;
        int32_t First = -1; // -1: empty
    };

    // The slot holding the key, or the empty one where it would go. Open
    // addressing with linear probing; never more than half full.
    std::size_t slotOf(uint64_t Packed, std::size_t Len) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t s = static_cast<std::size_t>((Packed * 0x9E3779B97F4A7C15ull) >> m_shift);
        while (m_slots[s].First >= 0 && (m_slots[s].Packed != Packed || m_slots[s].Len != Len))
            s = (s + 1) & mask;
        return s;
    }

    std::vector<TSlot> m_slots;
    std::vector<int32_t> m_next;
    int m_shift = 61;
};

} // namespace zeb
