/*
 * Builds the practice-account registration form from a table of fields, checks the entries in a
 * fixed order when Submit is pressed, and sends them as a new customer record through the trading
 * service. Texts leave Qt as UTF-8 and are converted to GBK before they go into the record or a
 * message box. The identifier the server returns is converted back to UTF-8 for display. Execute
 * runs the dialog modally and reads the identifier from Edit8, which BitBtn1Click fills only after
 * a successful registration.
 */
#include "app/CustRegister.h"

#include "app/AppState.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/Records.h"
#include "net/ClientTrading.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace zeb {

namespace {

QString u8(const char* Utf8)
{
    return QString::fromUtf8(Utf8);
}

std::string toGbk(const QString& S)
{
    return Utf8ToGbk(S.toStdString());
}

void setTextColor(QWidget* W, const QColor& C)
{
    QPalette p = W->palette();
    p.setColor(QPalette::WindowText, C);
    W->setPalette(p);
}

} // namespace

TfrmCustRegister::TfrmCustRegister(QWidget* Parent)
    : TfrmBaseDlgEx(QStringLiteral("TfrmCustRegister"), Parent)
{
    setWindowTitle(u8("Customer Register"));
    auto* grid = new QGridLayout;
    struct TField {
        int N;
        const char* Caption;
        int MaxLen;
        QLineEdit** Edit;
    };
    // Listed in grid order, not by number. N names the label and edit (Label1/Edit1 and so on) and
    // indexes Labels. A MaxLen of 0 makes the edit read-only; these are the two fields filled from
    // the server's answer.
    const TField fields[] = {
        { 1, "名称:", 15, &Edit1 },
        { 3, "地区:", 20, &Edit3 },
        { 2, "身份证号:", 18, &Edit2 },
        { 6, "E-mail:", 30, &Edit6 },
        { 7, "地址:", 100, &Edit7 },
        { 4, "电话:", 20, &Edit4 },
        { 5, "手机：", 20, &Edit5 },
        { 8, "帐号ID", 0, &Edit8 },
        { 9, "密码", 0, &Edit9 },
    };
    int row = 0;
    for (const TField& f : fields) {
        auto* l = new QLabel(u8(f.Caption), this);
        l->setObjectName(QStringLiteral("Label%1").arg(f.N));
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Edit%1").arg(f.N));
        if (f.MaxLen > 0)
            e->setMaxLength(f.MaxLen);
        else
            e->setReadOnly(true);
        Labels[f.N] = l;
        *f.Edit = e;
        // Five rows per pair of columns. For example, entry 7 (the account field) goes to grid row
        // 7 % 5 = 2, in columns (7 / 5) * 2 = 2 and 3.
        grid->addWidget(l, row % 5, (row / 5) * 2);
        grid->addWidget(e, row % 5, (row / 5) * 2 + 1);
        ++row;
    }
    BitBtn1 = new QPushButton(u8("提交"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton(u8("取消"), this);
    BitBtn2->setObjectName("BitBtn2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addStretch(1);
    lay->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

std::string TfrmCustRegister::Execute()
{
    exec();
    const QString id = Edit8->text().trimmed();
    // A cancelled or failed registration leaves Edit8 empty, and the caller then gets an empty
    // string.
    return id.isEmpty() ? std::string() : toGbk(id);
}

bool TfrmCustRegister::BitBtn1Click()
{
    // Every label goes back to the dialog's text colour, so only the field that fails on this
    // attempt stays red.
    for (QLabel* l : Labels)
        if (l)
            setTextColor(l, palette().color(QPalette::WindowText));

    auto notBlank = [](const QString& S) { return !S.trimmed().isEmpty(); };
    auto idCard = [](const QString& S) { return IsIdCardNumber(S.toStdString()); };
    auto phone = [](const QString& S) { return IsPhoneNumber(S.toStdString()); };
    // Checked in form order. The first failing field turns its label red, takes the focus and
    // stops the submission, so later fields are not checked until it passes.
    const struct {
        int N;
        QLineEdit* Edit;
        std::function<bool(const QString&)> Check;
    } checks[] = {
        { 1, Edit1, notBlank },
        { 3, Edit3, notBlank },
        { 2, Edit2, idCard },
        { 6, Edit6, notBlank },
        { 7, Edit7, notBlank },
        { 4, Edit4, phone },
        { 5, Edit5, phone },
    };
    for (const auto& c : checks) {
        if (!c.Check(c.Edit->text())) {
            setTextColor(Labels[c.N], Qt::red);
            c.Edit->setFocus();
            return false;
        }
    }

    TAppState* app = App();
    if (!app || !app->Trading)
        return false;
    // The guard's destructor restores the cursor on every return below, including the failure
    // paths.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;

    std::string err;
    if (!app->PrepareRegistration(err)) {
        ShowInfo(this, err);
        return false;
    }
    TCustomerItem cust;
    // Cleared so that a non-empty CustId after RegisterCustomer can only have come from the
    // server.
    cust.CustId.clear();
    cust.FirstName = toGbk(Edit1->text().trimmed());
    // itype 0 is the value the main window's caption shows as a practice account.
    cust.itype = 0;
    cust.IDCard = toGbk(Edit2->text().trimmed());
    cust.Area = toGbk(Edit3->text().trimmed());
    cust.Address = toGbk(Edit7->text().trimmed());
    cust.Tel = toGbk(Edit4->text().trimmed());
    cust.Mobile = toGbk(Edit5->text().trimmed());
    cust.Email = toGbk(Edit6->text().trimmed());
    cust.bCanFund = 1;
    cust.bCanTrade = 1;
    app->Trading->SetConnected(true);
    err.clear();
    // A reported success without an identifier counts as a failure, since there would be no
    // account to show.
    if (!app->Trading->RegisterCustomer(cust, err) || cust.CustId.empty()) {
        ShowInfo(this, Utf8ToGbk(GetText("RegistCustFailed", "注册账户失败,请稍后再试.").toStdString()));
        return false;
    }
    const QString id = QString::fromStdString(GbkToUtf8(cust.CustId));
    Edit8->setText(id);
    // The same identifier fills the password field and both %s of the success text.
    Edit9->setText(id);
    const std::string text
        = FormatS(GetText("RegistCustSuccess", "注册账户成功, 登录名: %s  密码: %s").toStdString(),
            { id.toStdString(), id.toStdString() });
    ShowInfo(this, Utf8ToGbk(text));
    // Disabled so the record cannot be submitted a second time while accept closes the dialog.
    BitBtn1->setEnabled(false);
    accept();
    return true;
}

} // namespace zeb
