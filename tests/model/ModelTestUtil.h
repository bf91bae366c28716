/*
 * Gives the model tests small builders and log helpers: makeTick and frame make quotes and their
 * wire encoding, and addProduct appends a tradable product with fixed defaults. LogWatch and
 * countOf check what a test added to the program's debug log. LogWatch records the log's size when
 * constructed, so it must be created before the code whose log lines are wanted.
 */
#pragma once
// Helpers shared by the model tests.

#include "model/Products.h"
#include "model/TickRec.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zeb::test {

// High and Low are set from Ask and Bid so the tick's range covers both prices.
inline TTickRec makeTick(std::string_view Symbol, double Bid, double Ask)
{
    TTickRec t;
    t.SetSymbol(Symbol);
    t.Bid = Bid;
    t.Ask = Ask;
    t.High = Ask;
    t.Low = Bid;
    return t;
}

// The frame is the fixed-size encodings laid end to end with no header: three ticks give 3 *
// TTickRec::kSize bytes.
inline std::vector<uint8_t> frame(std::initializer_list<TTickRec> Ticks)
{
    std::vector<uint8_t> out;
    for (const TTickRec& t : Ticks) {
        uint8_t buf[TTickRec::kSize];
        t.Encode(buf);
        out.insert(out.end(), buf, buf + sizeof(buf));
    }
    return out;
}

inline TProductItem* addProduct(TProducts& List, std::string_view Symbol, int32_t Type, int32_t Digit,
    double dUnit, double Bid = 0, double Ask = 0)
{
    TProductItem* p = List.Add();
    p->Symbol = std::string(Symbol);
    p->DSymbol = std::string(Symbol);
    p->itype = Type;
    p->Digit = Digit;
    p->dUnit = dUnit;
    p->Bid = Bid;
    p->Ask = Ask;
    p->DAmount = 100000;
    p->State = 1;
    return p;
}

// The debug log of this test program, and what was appended to it since a
// mark.
class LogWatch {
public:
    LogWatch() { m_start = size(); }
    std::string Appended() const
    {
        std::ifstream in(path(), std::ios::binary);
        if (!in)
            return {};
        in.seekg(static_cast<std::streamoff>(m_start));
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The executable's path with its extension replaced by ".log"; the slash check ignores dots in
    // folder names, so /b/x.y/tests gives /b/x.y/tests.log.
    static std::string path()
    {
        char buf[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
        std::string exe(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        const std::size_t dot = exe.rfind('.');
        const std::size_t slash = exe.rfind('/');
        if (dot != std::string::npos && dot > slash)
            exe.resize(dot);
        return exe + ".log";
    }

private:
    // Gives 0 when the log does not exist yet, so Appended then returns the whole file.
    static std::size_t size()
    {
        std::ifstream in(path(), std::ios::binary | std::ios::ate);
        return in ? static_cast<std::size_t>(in.tellg()) : 0;
    }
    std::size_t m_start = 0;
};

inline std::size_t countOf(const std::string& Text, const std::string& What)
{
    std::size_t n = 0;
    for (std::size_t p = Text.find(What); p != std::string::npos; p = Text.find(What, p + What.size()))
        ++n;
    return n;
}

} // namespace zeb::test
