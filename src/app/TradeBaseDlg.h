#pragma once
// TfrmTradeBaseDlg: the frame of a trading dialog: a product selector, a type
// selector, a live quote caption and a page control with hidden tabs whose
// first page holds the quantity list and the amount.

#include "app/BaseDlgEx.h"

#include <string>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace zeb {

class TProductItem;
class TCompParamItem;

class TfrmTradeBaseDlg : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    explicit TfrmTradeBaseDlg(const QString& Name, QWidget* Parent = nullptr);

    // Selects the product item of Symbol and runs the product change.
    void SelectSymbol(const std::string& Symbol);
    const std::string& SelectedSymbol() const { return m_symbol; }
    // The selected product and its company parameter, looked up afresh.
    TProductItem* Product() const;
    TCompParamItem* CompParam() const { return m_compParam; }

    void UpdateTick(TTickUpdateObserver* Sender, const TTickRec& Tick) override;

    QComboBox* cmbPro;
    QComboBox* cmbType;
    QLabel* lblTickCaption;
    QTabWidget* PageControl1;
    QWidget* tsPage1;
    QGridLayout* Page1Layout; // derived dialogs add their fields below row 1
    QComboBox* cmbQty;
    QLineEdit* edtAmount;

protected:
    // Call after the derived widgets exist (FormCreate runs inside).
    void CreateTradeBase();
    virtual void ProductChanged() { }
    void showQuote();

private:
    void productChanged();

    std::vector<std::string> m_symbols; // in the order of cmbPro's items
    std::string m_symbol;
    TCompParamItem* m_compParam = nullptr;
};

} // namespace zeb
