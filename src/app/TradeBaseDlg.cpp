/*
 * Provides the frame shared by trading dialogs: a product box, a type box, a bold quote caption,
 * and a tabbed page control whose tabs are hidden. CreateTradeBase fills the product box from the
 * active products and keeps m_symbols in the same item order. The index-change handler maps an
 * item to its symbol and runs productChanged. That method looks up the company parameter, redraws
 * the quote and then calls the derived class's ProductChanged. Tick updates only redraw the quote
 * caption.
 */
#include "app/TradeBaseDlg.h"

#include "app/OrderDlgTools.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/Products.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <mutex>

namespace zeb {

TfrmTradeBaseDlg::TfrmTradeBaseDlg(const QString& Name, QWidget* Parent)
    : TfrmBaseDlgEx(Name, Parent)
{
    setWindowTitle(QStringLiteral("frmTradeBaseDlg"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* lblPro = caption(this, "lblPro", "交易品种：");
    cmbPro = named(new QComboBox(this), "cmbPro");
    auto* lblType = caption(this, "lblType", "类型：");
    cmbType = named(new QComboBox(this), "cmbType");
    lblTickCaption = named(new QLabel(this), "lblTickCaption");
    QFont f = lblTickCaption->font();
    f.setBold(true);
    f.setPixelSize(14);
    lblTickCaption->setFont(f);
    top->addWidget(lblPro);
    top->addWidget(cmbPro);
    top->addWidget(lblType);
    top->addWidget(cmbType);
    top->addStretch();
    top->addWidget(lblTickCaption);
    root->addLayout(top);

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    // With the tab bar hidden, pages can be switched only by code, through setCurrentIndex.
    PageControl1->tabBar()->hide();
    tsPage1 = named(new QWidget, "tsPage1");
    Page1Layout = new QGridLayout(tsPage1);
    cmbQty = named(new QComboBox(tsPage1), "cmbQty");
    edtAmount = readOnlyEdit(tsPage1, "edtAmount");
    addField(Page1Layout, 0, "lblQty", "手数：", cmbQty);
    addField(Page1Layout, 1, "lblAmount", "交易量：", edtAmount);
    PageControl1->addTab(tsPage1, QString());
    root->addWidget(PageControl1);

    connect(cmbPro, &QComboBox::currentIndexChanged, this, [this](int Index) {
        // An index of -1, as when the box has no selection, maps to an empty symbol, so Product()
        // returns null.
        m_symbol
            = Index >= 0 && Index < static_cast<int>(m_symbols.size()) ? m_symbols[Index] : std::string();
        productChanged();
    });
}

void TfrmTradeBaseDlg::CreateTradeBase()
{
    FormCreate();
    PageControl1->setCurrentIndex(0);
    // Signals stay blocked while the box is filled, so adding items runs no product change.
    // Setting the index to -1 leaves nothing selected until SelectSymbol is called.
    cmbPro->blockSignals(true);
    m_symbols.clear();
    if (TProducts* products = Products()) {
        // The product list's mutex is held for the whole walk, so Count() and Items() see the same
        // list.
        std::lock_guard lock(products->Mutex());
        for (int i = 0; i < products->Count(); ++i) {
            const TProductItem* p = products->Items(i);
            // Only products whose State is 1 are offered.
            if (p->State != 1)
                continue;
            cmbPro->addItem(QString::fromStdString(GbkToUtf8(p->sName)));
            m_symbols.push_back(p->Symbol);
        }
    }
    cmbPro->setCurrentIndex(-1);
    cmbPro->blockSignals(false);
    StartListening();
}

void TfrmTradeBaseDlg::SelectSymbol(const std::string& Symbol)
{
    for (std::size_t i = 0; i < m_symbols.size(); ++i)
        if (m_symbols[i] == Symbol) {
            // When the item is already current, setCurrentIndex would emit no change signal, so
            // the product change is run directly.
            if (cmbPro->currentIndex() == static_cast<int>(i)) {
                productChanged();
            } else {
                cmbPro->setCurrentIndex(static_cast<int>(i));
            }
            return;
        }
    // A product that is closed is not in the list; the dialog still needs it.
    m_symbol = Symbol;
    productChanged();
}

TProductItem* TfrmTradeBaseDlg::Product() const
{
    // Starts at null and stays null when there is no product list, no symbol or no match.
    TProductItem* p = nullptr;
    if (Products() && !m_symbol.empty())
        Products()->FindProduct(m_symbol, p);
    return p;
}

void TfrmTradeBaseDlg::productChanged()
{
    // Cleared first, so a failed lookup cannot leave the previous product's parameter in place.
    // The lookup needs the company parameters and a customer.
    m_compParam = nullptr;
    TProducts* products = Products();
    if (products && products->CompParams() && Customer())
        products->CompParams()->FindCompParam(Customer()->CompId, m_symbol, m_compParam);
    showQuote();
    ProductChanged();
}

void TfrmTradeBaseDlg::showQuote()
{
    TProductItem* p = Product();
    if (!p)
        return;
    // Nothing is drawn when no product is selected, and the caption keeps its last text.
    lblTickCaption->setText(QuoteCaption(p->Digit, p->Bid, p->Ask));
}

void TfrmTradeBaseDlg::UpdateTick(TTickUpdateObserver*, const TTickRec&)
{
    showQuote();
}

} // namespace zeb
