#pragma once
// The deposit and withdrawal page ("客户出入金") as the main window opens it.
// The embedded browser lives in its own library (app/web) so that only the
// terminal links the browser engine; it installs itself here at start-up.
// Without it the page opens in the desktop's browser.

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace zeb {

using TFundPageShower = std::function<void(QWidget* Parent, const QString& Url)>;
// An empty function restores the desktop's browser.
void SetFundPageShower(TFundPageShower Shower);
bool HasFundPageShower();
// Shows the page at the GBK address modally, as it is (no "%s" replaced).
void ShowFundPage(QWidget* Parent, const std::string& UrlGbk);

} // namespace zeb
