/*
 * Gives one test a fresh temporary folder and points ZEB_HOME at it for the object's lifetime. The
 * constructor creates the folder with mkdtemp, remembers any earlier ZEB_HOME and sets the new
 * one. The destructor restores or unsets the variable, then removes the folder and everything in
 * it, ignoring errors. Path, Write, Read and Exists take names relative to the folder.
 */
#pragma once
// A fresh folder used as the program's folder (ZEB_HOME) for one test.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace zeb::test {

class TempHome {
public:
    TempHome()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zeb-test-XXXXXX").string();
        // If mkdtemp fails, the folder name is empty and ZEB_HOME is set to an empty string.
        m_dir = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
        const char* old = std::getenv("ZEB_HOME");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        ::setenv("ZEB_HOME", m_dir.c_str(), 1);
    }
    ~TempHome()
    {
        if (m_hadOld)
            ::setenv("ZEB_HOME", m_old.c_str(), 1);
        else
            ::unsetenv("ZEB_HOME");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Copying is disabled so that only one object restores the variable and removes the folder.
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Dir() const { return m_dir; }
    std::string Path(std::string_view Name) const { return m_dir + "/" + std::string(Name); }
    void Write(std::string_view Name, std::string_view Bytes) const
    {
        std::ofstream(Path(Name), std::ios::binary) << Bytes;
    }
    std::string Read(std::string_view Name) const
    {
        std::ifstream in(Path(Name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(std::string_view Name) const { return std::filesystem::exists(Path(Name)); }

private:
    std::string m_dir;
    std::string m_old;
    bool m_hadOld = false;
};

} // namespace zeb::test
