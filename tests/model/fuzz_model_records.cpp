// The record readers of the data model: a run of records as the trading
// server sends it, read into the list byte 0 picks, written back, and pushed
// through the operations that follow a reply (merge, recomputation, company
// filter, quote update, account figures, text lookups).
#include "model/CustBills.h"
#include "model/SYSResources.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace zeb;

namespace {

// The input is read with flags (true, false) and rejected input stops here. Otherwise the list is
// written out and the result read back with (false, true), so the writer's output passes through
// the reader too.
void roundTrip(TCollectionEx& List, const uint8_t* Data, size_t Size)
{
    if (!List.ReadFromBuf(Data, Size, true, false))
        return;
    // The output buffer has 64 bytes more than the input. The read-back happens only when
    // WriteToBuf reports that everything fit.
    std::vector<uint8_t> out(Size + 64);
    std::size_t len = 0;
    if (List.WriteToBuf(out.data(), out.size(), len))
        List.ReadFromBuf(out.data(), len, false, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    // Byte 0 chooses which list the remaining bytes are read into.
    const uint8_t pick = Data[0];
    ++Data;
    --Size;

    TSYSParams params;
    TCompParams comp;
    TProducts products;
    products.SetCompParams(&comp);
    TCustBills positions(TCustBills::kPositions), pending(TCustBills::kPendingOrders);
    positions.SetLists(&products, &params);
    pending.SetLists(&products, &params);

    // pick % 12 selects among the branches; 2 and 3 share one branch, and 11 falls to the default.
    switch (pick % 12) {
    case 0: {
        roundTrip(params, Data, Size);
        (void)params.GetParamInt(kParamServerTimeZone, -5);
        (void)params.GetParamBool(kParamBatchCloseAll, false);
        (void)params.ServerNow();
        break;
    }
    case 1: {
        roundTrip(products, Data, Size);
        roundTrip(comp, Data, Size);
        // Every product read gets a fixed quote of 1.25/1.5 through UpdateTick, and lot conversion
        // and the stop bound are then run on the updated product.
        for (int i = 0; i < products.Count(); ++i) {
            TTickRec t;
            t.SetSymbol(products[i]->Symbol);
            t.Bid = 1.25;
            t.Ask = 1.5;
            products.UpdateTick(t);
            (void)products.AmountToLots(products[i]->Symbol, 1000);
            (void)OpenBound(*products[i], products[i]->itype & 1, TBoundKind::Stop).Accepts(1);
        }
        if (products.Count() > 0)
            products.ApplyCompanyFilter(products[0]->Symbol);
        break;
    }
    case 2:
    case 3: {
        TCustBills pushed;
        if (!pushed.ReadFromBuf(Data, Size, true, false))
            break;
        // A product is created from each pushed bill's fields, so the merge and recomputation find
        // a product for every symbol.
        for (int i = 0; i < pushed.Count(); ++i) {
            TProductItem* p = products.Add();
            p->Symbol = pushed[i]->Symbol;
            p->itype = pushed[i]->State;
            p->Digit = pushed[i]->Leverage;
            p->Rate = pushed[i]->Price;
            p->Bid = pushed[i]->Stop;
            p->Ask = pushed[i]->Limit;
        }
        (pick % 12 == 2 ? positions : pending).MergeBills(pushed);
        (pick % 12 == 2 ? positions : pending).MergeBills(pushed);
        TCustomerItem account;
        // The account is linked to both bill lists before RecalcAccount, which reads them.
        account.SetBills(&positions, &pending);
        account.RecalcAccount(true);
        (void)account.RiskRate();
        break;
    }
    case 4: {
        TCustomerList list;
        roundTrip(list, Data, Size);
        if (list.Count() > 0) {
            list[0]->SetBills(&positions, &pending);
            list[0]->RecalcAccount(false);
        }
        break;
    }
    case 5: {
        TCompanyList list;
        roundTrip(list, Data, Size);
        break;
    }
    case 6: {
        TSYSResources res;
        roundTrip(res, Data, Size);
        res.AddBuiltins();
        // At most 16 resources are looked up, which bounds the work per input.
        for (int i = 0; i < res.Count() && i < 16; ++i)
            (void)res.GetResUtf8(res[i]->ClassId, res[i]->ResID, "x");
        break;
    }
    case 7: {
        TCustHistorys list;
        roundTrip(list, Data, Size);
        break;
    }
    case 8: {
        TCustFunds list;
        roundTrip(list, Data, Size);
        break;
    }
    case 9: {
        TCustFundSumms list;
        roundTrip(list, Data, Size);
        break;
    }
    case 10: {
        TMails list;
        roundTrip(list, Data, Size);
        break;
    }
    default: {
        TCustTradeLogs list;
        roundTrip(list, Data, Size);
        break;
    }
    }
    return 0;
}
