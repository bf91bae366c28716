#include "Public/Log.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

namespace zeb {

namespace {

std::string logFileName()
{
    std::string exe(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    exe.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (exe.empty())
        exe = "zeb";
    std::size_t slash = exe.rfind('/');
    std::size_t dot = exe.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        exe.resize(dot);
    return exe + ".log";
}

} // namespace

void WriteLog(std::string_view Msg)
{
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::FILE* f = std::fopen(logFileName().c_str(), "ab");
    if (!f)
        return;
    std::fprintf(f, "%s;%.*s\r\n", stamp, static_cast<int>(Msg.size()), Msg.data());
    std::fclose(f);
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
