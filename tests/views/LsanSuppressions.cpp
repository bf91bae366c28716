// Leaks inside the font and platform libraries that Qt loads, which the
// sanitizer would otherwise report at exit. Built into the test program so
// that it holds however the test is started.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libfreetype\n"
           "leak:libdbus\n"
           "leak:libglib\n"
           "leak:libQt6Gui\n"
           "leak:libQt6Core\n"
           "leak:libQt6Widgets\n";
}
