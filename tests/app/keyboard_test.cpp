// The keyboard loop, driven by a scripted key source.
#include "app/keyboard.h"
#include "app/settings.h"
#include "gfx/layout.h"
#include "platform/device.h"
#include "platform/sink.h"
#include "plot_fixture.h"
#include "scale/autoscale.h"
#include "scale/axis_units.h"
#include "scale/ticks.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Here next is the index of the first unread byte, so after a run it tells how many bytes the loop
// took.
struct scripted_keys {
    std::vector<int> bytes;
    size_t next = 0;
    int waits = 0;
};

// A failed ASSERT_LT only leaves this function; the loop goes on, and scripted_read then has to
// end it.
void scripted_wait(void *context)
{
    auto *k = static_cast<scripted_keys *>(context);
    ++k->waits;
    // The loop must never wait for a key that will not come.
    ASSERT_LT(k->next, k->bytes.size()) << "the loop asked for more keys than were pressed";
}

int scripted_read(void *context)
{
    auto *k = static_cast<scripted_keys *>(context);
    // Past the end of the script a 'q' is returned without moving next, so a loop that asks for
    // too much stops instead of hanging the test.
    if (k->next >= k->bytes.size())
        return 'q';
    return k->bytes[k->next++];
}

struct loop_fixture : testing::Test {
    test_plot plot;
    // These references point into plot, which must therefore be declared, and so constructed,
    // before them.
    std::vector<sv_trace> &traces = plot.traces;
    plot_file &file = plot.file;
    plot_list list = nullptr;
    app_session session;
    std::string old_cwd, dir;

    void SetUp() override
    {
        // Three traces with only the first one on: the selection starts as "100".
        const int svs[] = {4, 8, 15};
        for (int i = 0; i < 3; ++i)
            plot.add(svs[i], i == 0, {{static_cast<float>(i), static_cast<float>(i)}});
        plot.prepare();
        plot_list_new(&list);
        plot_list_add(&list, &file);
        ASSERT_NE(dev_set_video_mode(18), 0);
        app_session_of(&session, list, {plot.view});
        app_phase_first_picture(&session);

        char buf[4096];
        old_cwd = getcwd(buf, sizeof buf);
        dir = make_temp_dir();
        // The dump goes to morlen.ps in the working directory, so each test works in a folder of
        // its own, and TearDown goes back.
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        dev_set_video_mode(DEV_DEFAULT_MODE);
        // The session was built from the list, so it is freed while the list still exists.
        app_session_free(&session);
        std::free(list);
        EXPECT_EQ(chdir(old_cwd.c_str()), 0);
    }

    // May be called several times in one test: the session keeps its selection and settings from
    // one script to the next.
    scripted_keys run(const std::vector<int> &bytes)
    {
        scripted_keys k{bytes};
        const key_source source{&k, scripted_wait, scripted_read};
        EXPECT_TRUE(app_phase_keys(&session, &source, nullptr));
        return k;
    }

    // '1' for every trace that the session's view of the panel shows.
    std::string on_flags() const
    {
        std::string flags;
        for (int32_t on : session.views[0].on)
            flags += on ? '1' : '0';
        return flags;
    }

    int pages() const
    {
        const std::string ps = read_file(dir + "/morlen.ps");
        int n = 0;
        // The search resumes one character after each match, so every showpage is counted once.
        for (size_t at = ps.find("showpage"); at != std::string::npos;
             at = ps.find("showpage", at + 1))
            ++n;
        return n;
    }
};

TEST_F(loop_fixture, KeysMoveTheSelection)
{
    // An extended key is two bytes, 0 and then a scan code. From "100", one 'n' gives "010"; three
    // give "001", so the selection stops at the last trace and does not wrap. After 'A' has turned
    // all on, 'p' leaves the first.
    struct {
        std::vector<int> keys;
        const char *on;
    } cases[] = {
        {{'n', 'q'}, "010"},
        {{'N', 'N', 'N', 'Q'}, "001"},
        {{0, 77, 'q'}, "010"},             // right arrow
        {{0, 72, 0, 72, 'q'}, "001"},      // up arrow twice
        {{'l', 0, 75, 'q'}, "010"},        // left arrow
        {{'L', 0, 80, 0, 80, 'q'}, "100"}, // down arrow
        {{'n', 'F', 'q'}, "100"},
        {{'a', 'q'}, "111"},
        {{'A', 'p', 'q'}, "100"},
        // Extended keys without a command: their scan codes are not characters
        // (0x31 is '1', 0x6E is 'n', 59 is F1).
        {{0, 59, 0, 0x6E, 0, 71, 0, 79, 0, 73, 0, 81, 'q'}, "100"},
        {{' ', 13, 27, '1', 'x', 'q'}, "100"},
    };
    for (const auto &c : cases) {
        // The cases share one session, so each has to start again from the first trace.
        panel_select_first(&session.views[0], file.sv_count);
        const scripted_keys k = run(c.keys);
        EXPECT_EQ(on_flags(), c.on) << testing::PrintToString(c.keys);
        EXPECT_EQ(k.next, c.keys.size()) << "every key read, and none after q";
    }
}

TEST_F(loop_fixture, QuitStopsReadingAtOnce)
{
    const scripted_keys k = run({'q', 'n', 'n'});
    EXPECT_EQ(k.next, 1u);
    EXPECT_EQ(on_flags(), "100");
}

TEST_F(loop_fixture, MarksToggleKeepsTheSelection)
{
    ASSERT_EQ(session.settings[show_marks], 1);
    run({'n', 'm', 'q'});
    EXPECT_EQ(session.settings[show_marks], 0);
    EXPECT_EQ(on_flags(), "010");
    // This second script starts from what the first left, marks off and the middle trace on.
    run({'M', 'q'});
    EXPECT_EQ(session.settings[show_marks], 1);
    EXPECT_EQ(on_flags(), "010");
}

TEST_F(loop_fixture, EachDumpKeyAddsAPage)
{
    // The selection changes between the dumps, and both pages must be in the one file.
    run({'d', 'n', 'D', 'q'});
    EXPECT_EQ(pages(), 2);
}

TEST_F(loop_fixture, DumpDrawsNothing)
{
    // Copies are taken because dev_pixels gives the live screen; before holds the first picture
    // drawn in SetUp.
    std::vector<uint8_t> before(dev_pixels(), dev_pixels() + 640 * 480);
    run({'d', 'q'});
    const std::vector<uint8_t> after(dev_pixels(), dev_pixels() + 640 * 480);
    EXPECT_TRUE(before == after);
}

} // namespace
