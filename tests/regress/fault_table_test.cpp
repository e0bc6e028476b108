// Faults around the whole program: a dump file that is a pipe, empty or
// foreign, dumps killed at a random moment or made by two runs at once,
// memory limits on one and many threads, outputs that cannot be written, a
// spooler that never ends, bad thread settings and names that no terminal or
// script should take raw; compressed and piped input without end, pictures
// that must replace their files whole, files rewritten or cut short while they are read,
// a lock that is never let go, times too large to label, compressed files
// as their own tools write them, and the native screen's texts at sizes
// where they used to collide. Every run is a child with a time limit; each
// row checks the status, the messages, and that no other file changed.
//
// Sections: morlen.ps; memory limits; outputs; settings and names; input
// without bounds; pictures replaced whole; files that change or are cut short while read;
// times; the native screen's texts.
#include "session_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
#include <set>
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
                       const std::string &wrapper = "", std::map<std::string, std::string> env = {},
                       int limit = TIME_LIMIT)
    {
        args.insert(args.begin(), program);
        if (!wrapper.empty())
            args.insert(args.begin(), {"/bin/bash", "-c", wrapper + "; exec \"$0\" \"$@\""});
        env.emplace("DISPLAY", "\x01unset");
        env.emplace("SVPLOT_ADAPTER", "\x01unset");
        return run_program(args, dir, env, limit);
    }

    // A shell script in the folder, "$0" standing for svplot.
    program_result script(const std::string &text, std::map<std::string, std::string> env = {},
                          int limit = TIME_LIMIT)
    {
        env.emplace("DISPLAY", "\x01unset");
        env.emplace("SVPLOT_ADAPTER", "\x01unset");
        return run_program({"/bin/bash", "-c", text, svplot_bin()}, dir, env, limit);
    }
};

void expect_in_time(const program_result &r, int limit = TIME_LIMIT)
{
    EXPECT_FALSE(r.timed_out) << "still running after " << limit << " s";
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

// ---------------------------------------------------------------- input without bounds

constexpr int ROW_LIMIT = 20; // seconds; the rows below that look for a hang

// Text packed as one gzip member (zlib, fastest level).
std::string gzip_member(const std::string &text)
{
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return "";
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Input that never begins as a COMPACT file, or whose text has no end in
// sight: it stops at its first bytes or at the input limit, in time and
// without taking the memory it would fill, and one line says why.
TEST_F(fault_fixture, InputWithoutBoundsStops)
{
    // 2 GiB of zero bytes in 32 members (or frames) of 64 MiB each.
    const std::string zeros_member = gzip_member(std::string(64 << 20, '\0'));
    std::string zeros;
    for (int i = 0; i < 32; ++i)
        zeros += zeros_member;
    write_file(path("zeros.gz"), zeros);
    ASSERT_EQ(script("head -c 64M /dev/zero | zstd -q -1 > one.zst && for i in $(seq 32); "
                     "do cat one.zst; done > zeros.zst && rm one.zst")
                  .status,
              0);
    // 512 MiB of valid records behind a valid header.
    const std::string records_member = gzip_member([] {
        std::string r;
        while (r.size() < (16u << 20))
            r += "-1\n1.5\n";
        return r;
    }());
    std::string records = gzip_member("COMPACT\nSVS 1:\n1 1\n1.5\n");
    for (int i = 0; i < 32; ++i)
        records += records_member;
    write_file(path("records.gz"), records);
    write_file(path("big.cmp"), long_file());
    write_file(path("big.gz"), gzip_member(long_file()));
    const std::string not_compact = "File is not COMPACT format, can not read\n";
    const std::string over = " bytes of text, the input limit: skipped\n";
    struct tcase {
        const char *name;
        std::string command; // "$0" is svplot; a CPU limit stands for "at once"
        std::map<std::string, std::string> env;
        std::string want; // in standard output and error
    };
    const tcase cases[] = {
        {"gzip of 2 GiB of zeros", "ulimit -t 1; \"$0\" -QUIT zeros.gz", {}, not_compact},
        {"zstd of 2 GiB of zeros", "ulimit -t 1; \"$0\" -QUIT zeros.zst", {}, not_compact},
        // The writer of the pipe sees its reader go after the first bytes.
        {"a pipe of zeros",
         "ulimit -t 1; head -c 1G /dev/zero | \"$0\" -QUIT /dev/stdin; "
         "s=(\"${PIPESTATUS[@]}\"); [ ${s[0]} != 0 ] && echo 'writer stopped' >&2; exit ${s[1]}",
         {},
         "writer stopped\n"},
        {"gzip past SVPLOT_MAX_INPUT",
         "\"$0\" -QUIT big.gz",
         {{"SVPLOT_MAX_INPUT", "1M"}},
         "File 'big.gz' holds more than 1048576" + over},
        {"a pipe past SVPLOT_MAX_INPUT",
         "\"$0\" -QUIT /dev/stdin < <(cat big.cmp)",
         {{"SVPLOT_MAX_INPUT", "1500K"}},
         "File '/dev/stdin' holds more than 1536000" + over},
        {"512 MiB of records under ulimit -v",
         SANITIZED ? "" : "ulimit -v 200000; \"$0\" -QUIT records.gz",
         {},
         "File 'records.gz' holds more than 204800000" + over},
    };
    const auto before = others();
    for (const tcase &c : cases) {
        if (c.command.empty())
            continue; // no sanitizer starts under an address-space limit
        SCOPED_TRACE(c.name);
        const program_result r = script(c.command, c.env, ROW_LIMIT);
        expect_in_time(r, ROW_LIMIT);
        EXPECT_EQ(r.status, 255);
        EXPECT_NE((r.out + r.err).find(c.want), std::string::npos) << r.out << r.err;
        EXPECT_TRUE(ends_with(r.out, "No files to plot\nVersion date: 12/11/97\n")) << r.out;
        EXPECT_EQ(others(), before);
    }
    const program_result bad =
        run(svplot_bin(), {"-QUIT", "big.cmp"}, "", {{"SVPLOT_MAX_INPUT", "lots"}}, ROW_LIMIT);
    EXPECT_EQ(bad.status, 0);
    EXPECT_TRUE(starts_with(bad.err, "SVPLOT_MAX_INPUT must be a number of bytes")) << bad.err;
}

// Valid compressed files as gzip and zstd themselves write and read them:
// a zstd frame of a 2 GiB window (made from a pipe with --long=31) and a
// gzip member padded with zero bytes. They load as the plain file does.
TEST_F(fault_fixture, CompressedFilesAsTheirToolsWriteThem)
{
    write_file(path("a.cmp"), long_file());
    ASSERT_EQ(script("zstd -q --long=31 < a.cmp > long.zst && "
                     "(gzip -c a.cmp; head -c 5000 /dev/zero) > padded.gz && "
                     "gzip -dc padded.gz 2>/dev/null | cmp -s - a.cmp && "
                     "zstd -q -dc --long=31 long.zst | cmp -s - a.cmp")
                  .status,
              0);
    const program_result plain = run(inspect_bin(), {"a.cmp"});
    ASSERT_EQ(plain.status, 0);
    for (const char *name : {"long.zst", "padded.gz"}) {
        SCOPED_TRACE(name);
        const program_result r = run(inspect_bin(), {name}, "", {}, ROW_LIMIT);
        expect_in_time(r, ROW_LIMIT);
        EXPECT_EQ(r.status, 0) << r.err;
        std::string json = r.out;
        const size_t at = json.find(name);
        ASSERT_NE(at, std::string::npos);
        json.replace(at, std::strlen(name), "a.cmp");
        EXPECT_TRUE(json == plain.out);
    }
}

// ---------------------------------------------------------------- pictures replaced whole

// A picture replaces its file whole or not at all: a full disk leaves the
// older picture (through a link, the link and its target); a pipe or a
// device is never opened; a run ended by a signal while it writes leaves
// the older picture or the new one whole, and no file of its own.
TEST_F(fault_fixture, PicturesReplaceTheirFilesWhole)
{
    write_file(path("a.cmp"), "COMPACT\nSVS 5: 12:\n2 1 2\n1.25 a-0.50\n-1\n1.30 2\n");
    ASSERT_EQ(run(svplot_bin(), {"-QUIT", "--svg", "ref.svg", "a.cmp"}).status, 0);
    const std::string ref = read_file(path("ref.svg"));
    ASSERT_GT(ref.size(), 2048u);
    fs::create_directory(path("sub"));
    const std::string full_disk = "trap '' XFSZ; ulimit -f 1";
    struct tcase {
        const char *name;
        std::function<void()> make;
        std::vector<std::string> args;
        std::string wrapper;
        std::string err;
        std::function<void()> check;
    };
    const tcase cases[] = {
        {"a full disk under an older picture",
         [&] { write_file(path("old.svg"), "older"); },
         {"-QUIT", "--svg", "old.svg", "a.cmp"},
         full_disk,
         "Could not write old.svg: File too large\n",
         [&] { EXPECT_EQ(read_file(path("old.svg")), "older"); }},
        {"a full disk through a link",
         [&] {
             write_file(path("sub/target.svg"), "older");
             ASSERT_EQ(symlink("sub/target.svg", path("link.svg").c_str()), 0);
         },
         {"-QUIT", "--svg", "link.svg", "a.cmp"},
         full_disk,
         "Could not write link.svg: File too large\n",
         [&] {
             EXPECT_TRUE(fs::is_symlink(path("link.svg")));
             EXPECT_EQ(read_file(path("sub/target.svg")), "older");
         }},
        {"through a link",
         [] {},
         {"-QUIT", "--svg", "link.svg", "a.cmp"},
         "",
         "",
         [&] {
             EXPECT_TRUE(fs::is_symlink(path("link.svg")));
             EXPECT_TRUE(read_file(path("sub/target.svg")) == ref);
         }},
        {"pipes and a device",
         [&] {
             ASSERT_EQ(mkfifo(path("f.png").c_str(), 0644), 0);
             ASSERT_EQ(mkfifo(path("f.svg").c_str(), 0644), 0);
         },
         {"-QUIT", "--png", "f.png", "--svg", "f.svg", "--pdf", "/dev/full", "a.cmp"},
         "",
         "Could not write f.png: not a regular file\nCould not write f.svg: not a regular "
         "file\nCould not write /dev/full: not a regular file\n",
         [] {}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const auto before = others({"link.svg"});
        const program_result r = run(svplot_bin(), c.args, c.wrapper, {}, ROW_LIMIT);
        expect_in_time(r, ROW_LIMIT);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(ends_with(r.out, VERSION_LINE)) << "standard output lost";
        c.check();
        EXPECT_EQ(others({"link.svg"}).size(), before.size()) << "a file was left behind";
    }
}

// Runs ended by SIGINT, SIGTERM or SIGHUP at a random moment of writing a
// large picture over an older one.
TEST_F(fault_fixture, SignalsWhileAPictureIsWritten)
{
    write_file(path("big.cmp"), long_file());
    const std::vector<std::string> args = {"-QUIT", "-ALL",    "--size", "8192x8192",
                                           "--svg", "pic.svg", "big.cmp"};
    const std::map<std::string, std::string> native = {{"SVPLOT_ADAPTER", "native"}};
    ASSERT_EQ(run_program({svplot_bin(), "-QUIT", "-ALL", "--size", "8192x8192", "--svg", "ref.svg",
                           "big.cmp"},
                          dir, {{"SVPLOT_ADAPTER", "native"}, {"DISPLAY", "\x01unset"}}, TIME_LIMIT)
                  .status,
              0);
    const std::string ref = read_file(path("ref.svg"));
    std::mt19937 random(20270102);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    int cut = 0;
    for (int i = 0; i < 12; ++i) {
        const int sig = signals[i % 3];
        SCOPED_TRACE("run " + std::to_string(i) + ", signal " + std::to_string(sig));
        write_file(path("pic.svg"), "older");
        const size_t files_before = others().size();
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            unsetenv("DISPLAY");
            setenv("SVPLOT_ADAPTER", "native", 1);
            execl(svplot_bin().c_str(), "svplot", "-QUIT", "-ALL", "--size", "8192x8192", "--svg",
                  "pic.svg", "big.cmp", nullptr);
            _exit(127);
        }
        // The kill comes once the picture's file (or a file beside it)
        // appears or changes, 0 to 300 microseconds later.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(TIME_LIMIT);
        int status = 0;
        bool ended = false;
        while (file_size(path("pic.svg")) == 5 && others().size() == files_before &&
               std::chrono::steady_clock::now() < give_up && !ended)
            ended = waitpid(pid, &status, WNOHANG) == pid;
        const auto at =
            std::chrono::steady_clock::now() +
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300)(random));
        while (std::chrono::steady_clock::now() < at) {
        }
        if (!ended) {
            kill(pid, sig);
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
        }
        const std::string now = read_file(path("pic.svg"));
        cut += now != "older" && now != ref;
        EXPECT_TRUE(now == "older" || now == ref) << "a picture of " << now.size() << " bytes";
        EXPECT_EQ(others().size(), files_before) << "a file was left behind";
    }
    EXPECT_EQ(cut, 0);
}

// Key E in several runs at once: every picture under a number of its own.
TEST_F(fault_fixture, KeyEInRunsAtOnceTakesNumbersOfTheirOwn)
{
    write_file(path("a.cmp"), "COMPACT\nSVS 5: 12:\n2 1 2\n1.25 a-0.50\n-1\n1.30 2\n");
    constexpr int RUNS = 4, PRESSES = 8;
    const program_result r =
        script("for i in $(seq " + std::to_string(RUNS) + "); do \"$0\" -QUIT --keys " +
                   std::string(PRESSES, 'E') + " a.cmp > out$i.txt 2>&1 & done; wait",
               {}, ROW_LIMIT);
    expect_in_time(r, ROW_LIMIT);
    std::set<std::string> announced;
    for (int i = 1; i <= RUNS; ++i) {
        const std::string out = read_file(path("out" + std::to_string(i) + ".txt"));
        for (size_t at = out.find("Exported "); at != std::string::npos;
             at = out.find("Exported ", at + 1))
            announced.insert(out.substr(at, out.find('\n', at) - at));
        fs::remove(path("out" + std::to_string(i) + ".txt"));
    }
    EXPECT_EQ(announced.size(), size_t(RUNS * PRESSES)) << "two runs announced one number";
    const std::string first_png = read_file(path("svplot-000.png"));
    for (int n = 0; n < RUNS * PRESSES; ++n) {
        char png[32], svg[32], pdf[32];
        std::snprintf(png, sizeof png, "svplot-%03d.png", n);
        std::snprintf(svg, sizeof svg, "svplot-%03d.svg", n);
        std::snprintf(pdf, sizeof pdf, "svplot-%03d.pdf", n);
        EXPECT_TRUE(read_file(path(png)) == first_png) << png;
        EXPECT_TRUE(starts_with(read_file(path(svg)), "<?xml")) << svg;
        EXPECT_TRUE(starts_with(read_file(path(pdf)), "%PDF")) << pdf;
    }
    // Key E writes a PNG, an SVG and a PDF each time.
    EXPECT_EQ(others().size(), size_t(1 + 3 * RUNS * PRESSES));

    // Where no name can be made at all, one line, and the run goes on.
    const program_result nowhere =
        run_program({svplot_bin(), "-QUIT", "--keys", "E", path("a.cmp")}, "/proc",
                    {{"DISPLAY", "\x01unset"}, {"SVPLOT_ADAPTER", "\x01unset"}}, ROW_LIMIT);
    expect_in_time(nowhere, ROW_LIMIT);
    EXPECT_EQ(nowhere.status, 0);
    EXPECT_EQ(nowhere.err.find("Could not write svplot-000.png: "),
              nowhere.err.rfind('\n', nowhere.err.size() - 2) + 1)
        << nowhere.err;
}

// A picture that would write over a file of the run itself is refused in one
// line before anything is written; the rest of the run goes on.
TEST_F(fault_fixture, PictureOverTheRunsOwnFilesIsRefused)
{
    const std::string data = "COMPACT\nSVS 5: 12:\n2 1 2\n1.25 a-0.50\n-1\n1.30 2\n";
    write_file(path("a.cmp"), data);
    write_file(path("b.cmp"), data);
    fs::create_directory(path("sub"));
    struct tcase {
        std::vector<std::string> args;
        std::string err;
        std::vector<std::string> changing; // files the run may write
    };
    const tcase cases[] = {
        {{"-QUIT", "--png", "a.cmp", "a.cmp", "b.cmp"},
         "--PNG a.cmp would write over an input file, ignored\n",
         {}},
        {{"-QUIT", "--svg", "sub/../b.cmp", "a.cmp", "b.cmp"},
         "--SVG sub/../b.cmp would write over an input file, ignored\n",
         {}},
        {{"-QUIT", "-DUMP", "--pdf", "morlen.ps", "a.cmp"},
         "--PDF morlen.ps would write over morlen.ps, ignored\n",
         {"morlen.ps"}},
        {{"-QUIT", "--png", "x.png", "--svg", "./x.png", "a.cmp"},
         "--SVG ./x.png would write over --PNG's picture, ignored\n",
         {"x.png"}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.args[2] + " " + c.args[3]);
        const auto before = others(c.changing);
        const program_result r = run(svplot_bin(), c.args);
        expect_in_time(r);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(others(c.changing), before);
        if (c.args[2] == "-DUMP") {
            EXPECT_TRUE(starts_with(read_file(path("morlen.ps")), "%!\r\n"));
        }
        if (c.args[2] == "--png" && c.args[3] == "x.png") {
            EXPECT_TRUE(starts_with(read_file(path("x.png")), "\x89PNG"));
        }
        fs::remove(path("morlen.ps"));
        fs::remove(path("x.png"));
    }
}

// ---------------------------------------------------------------- files that change while read

// A file rewritten in place again and again while it is read, its
// modification time put back each time (as copies that keep times do):
// every load is the load of one version, or the file is skipped.
TEST_F(fault_fixture, FileRewrittenWhileReadLoadsOneVersion)
{
    const std::string a = long_file();
    std::string b = a;
    // The same length: another SV line and other values.
    b.replace(b.find("SVS 1: 2: 3: 4: 5: 6: 7: 8:"), 27, "SVS 9: 8: 7: 6: 5: 4: 3: 2:");
    for (size_t at = b.find("\n8 1 2"); (at = b.find(".1", at + 1)) != std::string::npos;)
        b[at + 1] = '6';
    std::map<std::string, int> seen;
    std::string json[2];
    for (int v = 0; v < 2; ++v) {
        write_file(path("f.cmp"), v == 0 ? a : b);
        const program_result r = run(inspect_bin(), {"f.cmp"});
        ASSERT_EQ(r.status, 0);
        json[v] = r.out;
    }
    ASSERT_NE(json[0], json[1]);
    struct stat was {
    };
    ASSERT_EQ(stat(path("f.cmp").c_str(), &was), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        std::mt19937 random(getpid());
        const int fd = open(path("f.cmp").c_str(), O_WRONLY);
        for (int k = 0;; ++k) {
            const std::string &text = k % 2 ? b : a;
            if (pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
                _exit(1);
            const timespec times[2] = {was.st_atim, was.st_mtim};
            futimens(fd, times);
            // Pauses of the order of a reading (far longer in a sanitizer
            // build), so that some readings see no rewrite at all.
            const useconds_t pause = SANITIZED ? 1500000 : 30000;
            usleep(std::uniform_int_distribution<useconds_t>(0, pause)(random));
        }
    }
    int one_version = 0, skipped = 0;
    for (int i = 0; i < 40; ++i) {
        const program_result r = run(inspect_bin(), {"f.cmp"}, "", {}, ROW_LIMIT);
        expect_in_time(r, ROW_LIMIT);
        if (r.status == 255 &&
            r.err.find("File 'f.cmp' changed while it was read, skipped\n") != std::string::npos) {
            ++skipped;
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
        EXPECT_TRUE(r.out == json[0] || r.out == json[1]) << "run " << i << " mixed two versions";
        one_version += r.out == json[0] || r.out == json[1];
    }
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_GT(one_version, 0) << skipped << " of 40 runs skipped";
}

// A COMPACT2 or COMPACT3 day of 24 SVs in 1-second records (about 6 MB),
// and where a cut at about half of it ends a value line.
struct gnss_day {
    std::string text;
    size_t half = 0;
};

gnss_day make_gnss_day(int format)
{
    gnss_day d;
    d.text = format == 2 ? "COMPACT2\nT_SAMP 1.0\nSTART_TIME_MJD 56428.0\n"
                         : "COMPACT3\nGPS_START_TIME 2013  5 16 16 01 40.0000\n";
    char line[400];
    for (int r = 0; r < 28000; ++r) {
        const int listed = r == 0 || r % 900 == 0;
        if (format == 3)
            d.text += (std::snprintf(line, sizeof line, "%11.4f ", double(r)), line);
        d.text += listed ? "24 G01 G02 G03 G04 G05 G06 G07 G08 R 1 R 2 R 3 R 4 R 5 R 6 R 7 R 8 "
                           "E01 E02 E03 E04 E05 E06 E07 E08\n"
                         : "-1\n";
        int n = 0;
        for (int sv = 0; sv < 24; ++sv)
            n += std::snprintf(line + n, sizeof line - n, " %8.3f",
                               double((r / 60 + sv * 7) % 90) + ((r * 37 + sv * 101) % 1000) / 1e3);
        d.text.append(line, size_t(n));
        d.text += '\n';
        if (r == 14000)
            d.half = d.text.size();
    }
    return d;
}

// A COMPACT2 or COMPACT3 file cut to half its length at a moment of the
// load (the reading holds its whole text at once), by its name (the cut
// waits for the reading's lease) or through a descriptor open for writing
// before the load (no lease: the text is read, and may come out short):
// every load is the load of one version, the whole or the cut one, after
// the messages of a file that changed while it was read, or the file is
// skipped; the run is never ended by a signal.
TEST_F(fault_fixture, FileCutShortWhileReadLoadsOneVersion)
{
    const std::string again = "File 'f.m12' changed while it was read, reading it again\n";
    struct cut_case {
        int format;
        bool by_name;
    };
    for (const cut_case cc : {cut_case{3, true}, cut_case{3, false}, cut_case{2, false}}) {
        const int format = cc.format;
        SCOPED_TRACE("COMPACT" + std::to_string(format) +
                     (cc.by_name ? ", by name" : ", by descriptor"));
        const gnss_day day = make_gnss_day(format);
        std::string outs[2];
        for (int v = 0; v < 2; ++v) {
            write_file(path("f.m12"), day.text.substr(0, v == 0 ? day.text.size() : day.half));
            const program_result r = run(svplot_bin(), {"-QUIT", "f.m12"});
            ASSERT_EQ(r.status, 0) << r.err;
            ASSERT_EQ(r.err, "");
            outs[v] = r.out;
        }
        ASSERT_NE(outs[0], outs[1]);
        std::mt19937 random(format);
        // Up to about two loads' time (far longer in a sanitizer build).
        std::uniform_int_distribution<useconds_t> delay(0, SANITIZED ? 400000 : 40000);
        int seen[2] = {0, 0}, skipped = 0;
        for (int i = 0; i < 40; ++i) {
            write_file(path("f.m12"), day.text);
            const useconds_t wait = delay(random);
            const int fd = cc.by_name ? -1 : open(path("f.m12").c_str(), O_WRONLY);
            const pid_t cutter = fork();
            if (cutter == 0) {
                usleep(wait);
                const int cut = cc.by_name ? truncate(path("f.m12").c_str(), off_t(day.half))
                                           : ftruncate(fd, off_t(day.half));
                _exit(cut == 0 ? 0 : 1);
            }
            const program_result r = run(svplot_bin(), {"-QUIT", "f.m12"}, "", {}, ROW_LIMIT);
            if (fd >= 0)
                close(fd);
            int cut = 1;
            waitpid(cutter, &cut, 0);
            ASSERT_EQ(cut, 0) << "the file could not be cut";
            expect_in_time(r, ROW_LIMIT);
            EXPECT_FALSE(r.status > 128 && r.status < 255)
                << "run " << i << " ended by signal " << r.status - 128;
            // Cut while it is read again (the cut is in the file's size
            // before its time): skipped.
            if (r.status == 255 && r.err == again + "File 'f.m12' changed while it was read, "
                                                    "skipped\n") {
                ++skipped;
                continue;
            }
            EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
            std::string err = r.err;
            for (size_t at; (at = err.find(again)) != std::string::npos;)
                err.erase(at, again.size());
            EXPECT_EQ(err, "") << "run " << i;
            // A reading given up said what it found: the last one counts.
            bool loaded[2];
            for (int v = 0; v < 2; ++v)
                loaded[v] = starts_with(r.out, "Will now load file f.m12\n") &&
                            ends_with(r.out, outs[v].substr(outs[v].find(" SV's found") - 2));
            EXPECT_TRUE(loaded[0] || loaded[1]) << "run " << i << " mixed versions:\n" << r.out;
            seen[0] += loaded[0];
            seen[1] += loaded[1];
        }
        EXPECT_GT(seen[0] + seen[1], 0) << skipped << " of 40 runs skipped";
        RecordProperty("COMPACT" + std::to_string(format) +
                           (cc.by_name ? " by name" : " by descriptor") + ": whole, cut, skipped",
                       std::to_string(seen[0]) + ", " + std::to_string(seen[1]) + ", " +
                           std::to_string(skipped));
    }
}

// ---------------------------------------------------------------- times

// -DUMP on a morlen.ps whose lock another process holds (a run stopped
// while it dumped): at most 5 s, one line, and the run goes on.
TEST_F(fault_fixture, DumpLockHeldElsewhere)
{
    write_file(path("a.cmp"), "COMPACT\nSVS 5: 12:\n2 1 2\n1.25 a-0.50\n-1\n1.30 2\n");
    ASSERT_EQ(run(svplot_bin(), {"-QUIT", "-DUMP", "a.cmp"}).status, 0);
    const int fd = open(path("morlen.ps").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    const auto before = others();
    const program_result r =
        run(svplot_bin(), {"-QUIT", "-DUMP", "--png", "p.png", "a.cmp"}, "", {}, ROW_LIMIT);
    close(fd);
    expect_in_time(r, ROW_LIMIT);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Could not lock morlen.ps: another run holds it\n");
    EXPECT_TRUE(ends_with(r.out, VERSION_LINE));
    EXPECT_TRUE(file_exists(path("p.png"))) << "the run did not go on";
    EXPECT_EQ(others({"p.png"}), before);
}

// --interval values whose times cannot be labelled are refused; the largest
// taken, with a start just before midnight and zoomed, labels every tick
// (the sanitizer build runs these too: no overflow on the way).
TEST_F(fault_fixture, TimesThatCannotBeLabelled)
{
    write_file(path("a.cmp"), "COMPACT\nSVS 5: 12:\n2 1 2\n1.25 a-0.50\n-1\n1.30 2\n-1\n"
                              "1.5 2\n-1\n1.6 2.5\n-1\n1.1 2\n-1\n1.3 2.2\n");
    for (const char *value : {"1e17", "1e10", "1000000000.5", "9e307"}) {
        SCOPED_TRACE(value);
        const program_result r =
            run(svplot_bin(), {"-QUIT", "--interval", value, "--keys", "++>", "a.cmp"});
        expect_in_time(r);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(
            r.out.find(std::string("--INTERVAL value of ") + value + " is bad, value unchanged\n"),
            std::string::npos);
    }
    for (const char *program : {"svplot", "svplot-inspect"}) {
        SCOPED_TRACE(program);
        const bool inspect = program[6] == '-';
        const program_result r =
            run(inspect ? inspect_bin() : svplot_bin(), {"-QUIT", "--interval", "1e9", "--start",
                                                         "23:59:59", "--keys", "++>+<0+", "a.cmp"});
        expect_in_time(r);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.find("is bad"), std::string::npos);
        if (inspect) {
            EXPECT_NE(r.out.find("\"label\": \""), std::string::npos);
            EXPECT_EQ(r.out.find("\"label\": \"-"), std::string::npos) << "a label overflowed";
        }
    }
}

// ---------------------------------------------------------------- the native screen's texts

struct text_box {
    int x0, y0, x1, y1;
    std::string text;
};

// The texts of an SVG picture as boxes of the screen's cells.
std::vector<text_box> svg_texts(const std::string &svg, int *width)
{
    std::vector<text_box> boxes;
    const size_t size_at = svg.find("font-size=\"");
    const size_t view_at = svg.find("viewBox=\"0 0 ");
    if (size_at == std::string::npos || view_at == std::string::npos)
        return boxes;
    const int scale = int(std::lround(std::atof(svg.c_str() + size_at + 11) / 9.6));
    *width = std::atoi(svg.c_str() + view_at + 13);
    const std::string open = "<text transform=\"matrix(";
    for (size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        // matrix(sx,0,0,1,x,baseline)
        const char *p = svg.c_str() + at + open.size();
        double m[6] = {};
        for (double &v : m) {
            v = std::strtod(p, const_cast<char **>(&p));
            ++p;
        }
        const size_t from = svg.find('>', at) + 1;
        const std::string text = svg.substr(from, svg.find("</text>", from) - from);
        const int x = int(m[4]), top = int(m[5]) - 7 * scale;
        boxes.push_back({x, top, x + int(text.size()) * 8 * scale - 1, top + 8 * scale - 1, text});
    }
    return boxes;
}

// At sizes where the labels and the status line used to collide or run off
// the screen: no two texts overlap, the status line and every tick label
// stay on the screen. (Event marks and the letters of the distance title,
// single characters drawn where the data put them, do not count.)
TEST_F(fault_fixture, NativeScreenFitsItsTexts)
{
    struct input {
        const char *file;
        std::vector<std::string> options;
    };
    const input inputs[] = {
        {"examples/day30s.cmp", {}},
        {"tests/regress/data/far-epochs.cmp", {}},
        {"tests/regress/data/many-svs.cmp", {"--interval", "1"}},
        {"tests/regress/data/tiny-range.cmp", {"--interval", "1"}},
        {"tests/regress/data/outside-positions.cmp", {"--interval", "30"}},
        {"tests/regress/data/marks-only.cmp", {"--interval", "30"}},
    };
    for (const input &in : inputs) {
        const std::string name = fs::path(in.file).filename().string();
        fs::copy_file(source_path(in.file), path(name));
        for (const char *size : {"1000x700", "1280x960", "640x480", "320x200", "1119x900"}) {
            SCOPED_TRACE(name + " " + size);
            std::vector<std::string> args = {"-QUIT", "--size", size, "--svg", "s.svg"};
            args.insert(args.end(), in.options.begin(), in.options.end());
            args.push_back(name);
            const program_result r =
                run(svplot_bin(), args, "", {{"SVPLOT_ADAPTER", "native"}}, ROW_LIMIT);
            expect_in_time(r, ROW_LIMIT);
            ASSERT_EQ(r.status, 0) << r.err;
            int width = 0;
            std::vector<text_box> texts;
            for (const text_box &t : svg_texts(read_file(path("s.svg")), &width))
                if (t.text.find_first_not_of(' ') != t.text.find_last_not_of(' '))
                    texts.push_back(t);
            ASSERT_FALSE(texts.empty());
            for (size_t i = 0; i < texts.size(); ++i) {
                const text_box &a = texts[i];
                const bool title =
                    a.text.find(name) != std::string::npos || starts_with(a.text, "SV");
                EXPECT_TRUE(title || (a.x0 >= 0 && a.x1 < width))
                    << "'" << a.text << "' runs off the screen, to " << a.x1;
                for (size_t j = i + 1; j < texts.size(); ++j) {
                    const text_box &b = texts[j];
                    EXPECT_FALSE(a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1)
                        << "'" << a.text << "' and '" << b.text << "' overlap";
                }
            }
        }
    }
}

} // namespace
