// The feed of a text still being written: a reader waits until the bytes it
// asks for are written, and sees them; once the text ends, no reader waits.
#include "platform/text_feed.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <vector>

namespace
{

TEST(TextFeed, ReadersInParallelWaitForTheirBytesAndSeeThem)
{
    constexpr long long TEXT = 1 << 20;
    const struct {
        long long step;   // bytes a write adds
        long long stop;   // where the writer ends the text
        long long beyond; // where readers ask for more than it holds
    } cases[] = {
        {1, 4096, 5000},
        {4096, TEXT, TEXT + 1},
        {100000, TEXT, TEXT * 2}, // writes far larger than the readers' wake slack
        {128 * 1024, 0, 10},      // an empty text
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("steps of " + std::to_string(c.step));
        text_feed feed;
        std::vector<unsigned char> text(static_cast<size_t>(TEXT), 0);
        std::thread writer([&] {
            for (long long at = 0; at < c.stop; at += c.step) {
                const long long end = std::min(c.stop, at + c.step);
                for (long long i = at; i < end; ++i)
                    text[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 7 + 1);
                feed_grew(&feed, end);
            }
            feed_end(&feed);
        });
        std::vector<std::thread> readers;
        std::vector<int> wrong(8, 0);
        for (int k = 0; k < 8; ++k) {
            readers.emplace_back([&, k] {
                // Each reader goes through the text in a stride of its own,
                // as the pieces of a counting pass do.
                for (long long upto = 1 + k * 977; upto <= c.beyond; upto += 4099 + k * 131) {
                    const long long got = feed_wait(&feed, upto);
                    const long long want = std::min(upto, c.stop);
                    if (got < want || got > c.stop)
                        ++wrong[static_cast<size_t>(k)];
                    else if (want > 0 && text[static_cast<size_t>(want - 1)] !=
                                             static_cast<unsigned char>((want - 1) * 7 + 1))
                        ++wrong[static_cast<size_t>(k)];
                }
            });
        }
        // A reader that waits for the whole text, however long it is.
        long long whole = -1;
        readers.emplace_back([&] { whole = feed_wait(&feed, LLONG_MAX); });
        for (std::thread &t : readers)
            t.join();
        EXPECT_EQ(whole, c.stop) << "waiting for the whole text";
        writer.join();
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(wrong[static_cast<size_t>(k)], 0) << "reader " << k;
        EXPECT_EQ(feed_wait(&feed, c.beyond), c.stop) << "after the end";
    }
}

} // namespace
