#pragma once
// The terminal's window flow once the application data module exists: the
// login dialog, then the main window and the message loop.

namespace zeb {

class TAppDM;

// Runs the login dialog; after a successful login creates the main window
// and runs the message loop until it ends. Returns the process exit code.
int RunTerminal(TAppDM& DM);

} // namespace zeb
