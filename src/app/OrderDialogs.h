#pragma once
// The order dialogs as the main window opens them: a new market or pending
// order for a symbol, the close and stop/limit dialogs of an open position,
// and the pending-order dialog.

#include "app/Explorer.h"

namespace zeb {

TOrderDialogHooks OrderDialogs();

} // namespace zeb
