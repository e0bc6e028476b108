// Faults around the whole program: a dump file that is a pipe, empty or
// foreign, dumps killed at a random moment or made by two runs at once,
// memory limits on one and many threads, outputs that cannot be written, a
// spooler that never ends, bad thread settings and names that no terminal or
// script should take raw. Every run is a child with a time limit; each row
// checks the status, the messages, and that no other file changed.
#include "session_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr int TIME_LIMIT = 60; // seconds; a hang is what most rows look for
const char VERSION_LINE[] = "Version date: 12/11/97\n";
const char PAGE_END[] = "\r\ngsave\r\nshowpage\r\ngrestore\r\n\r\n";
const char NOT_OPENED[] = "Could not open morlen.ps in plt_dump_screen\n";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true; // their run-times need more address space than any limit here
#else
constexpr bool SANITIZED = false;
#endif

// A file of 8 SVs and about 2 MB: long enough to be stored in pieces, loaded
// in parallel with another and drawn by the worker threads.
std::string long_file()
{
    std::string s = "COMPACT\nSVS 1: 2: 3: 4: 5: 6: 7: 8:\n8 1 2 3 4 5 6 7 8\n";
    char line[160];
    for (int r = 0; r < 36000; ++r) {
        if (r > 0)
            s += "-1\n";
        int n = 0;
        for (int sv = 0; sv < 8; ++sv)
            n += std::snprintf(line + n, sizeof line - n, "%s%d.%03d", sv ? " " : "",
                               (r / 100 + sv * 7) % 90, (r * 37 + sv * 101) % 1000);
        s.append(line, size_t(n));
        s += '\n';
    }
    return s;
}

bool ends_with(const std::string &s, const std::string &end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool starts_with(const std::string &s, const std::string &start)
{
    return s.compare(0, start.size(), start) == 0;
}

off_t file_size(const std::string &path)
{
    struct stat st {
    };
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

struct fault_fixture : testing::Test {
    std::string dir = make_temp_dir();

    void TearDown() override
    {
        fs::remove_all(dir);
    }
    std::string path(const std::string &name) const
    {
        return dir + "/" + name;
    }

    // Names and contents of every file of the folder but those named.
    std::map<std::string, std::string> others(const std::vector<std::string> &changing = {}) const
    {
        std::map<std::string, std::string> files;
        for (const auto &e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (std::find(changing.begin(), changing.end(), name) != changing.end())
                continue;
            files[name] = e.is_regular_file() && !e.is_symlink() ? read_file(e.path().string())
                                                                 : "(not a plain file)";
        }
        return files;
    }

    // A program of the build, in the folder, without a display; a shell
    // first sets limits and redirections when wrapper is given.
    program_result run(const std::string &program, std::vector<std::string> args,
                       const std::string &wrapper = "", std::map<std::string, std::string> env = {})
    {
        args.insert(args.begin(), program);
        if (!wrapper.empty())
            args.insert(args.begin(), {"/bin/bash", "-c", wrapper + "; exec \"$0\" \"$@\""});
        env.emplace("DISPLAY", "\x01unset");
        env.emplace("SVPLOT_ADAPTER", "\x01unset");
        return run_program(args, dir, env, TIME_LIMIT);
    }
};

void expect_in_time(const program_result &r)
{
    EXPECT_FALSE(r.timed_out) << "still running after " << TIME_LIMIT << " s";
    for (const char *fault : {"AddressSanitizer", "ThreadSanitizer", "runtime error", "terminate"})
        EXPECT_EQ(r.err.find(fault), std::string::npos) << r.err.substr(0, 2000);
}

// ---------------------------------------------------------------- morlen.ps

// What is in the way of morlen.ps, and what a dump then does.
TEST_F(fault_fixture, DumpFileInTheWay)
{
    write_file(path("a.cmp"), "COMPACT\nSVS 5: 12:\n2 1 2\n1.25 a-0.50\n-1\n1.30 2\n");
    ASSERT_EQ(run(svplot_bin(), {"-QUIT", "-DUMP", "a.cmp"}).status, 0);
    const std::string page = read_file(path("morlen.ps")); // prolog and first page
    fs::remove(path("morlen.ps"));
    const std::string foreign = "morlen.ps does not begin as a dump file: left as it is\n";
    struct tcase {
        const char *name;
        std::function<void(const std::string &)> make; // of the path
        std::string err;
        bool changed;     // morlen.ps gets the page
        std::string want; // what it then holds
    };
    const tcase cases[] = {
        {"a pipe", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, NOT_OPENED,
         false, ""},
        {"a link to a terminal",
         [](const std::string &p) { ASSERT_EQ(symlink("/dev/tty", p.c_str()), 0); }, NOT_OPENED,
         false, ""},
        {"an empty file", [](const std::string &p) { write_file(p, ""); }, "", true, page},
        {"another program's file", [](const std::string &p) { write_file(p, "%!PS-Adobe\n"); },
         foreign, false, ""},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        c.make(path("morlen.ps"));
        const auto before =
            others(c.changed ? std::vector<std::string>{"morlen.ps"} : std::vector<std::string>{});
        const program_result r = run(svplot_bin(), {"-QUIT", "-DUMP", "a.cmp"});
        expect_in_time(r);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(ends_with(r.out, VERSION_LINE));
        EXPECT_EQ(
            others(c.changed ? std::vector<std::string>{"morlen.ps"} : std::vector<std::string>{}),
            before);
        if (c.changed) {
            EXPECT_TRUE(read_file(path("morlen.ps")) == c.want);
        }
        fs::remove(path("morlen.ps"));
    }
}

// Two runs dumping into one morlen.ps at the same time: every page whole,
// the prolog once, at the start.
TEST_F(fault_fixture, ConcurrentDumpsKeepTheirPagesWhole)
{
    write_file(path("a.cmp"), "COMPACT\nSVS 5: 12:\n2 1 2\n1.25 a-0.50\n-1\n1.30 2\n");
    ASSERT_EQ(run(svplot_bin(), {"-QUIT", "-DUMP", "a.cmp"}).status, 0);
    ASSERT_EQ(run(svplot_bin(), {"-QUIT", "-DUMP", "a.cmp"}).status, 0);
    const std::string two = read_file(path("morlen.ps"));
    const std::string first = two.substr(0, two.find(PAGE_END) + sizeof PAGE_END - 1);
    const std::string later = two.substr(first.size());
    fs::remove(path("morlen.ps"));

    constexpr int RUNS = 20;
    const std::string loop = "for i in $(seq " + std::to_string(RUNS) +
                             "); do \"$0\" -QUIT -DUMP " + "a.cmp >/dev/null || exit 1; done";
    std::vector<pid_t> writers;
    for (int w = 0; w < 2; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            unsetenv("DISPLAY");
            execl("/bin/bash", "bash", "-c", loop.c_str(), svplot_bin().c_str(), nullptr);
            _exit(127);
        }
        writers.push_back(pid);
    }
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string want = first;
    for (int i = 1; i < 2 * RUNS; ++i)
        want += later;
    const std::string got = read_file(path("morlen.ps"));
    EXPECT_TRUE(got == want) << "morlen.ps of " << got.size() << " bytes is not " << 2 * RUNS
                             << " whole pages (" << want.size() << " bytes)";
}

// Runs killed at a random moment of writing their page. SIGINT, SIGTERM and SIGHUP
// never leave part of a page; SIGKILL may, and the next dump mends the file
// so that every page before stays readable.
TEST_F(fault_fixture, KilledDumpsLeaveWholePages)
{
    write_file(path("big.cmp"), long_file());
    const std::string cut_note =
        "morlen.ps ended inside a page: cut back to its last complete page\n";
    std::mt19937 random(20261220);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
    int whole_pages_before = 0;
    for (int i = 0; i < 32; ++i) {
        const int sig = signals[i % 4];
        SCOPED_TRACE("run " + std::to_string(i) + ", signal " + std::to_string(sig));
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            unsetenv("DISPLAY");
            execl(svplot_bin().c_str(), "svplot", "-QUIT", "-ALL", "-DUMP", "big.cmp", nullptr);
            _exit(127);
        }
        // The kill comes at a random moment of the page's writing: the file
        // is watched until it begins to grow, then 0 to 200 microseconds pass.
        const off_t size_before = file_size(path("morlen.ps"));
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(TIME_LIMIT);
        int status = 0;
        bool ended = false;
        while (file_size(path("morlen.ps")) == size_before &&
               std::chrono::steady_clock::now() < give_up && !ended)
            ended = waitpid(pid, &status, WNOHANG) == pid;
        const auto at =
            std::chrono::steady_clock::now() +
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 200)(random));
        while (std::chrono::steady_clock::now() < at) {
        }
        if (!ended) {
            kill(pid, sig);
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
        }
        const std::string file = file_exists(path("morlen.ps")) ? read_file(path("morlen.ps")) : "";
        if (sig != SIGKILL) {
            EXPECT_TRUE(file.empty() || (starts_with(file, "%!\r\n") && ends_with(file, PAGE_END)))
                << "a page was cut by signal " << sig << " (" << file.size() << " bytes)";
        }
        // The next dump finds the pages before whole, or mends the file.
        const program_result r = run(svplot_bin(), {"-QUIT", "-DUMP", "big.cmp"});
        expect_in_time(r);
        EXPECT_EQ(r.status, 0);
        const bool cut = !file.empty() && !ends_with(file, PAGE_END);
        EXPECT_EQ(r.err, cut ? cut_note : "");
        const std::string mended = read_file(path("morlen.ps"));
        ASSERT_TRUE(starts_with(mended, "%!\r\n") && ends_with(mended, PAGE_END));
        int pages = 0;
        for (size_t at = mended.find(PAGE_END); at != std::string::npos;
             at = mended.find(PAGE_END, at + 1))
            ++pages;
        EXPECT_GT(pages, whole_pages_before) << "pages were lost";
        whole_pages_before = pages;
    }
    if (access("/usr/bin/gs", X_OK) != 0)
        return;
    // Every page of the file prints.
    const program_result gs =
        run_program({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw",
                     "-r4", "-sOutputFile=p%03d.pgm", "morlen.ps"},
                    dir, {}, TIME_LIMIT);
    EXPECT_EQ(gs.status, 0) << gs.err.substr(0, 2000);
    char last[32];
    std::snprintf(last, sizeof last, "p%03d.pgm", whole_pages_before);
    EXPECT_TRUE(file_exists(path(last)))
        << "Ghostscript stopped before page " << whole_pages_before;
}

// ---------------------------------------------------------------- memory limits

// Address-space limits from small to ample, on one and many threads, with
// no thread to be had at all (a stack limit that no thread's stack fits in)
// and with several long files loaded in parallel: every run ends, either
// normally or with the memory message and status 255, its messages those of
// the run without a limit up to where it stopped.
TEST_F(fault_fixture, MemoryLimitsEndWithTheMemoryMessage)
{
    if (SANITIZED)
        GTEST_SKIP() << "a sanitizer's run-time does not start under an address-space limit";
    write_file(path("big.cmp"), long_file());
    const std::vector<std::string> args = {"-QUIT", "-ALL", "big.cmp", "big.cmp", "big.cmp"};
    const auto before = others();
    int ran_out = 0;
    for (const std::string &program : {svplot_bin(), inspect_bin()}) {
        const program_result full = run(program, args);
        ASSERT_EQ(full.status, 0) << full.err;
        for (const char *threads : {"1", "2", "15"}) {
            for (const char *stack : {"", "ulimit -s 4000000; "}) {
                for (int mb : {16, 24, 32, 48, 64, 96}) {
                    SCOPED_TRACE(program + " SVPLOT_THREADS=" + threads + " " + stack +
                                 "ulimit -v " + std::to_string(mb * 1024));
                    const program_result r =
                        run(program, args, stack + ("ulimit -v " + std::to_string(mb * 1024)),
                            {{"SVPLOT_THREADS", threads}});
                    expect_in_time(r);
                    ASSERT_TRUE(r.status == 0 || r.status == 255) << "status " << r.status;
                    if (r.status == 0) {
                        EXPECT_TRUE(r.out == full.out);
                        continue;
                    }
                    ++ran_out;
                    // The memory message, and before it the messages of the
                    // full run as far as they came, in their order.
                    size_t at = r.err.rfind("calloc failed!\n");
                    if (at == std::string::npos ||
                        r.err.find('\n', at + 15) != r.err.size() - 1) // one tag line
                        at = r.err.rfind("Memory allocation error, can not continue\n");
                    ASSERT_NE(at, std::string::npos) << r.err.substr(0, 2000);
                    EXPECT_TRUE(r.err.compare(at, 15, "calloc failed!\n") == 0 ||
                                ends_with(r.err, "Memory allocation error, can not continue\n"))
                        << r.err.substr(at);
                    EXPECT_TRUE(starts_with(full.err, r.err.substr(0, at)))
                        << "standard error out of order";
                    EXPECT_TRUE(starts_with(full.out, r.out))
                        << "standard output is not that of the full run as far as it came:\n"
                        << r.out.substr(0, 2000);
                }
            }
        }
    }
    EXPECT_GT(ran_out, 0) << "no limit was tight enough to test the memory exit";
    EXPECT_EQ(others(), before);
}

// ---------------------------------------------------------------- outputs

// Standard output that cannot take what is written: a full device, a closed
// descriptor, a file size limit standing for a full file system. Reported on
// standard error, with status 2.
TEST_F(fault_fixture, UnwritableStandardOutputIsReported)
{
    write_file(path("a.cmp"), "COMPACT\nSVS 5: 12:\n2 1 2\n1.25 a-0.50\n-1\n1.30 2\n");
    write_file(path("big.cmp"), long_file());
    struct tcase {
        const char *name;
        std::string wrapper;
        const char *reason;
    };
    const tcase cases[] = {
        {"a full device", "exec >/dev/full", "No space left on device"},
        {"closed", "exec >&-", "Bad file descriptor"},
        {"a file size limit", "trap '' XFSZ; ulimit -f 64; exec >out.txt", "File too large"},
    };
    const auto before = others({"out.txt"});
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        const program_result inspect = run(inspect_bin(), {"big.cmp"}, c.wrapper);
        expect_in_time(inspect);
        EXPECT_EQ(inspect.status, 2);
        EXPECT_TRUE(ends_with(inspect.err, std::string("svplot-inspect: could not write the JSON "
                                                       "document: ") +
                                               c.reason + "\n"))
            << inspect.err.substr(inspect.err.size() > 300 ? inspect.err.size() - 300 : 0);
        // The usage text and the version lines are svplot's output too.
        for (const char *text : {"--help", "--version"}) {
            const program_result r = run(svplot_bin(), {text}, c.wrapper);
            expect_in_time(r);
            if (c.wrapper.find("ulimit -f") == std::string::npos) {
                EXPECT_EQ(r.status, 2) << text;
                EXPECT_EQ(r.err,
                          std::string("Could not write to standard output: ") + c.reason + "\n");
            }
        }
        const program_result svplot = run(svplot_bin(), {"-QUIT", "a.cmp"}, c.wrapper);
        expect_in_time(svplot);
        // Too little for svplot's own lines to meet the size limit.
        if (c.wrapper.find("ulimit -f") != std::string::npos) {
            EXPECT_EQ(svplot.status, 0);
        } else {
            EXPECT_EQ(svplot.status, 2);
            EXPECT_EQ(svplot.err,
                      std::string("Could not write to standard output: ") + c.reason + "\n");
        }
        EXPECT_EQ(others({"out.txt"}), before);
    }
}

// A spooler that has the page and never ends does not hold the run up: it is
// reported after the wait (a short one here) and the phases after the print
// go on. The run is the program's phases in this process.
TEST_F(fault_fixture, SpoolerThatNeverEnds)
{
    write_file(path("a.cmp"), "COMPACT\nSVS 5: 12:\n2 1 2\n1.25 a-0.50\n-1\n1.30 2\n");
    fs::create_directory(path("bin"));
    write_file(path("bin/lpr"), "#!/bin/sh\nexec >/dev/null 2>&1\necho $$ > '" + path("lpr.pid") +
                                    "'\n/bin/cat > '" + path("printed") +
                                    "'\nexec /bin/sleep 60\n");
    ASSERT_EQ(chmod(path("bin/lpr").c_str(), 0755), 0);
    const auto before = others({"lpr.pid", "printed"});
    const char *old_path = std::getenv("PATH");
    const std::string kept = old_path != nullptr ? old_path : "";
    setenv("PATH", (path("bin") + ":/usr/bin:/bin").c_str(), 1);
    testing::internal::CaptureStderr();
    {
        session_run run({"-PRINT", "a.cmp"}, dir, 500);
        EXPECT_FALSE(run.keys("N"));
        EXPECT_EQ(run.s.list[0]->traces[1].on, 1) << "the keys after the print are taken";
    }
    const std::string err = testing::internal::GetCapturedStderr();
    if (old_path != nullptr)
        setenv("PATH", kept.c_str(), 1);
    else
        unsetenv("PATH");
    EXPECT_EQ(err, "Could not print: lpr did not finish\n");
    EXPECT_TRUE(starts_with(read_file(path("printed")), "%!\r\n"));
    EXPECT_TRUE(ends_with(read_file(path("printed")), PAGE_END));
    EXPECT_EQ(others({"lpr.pid", "printed"}), before);
    const pid_t pid = std::atoi(read_file(path("lpr.pid")).c_str());
    if (pid > 0)
        kill(pid, SIGKILL);
}

// ---------------------------------------------------------------- settings and names

TEST_F(fault_fixture, BadThreadSettingsAreReportedOnce)
{
    write_file(path("big.cmp"), long_file());
    const program_result plain = run(svplot_bin(), {"-QUIT", "-ALL", "big.cmp", "big.cmp"}, "",
                                     {{"SVPLOT_THREADS", "\x01unset"}});
    ASSERT_EQ(plain.status, 0);
    const auto before = others();
    for (const char *value : {"0", "-1", "65", "1e9", "abc", ""}) {
        SCOPED_TRACE(std::string("SVPLOT_THREADS=\"") + value + "\"");
        const program_result r = run(svplot_bin(), {"-QUIT", "-ALL", "big.cmp", "big.cmp"}, "",
                                     {{"SVPLOT_THREADS", value}});
        expect_in_time(r);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, plain.out);
        const std::string line = "SVPLOT_THREADS must be a whole number from 1 to 64; using ";
        ASSERT_TRUE(starts_with(r.err, line)) << r.err.substr(0, 300);
        EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), plain.err) << "reported more than once";
        EXPECT_EQ(others(), before);
    }
}

// Names that are not UTF-8, or that hold terminal controls, as JSON: the
// text readable and escaped, the bytes of a name outside UTF-8 given too.
TEST_F(fault_fixture, OddNamesInTheJson)
{
    const std::string data = "COMPACT\nSVS 5: 12:\n2 1 2\n1.25 a-0.50\n-1\n1.30 2\n";
    for (const char *name : {"\xff.cmp", "\xc3\xbf.cmp", "\x1b[2J.cmp"})
        write_file(path(name), data);
    const auto before = others();
    const program_result r = run(inspect_bin(), {"\xff.cmp", "\xc3\xbf.cmp", "\x1b[2J.cmp"});
    expect_in_time(r);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("{\"file_name\": \"\\u00ff.cmp\", \"file_name_bytes\": \"ff2e636d70\","),
              std::string::npos);
    EXPECT_NE(r.out.find("{\"file_name\": \"\xc3\xbf.cmp\", \"sv_count\""), std::string::npos);
    EXPECT_NE(r.out.find("{\"file_name\": \"\\u001b[2J.cmp\", \"sv_count\""), std::string::npos);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "a raw escape in the JSON";
    EXPECT_EQ(r.out.find("file_name_bytes"), r.out.rfind("file_name_bytes"));
    EXPECT_EQ(others(), before);
}

} // namespace
