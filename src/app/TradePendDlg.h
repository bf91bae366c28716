#pragma once
// TfrmTradePendDlg: one pending order; deletes it or changes its stop-loss
// and take-profit, both answered by the server before the call returns.

#include "app/TradeBaseDlg.h"

#include "model/Records.h"

#include <string>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace zeb {

class TOrderSpinEdit;

class TfrmTradePendDlg : public TfrmTradeBaseDlg {
    Q_OBJECT
public:
    explicit TfrmTradePendDlg(QWidget* Parent = nullptr);

    // Throws std::runtime_error("not Found Bill") for a bill that is not a
    // pending order. True for the OK result, with the outputs set.
    bool ShowPendingOrderDialog(const std::string& BillId, std::string& OutBillId, std::string& OutText,
        int32_t& OutQty, double& OutPrice);
    // The same without running modally.
    void Prepare(const std::string& BillId);

    void ModifyOrder();
    void DeleteOrder();

    double StopBound() const { return m_stopBound; }
    double LimitBound() const { return m_limitBound; }
    const TCustBillItem& Order() const { return m_order; }
    std::string ResultText; // UTF-8
    int32_t ResultQty = 0;
    double ResultPrice = 0;

    QGroupBox* gbOrder;
    QComboBox* cmbBS2;
    QLineEdit* edtOpenPrice;
    TOrderSpinEdit* edtStop2;
    TOrderSpinEdit* edtLimit2;
    QLineEdit* edtStopHint;
    QLineEdit* edtLimitHint;
    QPushButton* btnDelete;
    QPushButton* btnModify;
    QPushButton* btnCancel;

protected:
    void ProductChanged() override;

private:
    void fill();
    bool check();
    void keepResult(const char* Text);

    // A copy: the list's bill may be replaced by a push while the dialog
    // waits for a reply, and a rejected change must leave it as it was.
    TCustBillItem m_order;
    double m_stopBound = 0;
    double m_limitBound = 0;
};

} // namespace zeb
