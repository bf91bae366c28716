#pragma once
// TfrmCustRegister: registration of a practice account. Checks the fields in
// order, connects, sends the new customer record and shows the identifier
// the server gave it.

#include "app/BaseDlgEx.h"

#include <array>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zeb {

class TfrmCustRegister : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    explicit TfrmCustRegister(QWidget* Parent = nullptr);

    // Modal; the new account identifier (GBK) when Edit8 is not blank,
    // otherwise empty.
    std::string Execute();

    // Submit: false when a field failed its check or the registration failed.
    bool BitBtn1Click();

    QLineEdit* Edit1; // name
    QLineEdit* Edit2; // identity card number
    QLineEdit* Edit3; // area
    QLineEdit* Edit4; // telephone
    QLineEdit* Edit5; // mobile
    QLineEdit* Edit6; // e-mail
    QLineEdit* Edit7; // address
    QLineEdit* Edit8; // account, read-only
    QLineEdit* Edit9; // password, read-only
    // Label1..Label9 belong to Edit1..Edit9.
    std::array<QLabel*, 10> Labels {};
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};

} // namespace zeb
