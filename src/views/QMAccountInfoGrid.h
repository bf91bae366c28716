#pragma once
// The account summary: name, balance, equity, frozen, profit, margins and
// risk rate, under one title across both columns.

#include "views/QMColGrid.h"

namespace zeb {

class TCustomerItem;

class TQMAccountInfoGrid : public TQMColGrid {
    Q_OBJECT
public:
    static constexpr int kRows = 8;

    explicit TQMAccountInfoGrid(QWidget* Parent = nullptr);

    // Not owned.
    void SetAccount(TCustomerItem* Account);
    TCustomerItem* Account() const { return m_account; }
    // Rewrites the name and the values.
    void RefreshValues();
    // The text of the title row.
    QString TitleText() const { return m_title; }

    void ApplyStyle() override;
    void SetTitles() override;

private:
    void writeValues();

    TCustomerItem* m_account = nullptr;
    QString m_title;
};

} // namespace zeb
