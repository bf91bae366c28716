#include "app/FundPages.h"

#include "Public/Codec.h"
#include "Public/Utils.h"

#include <utility>

namespace zeb {

namespace {

TFundPageShower& shower()
{
    static TFundPageShower s;
    return s;
}

} // namespace

void SetFundPageShower(TFundPageShower Shower)
{
    shower() = std::move(Shower);
}

bool HasFundPageShower()
{
    return static_cast<bool>(shower());
}

void ShowFundPage(QWidget* Parent, const std::string& UrlGbk)
{
    if (UrlGbk.empty())
        return;
    if (!shower()) {
        OpenUrl(UrlGbk);
        return;
    }
    // A copy: the page is modal, and whatever runs meanwhile may replace it.
    const TFundPageShower show = shower();
    show(Parent, QString::fromStdString(GbkToUtf8(UrlGbk)));
}

} // namespace zeb
