// Files replaced whole: what a replacement leaves at the path, at a link and
// beside them, and the exclusive claim of a name.
#include "test_support.h"

#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// GoogleTest builds a new fixture for each test, so each one starts in an empty folder of its own.
// TearDown also runs after a failed ASSERT has ended the test body early.
struct ReplaceFileTest : testing::Test {
    std::string dir = make_temp_dir();
    void TearDown() override
    {
        fs::remove_all(dir);
    }
    std::string path(const std::string &name) const
    {
        return dir + "/" + name;
    }
    // The names in the folder and its sub-folder, sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        // The iterator lists symbolic links without following them and gives no fixed order, hence
        // the sort before names are compared.
        for (const auto &e : fs::recursive_directory_iterator(dir))
            all.push_back(e.path().lexically_relative(dir).string());
        std::sort(all.begin(), all.end());
        return all;
    }
};

TEST_F(ReplaceFileTest, ReplacesWholeKeepingModeAndLinks)
{
    fs::create_directory(path("sub"));
    write_file(path("plain"), "older");
    // chmod sets the bits exactly, whatever the umask, so the check for 0640 below does not depend
    // on the environment.
    ASSERT_EQ(chmod(path("plain").c_str(), 0640), 0);
    write_file(path("sub/target"), "older");
    ASSERT_EQ(symlink("sub/target", path("link").c_str()), 0);
    ASSERT_EQ(symlink("new", path("sub/dangling").c_str()), 0); // relative to sub/
    // Four cases: an existing file, a link to one, a link whose target is missing, and a name not
    // there yet. Each content carries its name, so text written to the wrong place shows.
    for (const char *name : {"plain", "link", "sub/dangling", "fresh"})
        EXPECT_EQ(platform_replace_file(path(name).c_str(), std::string("new ") + name), 0) << name;
    EXPECT_EQ(read_file(path("plain")), "new plain");
    struct stat st {
    };
    ASSERT_EQ(stat(path("plain").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(read_file(path("sub/target")), "new link");
    EXPECT_TRUE(fs::is_symlink(path("sub/dangling")));
    EXPECT_EQ(read_file(path("sub/new")), "new sub/dangling");
    EXPECT_EQ(read_file(path("fresh")), "new fresh");
    // The whole listing is compared, so a leftover working file in either folder fails the test.
    EXPECT_EQ(names(), (std::vector<std::string>{"fresh", "link", "plain", "sub", "sub/dangling",
                                                 "sub/new", "sub/target"}));
}

// Nothing but a regular file is opened (a pipe would wait for a reader);
// a failed write leaves the older file and nothing beside it.
TEST_F(ReplaceFileTest, RefusesOtherFilesAndLeavesNothingOnFailure)
{
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0);
    fs::create_directory(path("folder"));
    EXPECT_EQ(platform_replace_file(path("pipe").c_str(), "x"), ENXIO);
    // A plain open of /dev/null for writing would succeed, so this refusal has to come from what
    // kind of file it is.
    EXPECT_EQ(platform_replace_file("/dev/null", "x"), ENXIO);
    EXPECT_EQ(platform_replace_file(path("folder").c_str(), "x"), EISDIR);
    EXPECT_EQ(platform_replace_file(path("missing/x").c_str(), "x"), ENOENT);

    write_file(path("kept"), "older");
    // The size limit holds for a whole process, so a child takes it and the test program keeps its
    // own.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default this signal kills the process; ignored, the write past the limit fails with
        // EFBIG instead.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit ends the child here, before it can run TearDown on the shared folder or go on with
        // further tests.
        _exit(platform_replace_file(path("kept").c_str(), std::string(5000, 'n')) == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(path("kept")), "older");
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "kept", "pipe"}));
}

TEST_F(ReplaceFileTest, ClaimIsExclusiveAndFinalPathsMeetForOneFile)
{
    EXPECT_EQ(platform_claim_file(path("n").c_str()), 0);
    EXPECT_EQ(platform_claim_file(path("n").c_str()), EEXIST);
    ASSERT_EQ(symlink("nowhere", path("dangling").c_str()), 0);
    // A link counts as a taken name even when its target is missing, and the claim must not create
    // that target through it.
    EXPECT_EQ(platform_claim_file(path("dangling").c_str()), EEXIST);
    EXPECT_EQ(platform_claim_file(path("missing/n").c_str()), ENOENT);
    EXPECT_FALSE(fs::exists(path("nowhere")));

    fs::create_directory(path("sub"));
    ASSERT_EQ(symlink("sub/t", path("link").c_str()), 0);
    // sub/t is never created, so the final path must also work out for a file that does not exist.
    const std::string t = platform_final_path(path("sub/t").c_str());
    EXPECT_EQ(platform_final_path(path("link").c_str()), t);
    EXPECT_EQ(platform_final_path(path("sub/../sub/./t").c_str()), t);
    // The same last name in another folder is another file.
    EXPECT_NE(platform_final_path(path("t").c_str()), t);
}

} // namespace
