#pragma once
// The debug log: one text file next to the program ("<program>.log"), one
// entry a line in the form "%s;%s\r\n" (local date and time, message). It is
// always on. An entry that cannot be written is dropped: logging never
// disturbs its caller.

#include <cstdarg>
#include <string_view>

namespace zeb {

void WriteLog(std::string_view Msg);
// printf-style formatting ("%s", "%d" ...).
void WriteLogFmt(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace zeb
