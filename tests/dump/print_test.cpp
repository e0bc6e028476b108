// The print spooler, with stand-in lpr programs first on the PATH.
#include "platform/print.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{

// Long enough for a stand-in lpr that reads to take a page; short enough
// that one that never ends keeps the tests quick.
constexpr int SHORT_WAIT_MS = 500;

class Spool : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char *p = std::getenv("PATH");
        had_path = p != nullptr;
        old_path = p ? p : "";
        dir = make_temp_dir();
    }
    void TearDown() override
    {
        if (had_path)
            setenv("PATH", old_path.c_str(), 1);
        else
            unsetenv("PATH");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // An lpr in its own folder, first on the PATH.
    void fake_lpr(const std::string &folder, const std::string &script, mode_t mode = 0755)
    {
        mkdir(folder.c_str(), 0755);
        write_file(folder + "/lpr", script);
        ASSERT_EQ(chmod((folder + "/lpr").c_str(), mode), 0);
    }
    int spool(const std::string &data, std::string *err, int wait_ms = PRINT_SPOOLER_WAIT_MS)
    {
        ::testing::internal::CaptureStderr();
        const int r = print_spool(data.data(), data.size(), wait_ms);
        *err = ::testing::internal::GetCapturedStderr();
        return r;
    }

    bool had_path = false;
    std::string old_path;
    std::string dir;
};

// 300 KB of every byte value, CR LF and NUL included.
std::string page_bytes()
{
    std::string s;
    for (int i = 0; i < 300000; ++i)
        s += static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

TEST_F(Spool, LprGetsThePageOnItsInput)
{
    const std::string out = dir + "/printed";
    // A folder and a file that is not executable named lpr come first and are
    // passed over.
    mkdir((dir + "/a").c_str(), 0755);
    mkdir((dir + "/a/lpr").c_str(), 0755);
    fake_lpr(dir + "/b", "#!/bin/sh\necho wrong > '" + out + "'\n", 0644);
    fake_lpr(dir + "/c", "#!/bin/sh\nexec /bin/cat > '" + out + "'\n");
    setenv("PATH", (dir + "/a:" + dir + "/b:" + dir + "/c:" + old_path).c_str(), 1);
    const std::string data = page_bytes();
    std::string err;
    EXPECT_EQ(spool(data, &err), 1);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(read_file(out) == data) << "printed bytes differ";
}

TEST_F(Spool, FailuresAreOneLine)
{
    struct tcase {
        const char *name;
        const char *script; // null: no lpr on the PATH
        size_t bytes;
        const char *message;
    };
    const tcase cases[] = {
        {"no lpr", nullptr, 100, "Could not print: lpr not found\n"},
        {"lpr exits with 1", "#!/bin/sh\n/bin/cat > /dev/null\nexit 1\n", 100,
         "Could not print: lpr failed\n"},
        {"lpr stops reading early", "#!/bin/sh\nexit 0\n", 4000000,
         "Could not print: lpr failed\n"},
        {"lpr killed", "#!/bin/sh\nkill -9 $$\n", 100, "Could not print: lpr failed\n"},
        // Ended after it has stopped taking the page for the wait (short here).
        {"lpr never reads", "#!/bin/sh\nexec >/dev/null 2>&1\nexec /bin/sleep 60\n", 4000000,
         "Could not print: lpr did not finish\n"},
    };
    int n = 0;
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir + "/" + std::to_string(n++);
        mkdir(folder.c_str(), 0755);
        if (c.script)
            fake_lpr(folder, c.script);
        setenv("PATH", folder.c_str(), 1);
        std::string err;
        EXPECT_EQ(spool(std::string(c.bytes, 'x'), &err, SHORT_WAIT_MS), -1);
        EXPECT_EQ(err, c.message);
    }
}

// A spooler that has the whole page but does not end is waited for (a short
// wait here), reported and left running: it may still print the page.
TEST_F(Spool, LprThatDoesNotEndIsLeftWithThePage)
{
    const std::string out = dir + "/printed", pid_file = dir + "/pid";
    fake_lpr(dir + "/bin", "#!/bin/sh\nexec >/dev/null 2>&1\necho $$ > '" + pid_file +
                               "'\n/bin/cat > '" + out + "'\nexec /bin/sleep 60\n");
    setenv("PATH", (dir + "/bin").c_str(), 1);
    const std::string data = page_bytes();
    std::string err;
    EXPECT_EQ(spool(data, &err, SHORT_WAIT_MS), -1);
    EXPECT_EQ(err, "Could not print: lpr did not finish\n");
    EXPECT_TRUE(read_file(out) == data) << "printed bytes differ";
    const pid_t pid = std::atoi(read_file(pid_file).c_str());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0) << "the spooler was ended with the page";
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace
