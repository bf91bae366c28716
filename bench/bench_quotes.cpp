// The quote pipeline as the terminal runs it: 401 frames of 10 records for
// 30 symbols go through the quote store, the products, 200 open positions,
// 100 pending orders and the main window's observer, which recomputes the
// account when a bill changed.
//
// Baseline measured in the same run (BM_Floor): decode the same frames and
// store each record's bid in the matching product (found by the product list's
// own lookup), nothing more. Both report ns_per_record; BM_PipelineOverFloor
// runs them in turn and reports both and their ratio. It shows the model's
// own share of a quote; the goal that counts is the whole terminal's
// (bench_terminal).
#include "model/CustBills.h"
#include "model/TickContainer.h"

#include "Public/Utils.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

using namespace zeb;

namespace {

constexpr int kSymbols = 30;
constexpr int kRecordsPerFrame = 10;
constexpr int kFrames = 300; // frames replayed per iteration, cycling the symbols
constexpr int kPositions = 200;
constexpr int kPending = 100;

std::string symbolOf(int I)
{
    static const char* const symbols[kSymbols] = { "EURUSD", "USDJPY", "GBPUSD", "USDCHF", "AUDUSD", "EURJPY",
        "XAUUSD", "XAGUSD", "USDCAD", "NZDUSD", "EURGBP", "EURCHF", "GBPJPY", "AUDJPY", "CHFJPY", "EURAUD",
        "GBPCHF", "AUDNZD", "CADJPY", "NZDJPY", "USDCNY", "USDX", "USDHKD", "USDSGD", "EURCAD", "GBPAUD",
        "AUDCAD", "XPTUSD", "XPDUSD", "HKG33" };
    return symbols[I % kSymbols];
}

// Products of all four quote types; every third is a cross referring to the
// first two.
struct Market {
    TProducts Products;
    TSYSParams Params;
    TCustBills Positions { TCustBills::kPositions };
    TCustBills Pending { TCustBills::kPendingOrders };
    TCustomerItem Account;
    TTickContainer Store;
    TTickUpdateObserver Window;
    std::vector<std::vector<uint8_t>> Frames;

    Market()
    {
        for (int i = 0; i < kSymbols; ++i) {
            TProductItem* p = Products.Add();
            p->Symbol = symbolOf(i);
            p->DSymbol = p->Symbol;
            p->itype = i < 2 ? i + 1 : (i % 3 == 0 ? 3 : 1 + i % 4);
            p->Digit = 4;
            p->dUnit = 0.0001;
            p->DAmount = 100000;
            p->RefSymbol = symbolOf(1);
            p->CurrRefSymbol = symbolOf(0);
            p->Bid = 1.1;
            p->Ask = 1.1002;
            Store.AddSymbol(p->Symbol, p->DSymbol, p->dUnit, 2);
        }
        Positions.SetLists(&Products, &Params);
        Pending.SetLists(&Products, &Params);
        for (int i = 0; i < kPositions + kPending; ++i) {
            TCustBills& list = i < kPositions ? Positions : Pending;
            TCustBillItem* b = list.Add();
            b->BillId = "DM" + std::to_string(100000 + i);
            b->CustId = "80001001";
            b->Symbol = symbolOf(i % kSymbols);
            b->itype = i % 2;
            b->Amount = 100000;
            b->OpenPrice = 1.1;
            b->dUnit = 0.0001;
            b->usedMrg = 1100;
            b->State = i < kPositions ? kBillOpen : kBillPending;
        }
        Account.CustId = "80001001";
        Account.Balance = 100000;
        Account.SetBills(&Positions, &Pending);
        Window.OnUpdateTick = [this](TTickUpdateObserver*, const TTickRec&) { Account.RecalcIfChanged(); };
        Store.AddListener(&Products);
        Store.AddListener(&Positions);
        Store.AddListener(&Pending);
        Store.AddListener(&Window);
        Store.SetActive(true);

        int n = 0;
        for (int f = 0; f < kFrames; ++f) {
            std::vector<uint8_t> frame(kRecordsPerFrame * TTickRec::kSize);
            for (int r = 0; r < kRecordsPerFrame; ++r, ++n) {
                TTickRec t;
                t.SetSymbol(symbolOf(n % kSymbols));
                t.Bid = 1.1 + (n % 17) * 0.0001;
                t.Ask = t.Bid + 0.0002;
                t.High = t.Ask;
                t.Low = t.Bid;
                t.Direction = 1;
                t.Encode(frame.data() + r * TTickRec::kSize);
            }
            Frames.push_back(std::move(frame));
        }
    }
};

// One pass of the pipeline over every frame.
void pipelinePass(Market& M)
{
    for (const auto& f : M.Frames)
        M.Store.OnIPClientRecvDataX(f.size(), f.data(), 401);
    benchmark::DoNotOptimize(M.Account.Equity);
}

// One pass of the floor over every frame.
void floorPass(Market& M)
{
    for (const auto& f : M.Frames) {
        for (std::size_t off = 0; off < f.size(); off += TTickRec::kSize) {
            const TTickRec t = TTickRec::Decode(f.data() + off);
            if (TProductItem* p = M.Products.ProductOf(t.SymbolView()))
                p->Bid = t.Bid;
        }
    }
    benchmark::DoNotOptimize(M.Products[0]->Bid);
}

constexpr double kRecordsPerPass = double(kFrames) * kRecordsPerFrame;

void BM_Pipeline(benchmark::State& State)
{
    Market m;
    for (auto _ : State)
        pipelinePass(m);
    State.counters["ns_per_record"] = benchmark::Counter(
        kRecordsPerPass * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Pipeline);

void BM_Floor(benchmark::State& State)
{
    Market m;
    for (auto _ : State)
        floorPass(m);
    State.counters["ns_per_record"] = benchmark::Counter(
        kRecordsPerPass * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Floor);

// The two in turn, a pass of each per iteration, each timed on its own: the
// ratio compares them over the same stretch of time, so that a machine whose
// speed changes from one second to the next (a neighbour taking a share of
// the core) weighs on both alike.
void BM_PipelineOverFloor(benchmark::State& State)
{
    Market pipeline;
    Market floor;
    double pipelineNs = 0;
    double floorNs = 0;
    for (auto _ : State) {
        const auto t0 = std::chrono::steady_clock::now();
        pipelinePass(pipeline);
        const auto t1 = std::chrono::steady_clock::now();
        floorPass(floor);
        const auto t2 = std::chrono::steady_clock::now();
        pipelineNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        floorNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double records = kRecordsPerPass * double(State.iterations());
    State.counters["pipeline_ns_per_record"] = pipelineNs / records;
    State.counters["floor_ns_per_record"] = floorNs / records;
    State.counters["ratio"] = floorNs > 0 ? pipelineNs / floorNs : 0;
}
BENCHMARK(BM_PipelineOverFloor);

} // namespace

BENCHMARK_MAIN();
