// The quote path from the wire: message 401 bodies through the store and
// every listener (products of all quote types, positions, pending orders and
// the account).
//
// Input: byte 0 picks the message code (odd: 401, else the byte itself),
// byte 1 the product's Digit tweak; the rest is the message body.
#include "model/CustBills.h"
#include "model/TickContainer.h"

#include <cstddef>
#include <cstdint>

using namespace zeb;

namespace {

// Adds a product with the same text in Symbol and DSymbol and a DAmount of 100000, and returns it
// for further setup.
TProductItem* product(TProducts& List, const char* Symbol, int32_t Type, int32_t Digit, double Unit)
{
    TProductItem* p = List.Add();
    p->Symbol = Symbol;
    p->DSymbol = Symbol;
    p->itype = Type;
    p->Digit = Digit;
    p->dUnit = Unit;
    p->DAmount = 100000;
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2)
        return 0;
    // An odd byte 0 gives code 401. An even one is used as the code itself, which lets other codes
    // reach the store.
    const int32_t code = (Data[0] & 1) ? 401 : Data[0];
    TProducts products;
    TSYSParams params;
    product(products, "EURUSD", 1, 4, 0.0001);
    product(products, "USDJPY", 2, 2, 0.01);
    TProductItem* cross = product(products, "EURJPY", 3, 2, 0.01);
    cross->RefSymbol = "USDJPY";
    cross->CurrRefSymbol = "EURUSD";
    // Byte 1 is read as signed, so XAUUSD's Digit ranges from -128 to 127.
    product(products, "XAUUSD", 4, static_cast<int8_t>(Data[1]), 0.01);
    TProductItem* bad = product(products, "BADREF", 3, 2, 0.01);
    // BADREF is a type-3 product like EURJPY, but its references point at XAUUSD and USDJPY.
    bad->RefSymbol = "XAUUSD";
    bad->CurrRefSymbol = "USDJPY";

    TCustBills positions(TCustBills::kPositions), pending(TCustBills::kPendingOrders);
    positions.SetLists(&products, &params);
    pending.SetLists(&products, &params);
    TCustomerItem account;
    account.CustId = "1";
    account.SetBills(&positions, &pending);
    account.IncludePendingMargin = true;
    // Each product gets one pending order (side 0, itype 0) and one position (side 1, itype 1),
    // with Amount and CloseAmount at the int32 limits.
    for (int i = 0; i < products.Count(); ++i) {
        for (int side = 0; side < 2; ++side) {
            TCustBillItem* b = (side ? positions : pending).Add();
            b->CustId = "1";
            b->Symbol = products[i]->Symbol;
            b->itype = side;
            b->Amount = 2147483647;
            b->CloseAmount = -2147483647 - 1;
            // The first product's bills get a unit of 0.
            b->dUnit = i == 0 ? 0 : products[i]->dUnit;
            b->OpenPrice = 1;
        }
    }

    TTickContainer store;
    for (int i = 0; i < products.Count(); ++i)
        store.AddSymbol(products[i]->Symbol, products[i]->DSymbol, products[i]->dUnit, 3);
    TTickUpdateObserver window;
    window.OnUpdateTick = [&](TTickUpdateObserver*, const TTickRec&) {
        // Each quote reaching this listener triggers RecalcIfChanged and RiskRate on the account.
        account.RecalcIfChanged();
        (void)account.RiskRate();
    };
    // Listeners run in registration order, so products are updated before the bills and the
    // account recomputation.
    store.AddListener(&products);
    store.AddListener(&positions);
    store.AddListener(&pending);
    store.AddListener(&window);
    store.SetActive(true);
    // The body after the two control bytes goes straight to the store, without a link.
    store.OnIPClientRecvDataX(Size - 2, Data + 2, code);

    // The buffer has room for 8 records, more than the 5 symbols registered.
    uint8_t out[8 * TTickRec::kSize];
    std::size_t len = 0;
    store.WriteToBuf(out, sizeof(out), len);
    return 0;
}
