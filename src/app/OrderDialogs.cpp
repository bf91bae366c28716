/*
 * Builds the table of order-dialog callbacks that the main window calls. Each hook creates its
 * dialog on the stack with the given owner and runs it for one symbol or bill, so the dialog is
 * destroyed as soon as the hook returns and no dialog outlives its call.
 */
#include "app/OrderDialogs.h"

#include "app/OrderNewDlgEx.h"
#include "app/OrderSellDlgEx.h"
#include "app/TradePendDlg.h"

namespace zeb {

TOrderDialogHooks OrderDialogs()
{
    TOrderDialogHooks h;
    h.NewOrder = [](QWidget* Owner, const std::string& Symbol, bool Pending) {
        TfrmOrderNewDlgEx dlg(Owner);
        // Pending picks the entry tab the dialog opens on; the dialog's result is not passed back
        // to the caller.
        if (Pending)
            dlg.ShowPendingOrder(Symbol);
        else
            dlg.ShowMarketOrder(Symbol);
    };
    h.CloseOrder = [](QWidget* Owner, const std::string& BillId) {
        TfrmOrderSellDlgEx dlg(Owner);
        dlg.ShowClosePosition(BillId);
    };
    h.StopLimit = [](QWidget* Owner, const std::string& BillId) {
        TfrmOrderSellDlgEx dlg(Owner);
        dlg.ShowModifyPosition(BillId);
    };
    // An unknown bill throws out of here; the application's handler logs it.
    h.PendingOrder = [](QWidget* Owner, const std::string& BillId) {
        TfrmTradePendDlg dlg(Owner);
        std::string bill, text;
        int32_t qty = 0;
        double price = 0;
        dlg.ShowPendingOrderDialog(BillId, bill, text, qty, price);
    };
    return h;
}

} // namespace zeb
