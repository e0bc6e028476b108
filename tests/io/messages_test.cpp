// The messages of a reading that may be given up: held apart, then added to
// the thread's log in their order when kept, or dropped.
#include "io/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct hold_case {
    const char *name;
    bool keep;
    std::string want_text; // the outer log's text after the held reading
    size_t want_pieces;
};

TEST(HeldMessages, KeptInOrderOrDropped)
{
    const hold_case cases[] = {
        {"kept", true, "before\nheld out\nheld err\nafter\n", 4},
        {"dropped", false, "before\nafter\n", 2},
    };
    for (const hold_case &c : cases) {
        SCOPED_TRACE(c.name);
        io_message_log outer;
        io_log_set(&outer);
        io_say("before\n");
        io_held_messages held;
        io_hold_begin(&held);
        io_say("held out\n");
        io_warn("held err\n");
        EXPECT_EQ(outer.text, "before\n") << "a held message reached the log at once";
        io_hold_end(&held, c.keep);
        io_say("after\n");
        io_log_set(nullptr);
        EXPECT_EQ(outer.text, c.want_text);
        ASSERT_EQ(outer.pieces.size(), c.want_pieces);
        // Each piece keeps its stream and ends where its text ends.
        if (c.keep) {
            EXPECT_EQ(outer.pieces[1], std::make_pair(1, size_t(16)));
            EXPECT_EQ(outer.pieces[2], std::make_pair(2, size_t(25)));
        }
        EXPECT_EQ(outer.pieces.back().second, outer.text.size());
    }
}

// Without a log of the thread's, kept messages go to the streams then, and
// the thread is left without a log.
TEST(HeldMessages, KeptWithoutALogGoToTheStreams)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    io_held_messages held;
    io_hold_begin(&held);
    io_say("one\n");
    io_warn("two\n");
    const std::string early = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    io_hold_end(&held, true);
    io_say("three\n");
    EXPECT_EQ(early, "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "one\nthree\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "two\n");
}

} // namespace
