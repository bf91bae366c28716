#pragma once
// TfrmOrderSellDlgEx: one open position. Closes it, wholly or in part, at
// market (a one-way request answered by a receipt), or changes its stop-loss
// and take-profit (answered at once).

#include "app/OrderDlgTools.h"

#include "model/Records.h"

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zeb {

class TfrmOrderSellDlgEx : public TfrmOrderDlgBase {
    Q_OBJECT
public:
    explicit TfrmOrderSellDlgEx(QWidget* Parent = nullptr);

    enum TPage { pgClose, pgStopLimit, pgWait, pgDone, pgFail };

    // False without showing anything when the bill is not an open position.
    bool ShowClosePosition(const std::string& BillId);
    bool ShowModifyPosition(const std::string& BillId);
    // The same without running modally; false for an unknown bill.
    bool Prepare(const std::string& BillId, bool Close);

    void SetPage(TPage Page) { showPage(Page); }
    TPage Page() const { return static_cast<TPage>(page()); }
    void ClosePosition();
    void SubmitStopLimit();

    void UpdateTick(TTickUpdateObserver* Sender, const TTickRec& Tick) override;
    void DoOrderReceipt(const TOrderReceipt& Receipt) override;

    // For the caller after a stop/limit change.
    std::string ResultText; // UTF-8
    int32_t ResultQty = 0;
    double ResultPrice = 0;
    const TCustBillItem& CloseRequest() const { return m_request; }
    const TCustBillItem& Position() const { return m_position; }

    QWidget* tsClose;
    QWidget* tsStopLimit;
    // Close at market.
    QLineEdit* edtBillId;
    QComboBox* cmbBS;
    QLineEdit* edtOpenPrice;
    QLineEdit* sEdit1;
    QComboBox* cmbQty;
    QLineEdit* edtAmount;
    QLabel* lblTickCaption;
    TPricePanel* sPanel3;
    // Stop/limit.
    QLineEdit* edtBillId2;
    QComboBox* cmbBS2;
    QComboBox* cmbQty2;
    QLineEdit* edtOpenPrice2;
    QCheckBox* chbStop;
    QCheckBox* chbLimit;
    TOrderSpinEdit* edtStop;
    TOrderSpinEdit* edtLimit;
    QLineEdit* edtStopHint;
    QLineEdit* edtLimitHint;
    QLabel* lblCustId2;
    QPushButton* btnSubmit;
    QPushButton* btnCancel;

protected:
    int entryPageAfterFailure() const override { return pgClose; }

private:
    void fill();
    void showClosePrice();
    void qtyChanged();
    // A box checked over an empty edit proposes a price (Stop: the stop edit).
    void boxChecked(TOrderSpinEdit* Edit, bool On, bool Stop);
    TProductItem* product() const;
    // Refreshes the copy of the position from the list, when it is still there.
    void refreshPosition();

    // A copy, not a reference: a push handled inside the message loop may
    // replace or delete the list's bill while the dialog is open.
    TCustBillItem m_position;
    TCustBillItem m_request;
    std::string m_symbol;
};

} // namespace zeb
