/*
 * Implements the new-order dialog: a market tab that opens at the current quote when a side's
 * price panel is clicked, and a pending tab that places an entry order at a chosen price. Prepare
 * registers the dialog for receipts, loads the symbol's product into the spin edits, quantity
 * lists and price panels, and picks the tab; ticks then refresh the quotes. SubmitOrder builds
 * m_request from the current tab, checks its prices against the product's bounds, marking the
 * offending field, and sends it one way. DoOrderReceipt turns the receipt into the done or the
 * failed page.
 */
#include "app/OrderNewDlgEx.h"

#include "app/AppState.h"
#include "app/AppWidgets.h"
#include "app/OrderDlgTools.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/PriceMath.h"
#include "model/Products.h"
#include "model/TickContainer.h"
#include "net/ClientTrading.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace zeb {

// The subclass's page names must equal the base's numbers, since showPage, closeEvent and reject
// work with the base's constants.
static_assert(TfrmOrderNewDlgEx::pgWait == TfrmOrderDlgBase::kWaitPage
    && TfrmOrderNewDlgEx::pgDone == TfrmOrderDlgBase::kDonePage
    && TfrmOrderNewDlgEx::pgFail == TfrmOrderDlgBase::kFailPage);

TfrmOrderNewDlgEx::TfrmOrderNewDlgEx(QWidget* Parent)
    : TfrmOrderDlgBase(QStringLiteral("TfrmOrderNewDlgEx"), Parent)
{
    setWindowTitle(u8("订单"));
    // The tabs are added before addResultPages, and connectHandlers runs once every widget it
    // connects exists.
    createMarketPage();
    PageControl1->addTab(tsMarket, u8("市价开仓"));
    createPendingPage();
    PageControl1->addTab(tsPending, u8("委托开仓"));
    addResultPages();
    connectHandlers();

    FormCreate();
    TranslateItems(Resources(), cmbPendType, {});
    // showAccount fills the quantity lists before any product is known; SetPage opens the market
    // tab until Prepare chooses one.
    showAccount();
    SetPage(pgMarket);
}

void TfrmOrderNewDlgEx::createMarketPage()
{
    tsMarket = named(new QWidget, "tsMarket");
    auto* g = new QGridLayout(tsMarket);
    cmbQty = named(new QComboBox(tsMarket), "cmbQty");
    edtAmount = readOnlyEdit(tsMarket, "edtAmount");
    sEdit1 = readOnlyEdit(tsMarket, "sEdit1");
    // On the market page, stop and limit take grid rows 3 and 4, and each hint spans one column.
    addStopLimitRows(g, 3, 1, "", chbStop, chbLimit, edtStop, edtLimit, edtStopHint, edtLimitHint);
    lblCustId2 = named(new QLabel(tsMarket), "lblCustId2");
    addField(g, 0, "lblQty", "手数：", cmbQty);
    addField(g, 1, "lblAmount", "交易量：", edtAmount);
    g->addWidget(caption(tsMarket, "lblMargin", "要求已付预付款:"), 2, 0);
    // Both sides of the margin ("1,204.80 / 1,205.00 CNY") need the hint column too.
    g->addWidget(sEdit1, 2, 1, 1, 2);
    addField(g, 5, "lblAccount", "账户：", lblCustId2);

    // A side's price panel over a captioned label (the high under the
    // sell side, the low under the buy side).
    auto priceColumn = [](TPricePanel* Panel, QLabel* Caption, QLabel* Value) {
        auto* row = new QHBoxLayout;
        row->addWidget(Caption);
        row->addWidget(Value);
        auto* column = new QVBoxLayout;
        column->addWidget(Panel);
        column->addLayout(row);
        return column;
    };
    auto* prices = new QHBoxLayout;
    sPanel3 = named(new TPricePanel(tsMarket), "sPanel3");
    sPanel3->SetSideColors(false);
    lblHigh = named(new QLabel(tsMarket), "lblHigh");
    prices->addLayout(priceColumn(sPanel3, caption(tsMarket, "lblHighCap", "最高:"), lblHigh));
    sPanel4 = named(new TPricePanel(tsMarket), "sPanel4");
    sPanel4->SetSideColors(true);
    lblLow = named(new QLabel(tsMarket), "lblLow");
    prices->addLayout(priceColumn(sPanel4, caption(tsMarket, "lblLowCap", "最低"), lblLow));
    // The price columns sit in column 3 across rows 0 to 5 and take the spare width.
    g->addLayout(prices, 0, 3, 6, 1);
    g->setColumnStretch(3, 1);
}

void TfrmOrderNewDlgEx::createPendingPage()
{
    tsPending = named(new QWidget, "tsPending");
    auto* g = new QGridLayout(tsPending);
    rbSell = named(new QRadioButton(tsPending), "rbSell");
    rbBuy = named(new QRadioButton(tsPending), "rbBuy");
    cmbPendType = named(new QComboBox(tsPending), "cmbPendType");
    cmbPendType->addItems({ u8("止盈"), u8("止损") });
    edtStopLimit = named(new TOrderSpinEdit(tsPending), "edtStopLimit");
    edtStopLimitHint = readOnlyEdit(tsPending, "edtStopLimitHint");
    cmbQty2 = named(new QComboBox(tsPending), "cmbQty2");
    edtAmount2 = readOnlyEdit(tsPending, "edtAmount2");
    // The pending page's set gets the suffix "2" and rows 5 and 6; the buttons take row 7 across
    // three columns.
    addStopLimitRows(g, 5, 1, "2", chbStop2, chbLimit2, edtStop2, edtLimit2, edtStopHint2, edtLimitHint2);
    lblTickCaption = named(new QLabel(tsPending), "lblTickCaption");
    btnSubmit = named(new QPushButton(u8("提交"), tsPending), "btnSubmit");
    btnCancel = named(new QPushButton(u8("取消"), tsPending), "btnCancel");
    auto* sides = new QHBoxLayout;
    sides->addWidget(rbSell);
    sides->addWidget(rbBuy);
    sides->addStretch();
    g->addLayout(sides, 0, 0, 1, 2);
    g->addWidget(lblTickCaption, 0, 2);
    addField(g, 1, "lblPendType", "类型：", cmbPendType);
    addField(g, 2, "lblStopLimit", "价格：", edtStopLimit);
    g->addWidget(edtStopLimitHint, 2, 2);
    addField(g, 3, "lblQty2", "手数：", cmbQty2);
    addField(g, 4, "lblAmount2", "交易量：", edtAmount2);
    addButtonRow(g, 7, 3, { btnSubmit, btnCancel });
}

void TfrmOrderNewDlgEx::connectHandlers()
{
    connect(cmbQty, &QComboBox::currentIndexChanged, this, [this] { qtyChanged(); });
    connect(cmbQty2, &QComboBox::currentIndexChanged, this, [this] { qty2Changed(); });
    // Each check box switches its spin edit on and off, starting from the disabled state
    // addStopLimitRows sets.
    connect(chbStop, &QCheckBox::toggled, edtStop, &QWidget::setEnabled);
    connect(chbLimit, &QCheckBox::toggled, edtLimit, &QWidget::setEnabled);
    connect(chbStop2, &QCheckBox::toggled, edtStop2, &QWidget::setEnabled);
    connect(chbLimit2, &QCheckBox::toggled, edtLimit2, &QWidget::setEnabled);
    connect(rbSell, &QRadioButton::clicked, this, [this] { pendSideChanged(); });
    connect(rbBuy, &QRadioButton::clicked, this, [this] { pendSideChanged(); });
    // m_pendTypeHandler lets pendSideChanged reset the type without this handler running as well.
    connect(cmbPendType, &QComboBox::currentIndexChanged, this, [this] {
        if (m_pendTypeHandler)
            pendTypeChanged();
    });
    // The left panel sells and the right panel buys; a click submits at once, with no further
    // question.
    sPanel3->OnClick = [this] { SubmitOrder(kSell); };
    sPanel4->OnClick = [this] { SubmitOrder(kBuy); };
    connect(
        btnSubmit, &QPushButton::clicked, this, [this] { SubmitOrder(rbSell->isChecked() ? kSell : kBuy); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

void TfrmOrderNewDlgEx::showAccount()
{
    const QString sell = GetText("Sell", "卖出");
    const QString buy = GetText("Buy", "买入");
    sPanel3->Title->setText(sell);
    sPanel4->Title->setText(buy);
    rbSell->setText(sell);
    rbBuy->setText(buy);
    // Sell is the side the pending tab starts on.
    rbSell->setChecked(true);
    TCustomerItem* cust = Customer();
    if (cust) {
        lblCustId->setText(fromGbk(cust->CustId));
        lblCustId2->setText(fromGbk(cust->CustId));
    }
    StartListening();
    m_request.Leverage = cust ? cust->Leverage : 0;
    m_request.CustId = cust ? cust->CustId : std::string();

    const double factor = LotFactorOf(cust);
    // The default quantity is scaled by the lot factor before the entry is selected: DefaultQty 2
    // with factor 0.1 selects 0.2 lots. MaxQty 0 keeps every entry.
    FillQtyBoxes(Trading() ? Trading()->Company : nullptr, factor, 0, (cust ? cust->DefaultQty : 0) * factor,
        { cmbQty, cmbQty2 });
}

int TfrmOrderNewDlgEx::entryPageAfterFailure() const
{
    // A failed market request returns to the market tab; a failed entry order of either type
    // returns to the pending tab.
    return m_request.stype == kStypeMarket ? pgMarket : pgPending;
}

TProductItem* TfrmOrderNewDlgEx::product() const
{
    TProductItem* p = nullptr;
    // The product is looked up again on every call, so no pointer to it is kept between events;
    // m_hasProduct skips the search for a symbol that was not found.
    if (m_hasProduct && Products())
        Products()->FindProduct(m_symbol, p);
    return p;
}

double TfrmOrderNewDlgEx::lots(const QComboBox* List) const
{
    return LotsOfQtyText(List->currentText().toStdString());
}

void TfrmOrderNewDlgEx::Prepare(const std::string& Symbol, bool Pending)
{
    receiveReceipts();
    loadSymbol(Symbol);
    SetPage(Pending ? pgPending : pgMarket);
}

bool TfrmOrderNewDlgEx::ShowMarketOrder(const std::string& Symbol)
{
    Prepare(Symbol, false);
    return exec() == QDialog::Accepted;
}

bool TfrmOrderNewDlgEx::ShowPendingOrder(const std::string& Symbol)
{
    Prepare(Symbol, true);
    return exec() == QDialog::Accepted;
}

void TfrmOrderNewDlgEx::loadSymbol(const std::string& Symbol)
{
    m_symbol = Symbol;
    TProductItem* found = nullptr;
    // For a symbol without a product, the fields stay as they are, product() returns null and
    // every handler returns early.
    m_hasProduct = Products() && Products()->FindProduct(Symbol, found) && found;
    TProductItem* p = product();
    if (!p)
        return;
    lblProName->setText(fromGbk(p->sName));
    // pip is one unit of the last decimal: Digit 5 gives 0.00001, and StopPips 30 then makes
    // 0.0003 both the stop distance and its spin minimum.
    const double pip = std::pow(10.0, -p->Digit);
    for (TOrderSpinEdit* e : { edtStop, edtStop2 }) {
        e->SetPrecision(p->Digit, 1.0);
        e->SpinMin = pip * p->StopPips;
        e->setValue(pip * p->StopPips);
    }
    for (TOrderSpinEdit* e : { edtLimit, edtLimit2 }) {
        e->SetPrecision(p->Digit, 1.0);
        e->SpinMin = pip * p->LimitPips;
        e->setValue(pip * p->LimitPips);
    }
    edtStopLimit->SetPrecision(p->Digit, 1.0);
    // The pending price starts HangPips above the bid.
    edtStopLimit->setValue(p->Bid + pip * p->HangPips);
    // The quantity handlers are called directly, since the lists were filled with their signals
    // blocked and before the product was known.
    qtyChanged();
    qty2Changed();
    lblTickCaption->setText(QuoteCaption(p->Digit, p->Bid, p->Ask));
    sPanel3->ShowPrice(p->Bid, p->Digit);
    sPanel4->ShowPrice(p->Ask, p->Digit);
    // The day's high and low travel with the quotes: the symbol's latest
    // record gives them; only before any quote do Bid and Ask stand in.
    double high = p->Bid;
    double low = p->Ask;
    TSymbolTicks* ticks = nullptr;
    TTickRec last;
    if (App() && App()->TickContainer && App()->TickContainer->FindSymbol(m_symbol, ticks) && ticks
        && ticks->LastTick(last) && last.High != 0 && last.Low != 0) {
        high = last.High;
        low = last.Low;
    }
    lblHigh->setText(QString::fromStdString(FormatPrice(p->Digit, false, "", high)));
    lblLow->setText(QString::fromStdString(FormatPrice(p->Digit, false, "", low)));
    edtStopHint->setText(DistanceHint("距离当前价格 ", *p, p->StopPips));
    edtLimitHint->setText(DistanceHint("距离当前价格 ", *p, p->LimitPips));
    edtStopHint2->setText(DistanceHint("距离委托价 ", *p, p->StopPips));
    edtLimitHint2->setText(DistanceHint("距离委托价 ", *p, p->LimitPips));
    edtStopLimitHint->setText(DistanceHint("距离当前价格 ", *p, p->HangPips));
}

void TfrmOrderNewDlgEx::UpdateTick(TTickUpdateObserver*, const TTickRec& Tick)
{
    TProductItem* p = product();
    // Ticks of other symbols are ignored. The tick's high and low are shown as they come, without
    // the check for 0 that loadSymbol makes.
    if (!p || Tick.SymbolView() != m_symbol)
        return;
    lblTickCaption->setText(QuoteCaption(p->Digit, Tick.Bid, Tick.Ask));
    sPanel3->ShowPrice(Tick.Bid, p->Digit);
    sPanel4->ShowPrice(Tick.Ask, p->Digit);
    lblHigh->setText(QString::fromStdString(FormatPrice(p->Digit, false, "", Tick.High)));
    lblLow->setText(QString::fromStdString(FormatPrice(p->Digit, false, "", Tick.Low)));
}

void TfrmOrderNewDlgEx::qtyChanged()
{
    TProductItem* p = product();
    if (!p)
        return;
    // units is lots × DAmount, truncated: 0.3 lots of 100000 gives 30000.
    const int64_t units = showUnits(*p, cmbQty, edtAmount);
    // What the position will take once it is open, by the rule and in the
    // currency of its own margin. The rule does not depend on the side; both
    // sides stay in the text that users know.
    TCustomerItem* cust = Customer();
    const double margin = MarginOf(static_cast<double>(units), cust ? cust->Leverage : 0, *p);
    // The margin is shown with two decimals, and the same figure fills both sides of the text.
    const QString m = QString::fromStdString(FormatAmount(2, false, "", margin));
    sEdit1->setText(
        m + " / " + m + (cust && !cust->Currency.empty() ? " " + fromGbk(cust->Currency) : QString()));
    // A text wider than the field must show its start, not its end.
    sEdit1->setCursorPosition(0);
}

void TfrmOrderNewDlgEx::qty2Changed()
{
    if (TProductItem* p = product())
        showUnits(*p, cmbQty2, edtAmount2);
}

int64_t TfrmOrderNewDlgEx::showUnits(const TProductItem& Product, const QComboBox* List, QLineEdit* Amount)
{
    // TruncQty keeps a product such as 2.9999999999999996 from falling to 2.
    const int64_t units = TruncQty(lots(List) * Product.DAmount);
    Amount->setText(QString::fromStdString(FormatAmount(0, false, "", static_cast<double>(units))));
    return units;
}

void TfrmOrderNewDlgEx::pendSideChanged()
{
    if (!product())
        return;
    // A new side starts as "止盈", with the entry price moved to that type's
    // side of the market.
    m_pendTypeHandler = false;
    cmbPendType->setCurrentIndex(0);
    m_pendTypeHandler = true;
    pendTypeChanged();
}

void TfrmOrderNewDlgEx::pendTypeChanged()
{
    TProductItem* p = product();
    if (!p)
        return;
    // Only a price of 0, or one on the wrong side of the market for its type, is moved; a valid
    // price stays. Example, sell limit with Bid 1.2000 and hang 0.0010: an entry of 1.2005 lies
    // below 1.2010 and becomes 1.2010, while 1.2050 stays.
    const double hang = std::pow(10.0, -p->Digit) * p->HangPips;
    const double e = edtStopLimit->value();
    const bool limit = cmbPendType->currentIndex() == 0;
    double want = e;
    if (rbSell->isChecked()) {
        if (limit && (e == 0 || e < p->Bid + hang))
            want = p->Bid + hang;
        else if (!limit && (e == 0 || e > p->Bid - hang))
            want = p->Bid - hang;
    } else {
        if (limit && (e == 0 || e > p->Ask - hang))
            want = p->Ask - hang;
        else if (!limit && (e == 0 || e < p->Ask + hang))
            want = p->Ask + hang;
    }
    // The value is set only when it changes.
    if (want != e)
        edtStopLimit->setValue(want);
}

void TfrmOrderNewDlgEx::buildRequest(int Side, bool Market)
{
    // SubmitOrder calls this only after a product was found, so p is not null here.
    TProductItem* p = product();
    TCustomerItem* cust = Customer();
    const double factor = LotFactorOf(cust);
    TCustBillItem& r = m_request;
    r.Symbol = p->Symbol;
    r.CustId = cust ? cust->CustId : std::string();
    r.itype = Side;
    if (Market) {
        r.stype = kStypeMarket;
    } else {
        r.OpenPrice = RoundToDecimals(edtStopLimit->value(), p->Digit);
        // Price is the side's current quote, and the entry type follows from where OpenPrice lies
        // against it: for a buy, above is a stop entry and below a limit entry; for a sell it is
        // the reverse. A buy at 1.2050 with a quote of 1.2000 is a stop entry.
        r.Price = p->BidOrAsk(Side == kSell);
        if (Side == kBuy)
            r.stype = r.OpenPrice > r.Price ? kStypeStopEntry : kStypeLimitEntry;
        else
            r.stype = r.OpenPrice > r.Price ? kStypeLimitEntry : kStypeStopEntry;
    }
    r.dUnit = p->dUnit;
    // UnitSize is the units of one lot-factor step, and Qty counts those steps: 0.3 lots with
    // factor 0.1 gives Qty 3 and an Amount of 3 × UnitSize.
    r.UnitSize = static_cast<int32_t>(Trunc(factor * p->DAmount));
    r.Leverage = cust ? cust->Leverage : 0;
    r.Qty = static_cast<int32_t>(TruncQty(lots(Market ? cmbQty : cmbQty2) / factor));
    r.Amount = static_cast<int32_t>(Trunc(static_cast<double>(r.Qty) * r.UnitSize));
    if (Market) {
        // A market order opens at its side's quote and closes at the other side's.
        r.OpenPrice = p->BidOrAsk(Side == kSell);
        r.ClosePrice = p->BidOrAsk(Side == kBuy);
    }
    // Stop and limit are entered as distances from the entry price; the
    // prices are kept to the product's decimals so that one on the bound
    // stays on it.
    const bool stopOn = Market ? chbStop->isChecked() : chbStop2->isChecked();
    const bool limitOn = Market ? chbLimit->isChecked() : chbLimit2->isChecked();
    const double stopDist = (Market ? edtStop : edtStop2)->value();
    const double limitDist = (Market ? edtLimit : edtLimit2)->value();
    // A sell's stop lies above its entry and its limit below, and a buy's the other way round: a
    // sell at 1.2000 with a stop distance of 0.0030 gets a stop at 1.2030.
    const double sign = Side == kSell ? 1.0 : -1.0;
    r.Stop = stopOn ? RoundToDecimals(r.OpenPrice + sign * stopDist, p->Digit) : 0;
    r.Limit = limitOn ? RoundToDecimals(r.OpenPrice - sign * limitDist, p->Digit) : 0;
    r.usedMrg = MarginOf(r.Amount, r.Leverage, *p);
    r.State = Market ? kBillOpen : kBillPending;
}

bool TfrmOrderNewDlgEx::checkRequest(bool Market)
{
    // Marks from the previous attempt are cleared first. The check stops at the first bad field,
    // so at most one field is marked.
    for (QWidget* e : { static_cast<QWidget*>(edtStop), static_cast<QWidget*>(edtLimit),
             static_cast<QWidget*>(edtStopLimit), static_cast<QWidget*>(edtStop2),
             static_cast<QWidget*>(edtLimit2) })
        SetMarked(e, false);
    TProductItem* p = product();
    const TCustBillItem& r = m_request;
    if (Market) {
        // Market stop and limit are checked against the side's OpenBound; a price of 0 means none
        // is set, and it passes.
        if (r.Stop != 0 && !OpenBound(*p, r.itype, TBoundKind::Stop).Accepts(r.Stop)) {
            SetMarked(edtStop, true);
            return false;
        }
        if (r.Limit != 0 && !OpenBound(*p, r.itype, TBoundKind::Limit).Accepts(r.Limit)) {
            SetMarked(edtLimit, true);
            return false;
        }
        return true;
    }
    const TBoundKind entry = r.stype == kStypeStopEntry ? TBoundKind::Stop : TBoundKind::Limit;
    // The entry price must be within the pending bound of its own entry type; 0 is refused.
    if (r.OpenPrice == 0 || !PendingBound(*p, r.itype, entry).Accepts(r.OpenPrice)) {
        SetMarked(edtStopLimit, true);
        return false;
    }
    const double pip = std::pow(10.0, -p->Digit);
    const bool buy = r.itype == kBuy;
    if (r.Stop != 0) {
        // Pending stop and limit bounds are measured from the entry price, not from the market: a
        // buy entry of 1.2000 with StopPips 20 at Digit 4 gives a bound of 1.1980. TPriceBound
        // gets opposite flags for the stop and for the limit.
        const double b = buy ? RoundToDecimals(r.OpenPrice - pip * p->StopPips, p->Digit)
                             : RoundToDecimals(r.OpenPrice + pip * p->StopPips, p->Digit);
        if (!TPriceBound { b, !buy }.Accepts(r.Stop)) {
            SetMarked(edtStop2, true);
            return false;
        }
    }
    if (r.Limit != 0) {
        const double b = buy ? RoundToDecimals(r.OpenPrice + pip * p->LimitPips, p->Digit)
                             : RoundToDecimals(r.OpenPrice - pip * p->LimitPips, p->Digit);
        if (!TPriceBound { b, buy }.Accepts(r.Limit)) {
            SetMarked(edtLimit2, true);
            return false;
        }
    }
    return true;
}

void TfrmOrderNewDlgEx::SubmitOrder(int Side)
{
    // Nothing is sent from a result page or without a product; the current tab, not the caller,
    // decides between market and pending.
    if (!product() || (Page() != pgMarket && Page() != pgPending))
        return;
    const bool market = Page() == pgMarket;
    buildRequest(Side, market);
    // When the check fails, the tab stays open with the field marked and nothing is sent.
    if (!checkRequest(market))
        return;
    sendOneWay(&TClientTrading::SendNewOrder, m_request);
}

void TfrmOrderNewDlgEx::DoOrderReceipt(const TOrderReceipt& Receipt)
{
    // A rejected receipt shows the failed page. Otherwise the text is built from m_request, and
    // only the bill number and price come from the receipt.
    if (showRejected(Receipt))
        return;
    const TCustBillItem& r = m_request;
    const bool market = r.stype == kStypeMarket;
    const bool sell = r.itype == kSell;
    std::string key;
    // The key picks the language text of the order kind: Sell or Buy for a market order, the ES
    // keys for a stop entry and the EL keys for every other entry.
    if (market)
        key = sell ? "Sell" : "Buy";
    else if (r.stype == kStypeStopEntry)
        key = sell ? "SellES" : "BuyES";
    else
        key = sell ? "SellEL" : "BuyEL";
    const std::string orderText = GetText(key, "").toStdString();
    // Without Products the lots are 0 and the name falls back to the symbol.
    const double lotsValue = Products() ? Products()->AmountToLots(r.Symbol, r.Amount) : 0;
    const std::string name = Products() ? GbkToUtf8(Products()->ProductName(r.Symbol)) : r.Symbol;
    const QString kind
        = market ? FormText("ReceiptMarket", "市价订单") : FormText("ReceiptPending", "委托订单");
    // The six %s are filled in order: order kind, bill number, side text, lots with two decimals,
    // product name and price.
    const std::string text
        = FormatS(FormText("ReceiptText", "%s #%s \n%s %s %s \n于价位: %s 成功").toStdString(),
            { kind.toStdString(), GbkToUtf8(Receipt.BillId), orderText, FormatAmount(2, true, "", lotsValue),
                name, GeneralNumber(Receipt.Price) });
    showDone(QString::fromStdString(text));
}

} // namespace zeb
