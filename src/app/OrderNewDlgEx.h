#pragma once
// TfrmOrderNewDlgEx: a new position at market or a pending stop or limit
// entry order for one symbol. Orders are one-way; the result comes later as a
// receipt, so the dialog has a waiting page and two result pages.

#include "app/OrderDlgTools.h"

#include "model/Records.h"

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zeb {

class TfrmOrderNewDlgEx : public TfrmOrderDlgBase {
    Q_OBJECT
public:
    explicit TfrmOrderNewDlgEx(QWidget* Parent = nullptr);

    enum TPage { pgMarket, pgPending, pgWait, pgDone, pgFail };

    // Register as the service's order dialog, load the symbol, show the page
    // and run modally; true for the OK result.
    bool ShowMarketOrder(const std::string& Symbol);
    bool ShowPendingOrder(const std::string& Symbol);
    // The same without running modally (the caller shows the dialog).
    void Prepare(const std::string& Symbol, bool Pending);

    void SetPage(TPage Page) { showPage(Page); }
    TPage Page() const { return static_cast<TPage>(page()); }
    // Side 0 sell, 1 buy.
    void SubmitOrder(int Side);
    const TCustBillItem& Request() const { return m_request; }
    const std::string& Symbol() const { return m_symbol; }

    void UpdateTick(TTickUpdateObserver* Sender, const TTickRec& Tick) override;
    void DoOrderReceipt(const TOrderReceipt& Receipt) override;

    // The two entry pages, tabs of PageControl1.
    QWidget* tsMarket;
    QWidget* tsPending;
    // Market page.
    QComboBox* cmbQty;
    QLineEdit* edtAmount;
    QLineEdit* sEdit1;
    QCheckBox* chbStop;
    QCheckBox* chbLimit;
    TOrderSpinEdit* edtStop;
    TOrderSpinEdit* edtLimit;
    QLineEdit* edtStopHint;
    QLineEdit* edtLimitHint;
    TPricePanel* sPanel3; // sell at Bid
    TPricePanel* sPanel4; // buy at Ask
    QLabel* lblHigh;
    QLabel* lblLow;
    QLabel* lblCustId2;
    // Pending page.
    QRadioButton* rbSell;
    QRadioButton* rbBuy;
    QComboBox* cmbPendType; // 0 "止盈", 1 "止损"
    TOrderSpinEdit* edtStopLimit;
    QLineEdit* edtStopLimitHint;
    QComboBox* cmbQty2;
    QLineEdit* edtAmount2;
    QCheckBox* chbStop2;
    QCheckBox* chbLimit2;
    TOrderSpinEdit* edtStop2;
    TOrderSpinEdit* edtLimit2;
    QLineEdit* edtStopHint2;
    QLineEdit* edtLimitHint2;
    QLabel* lblTickCaption;
    QPushButton* btnSubmit;
    QPushButton* btnCancel;

protected:
    int entryPageAfterFailure() const override;

private:
    void createMarketPage();
    void createPendingPage();
    void connectHandlers();
    // Captions of the sides, the account, the quantity lists; starts listening
    // to quotes.
    void showAccount();
    void loadSymbol(const std::string& Symbol);
    void qtyChanged();
    void qty2Changed();
    void pendSideChanged();
    void pendTypeChanged();
    void buildRequest(int Side, bool Market);
    bool checkRequest(bool Market);
    double lots(const QComboBox* List) const;
    // The units the lots of List stand for, shown in Amount.
    int64_t showUnits(const TProductItem& Product, const QComboBox* List, QLineEdit* Amount);
    TProductItem* product() const;

    std::string m_symbol;
    bool m_hasProduct = false;
    TCustBillItem m_request;
    bool m_pendTypeHandler = true;
};

} // namespace zeb
