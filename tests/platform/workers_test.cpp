// The waiting threads that store the pieces of a file in parallel.
#include "platform/workers.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace
{

// The runs of every task of every batch, kept past their batch so that a
// thread running a task of an ended batch is seen, not a crash.
struct batch_runs {
    std::unique_ptr<std::atomic<int>[]> runs;
};

void count_run(void *arg, int k)
{
    static_cast<batch_runs *>(arg)->runs[k].fetch_add(1);
}

TEST(Workers, EveryTaskOfEveryBatchRunsOnce)
{
    workers_start(8);
    constexpr int batches = 3000;
    std::vector<batch_runs> all(batches);
    for (int b = 0; b < batches; ++b) {
        const int n = 1 + b % 11;
        all[b].runs = std::make_unique<std::atomic<int>[]>(n);
        workers_run(n, count_run, &all[b]);
        // Done when the call returns: every task has run.
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(all[b].runs[k].load(), 1) << "batch " << b << " task " << k;
    }
    // And no task ran again later, as a task of a batch that had ended.
    for (int b = 0; b < batches; ++b)
        for (int k = 0; k < 1 + b % 11; ++k)
            ASSERT_EQ(all[b].runs[k].load(), 1) << "batch " << b << " task " << k;
}

#if defined(__linux__) && defined(__GLIBC__)
// What each task saw of the thread it ran on.
struct seen_threads {
    std::mutex lock;
    std::vector<pthread_t> ids;
    std::vector<cpu_set_t> masks;
};

void note_thread(void *arg, int)
{
    auto *seen = static_cast<seen_threads *>(arg);
    cpu_set_t mask;
    CPU_ZERO(&mask);
    pthread_getaffinity_np(pthread_self(), sizeof mask, &mask);
    {
        std::lock_guard<std::mutex> hold(seen->lock);
        seen->ids.push_back(pthread_self());
        seen->masks.push_back(mask);
    }
    // Long enough for the waiting threads to take tasks too.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The threads start away from the processor of the thread that starts them,
// and then may run on every processor the process may: none stays kept off
// one.
TEST(Workers, ThreadsRunOnEveryProcessorTheProcessMay)
{
    cpu_set_t process;
    CPU_ZERO(&process);
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof process, &process), 0);
    workers_start(8);
    seen_threads seen;
    for (int round = 0; round < 20; ++round)
        workers_run(16, note_thread, &seen);
    ASSERT_EQ(seen.ids.size(), 20u * 16u);
    int other_threads = 0;
    for (size_t i = 0; i < seen.ids.size(); ++i) {
        other_threads += pthread_equal(seen.ids[i], pthread_self()) ? 0 : 1;
        EXPECT_TRUE(CPU_EQUAL(&seen.masks[i], &process)) << "task " << i;
    }
    if (CPU_COUNT(&process) > 1 && std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(other_threads, 0); // the threads were there to be looked at
    }
}
#endif

TEST(Workers, ThreadCountFollowsTheSetting)
{
    setenv("SVPLOT_THREADS", "3", 1);
    EXPECT_EQ(workers_count(), 3);
    setenv("SVPLOT_THREADS", "0", 1); // out of range: the machine's count
    EXPECT_GE(workers_count(), 1);
    unsetenv("SVPLOT_THREADS");
}

// A value that is no count from 1 to 64 is reported in one line, once, and
// the processors' count is used.
TEST(Workers, BadThreadSettingIsReportedOnce)
{
    unsetenv("SVPLOT_THREADS");
    const int processors = workers_count();
    struct tcase {
        const char *value;
        int count; // 0: the processors' count, reported
    };
    const tcase cases[] = {{"1", 1},
                           {"64", 64},
                           {"0", 0},
                           {"-1", 0},
                           {"65", 0},
                           {"1e9", 0},
                           {"abc", 0},
                           {"", 0},
                           {" 4", 0},
                           {"4x", 0},
                           {"99999999999999999999", 0}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(std::string("SVPLOT_THREADS=\"") + c.value + "\"");
        setenv("SVPLOT_THREADS", c.value, 1);
        ::testing::internal::CaptureStderr();
        const int first = workers_count();
        const int again = workers_count();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(first, c.count != 0 ? c.count : processors);
        EXPECT_EQ(again, first);
        EXPECT_EQ(err, c.count != 0 ? ""
                                    : "SVPLOT_THREADS must be a whole number from 1 to 64; using " +
                                          std::to_string(processors) + "\n");
    }
    unsetenv("SVPLOT_THREADS");
}

} // namespace
