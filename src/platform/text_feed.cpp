#include "platform/text_feed.h"

#include <climits>

namespace
{

// A reader that has to wait is woken once this much more than it asked for
// is there (or the text ends): a reader right behind the writer would
// otherwise wake on every write, and with it every other reader waiting.
constexpr long long WAKE_SLACK = 256 * 1024;

} // namespace

long long feed_wait(text_feed *feed, long long upto)
{
    long long now = feed->ready.load(std::memory_order_acquire);
    if (now >= upto || feed->ended.load(std::memory_order_acquire))
        return feed->ready.load(std::memory_order_acquire);
    std::unique_lock<std::mutex> hold(feed->lock);
    for (;;) {
        now = feed->ready.load(std::memory_order_acquire);
        if (now >= upto || feed->ended.load(std::memory_order_acquire))
            return now;
        // The writer wakes the readers only once the nearest place that one
        // waits for is written, not on every write.
        const long long wake = upto > LLONG_MAX - WAKE_SLACK ? LLONG_MAX : upto + WAKE_SLACK;
        if (feed->wanted == 0 || wake < feed->wanted)
            feed->wanted = wake;
        feed->grew.wait(hold);
    }
}

void feed_grew(text_feed *feed, long long n)
{
    feed->ready.store(n, std::memory_order_release);
    std::lock_guard<std::mutex> hold(feed->lock);
    if (feed->wanted != 0 && n >= feed->wanted) {
        feed->wanted = 0; // the readers still waiting set it again
        feed->grew.notify_all();
    }
}

void feed_end(text_feed *feed)
{
    std::lock_guard<std::mutex> hold(feed->lock);
    feed->ended.store(true, std::memory_order_release);
    feed->wanted = 0;
    feed->grew.notify_all();
}
