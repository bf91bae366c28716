/*
 * Shows one pending order and lets the user change its stop and limit, or delete it. Prepare
 * copies the order from the application's PendingOrders list into m_order and calls fill. Fill
 * selects the product, which triggers ProductChanged and clears both price edits, and then shows
 * the order's values and the price bounds. ModifyOrder checks the edits against those bounds,
 * sends the change and then mirrors it into the list. Both ModifyOrder and DeleteOrder store a
 * result that ShowPendingOrderDialog hands back to the caller.
 */
#include "app/TradePendDlg.h"

#include "app/AppState.h"
#include "app/OrderDlgTools.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/CustBills.h"
#include "model/PriceMath.h"
#include "model/Products.h"
#include "net/ClientTrading.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <mutex>
#include <stdexcept>

namespace zeb {

namespace {

// Key is passed to GetText with Default as its fallback. fill() relies on this item order: 0 and 1
// are sell, 2 and 3 are buy, and the limit-entry type of each side comes first.
struct TTypeItem {
    const char* Key;
    const char* Default;
};
// The order type list, in item order.
constexpr TTypeItem kTypeItems[4] = {
    { "SellEL", "卖出止盈" },
    { "SellES", "卖出止损" },
    { "BuyEL", "买入止盈" },
    { "BuyES", "买入止损" },
};

} // namespace

TfrmTradePendDlg::TfrmTradePendDlg(QWidget* Parent)
    : TfrmTradeBaseDlg(QStringLiteral("TfrmTradePendDlg"), Parent)
{
    setWindowTitle(QStringLiteral("Pending Order"));
    gbOrder = named(new QGroupBox(u8("未决订单"), tsPage1), "gbOrder");
    auto* g = new QGridLayout(gbOrder);
    cmbBS2 = named(new QComboBox(gbOrder), "cmbBS2");
    cmbBS2->setEnabled(false);
    edtOpenPrice = readOnlyEdit(gbOrder, "edtOpenPrice");
    edtStop2 = named(new TOrderSpinEdit(gbOrder), "edtStop2");
    edtLimit2 = named(new TOrderSpinEdit(gbOrder), "edtLimit2");
    edtStopHint = readOnlyEdit(gbOrder, "edtStopHint");
    edtLimitHint = readOnlyEdit(gbOrder, "edtLimitHint");
    addField(g, 0, "lblBS2", "类型：", cmbBS2);
    addField(g, 1, "lblOpenPrice", "价格：", edtOpenPrice);
    addField(g, 2, "lblStop2", "止损：", edtStop2);
    g->addWidget(caption(gbOrder, "lblStopHint", "参考："), 2, 2);
    g->addWidget(edtStopHint, 2, 3);
    addField(g, 3, "lblLimit2", "止盈：", edtLimit2);
    g->addWidget(caption(gbOrder, "lblLimitHint", "参考："), 3, 2);
    g->addWidget(edtLimitHint, 3, 3);
    Page1Layout->addWidget(gbOrder, 2, 0, 1, 3);

    btnDelete = named(new QPushButton(u8("删除订单"), tsPage1), "btnDelete");
    btnModify = named(new QPushButton(u8("修改订单"), tsPage1), "btnModify");
    btnCancel = named(new QPushButton(u8("取消"), tsPage1), "btnCancel");
    addButtonRow(Page1Layout, 3, 3, { btnDelete, btnModify, btnCancel });

    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteOrder(); });
    connect(btnModify, &QPushButton::clicked, this, [this] { ModifyOrder(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // A press on a spin button of an empty edit jumps to the bound.
    auto jumpToBound = [](TOrderSpinEdit* Edit, const double* Bound) {
        // An edit that was empty shows either 0 or one step after a single spin. In either case
        // the value jumps to the bound. For example, with 4 digits, a spin from empty gives
        // 0.0001, which is within half a step of the step, so the value becomes the bound. The
        // bound pointer refers to a member, so the value fill() computes later is the one used.
        Edit->OnSpun = [Edit, Bound] {
            const double v = Edit->value();
            if (v == 0 || std::fabs(v - Edit->singleStep()) < Edit->singleStep() / 2)
                Edit->setValue(*Bound);
        };
    };
    jumpToBound(edtStop2, &m_stopBound);
    jumpToBound(edtLimit2, &m_limitBound);

    // Called only now, after the order widgets exist.
    CreateTradeBase();
    // The product is fixed by the order, so the product box is locked.
    cmbPro->setEnabled(false);
    cmbType->addItem(GetText("PendingBill", "挂单"));
    for (const TTypeItem& t : kTypeItems)
        cmbBS2->addItem(GetText(t.Key, t.Default));
}

void TfrmTradePendDlg::ProductChanged()
{
    TProductItem* p = Product();
    if (!p)
        return;
    // The step is one unit of the product's last digit; 3 digits give 0.001.
    const double step = std::pow(10.0, -p->Digit);
    for (TOrderSpinEdit* e : { edtStop2, edtLimit2 }) {
        e->SetPrecision(p->Digit, step);
        // Both edits are reset to 0 on every product change, so fill() must set the order's values
        // after SelectSymbol.
        e->setValue(0);
    }
}

void TfrmTradePendDlg::Prepare(const std::string& BillId)
{
    setWindowTitle(QString::fromStdString(
        FormatS(FormText("CaptionBill", "Pending Order # %s").toStdString(), { GbkToUtf8(BillId) })));
    // Throws when the bill is not in the list, or when there is no application state.
    if (!CopyBill(App() ? App()->PendingOrders : nullptr, BillId, m_order))
        throw std::runtime_error("not Found Bill");
    fill();
    PageControl1->setCurrentIndex(0);
}

bool TfrmTradePendDlg::ShowPendingOrderDialog(const std::string& BillId, std::string& OutBillId,
    std::string& OutText, int32_t& OutQty, double& OutPrice)
{
    Prepare(BillId);
    // On any result other than Accepted, false is returned and the output arguments are left
    // unchanged.
    if (exec() != QDialog::Accepted)
        return false;
    OutBillId = m_order.BillId;
    OutText = ResultText;
    OutQty = ResultQty;
    OutPrice = ResultPrice;
    return true;
}

void TfrmTradePendDlg::fill()
{
    const TCustBillItem& b = m_order;
    SelectSymbol(b.Symbol);
    const bool limitEntry = b.stype == kStypeLimitEntry;
    // A buy limit-entry order selects item 2 and any other buy selects item 3; sells select 0 or 1
    // in the same way.
    if (b.itype == kBuy)
        cmbBS2->setCurrentIndex(limitEntry ? 2 : 3);
    else
        cmbBS2->setCurrentIndex(limitEntry ? 0 : 1);

    const double factor = LotFactorOf(Customer());
    // Only the part still open is offered. For example, Qty 5 with CloseQty 2 gives 3, which is
    // also passed multiplied by the customer's lot factor.
    const int openQty = b.Qty - b.CloseQty;
    FillQtyBoxes(Trading() ? Trading()->Company : nullptr, factor, openQty, factor * openQty, { cmbQty });
    edtAmount->setText(QString::number(b.Amount - b.CloseAmount));

    TProductItem* p = Product();
    // Without the product, the open price is formatted with 4 decimals and no bounds are computed.
    const int digit = p ? p->Digit : 4;
    edtOpenPrice->setText(QString::fromStdString(FormatAmount(digit, true, "", b.OpenPrice)));
    if (p) {
        const double pip = std::pow(10.0, -p->Digit);
        const bool buy = b.itype == kBuy;
        const double sign = buy ? -1.0 : 1.0;
        // Buy example: OpenPrice 1.2000, Digit 4, StopPips 20 and LimitPips 30 give sign -1. The
        // stop bound is 1.2000-0.0020 = 1.1980, and the limit bound is 1.2000+0.0030 = 1.2030. The
        // hints then read "<= 1.1980" and ">= 1.2030". A sell reverses both directions.
        m_stopBound = RoundToDecimals(b.OpenPrice + sign * pip * p->StopPips, p->Digit);
        m_limitBound = RoundToDecimals(b.OpenPrice - sign * pip * p->LimitPips, p->Digit);
        edtStop2->SpinMin = buy ? 0 : m_stopBound;
        edtStop2->SpinMax = buy ? m_stopBound : 0;
        edtLimit2->SpinMin = buy ? m_limitBound : 0;
        edtLimit2->SpinMax = buy ? 0 : m_limitBound;
        const QString stop = QString::fromStdString(FormatAmount(p->Digit, false, "", m_stopBound));
        const QString limit = QString::fromStdString(FormatAmount(p->Digit, false, "", m_limitBound));
        edtStopHint->setText((buy ? u8("<= ") : u8(">= ")) + stop);
        edtLimitHint->setText((buy ? u8(">= ") : u8("<= ")) + limit);
    }
    edtStop2->setValue(b.Stop);
    edtLimit2->setValue(b.Limit);
}

bool TfrmTradePendDlg::check()
{
    SetMarked(edtStop2, false);
    SetMarked(edtLimit2, false);
    const bool buy = m_order.itype == kBuy;
    const double stop = edtStop2->value();
    const double limit = edtLimit2->value();
    // A value of 0 means the price is unset and is not tested. The stop is tested before the
    // limit, so at most one edit is marked per call.
    if (stop != 0 && !TPriceBound { m_stopBound, !buy }.Accepts(stop)) {
        SetMarked(edtStop2, true);
        return false;
    }
    if (limit != 0 && !TPriceBound { m_limitBound, buy }.Accepts(limit)) {
        SetMarked(edtLimit2, true);
        return false;
    }
    return true;
}

void TfrmTradePendDlg::keepResult(const char* Text)
{
    ResultText = Text;
    // The quantity and price come from the stored order, not from the dialog's edits.
    ResultQty = m_order.Qty;
    ResultPrice = m_order.OpenPrice;
}

void TfrmTradePendDlg::ModifyOrder()
{
    if (!check())
        return;
    // The listed order changes only when the server takes the change; a
    // rejected change leaves it as it was.
    TCustBillItem changed;
    changed.Assign(m_order);
    changed.Stop = edtStop2->value();
    changed.Limit = edtLimit2->value();
    std::string err;
    if (!Trading() || !Trading()->ModifyOrder(changed, err)) {
        ShowInfo(this, err);
        return;
    }
    m_order.Stop = changed.Stop;
    m_order.Limit = changed.Limit;
    if (TCustBills* list = App() ? App()->PendingOrders : nullptr) {
        std::lock_guard lock(list->Mutex());
        TCustBillItem* b = nullptr;
        // m_order is a copy, so the listed bill is found again by id under the list's mutex. If
        // that bill has left the list meanwhile, nothing is updated.
        if (list->FindBill(m_order.BillId, b) && b) {
            b->Stop = changed.Stop;
            b->Limit = changed.Limit;
        }
    }
    keepResult("修改委托订单");
    done(QDialog::Accepted);
}

void TfrmTradePendDlg::DeleteOrder()
{
    std::string err;
    // No check is run before deleting. This method does not take the order out of the list itself.
    if (!Trading() || !Trading()->DeletePendingOrder(m_order, err)) {
        ShowInfo(this, err);
        return;
    }
    keepResult("取消委托订单");
    done(QDialog::Accepted);
}

} // namespace zeb
