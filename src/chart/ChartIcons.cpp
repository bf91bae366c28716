#include "ChartIcons.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE names a function of the global namespace.
static void initIconResource()
{
    Q_INIT_RESOURCE(icons);
}

namespace zeb {

void InitChartIcons()
{
    static std::once_flag once;
    std::call_once(once, initIconResource);
}

} // namespace zeb
