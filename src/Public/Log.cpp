#include "Public/Log.h"

#include "Public/Utils.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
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

// The open log file. The program's folder can change (ZEB_HOME) and the file
// can be removed or replaced while it is open, so it is opened again when the
// name or the file behind it is no longer the one opened.
class TLogFile {
public:
    ~TLogFile() { close(); }

    // False when the file cannot be opened.
    bool open(const std::string& Name)
    {
        struct stat st { };
        if (m_fd >= 0 && Name == m_name && ::stat(Name.c_str(), &st) == 0 && st.st_dev == m_dev
            && st.st_ino == m_ino)
            return true;
        close();
        m_fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
            close();
            return false;
        }
        m_name = Name;
        m_dev = st.st_dev;
        m_ino = st.st_ino;
        return true;
    }

    // One write a line: with O_APPEND the kernel puts each whole line at the
    // end of the file, so another process writing the same log cannot split
    // it. Nothing is buffered here, so every line is on disk once written.
    void writeLine(const std::string& Line)
    {
        ssize_t n = ::write(m_fd, Line.data(), Line.size());
        (void)n; // a short or failed write drops the entry
    }

private:
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_name.clear();
    }

    int m_fd = -1;
    std::string m_name;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
};

std::mutex g_logLock;

// Never destroyed: a static object may still log while the program ends.
TLogFile& logFile()
{
    static TLogFile* file = new TLogFile;
    return *file;
}

} // namespace

void WriteLog(std::string_view Msg)
{
    try {
        std::string line = FormatDateTime("yyyy/mm/dd hh:nn:ss", Now());
        line += ';';
        line.append(Msg);
        line += "\r\n";
        // The lock keeps entries of the news thread and the user-interface
        // thread from interleaving.
        std::lock_guard<std::mutex> guard(g_logLock);
        TLogFile& file = logFile();
        if (file.open(logFileName()))
            file.writeLine(line);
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
