#include "Public/Log.h"

#include "Public/Utils.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace zeb {

namespace {

// "<folder>\<program name without extension>.log" in the program's folder.
std::string logFileName()
{
    std::string exe = GetExeName();
    std::size_t slash = exe.find_last_of("/\\");
    std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    if (name.empty())
        name = "zeb";
    return NativePath(PathJoin({ GetExeDir(), name + ".log" }));
}

std::mutex g_logLock;

} // namespace

void WriteLog(std::string_view Msg)
{
    try {
        std::string line = FormatDateTime("yyyy/mm/dd hh:nn:ss", Now());
        line += ';';
        line.append(Msg);
        line += "\r\n";
        // The lock keeps entries of the news thread and the user-interface
        // thread from interleaving; O_APPEND keeps other processes' entries whole.
        std::lock_guard<std::mutex> guard(g_logLock);
        int fd = ::open(logFileName().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        ssize_t n = ::write(fd, line.data(), line.size());
        (void)n; // a short or failed write drops the entry
        ::close(fd);
    } catch (...) {
        // Logging never disturbs its caller.
    }
}

void WriteLogFmt(const char* Fmt, ...)
{
    va_list args;
    va_start(args, Fmt);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, Fmt, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, Fmt, args);
    va_end(args);
    WriteLog(text);
}

} // namespace zeb
