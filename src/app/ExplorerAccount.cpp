// The main window's account commands: the account dialogs, the two reports,
// the broadcast viewer, the about box, the fund pages and the desktop tools.

#include "app/AccountDialogs.h"
#include "app/AppState.h"
#include "app/Explorer.h"
#include "app/FundPages.h"

#include "Public/Utils.h"
#include "model/Records.h"
#include "model/SoftDistribution.h"
#include "net/ClientTrading.h"

#include <QAction>
#include <QApplication>
#include <QProcess>

namespace zeb {

// Creates the hidden broadcast viewer, lets mail changes pop it up, wires each account, report,
// about and fund action to its dialog or page, and enables the desktop tools only when they are
// found.
void TfrmExplorer::createAccountCommands()
{
    TAppState* app = App();
    // The viewer gets the trading service's mail list when a service exists, else nullptr; this
    // window is its Qt parent.
    dlgMessages = new TfrmMessages(app && app->Trading ? app->Trading->Mails : nullptr, this);
    dlgMessages->hide();
    if (app && app->Trading)
        app->Trading->OnMailsChanged = [this](TClientTrading* T) {
            // The viewer shows only when at least one mail exists; a missing or empty list leaves
            // it hidden.
            if (T->Mails && T->Mails->Count() > 0) {
                dlgMessages->ShowLast();
                dlgMessages->show();
            }
        };

    connect(actAccountInfo, &QAction::triggered, this, [this] {
        TfrmAccountInfo dlg(this);
        dlg.exec();
    });
    connect(actAccountPwd, &QAction::triggered, this, [this] {
        TfrmPassword dlg(this);
        dlg.exec();
    });
    // One helper serves both reports. Customer picks the dialog title (the caption of
    // actAccountRpt1 or actAccountRpt2) and which App report runs; a cancelled dialog, or no App,
    // runs nothing.
    auto report = [this](bool Customer) {
        TfrmReportRange dlg(Customer ? actAccountRpt1->text() : actAccountRpt2->text(), this);
        if (dlg.exec() != QDialog::Accepted || !App())
            return;
        if (Customer)
            App()->ShowCustomerReport(dlg.DateFrom(), dlg.DateTo());
        else
            App()->ShowActivityReport(dlg.DateFrom(), dlg.DateTo());
    };
    connect(actAccountRpt1, &QAction::triggered, this, [report] { report(true); });
    connect(actAccountRpt2, &QAction::triggered, this, [report] { report(false); });
    connect(actAccountRpt3, &QAction::triggered, this, [this] {
        TfrmBalanceInterest dlg(this);
        dlg.exec();
    });
    connect(actSysMessages, &QAction::triggered, this, [this] {
        dlgMessages->ShowLast();
        dlgMessages->show();
        dlgMessages->raise();
    });
    connect(actSysAbout, &QAction::triggered, this, [this] {
        TfrmAbout dlg(App() ? App()->Distribution : nullptr, GetExeName(), this);
        dlg.exec();
    });
    connect(miPay, &QAction::triggered, this, [] { OpenFundPage(false); });
    connect(miPay2, &QAction::triggered, this, [] { OpenFundPage(true); });
    // These nine commands are enabled whatever the account; the fund items are refused later, when
    // OpenFundPage returns false.
    for (QAction* a : { actAccountInfo, actAccountPwd, actAccountRpt1, actAccountRpt2, actAccountRpt3,
             actSysMessages, actSysAbout, miPay, miPay2 })
        a->setEnabled(true);

    // Each tool path is looked up once here, and the lambdas capture it by value. An empty path
    // disables its menu item.
    const QString calc = FindCalculator(), editor = FindTextEditor();
    miCalc->setEnabled(!calc.isEmpty());
    miNotepad->setEnabled(!editor.isEmpty());
    connect(miCalc, &QAction::triggered, this, [calc] { QProcess::startDetached(calc, {}); });
    connect(miNotepad, &QAction::triggered, this, [editor] { QProcess::startDetached(editor, {}); });
}

bool TfrmExplorer::OpenFundPage(bool Custody)
{
    TAppState* app = App();
    // Nothing opens, and false is returned, without an application state, customer or
    // distribution, for a practice account, or when bCanFund is 0.
    if (!app || !app->Customer || !app->Distribution || app->Customer->itype == kPractice
        || app->Customer->bCanFund == 0)
        return false;
    const TSoftDistribution& d = *app->Distribution;
    const std::string& cust = app->Customer->CustId;
    QWidget* owner = QApplication::activeWindow();
    if (!Custody) {
        // CustPayType 0 shows CustPayUrl unchanged in the fund page. Any other value opens it in
        // the desktop browser after FundPageUrl combines it with the customer id.
        if (d.CustPayType == 0)
            ShowFundPage(owner, d.CustPayUrl);
        else
            OpenUrl(FundPageUrl(d.CustPayUrl, cust));
        return true;
    }
    if (d.TradeHost5B.empty())
        return false;
    // The tests run in order. TradeHost5 "2" wins outright; then a "0" in either field picks the
    // fund page, before a "1" in either picks the browser with the customer id. For example,
    // TradeHost4B "1" with TradeHost5 "0" shows the fund page. Any other pair returns false.
    if (d.TradeHost5 == "2")
        OpenUrl(d.TradeHost5B);
    else if (d.TradeHost4B == "0" || d.TradeHost5 == "0")
        ShowFundPage(owner, d.TradeHost5B);
    else if (d.TradeHost4B == "1" || d.TradeHost5 == "1")
        OpenUrl(FundPageUrl(d.TradeHost5B, cust));
    else
        return false;
    return true;
}

} // namespace zeb
