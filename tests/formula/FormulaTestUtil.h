#pragma once
// Helpers shared by the formula tests.

#include "Public/Codec.h"
#include "formula/GS.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeb::test {

// The interpreter's texts are GBK; the tests write them in UTF-8.
inline std::string G(const std::string& Utf8)
{
    return zeb::Utf8ToGbk(Utf8);
}

inline std::vector<double> seriesValues(zeb::TGS& Gs, const std::string& Name, int Bars = -1)
{
    std::vector<double> out;
    zeb::Tbian* s = Gs.FindSeries(Name);
    if (!s)
        return out;
    const int n = Bars < 0 ? Gs.BarCount() : Bars;
    for (int i = 0; i < n; ++i)
        out.push_back(s->at(i));
    return out;
}

// An interpreter with the given close series (and nothing else).
struct TCloseFixture {
    zeb::TCollectedMessages Messages;
    zeb::TGS Gs { nullptr, &Messages };

    void setClose(const std::vector<double>& Close)
    {
        Gs.SetSeries("Close", Close.data(), static_cast<int>(Close.size()));
    }
    void setSeries(const std::string& Name, const std::vector<double>& V)
    {
        Gs.SetSeries(Name, V.data(), static_cast<int>(V.size()));
    }
};

inline void expectNear(const std::vector<double>& Got, const std::vector<double>& Want, double Tol = 1e-4)
{
    ASSERT_EQ(Got.size(), Want.size());
    for (size_t i = 0; i < Got.size(); ++i)
        EXPECT_NEAR(Got[i], Want[i], Tol) << "bar " << i;
}

} // namespace zeb::test
