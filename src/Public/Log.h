#pragma once
// The debug log: one text file in the program's folder (GetExeDir, which
// follows ZEB_HOME), named like the program with the extension ".log". One
// entry a line in the form "%s;%s\r\n": the local date and time as
// "yyyy-mm-dd hh:nn:ss", then the message. No header, no size limit, always
// on; created readable by its owner only. The file stays open and every
// entry is one append of a whole line, so entries from several threads or
// from two instances of the program do not interleave. An entry
// that cannot be written is dropped: logging never disturbs its caller. Safe
// to call from any thread.
//
// Never log a password or a password digest: the digest logs in as well.

#include <cstdarg>
#include <string_view>

namespace zeb {

void WriteLog(std::string_view Msg);
// printf-style formatting ("%s", "%d" ...).
void WriteLogFmt(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace zeb
