// Text that a thread of its own is still writing (decompressing) into a
// memory file while the reader reads it: the writer says how far it has come,
// a reader waits until the bytes it asks for are there or the text has ended.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

struct text_feed {
    std::atomic<long long> ready{0}; // bytes of the text written so far
    std::atomic<bool> ended{false};  // no more bytes will come
    // Set before it ends when the text is of no use (corrupt, over the input
    // limit, out of memory): a reader then stops before it stores anything.
    std::atomic<bool> failed{false};
    long long expected = -1; // the text's length as its compressed header gives it; -1: unknown
    // The text in memory, read from there (null: in the stream's file).
    const unsigned char *data = nullptr;
    std::mutex lock;
    std::condition_variable grew;
    long long wanted = 0; // the least place a waiting reader waits for (under lock; 0: none waits)
};

// Waits until the text holds its first upto bytes, or has ended; returns the
// bytes it holds then.
long long feed_wait(text_feed *feed, long long upto);

// The writer's side: the text now holds its first n bytes.
void feed_grew(text_feed *feed, long long n);
// The writer's side: the text ends (soundly or not: the writer tells how).
void feed_end(text_feed *feed);
