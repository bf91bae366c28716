#pragma once
// "客户出入金": the deposit and withdrawal page in an embedded browser.

#include <QDialog>
#include <QSize>

class QUrl;
class QWebEngineView;

namespace zeb {

class TfrmFundPage : public QDialog {
    Q_OBJECT
public:
    // The size the bank's confirmation page ("SendData.asp") is laid out for.
    static constexpr QSize kSendDataSize { 990, 650 };

    explicit TfrmFundPage(QWidget* Parent = nullptr);
    void Navigate(const QString& Url);
    QWebEngineView* wbMain;

private:
    void pageLoaded(bool Ok);
};

// Called before the application object exists (the engine shares OpenGL
// contexts with Qt); from then on the main window's deposit page opens here.
void InstallFundPageBrowser();

} // namespace zeb
