// TAppDM without windows: the launcher update, the settings and the program
// entry's switches.

#include "../Public/TempHome.h"

#include "Public/Utils.h"
#include "app/AppDM.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared here so posix_spawn in runZeb hands the test's own environment to the child program.
extern char** environ;

using namespace zeb;
using namespace zeb::test;

namespace {

// Gives every server field its own value, so the tests below can tell descriptor values apart from
// CntConfig.ini values and built-in values.
void writeDescriptor(const TempHome& Home)
{
    TSoftDistribution d;
    d.TradeHost = "dist-trade";
    d.TradePort = 6001;
    d.TickPort = 6002;
    d.DataHost = "dist-data";
    d.DataPort = 6003;
    ASSERT_TRUE(d.SaveDistribution(Home.Path("Distribution.dst")));
}

TEST(LauncherUpdate, Table)
{
    struct Row {
        const char* Name;
        const char* NewFile; // nullptr: absent
        const char* OldExe;
        const char* ExpectedExe; // nullptr: absent afterwards
    };
    // Covers the four combinations of zebtum.new and zebtum.exe being present or absent, each in a
    // fresh TempHome.
    const Row rows[] = {
        { "new without exe is copied", "v2", nullptr, "v2" },
        { "new replaces exe", "v2", "v1", "v2" },
        { "no new leaves exe alone", nullptr, "v1", "v1" },
        { "nothing at all", nullptr, nullptr, nullptr },
    };
    for (const Row& r : rows) {
        TempHome home;
        if (r.NewFile)
            home.Write("zebtum.new", r.NewFile);
        if (r.OldExe)
            home.Write("zebtum.exe", r.OldExe);
        TAppDM::ApplyLauncherUpdate(home.Dir(), 0);
        EXPECT_EQ(home.Exists("zebtum.exe"), r.ExpectedExe != nullptr) << r.Name;
        if (r.ExpectedExe) {
            EXPECT_EQ(home.Read("zebtum.exe"), r.ExpectedExe) << r.Name;
        }
        EXPECT_EQ(home.Exists("zebtum.new"), r.NewFile != nullptr) << r.Name; // the .new file stays
    }
}

TEST(LauncherUpdate, FailedCopyIsIgnored)
{
    TempHome home;
    home.Write("zebtum.new", "v2");
    std::filesystem::create_directory(home.Path("zebtum.exe")); // cannot be replaced by a file
    // The directory named zebtum.exe makes the copy fail, and the only requirement is that no
    // exception leaves ApplyLauncherUpdate.
    EXPECT_NO_THROW(TAppDM::ApplyLauncherUpdate(home.Dir(), 0));
}

class AppDMTest : public testing::Test {
protected:
    void TearDown() override
    {
        // TAppDM reads DebugMode and can set ReportDesign, and both are globals, so they are reset
        // here to keep one test's values out of the next.
        DebugMode = false;
        ReportDesign = false;
    }
    TempHome m_home;
};

TEST_F(AppDMTest, ServersFromDescriptorOrCntConfig)
{
    struct Row {
        bool Debug;
        const char* CntConfig;
        const char* Host;
        int TradePort;
        int TickPort;
        const char* DataHost;
        int DataPort;
        bool ReportDesign;
    };
    const Row rows[] = {
        { false, nullptr, "dist-trade", 6001, 6002, "dist-data", 6003, false },
        { false, "[SvrConfig]\nZEB_Host=cnt\nTrade_Port=7001\n[Client]\nDebug=1\n", "dist-trade", 6001, 6002,
            "dist-data", 6003, true },
        { true, "[SvrConfig]\nZEB_Host=cnt\nTrade_Port=7001\n[Client]\nDebug=0\n", "cnt", 7001, 4792,
            "127.0.0.1", 4792, false },
        { true, nullptr, "127.0.0.1", 4791, 4792, "127.0.0.1", 4792, false },
    };
    writeDescriptor(m_home);
    for (const Row& r : rows) {
        // One descriptor is shared by all rows, but CntConfig.ini is removed first so a row
        // without one does not read the previous row's file.
        std::remove(m_home.Path("CntConfig.ini").c_str());
        if (r.CntConfig)
            m_home.Write("CntConfig.ini", r.CntConfig);
        DebugMode = r.Debug;
        ReportDesign = false;
        TAppDM dm;
        EXPECT_EQ(dm.Config->ZEB_Host, r.Host) << r.Debug;
        EXPECT_EQ(dm.Config->Trade_Port, r.TradePort);
        EXPECT_EQ(dm.Config->Tick_Port, r.TickPort);
        EXPECT_EQ(dm.Config->TickCenter_Host, r.DataHost);
        EXPECT_EQ(dm.Config->TickCenter_Port, r.DataPort);
        EXPECT_EQ(ReportDesign, r.ReportDesign);
    }
}

TEST_F(AppDMTest, MissingDescriptorStopsCreation)
{
    // Without Distribution.dst the constructor throws, so no TAppDM object is made.
    EXPECT_THROW(TAppDM dm, EFOpenError);
}

TEST_F(AppDMTest, CreationAppliesTheLauncherUpdate)
{
    writeDescriptor(m_home);
    m_home.Write("zebtum.new", "v2");
    TAppDM dm;
    EXPECT_EQ(m_home.Read("zebtum.exe"), "v2");
    EXPECT_DOUBLE_EQ(TAppDM::DayEndTime(), 0.25);
}

// Runs the real program with Args; gives its exit code and its output.
// Runs bin/zeb in Home. With StopOnceStarted, a run that gets as far as the
// login dialog (the launcher update has run, so TAppDM exists) is ended there
// and counts as exit code 0; a run that neither ends nor starts within 30 s is
// killed and gives -2.
int runZeb(const std::vector<std::string>& Args, std::string& Output, const TempHome& Home,
           bool StopOnceStarted = false)
{
    std::string exe = std::string(ZEB_BINARY_DIR) + "/bin/zeb";
    std::string out = Home.Path("zeb.out");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's stdout goes to zeb.out, and the next action duplicates it onto fd 2 so stderr
    // ends up in the same file.
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> argv;
    // The strings are kept in storage so the char pointers in argv stay valid until posix_spawn
    // has copied them; argv[0] is the program's path, and the list ends in nullptr.
    std::vector<std::string> storage { exe };
    storage.insert(storage.end(), Args.begin(), Args.end());
    for (std::string& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number rather than setting errno; any nonzero result means no
    // child exists and gives -1 without waiting.
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int status = 0;
    bool stopped = false;
    // Polls every 20 ms with WNOHANG; waited counts milliseconds, so the 30000 limit ends the run
    // after about 1500 polls.
    for (int waited = 0;; waited += 20) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        // zebtum.exe appearing is the sign of start-up, because every caller writes zebtum.new
        // first and only the launcher update inside TAppDM copies it.
        if ((StopOnceStarted && Home.Exists("zebtum.exe")) || waited >= 30000) {
            stopped = StopOnceStarted && Home.Exists("zebtum.exe");
            kill(pid, SIGKILL);
            // A blocking wait after SIGKILL reaps the child, so status is filled in and no zombie
            // is left.
            waitpid(pid, &status, 0);
            if (!stopped) {
                Output = Home.Read("zeb.out");
                return -2;
            }
            break;
        }
        usleep(20000);
    }
    Output = Home.Read("zeb.out");
    if (stopped) {
        std::remove(out.c_str());
        return 0;
    }
    std::remove(out.c_str());
    // A child ended by a signal rather than by exit gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProgramEntry, Switches)
{
    struct Row {
        std::vector<std::string> Args;
        bool Descriptor;
        int ExitCode;
        bool Started; // TAppDM created: the launcher update ran
    };
    const Row rows[] = {
        { {}, true, 0, false }, { { "DEBUG" }, true, 0, false }, { { "-zebumx" }, true, 0, false },
        { { "/zebum" }, true, 0, true }, { { "-DEBUG" }, true, 0, true },
        { { "\\Debug", "extra" }, true, 0, true },
        { { "-ZEBUM" }, false, 1, false }, // no Distribution.dst: start-up stops
    };
    for (const Row& r : rows) {
        TempHome home;
        if (r.Descriptor)
            writeDescriptor(home);
        // Written in every row so that the presence of zebtum.exe afterwards shows whether TAppDM
        // was created.
        home.Write("zebtum.new", "v2");
        std::string output;
        std::string args = r.Args.empty() ? "(none)" : r.Args[0];
        EXPECT_EQ(runZeb(r.Args, output, home, r.Started), r.ExitCode) << args << "\n" << output;
        EXPECT_EQ(home.Exists("zebtum.exe"), r.Started) << args;
        // A run that ends at once without starting must print nothing at all.
        if (!r.Started && r.ExitCode == 0) {
            EXPECT_EQ(output, "") << args;
        }
        if (r.ExitCode == 1) {
            EXPECT_NE(output.find("Distribution.dst"), std::string::npos) << output;
        }
    }
}

TEST(ProgramEntry, CarriesTheBuildVersion)
{
    int major = 0, minor = 0, release = 0, build = 0;
    std::string text
        = GetFileVersionText(std::string(ZEB_BINARY_DIR) + "/bin/zeb", major, minor, release, build);
    // The version read from the built binary's metadata must equal the program's own text and the
    // four numbers joined by dots; the positive sum rules out an all-zero version.
    EXPECT_EQ(text, ProgramVersionText());
    EXPECT_EQ(text,
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release) + "."
            + std::to_string(build));
    EXPECT_GT(major + minor + release + build, 0);
}

} // namespace
