// The list of loaded files and the allocation routines.
#include "io/plot_data.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace
{

TEST(PlotList, GrowsOneSlotPerFileInOrder)
{
    plot_list list = nullptr;
    plot_list_new(&list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(plot_list_len(list), 0);
    EXPECT_EQ(list[0], nullptr);

    plot_file files[3]{};
    for (int k = 0; k < 3; ++k) {
        plot_list returned = plot_list_add(&list, &files[k]);
        EXPECT_EQ(returned, list);
        EXPECT_EQ(plot_list_len(list), k + 1);
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(list[k], &files[k]);
    EXPECT_EQ(list[3], nullptr);
    std::free(list);
}

TEST(SafeCalloc, ZeroFilledAndNeverNull)
{
    auto *block = static_cast<unsigned char *>(safe_calloc(100, 4, "test block"));
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(block[i], 0);
    safe_free(block);
    // A request for no elements still gives a block.
    void *empty = safe_calloc(0, 4, "empty");
    EXPECT_NE(empty, nullptr);
    safe_free(empty);
    safe_free(nullptr);
}

TEST(SafeCalloc, LargeBlocksAreZeroFilledAndApart)
{
    // Blocks of the sizes of long traces, released in a mixed order and
    // requested again: every block given out is zero-filled and overlaps no
    // block still held.
    std::vector<unsigned char *> held;
    std::vector<size_t> sizes;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40; ++i) {
            const int count = 1000 + (i * 7919 + round * 104729) % 400000;
            auto *b = static_cast<unsigned char *>(safe_calloc(count, 4, "trace x values"));
            const size_t n = static_cast<size_t>(count) * 4;
            for (size_t k = 0; k < n; k += 509)
                ASSERT_EQ(b[k], 0) << "block " << i << " byte " << k;
            ASSERT_EQ(b[n - 1], 0);
            for (size_t j = 0; j < held.size(); ++j)
                ASSERT_TRUE(b + n <= held[j] || held[j] + sizes[j] <= b) << "block " << i;
            std::memset(b, 0xA5, n);
            held.push_back(b);
            sizes.push_back(n);
        }
        for (size_t j = round; j < held.size(); j += 2) {
            safe_free(held[j]);
            held.erase(held.begin() + static_cast<long>(j));
            sizes.erase(sizes.begin() + static_cast<long>(j));
        }
    }
    for (unsigned char *b : held)
        safe_free(b);
}

struct child_result {
    int status;
    std::string out, err;
};

// Runs fn in a child process, where the program may end, and collects what it
// writes and its exit status.
template <typename Fn> child_result in_child(Fn fn)
{
    int out_pipe[2], err_pipe[2];
    EXPECT_EQ(pipe(out_pipe), 0);
    EXPECT_EQ(pipe(err_pipe), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        fn();
        _exit(0);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    child_result r{};
    char buf[4096];
    ssize_t n;
    while ((n = read(out_pipe[0], buf, sizeof buf)) > 0)
        r.out.append(buf, static_cast<size_t>(n));
    while ((n = read(err_pipe[0], buf, sizeof buf)) > 0)
        r.err.append(buf, static_cast<size_t>(n));
    // The sanitizer build announces failed allocations itself; only the
    // program's own lines matter here.
    std::string own;
    for (size_t at = 0; at < r.err.size();) {
        size_t end = r.err.find('\n', at);
        end = end == std::string::npos ? r.err.size() : end + 1;
        if (r.err.compare(at, 2, "==") != 0)
            own += r.err.substr(at, end - at);
        at = end;
    }
    r.err = own;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(SafeCalloc, ExhaustionNamesTheTagAndExits)
{
    const child_result r = in_child([] {
        // 2^31 - 1 elements of 2^31 - 1 bytes can never be had.
        safe_calloc(0x7fffffff, 0x7fffffff, "trace y values");
    });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "calloc failed!\ntrace y values\n");
    EXPECT_EQ(r.out, "");
}

TEST(SafeCalloc, NegativeCountsFailLikeExhaustion)
{
    const child_result r = in_child([] { safe_calloc(-5, 4, "trace x values"); });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "calloc failed!\ntrace x values\n");
}

} // namespace
