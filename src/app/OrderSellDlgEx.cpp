#include "app/OrderSellDlgEx.h"

#include "app/AppState.h"
#include "app/OrderDlgTools.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/CustBills.h"
#include "model/PriceMath.h"
#include "model/Products.h"
#include "model/SYSResources.h"
#include "net/ClientTrading.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <mutex>

namespace zeb {

namespace {

QString u8(const char* Utf8)
{
    return QString::fromUtf8(Utf8);
}

QString fromGbk(const std::string& Gbk)
{
    return QString::fromStdString(GbkToUtf8(Gbk));
}

template <class W> W* named(W* Widget, const char* Name)
{
    Widget->setObjectName(u8(Name));
    return Widget;
}

QLineEdit* readOnlyEdit(QWidget* Parent, const char* Name)
{
    auto* e = named(new QLineEdit(Parent), Name);
    e->setReadOnly(true);
    return e;
}

QLabel* caption(QWidget* Parent, const char* Name, const char* Text)
{
    return named(new QLabel(u8(Text), Parent), Name);
}

} // namespace

TfrmOrderSellDlgEx::TfrmOrderSellDlgEx(QWidget* Parent)
    : TfrmBaseDlgEx(QStringLiteral("TfrmOrderSellDlgEx"), Parent)
{
    setWindowTitle(QStringLiteral("Order"));
    auto* root = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    lblProName = named(new QLabel(this), "lblProName");
    QFont hf = lblProName->font();
    hf.setPixelSize(16);
    hf.setBold(true);
    lblProName->setFont(hf);
    lblCustId = named(new QLabel(this), "lblCustId");
    header->addWidget(lblProName);
    header->addStretch();
    header->addWidget(lblCustId);
    root->addLayout(header);

    pnPages = named(new QStackedWidget(this), "pnPages");
    PageControl1 = named(new QTabWidget(pnPages), "PageControl1");
    pnPages->addWidget(PageControl1);
    root->addWidget(pnPages);

    tsClose = named(new QWidget, "tsClose");
    {
        auto* g = new QGridLayout(tsClose);
        edtBillId = readOnlyEdit(tsClose, "edtBillId");
        cmbBS = named(new QComboBox(tsClose), "cmbBS");
        cmbBS->addItems({ u8("卖出"), u8("买入") });
        cmbBS->setEnabled(false);
        edtOpenPrice = readOnlyEdit(tsClose, "edtOpenPrice");
        sEdit1 = readOnlyEdit(tsClose, "sEdit1");
        cmbQty = named(new QComboBox(tsClose), "cmbQty");
        edtAmount = readOnlyEdit(tsClose, "edtAmount");
        lblTickCaption = named(new QLabel(tsClose), "lblTickCaption");
        sPanel3 = named(new TPricePanel(tsClose), "sPanel3");
        sPanel3->Title->setText(u8("平仓价"));
        g->addWidget(caption(tsClose, "lblBillId", "订单号："), 0, 0);
        g->addWidget(edtBillId, 0, 1);
        g->addWidget(caption(tsClose, "lblBS", "买卖："), 1, 0);
        g->addWidget(cmbBS, 1, 1);
        g->addWidget(caption(tsClose, "lblOpenPrice", "开仓价："), 2, 0);
        g->addWidget(edtOpenPrice, 2, 1);
        g->addWidget(caption(tsClose, "lblProfit", "浮动盈亏:"), 3, 0);
        g->addWidget(sEdit1, 3, 1);
        g->addWidget(caption(tsClose, "lblQty", "平仓数量："), 4, 0);
        g->addWidget(cmbQty, 4, 1);
        g->addWidget(caption(tsClose, "lblAmount", "合约数："), 5, 0);
        g->addWidget(edtAmount, 5, 1);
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
        cmbBS2 = named(new QComboBox(tsStopLimit), "cmbBS2");
        cmbBS2->addItems({ u8("卖出"), u8("买入") });
        cmbBS2->setEnabled(false);
        cmbQty2 = named(new QComboBox(tsStopLimit), "cmbQty2");
        edtOpenPrice2 = readOnlyEdit(tsStopLimit, "edtOpenPrice2");
        chbStop = named(new QCheckBox(u8("止损"), tsStopLimit), "chbStop");
        chbLimit = named(new QCheckBox(u8("止盈"), tsStopLimit), "chbLimit");
        edtStop = named(new TOrderSpinEdit(tsStopLimit), "edtStop");
        edtLimit = named(new TOrderSpinEdit(tsStopLimit), "edtLimit");
        edtStop->setEnabled(false);
        edtLimit->setEnabled(false);
        edtStopHint = readOnlyEdit(tsStopLimit, "edtStopHint");
        edtLimitHint = readOnlyEdit(tsStopLimit, "edtLimitHint");
        lblCustId2 = named(new QLabel(tsStopLimit), "lblCustId2");
        btnSubmit = named(new QPushButton(u8("提交"), tsStopLimit), "btnSubmit");
        btnCancel = named(new QPushButton(u8("取消"), tsStopLimit), "btnCancel");
        g->addWidget(caption(tsStopLimit, "lblBillId2", "订单号："), 0, 0);
        g->addWidget(edtBillId2, 0, 1);
        g->addWidget(caption(tsStopLimit, "lblAccount2", "账户："), 0, 2);
        g->addWidget(lblCustId2, 0, 3);
        g->addWidget(caption(tsStopLimit, "lblBS2", "买卖："), 1, 0);
        g->addWidget(cmbBS2, 1, 1);
        g->addWidget(caption(tsStopLimit, "lblQty2", "手数："), 2, 0);
        g->addWidget(cmbQty2, 2, 1);
        g->addWidget(caption(tsStopLimit, "lblOpenPrice2", "开仓价："), 3, 0);
        g->addWidget(edtOpenPrice2, 3, 1);
        g->addWidget(chbStop, 4, 0);
        g->addWidget(edtStop, 4, 1);
        g->addWidget(edtStopHint, 4, 2, 1, 2);
        g->addWidget(chbLimit, 5, 0);
        g->addWidget(edtLimit, 5, 1);
        g->addWidget(edtLimitHint, 5, 2, 1, 2);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(btnSubmit);
        buttons->addWidget(btnCancel);
        g->addLayout(buttons, 6, 0, 1, 4);
    }
    PageControl1->addTab(tsStopLimit, u8("委托平仓"));

    tsWait = named(new QWidget, "tsWait");
    {
        auto* v = new QVBoxLayout(tsWait);
        v->addStretch();
        v->addWidget(caption(tsWait, "lblWait1", "请等待,订单正在处理..."), 0, Qt::AlignCenter);
        v->addWidget(caption(tsWait, "lblWait2", "请等待系统回应,可能需要等一会"), 0, Qt::AlignCenter);
        btnCancelOp = named(new QPushButton(u8("取消操作"), tsWait), "btnCancelOp");
        v->addWidget(btnCancelOp, 0, Qt::AlignCenter);
        v->addStretch();
    }
    tsDone = named(new QWidget, "tsDone");
    {
        auto* v = new QVBoxLayout(tsDone);
        lblDone = named(new QLabel(tsDone), "lblDone");
        lblDone->setAlignment(Qt::AlignCenter);
        btnDoneOk = named(new QPushButton(u8("确定"), tsDone), "btnDoneOk");
        v->addStretch();
        v->addWidget(lblDone);
        v->addWidget(btnDoneOk, 0, Qt::AlignCenter);
        v->addStretch();
    }
    tsFail = named(new QWidget, "tsFail");
    {
        auto* v = new QVBoxLayout(tsFail);
        lblFail = named(new QLabel(tsFail), "lblFail");
        lblFail->setAlignment(Qt::AlignCenter);
        lblFail->setWordWrap(true);
        btnFailOk = named(new QPushButton(u8("确定"), tsFail), "btnFailOk");
        v->addStretch();
        v->addWidget(lblFail);
        v->addWidget(btnFailOk, 0, Qt::AlignCenter);
        v->addStretch();
    }
    pnPages->addWidget(tsWait);
    pnPages->addWidget(tsDone);
    pnPages->addWidget(tsFail);

    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int Index) {
        if (m_page == pgClose || m_page == pgStopLimit)
            m_page = Index == 0 ? pgClose : pgStopLimit;
    });
    connect(cmbQty, &QComboBox::currentIndexChanged, this, [this] { qtyChanged(); });
    connect(cmbQty2, &QComboBox::currentIndexChanged, this, [this] { qtyChanged(); });
    connect(cmbBS, &QComboBox::currentIndexChanged, this, [this] { qtyChanged(); });
    connect(cmbBS2, &QComboBox::currentIndexChanged, this, [this] { qtyChanged(); });
    connect(chbStop, &QCheckBox::toggled, this, [this](bool On) { stopChecked(On); });
    connect(chbLimit, &QCheckBox::toggled, this, [this](bool On) { limitChecked(On); });
    sPanel3->OnClick = [this] { ClosePosition(); };
    connect(btnSubmit, &QPushButton::clicked, this, [this] { SubmitStopLimit(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(btnCancelOp, &QPushButton::clicked, this, [this] {
        if (AskYesNo(
                this, Utf8ToGbk("无法取消您的操作,系统已经接受你的请求,\n关闭这个窗口,并不会影响订单的执行")))
            done(QDialog::Rejected);
    });
    connect(btnDoneOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(btnFailOk, &QPushButton::clicked, this, [this] { SetPage(pgClose); });

    FormCreate();

    StartListening();
    const QString sell = GetText("Sell", "卖出");
    const QString buy = GetText("Buy", "买入");
    for (QComboBox* c : { cmbBS, cmbBS2 }) {
        c->setItemText(0, sell);
        c->setItemText(1, buy);
    }
    SetPage(pgClose);
}

TfrmOrderSellDlgEx::~TfrmOrderSellDlgEx()
{
    if (Trading() && Trading()->OrderDialog == this)
        Trading()->OrderDialog = nullptr;
}

TProductItem* TfrmOrderSellDlgEx::product() const
{
    TProductItem* p = nullptr;
    if (Products())
        Products()->FindProduct(m_symbol, p);
    return p;
}

void TfrmOrderSellDlgEx::refreshPosition()
{
    TCustBills* list = App() ? App()->Positions : nullptr;
    if (!list)
        return;
    std::lock_guard lock(list->Mutex());
    TCustBillItem* b = nullptr;
    if (list->FindBill(m_position.BillId, b) && b)
        m_position.Assign(*b);
}

bool TfrmOrderSellDlgEx::Prepare(const std::string& BillId, bool Close)
{
    setWindowTitle(QStringLiteral("Order # %1").arg(fromGbk(BillId)));
    TCustBills* list = App() ? App()->Positions : nullptr;
    if (!list)
        return false;
    {
        std::lock_guard lock(list->Mutex());
        TCustBillItem* b = nullptr;
        if (!list->FindBill(BillId, b) || !b)
            return false;
        m_position.Assign(*b);
    }
    fill();
    if (Close && Trading())
        Trading()->OrderDialog = this;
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
        edtStopHint->setText(u8("距离当前价格 ")
            + QString::fromStdString(FormatPrice(p->Digit, true, "", p->StopPips * p->dUnit)));
        edtLimitHint->setText(u8("距离当前价格 ")
            + QString::fromStdString(FormatPrice(p->Digit, true, "", p->LimitPips * p->dUnit)));
    }
    lblCustId->setText(fromGbk(b.CustId));
    lblCustId2->setText(fromGbk(b.CustId));
    edtBillId->setText(fromGbk(b.BillId));
    edtBillId2->setText(fromGbk(b.BillId));
    sEdit1->setText(QString::fromStdString(FormatPrice(2, false, "", b.MTMpl)));
    cmbBS->setCurrentIndex(b.itype == kSell ? 0 : 1);
    cmbBS2->setCurrentIndex(b.itype == kSell ? 0 : 1);

    const double factor = LotFactorOf(Customer());
    const int openQty = b.Qty - b.CloseQty;
    std::vector<std::string> qtys;
    FillOrderQtys(Trading() ? Trading()->Company : nullptr, factor, openQty, qtys);
    cmbQty->blockSignals(true);
    cmbQty2->blockSignals(true);
    cmbQty->clear();
    cmbQty2->clear();
    for (const std::string& q : qtys) {
        cmbQty->addItem(QString::fromStdString(q));
        cmbQty2->addItem(QString::fromStdString(q));
    }
    const int sel = IndexOfQty(qtys, factor * openQty);
    cmbQty->setCurrentIndex(sel);
    cmbQty2->setCurrentIndex(sel);
    cmbQty->blockSignals(false);
    cmbQty2->blockSignals(false);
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

    const bool buy = b.itype != kSell;
    if (buy)
        sPanel3->SetTitleColors("#4AB902", "#3D9503");
    else
        sPanel3->SetTitleColors("#FF0B00", "#CB214E");
    showClosePrice();
}

void TfrmOrderSellDlgEx::showClosePrice()
{
    TProductItem* p = product();
    if (!p)
        return;
    const double price = p->BidOrAsk(m_position.itype == kBuy);
    lblTickCaption->setText(QString::fromStdString(FormatAmount(p->Digit, false, "", price)));
    sPanel3->ShowPrice(price, p->Digit);
}

void TfrmOrderSellDlgEx::UpdateTick(TTickUpdateObserver*, const TTickRec&)
{
    refreshPosition();
    showClosePrice();
    sEdit1->setText(QString::fromStdString(FormatPrice(2, false, "", m_position.MTMpl)));
}

void TfrmOrderSellDlgEx::qtyChanged()
{
    TProductItem* p = product();
    if (!p)
        return;
    const double lots = LotsOfQtyText(cmbQty->currentText().toStdString());
    edtAmount->setText(QString::number(TruncQty(lots * p->DAmount)));
}

void TfrmOrderSellDlgEx::stopChecked(bool On)
{
    edtStop->setEnabled(On);
    TProductItem* p = product();
    if (!On || !p || edtStop->value() != 0)
        return;
    const double pip = std::pow(10.0, -p->Digit);
    edtStop->setValue(m_position.itype == kBuy ? p->Bid - pip * p->StopPips : p->Ask + pip * p->StopPips);
}

void TfrmOrderSellDlgEx::limitChecked(bool On)
{
    edtLimit->setEnabled(On);
    TProductItem* p = product();
    if (!On || !p || edtLimit->value() != 0)
        return;
    const double pip = std::pow(10.0, -p->Digit);
    edtLimit->setValue(m_position.itype == kBuy ? p->Bid + pip * p->LimitPips : p->Ask - pip * p->LimitPips);
}

void TfrmOrderSellDlgEx::SubmitStopLimit()
{
    TProductItem* p = product();
    const int digit = p ? p->Digit : 4;
    // The edits show the product's decimals; compare and send what they show.
    const double stop = chbStop->isChecked() ? RoundToDecimals(edtStop->value(), digit) : 0;
    const double limit = chbLimit->isChecked() ? RoundToDecimals(edtLimit->value(), digit) : 0;
    if (stop == m_position.Stop && limit == m_position.Limit) {
        done(QDialog::Rejected);
        return;
    }
    SetMarked(edtStop, false);
    SetMarked(edtLimit, false);
    if (p) {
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
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = Trading() && Trading()->ModifyOrder(changed, err);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowInfo(this, err);
        return;
    }
    ResultText = "订单修改";
    ResultQty = m_position.Qty;
    ResultPrice = m_position.OpenPrice;
    done(QDialog::Accepted);
}

void TfrmOrderSellDlgEx::ClosePosition()
{
    if (m_page != pgClose)
        return;
    const double factor = LotFactorOf(Customer());
    TCustBillItem& r = m_request;
    r.Assign(m_position);
    r.FId = 0;
    r.BillId.clear();
    r.stype = kStypeClose;
    r.itype = m_position.itype == kSell ? kBuy : kSell;
    r.Qty = static_cast<int32_t>(TruncQty(LotsOfQtyText(cmbQty->currentText().toStdString()) / factor));
    r.CloseQty = 0;
    r.Amount = static_cast<int32_t>(Trunc(static_cast<double>(r.Qty) * r.UnitSize));
    r.CloseAmount = 0;
    r.RefBillId = m_position.BillId;
    std::string err;
    if (Trading() && Trading()->SendCloseOrder(r, err))
        SetPage(pgWait);
    else
        showFailed(err);
}

void TfrmOrderSellDlgEx::showFailed(const std::string& TextGbk)
{
    lblFail->setText(fromGbk(TextGbk));
    SetPage(pgFail);
}

void TfrmOrderSellDlgEx::DoOrderReceipt(const TOrderReceipt& Receipt)
{
    if (!Receipt.Accepted()) {
        std::string text = TradeFailedText();
        if (Resources())
            text = Resources()->GetResCode("", Receipt.MessageId, text);
        showFailed(text);
        return;
    }
    TProducts* products = Products();
    auto lotsOf = [&](int32_t Amount) {
        const double l = products ? products->AmountToLots(m_position.Symbol, Amount) : 0;
        return QString::fromStdString(FormatAmount(2, true, "", l));
    };
    const std::string name
        = products ? GbkToUtf8(products->ProductName(m_position.Symbol)) : m_position.Symbol;
    const QString text = QStringLiteral("%1 #%2 \n%3 %4 %5 %6 %7 %8\n%9")
                             .arg(u8("市价订单"), fromGbk(Receipt.BillId),
                                 m_position.itype == kSell ? GetText("Sell", "卖出") : GetText("Buy", "买入"),
                                 lotsOf(m_position.Amount), QString::fromStdString(name), u8("于价位:"),
                                 QString::fromStdString(GeneralNumber(m_position.OpenPrice)), u8("成功"),
                                 u8("平仓 ") + lotsOf(m_request.Amount) + u8(" 于价位 ")
                                     + QString::fromStdString(GeneralNumber(Receipt.Price)));
    lblDone->setText(text);
    SetPage(pgDone);
}

void TfrmOrderSellDlgEx::SetPage(TPage Page)
{
    m_page = Page;
    switch (Page) {
    case pgClose:
    case pgStopLimit:
        pnPages->setCurrentWidget(PageControl1);
        PageControl1->setCurrentWidget(Page == pgClose ? tsClose : tsStopLimit);
        break;
    case pgWait:
        pnPages->setCurrentWidget(tsWait);
        break;
    case pgDone:
        pnPages->setCurrentWidget(tsDone);
        break;
    case pgFail:
        pnPages->setCurrentWidget(tsFail);
        break;
    }
}

void TfrmOrderSellDlgEx::closeEvent(QCloseEvent* Event)
{
    if (m_page == pgWait) {
        Event->ignore();
        return;
    }
    TfrmBaseDlgEx::closeEvent(Event);
}

void TfrmOrderSellDlgEx::reject()
{
    if (m_page == pgWait)
        return;
    TfrmBaseDlgEx::reject();
}

} // namespace zeb
