#pragma once
// The chart tests' QApplication (the chart control is a widget) and a chart
// fed with bars.

#include "chart/GP.h"

#include <QApplication>

#include <string>
#include <vector>

namespace zeb::test {

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "chart_tests";
    static char* argv[] = { name, nullptr };
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

struct TBarsData {
    std::vector<double> Open, High, Low, Close, Date, Time;

    void Add(double O, double H, double L, double C, double D = 20240506, double T = 0)
    {
        Open.push_back(O);
        High.push_back(H);
        Low.push_back(L);
        Close.push_back(C);
        Date.push_back(D);
        Time.push_back(T);
    }
    // N bars rising by Step from Start, each one Step tall.
    static TBarsData Rising(int N, double Start = 100, double Step = 1)
    {
        TBarsData b;
        for (int i = 0; i < N; ++i) {
            const double o = Start + i * Step;
            b.Add(o, o + Step, o - Step / 2, o + Step / 2, 20240506 + i % 20, (i % 24) * 100);
        }
        return b;
    }
    int Count() const { return static_cast<int>(Close.size()); }
};

// Hands Bars to Chart as its input series, without running or painting.
inline void Feed(TGP& Chart, const TBarsData& Bars)
{
    Chart.SetData("date", Bars.Date.data(), Bars.Count(), false);
    Chart.SetData("time", Bars.Time.data(), Bars.Count(), false);
    Chart.SetData("open", Bars.Open.data(), Bars.Count(), false);
    Chart.SetData("high", Bars.High.data(), Bars.Count(), false);
    Chart.SetData("low", Bars.Low.data(), Bars.Count(), false);
    Chart.SetData("close", Bars.Close.data(), Bars.Count(), false);
}

} // namespace zeb::test
