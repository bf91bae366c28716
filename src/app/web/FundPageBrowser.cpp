/*
 * A dialog that shows a web page in an embedded browser view filling its whole area. Navigate
 * loads a URL, and every finished load checks the address it ended on. A page whose address
 * contains "SendData.asp" gets the dialog resized to kSendDataSize and centred on its screen.
 * InstallFundPageBrowser sets a Qt attribute and registers a function that opens one modal dialog
 * for each URL it is given.
 */
#include "app/web/FundPageBrowser.h"

#include "app/FundPages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace zeb {

TfrmFundPage::TfrmFundPage(QWidget* Parent)
    : QDialog(Parent)
    , wbMain(new QWebEngineView(this))
{
    setObjectName("frmFundPage");
    setWindowTitle(QStringLiteral("客户出入金"));
    wbMain->setObjectName("wbMain");
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(wbMain);
    resize(800, 600);
    connect(wbMain, &QWebEngineView::loadFinished, this, &TfrmFundPage::pageLoaded);
}

void TfrmFundPage::Navigate(const QString& Url)
{
    wbMain->setUrl(QUrl::fromUserInput(Url));
}

void TfrmFundPage::pageLoaded(bool)
{
    // This runs after every load, including redirects, so the size only changes once the browser
    // has actually reached that page.
    if (!wbMain->url().toString().contains(QLatin1String("SendData.asp")))
        return;
    // Before the dialog is shown it may have no screen yet, so the primary screen is used instead.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) {
        // With no screen at all nothing can be centred on, so only the size is applied.
        resize(kSendDataSize);
        return;
    }
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, kSendDataSize, s->availableGeometry()));
}

void InstallFundPageBrowser()
{
    // Qt reads this attribute only before the application object is created, which is why this
    // function must run first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    SetFundPageShower([](QWidget* Parent, const QString& Url) {
        // A new dialog on the stack for each call, so nothing from one visit carries over to the
        // next.
        TfrmFundPage page(Parent);
        page.Navigate(Url);
        page.exec();
    });
}

} // namespace zeb
