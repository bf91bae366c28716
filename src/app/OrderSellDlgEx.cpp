/*
 * A dialog for one open position, built from two entry tabs and the base class's result pages:
 * closing all or part of it at market, or changing its stop and limit. Prepare copies the position
 * by bill number from the application's positions, fills both tabs and picks the page. Each quote
 * tick re-copies the position to refresh the close price and floating profit. A close is sent
 * one-way, and its receipt later shows the done or fail page. A stop/limit change is sent by a
 * blocking call that ends the dialog on success.
 */
#include "app/OrderSellDlgEx.h"

#include "app/AppState.h"
#include "app/OrderDlgTools.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/PriceMath.h"
#include "model/Products.h"
#include "net/ClientTrading.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace zeb {

// The base class switches to its waiting and result pages by its own indexes, so this dialog's
// page numbers for them must match.
static_assert(TfrmOrderSellDlgEx::pgWait == TfrmOrderDlgBase::kWaitPage
    && TfrmOrderSellDlgEx::pgDone == TfrmOrderDlgBase::kDonePage
    && TfrmOrderSellDlgEx::pgFail == TfrmOrderDlgBase::kFailPage);

TfrmOrderSellDlgEx::TfrmOrderSellDlgEx(QWidget* Parent)
    : TfrmOrderDlgBase(QStringLiteral("TfrmOrderSellDlgEx"), Parent)
{
    setWindowTitle(QStringLiteral("Order"));
    // The position's side, shown only.
    auto sideList = [](QWidget* Page, const char* Name) {
        auto* list = named(new QComboBox(Page), Name);
        list->addItems({ u8("卖出"), u8("买入") });
        list->setEnabled(false);
        return list;
    };

    tsClose = named(new QWidget, "tsClose");
    {
        auto* g = new QGridLayout(tsClose);
        edtBillId = readOnlyEdit(tsClose, "edtBillId");
        cmbBS = sideList(tsClose, "cmbBS");
        edtOpenPrice = readOnlyEdit(tsClose, "edtOpenPrice");
        sEdit1 = readOnlyEdit(tsClose, "sEdit1");
        cmbQty = named(new QComboBox(tsClose), "cmbQty");
        edtAmount = readOnlyEdit(tsClose, "edtAmount");
        lblTickCaption = named(new QLabel(tsClose), "lblTickCaption");
        sPanel3 = named(new TPricePanel(tsClose), "sPanel3");
        addField(g, 0, "lblBillId", "订单号：", edtBillId);
        addField(g, 1, "lblBS", "买卖：", cmbBS);
        addField(g, 2, "lblOpenPrice", "开仓价：", edtOpenPrice);
        addField(g, 3, "lblProfit", "浮动盈亏:", sEdit1);
        addField(g, 4, "lblQty", "平仓数量：", cmbQty);
        addField(g, 5, "lblAmount", "合约数：", edtAmount);
        auto* right = new QVBoxLayout;
        right->addWidget(sPanel3);
        right->addWidget(lblTickCaption, 0, Qt::AlignCenter);
        g->addLayout(right, 0, 2, 6, 1);
        g->setColumnStretch(2, 1);
    }
    PageControl1->addTab(tsClose, u8("市价平仓"));

    tsStopLimit = named(new QWidget, "tsStopLimit");
    {
        auto* g = new QGridLayout(tsStopLimit);
        edtBillId2 = readOnlyEdit(tsStopLimit, "edtBillId2");
        cmbBS2 = sideList(tsStopLimit, "cmbBS2");
        cmbQty2 = named(new QComboBox(tsStopLimit), "cmbQty2");
        edtOpenPrice2 = readOnlyEdit(tsStopLimit, "edtOpenPrice2");
        addStopLimitRows(g, 4, 2, "", chbStop, chbLimit, edtStop, edtLimit, edtStopHint, edtLimitHint);
        lblCustId2 = named(new QLabel(tsStopLimit), "lblCustId2");
        btnSubmit = named(new QPushButton(u8("提交"), tsStopLimit), "btnSubmit");
        btnCancel = named(new QPushButton(u8("取消"), tsStopLimit), "btnCancel");
        addField(g, 0, "lblBillId2", "订单号：", edtBillId2);
        g->addWidget(caption(tsStopLimit, "lblAccount2", "账户："), 0, 2);
        g->addWidget(lblCustId2, 0, 3);
        addField(g, 1, "lblBS2", "买卖：", cmbBS2);
        addField(g, 2, "lblQty2", "手数：", cmbQty2);
        addField(g, 3, "lblOpenPrice2", "开仓价：", edtOpenPrice2);
        addButtonRow(g, 6, 4, { btnSubmit, btnCancel });
    }
    PageControl1->addTab(tsStopLimit, u8("委托平仓"));
    // The result pages come after the two entry tabs, so their indexes follow pgClose and
    // pgStopLimit.
    addResultPages();

    connect(cmbQty, &QComboBox::currentIndexChanged, this, [this] { qtyChanged(); });
    connect(cmbQty2, &QComboBox::currentIndexChanged, this, [this] { qtyChanged(); });
    connect(cmbBS, &QComboBox::currentIndexChanged, this, [this] { qtyChanged(); });
    connect(cmbBS2, &QComboBox::currentIndexChanged, this, [this] { qtyChanged(); });
    connect(chbStop, &QCheckBox::toggled, this, [this](bool On) { boxChecked(edtStop, On, true); });
    connect(chbLimit, &QCheckBox::toggled, this, [this](bool On) { boxChecked(edtLimit, On, false); });
    sPanel3->OnClick = [this] { ClosePosition(); };
    connect(btnSubmit, &QPushButton::clicked, this, [this] { SubmitStopLimit(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    FormCreate();
    sPanel3->Title->setText(FormText("ClosePriceTitle", "平仓价"));

    // The side captions come from the text table and replace the built-in ones after FormCreate.
    StartListening();
    const QString sell = GetText("Sell", "卖出");
    const QString buy = GetText("Buy", "买入");
    for (QComboBox* c : { cmbBS, cmbBS2 }) {
        c->setItemText(0, sell);
        c->setItemText(1, buy);
    }
    SetPage(pgClose);
}

// Null when there is no product list or the symbol is not in it; callers then fall back to 4
// decimals or skip the step.
TProductItem* TfrmOrderSellDlgEx::product() const
{
    TProductItem* p = nullptr;
    if (Products())
        Products()->FindProduct(m_symbol, p);
    return p;
}

// The position is looked up again by bill number so that its floating profit and remaining
// quantity stay current.
void TfrmOrderSellDlgEx::refreshPosition()
{
    CopyBill(App() ? App()->Positions : nullptr, m_position.BillId, m_position);
}

// Returns false, leaving the dialog unfilled, when the bill number is not among the positions.
// Only a close listens for receipts, because only a close is answered by one; the stop/limit
// change gets its answer from a blocking call.
bool TfrmOrderSellDlgEx::Prepare(const std::string& BillId, bool Close)
{
    setWindowTitle(QString::fromStdString(
        FormatS(FormText("CaptionBill", "Order # %s").toStdString(), { GbkToUtf8(BillId) })));
    if (!CopyBill(App() ? App()->Positions : nullptr, BillId, m_position))
        return false;
    fill();
    if (Close)
        receiveReceipts();
    SetPage(Close ? pgClose : pgStopLimit);
    return true;
}

bool TfrmOrderSellDlgEx::ShowClosePosition(const std::string& BillId)
{
    if (!Prepare(BillId, true))
        return false;
    return exec() == QDialog::Accepted;
}

bool TfrmOrderSellDlgEx::ShowModifyPosition(const std::string& BillId)
{
    if (!Prepare(BillId, false))
        return false;
    return exec() == QDialog::Accepted;
}

void TfrmOrderSellDlgEx::fill()
{
    const TCustBillItem& b = m_position;
    m_symbol = b.Symbol;
    TProductItem* p = product();
    const int digit = p ? p->Digit : 4;
    if (p) {
        lblProName->setText(fromGbk(p->sName));
        edtStop->SetPrecision(p->Digit, 1.0);
        edtLimit->SetPrecision(p->Digit, 1.0);
        edtStopHint->setText(DistanceHint("距离当前价格 ", *p, p->StopPips));
        edtLimitHint->setText(DistanceHint("距离当前价格 ", *p, p->LimitPips));
    }
    lblCustId->setText(fromGbk(b.CustId));
    lblCustId2->setText(fromGbk(b.CustId));
    edtBillId->setText(fromGbk(b.BillId));
    edtBillId2->setText(fromGbk(b.BillId));
    sEdit1->setText(QString::fromStdString(FormatPrice(2, false, "", b.MTMpl)));
    cmbBS->setCurrentIndex(b.itype == kSell ? 0 : 1);
    cmbBS2->setCurrentIndex(b.itype == kSell ? 0 : 1);

    // The quantity lists count in lots of the customer's factor. With factor 0.1 and 7 units still
    // open, both lists get 7 units offered as 0.7 lots.
    const double factor = LotFactorOf(Customer());
    const int openQty = b.Qty - b.CloseQty;
    FillQtyBoxes(
        Trading() ? Trading()->Company : nullptr, factor, openQty, factor * openQty, { cmbQty, cmbQty2 });
    edtAmount->setText(QString::number(b.Amount - b.CloseAmount));

    const QString open = QString::fromStdString(FormatPrice(digit, false, "", b.OpenPrice));
    edtOpenPrice->setText(open);
    edtOpenPrice2->setText(open);
    // Set the values before the boxes: a checked box with an empty edit
    // would propose a price of its own.
    edtStop->setValue(b.Stop);
    edtLimit->setValue(b.Limit);
    chbStop->setChecked(b.Stop != 0);
    chbLimit->setChecked(b.Limit != 0);
    edtStop->setEnabled(b.Stop != 0);
    edtLimit->setEnabled(b.Limit != 0);

    // The panel takes its colours from the position's side.
    sPanel3->SetSideColors(b.itype != kSell);
    showClosePrice();
}

void TfrmOrderSellDlgEx::showClosePrice()
{
    TProductItem* p = product();
    if (!p)
        return;
    // The argument is true for a buy position; BidOrAsk decides which side of the quote that
    // means.
    const double price = p->BidOrAsk(m_position.itype == kBuy);
    lblTickCaption->setText(QString::fromStdString(FormatAmount(p->Digit, false, "", price)));
    sPanel3->ShowPrice(price, p->Digit);
}

// The tick's contents are not used; every tick re-reads the position and the product's current
// quote.
void TfrmOrderSellDlgEx::UpdateTick(TTickUpdateObserver*, const TTickRec&)
{
    refreshPosition();
    showClosePrice();
    sEdit1->setText(QString::fromStdString(FormatPrice(2, false, "", m_position.MTMpl)));
}

// The Amount field follows only cmbQty, whichever list or side box fired: lots times the product's
// DAmount, truncated.
void TfrmOrderSellDlgEx::qtyChanged()
{
    TProductItem* p = product();
    if (!p)
        return;
    const double lots = LotsOfQtyText(cmbQty->currentText().toStdString());
    edtAmount->setText(QString::number(TruncQty(lots * p->DAmount)));
}

// A price is proposed only when the box is being checked, the product is known and the edit is
// still 0, so a value already there is kept. Example: a buy at Bid 1.2345 with 4 decimals and
// StopPips 30 gets a stop of 1.2345 - 0.0030 = 1.2315; with LimitPips 50 its limit becomes 1.2395.
void TfrmOrderSellDlgEx::boxChecked(TOrderSpinEdit* Edit, bool On, bool Stop)
{
    Edit->setEnabled(On);
    TProductItem* p = product();
    if (!On || !p || Edit->value() != 0)
        return;
    const double pip = std::pow(10.0, -p->Digit);
    const double away = pip * (Stop ? p->StopPips : p->LimitPips);
    const bool buy = m_position.itype == kBuy;
    const double from = buy ? p->Bid : p->Ask;
    // A buy's stop lies below the price it closes at and its limit above; a
    // sell's the other way round.
    Edit->setValue(buy == Stop ? from - away : from + away);
}

// An unchecked box sends 0, meaning no stop or limit.
void TfrmOrderSellDlgEx::SubmitStopLimit()
{
    TProductItem* p = product();
    const int digit = p ? p->Digit : 4;
    // The edits show the product's decimals; compare and send what they show.
    const double stop = chbStop->isChecked() ? RoundToDecimals(edtStop->value(), digit) : 0;
    const double limit = chbLimit->isChecked() ? RoundToDecimals(edtLimit->value(), digit) : 0;
    // Nothing changed: the dialog closes as rejected and sends nothing.
    if (stop == m_position.Stop && limit == m_position.Limit) {
        done(QDialog::Rejected);
        return;
    }
    // Old marks are cleared first; at most one edit is marked again, the first one that fails.
    SetMarked(edtStop, false);
    SetMarked(edtLimit, false);
    if (p) {
        // Only a new, nonzero value is checked against the product's bounds, so clearing a price
        // or keeping the old one is never refused here.
        if (stop != m_position.Stop && stop != 0
            && !CloseBound(*p, m_position.itype, TBoundKind::Stop).Accepts(stop)) {
            SetMarked(edtStop, true);
            return;
        }
        if (limit != m_position.Limit && limit != 0
            && !CloseBound(*p, m_position.itype, TBoundKind::Limit).Accepts(limit)) {
            SetMarked(edtLimit, true);
            return;
        }
    }
    TCustBillItem changed;
    changed.Assign(m_position);
    changed.Stop = stop;
    changed.Limit = limit;
    std::string err;
    // ModifyOrder blocks; the wait cursor covers it and is restored before any message is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = Trading() && Trading()->ModifyOrder(changed, err);
    QApplication::restoreOverrideCursor();
    // On failure the server's text is shown and the dialog stays open so the user can edit and try
    // again.
    if (!ok) {
        ShowInfo(this, err);
        return;
    }
    // The Result fields describe the change to the caller after the dialog is accepted.
    ResultText = "订单修改";
    ResultQty = m_position.Qty;
    ResultPrice = m_position.OpenPrice;
    done(QDialog::Accepted);
}

void TfrmOrderSellDlgEx::ClosePosition()
{
    // A click on the price panel while any other page is shown, such as the wait page after a
    // send, sends nothing.
    if (Page() != pgClose)
        return;
    const double factor = LotFactorOf(Customer());
    TCustBillItem& r = m_request;
    // The request starts as a copy of the position. It then drops the position's id and bill
    // number, takes the opposite side, and points back at the position through RefBillId.
    r.Assign(m_position);
    r.FId = 0;
    r.BillId.clear();
    r.stype = kStypeClose;
    r.itype = m_position.itype == kSell ? kBuy : kSell;
    // The chosen lots go back to units through the customer's factor: 0.5 lots with factor 0.1
    // gives about 5, then truncated.
    r.Qty = static_cast<int32_t>(TruncQty(LotsOfQtyText(cmbQty->currentText().toStdString()) / factor));
    r.CloseQty = 0;
    // The contract amount is the unit count times the position's UnitSize, truncated; for 5 units
    // of size 1000 it is 5000.
    r.Amount = static_cast<int32_t>(Trunc(static_cast<double>(r.Qty) * r.UnitSize));
    r.CloseAmount = 0;
    r.RefBillId = m_position.BillId;
    sendOneWay(&TClientTrading::SendCloseOrder, r);
}

void TfrmOrderSellDlgEx::DoOrderReceipt(const TOrderReceipt& Receipt)
{
    // A rejected receipt is handled and shown by showRejected, and nothing more is done here.
    if (showRejected(Receipt))
        return;
    TProducts* products = Products();
    // Without a product list the lots show as 0 and the name falls back to the raw symbol.
    auto lotsOf = [&](int32_t Amount) {
        const double l = products ? products->AmountToLots(m_position.Symbol, Amount) : 0;
        return QString::fromStdString(FormatAmount(2, true, "", l));
    };
    const std::string name
        = products ? GbkToUtf8(products->ProductName(m_position.Symbol)) : m_position.Symbol;
    const QString side = m_position.itype == kSell ? GetText("Sell", "卖出") : GetText("Buy", "买入");
    // The text repeats the position's side, lots, name and open price, then gives the lots just
    // closed and the price from the receipt.
    const std::string text = FormatS(
        FormText("ReceiptText", "%s #%s \n%s %s %s 于价位: %s 成功\n平仓 %s 于价位 %s").toStdString(),
        { FormText("ReceiptMarket", "市价订单").toStdString(), GbkToUtf8(Receipt.BillId), side.toStdString(),
            lotsOf(m_position.Amount).toStdString(), name, GeneralNumber(m_position.OpenPrice),
            lotsOf(m_request.Amount).toStdString(), GeneralNumber(Receipt.Price) });
    showDone(QString::fromStdString(text));
}

} // namespace zeb
