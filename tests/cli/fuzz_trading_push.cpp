// The trading service's push dispatch (and the order receipt decoder behind
// it), fed a message code and a payload: the first two bytes are the code.

#include "net/ClientTrading.h"

#include "model/SYSResources.h"
#include "model/TickContainer.h"

#include <cstddef>
#include <cstdint>

namespace {

struct TReceiptSink : zeb::TOrderReceiptTarget {
    void DoOrderReceipt(const zeb::TOrderReceipt& R) override { (void)R; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2)
        return 0;
    static zeb::TCustomerItem customer;
    static zeb::TCompanyItem company;
    static zeb::TSYSParams sysParams;
    static zeb::TCompParams compParams;
    static zeb::TProducts products;
    static zeb::TCustBills positions { zeb::TCustBills::kPositions };
    static zeb::TCustBills pending { zeb::TCustBills::kPendingOrders };
    static zeb::TCustHistorys history;
    static zeb::TMails mails;
    static zeb::TTickContainer ticks;
    static TReceiptSink sink;
    static zeb::TClientTrading* service = [] {
        products.SetCompParams(&compParams);
        positions.SetLists(&products, &sysParams);
        pending.SetLists(&products, &sysParams);
        customer.SetBills(&positions, &pending);
        auto* s = new zeb::TClientTrading;
        s->Customer = &customer;
        s->Company = &company;
        s->SysParams = &sysParams;
        s->CompParams = &compParams;
        s->Products = &products;
        s->Positions = &positions;
        s->PendingOrders = &pending;
        s->History = &history;
        s->Mails = &mails;
        s->TickContainer = &ticks;
        s->OrderDialog = &sink;
        return s;
    }();
    const uint16_t code = static_cast<uint16_t>(Data[0] | Data[1] << 8);
    service->DoPushData(code, static_cast<int>(Size - 2), Data + 2);
    // Keep the lists from growing without bound over a long run.
    if (history.Count() > 1000)
        history.Clear();
    if (mails.Count() > 1000)
        mails.Clear();
    return 0;
}
