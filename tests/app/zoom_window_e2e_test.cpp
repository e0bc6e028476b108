// Zoom by mouse and keys in a real window on a private X server: a key zoom,
// a left drag, a double click, a wheel notch and a right drag, each followed
// by D. The key-only pages are compared with the same keys given to a batch
// run by --keys; the mouse pages with the same pointer events replayed through
// the command loop on the framebuffer; the window title with the range and
// the readout that the replay gives.
//
// Sections: the replay in this process (replay_input, replay); the program in
// the window and xdotool (x_session, with the harness of window_support.h);
// the tests.
#include "app/zoom_view.h"
#include "dump_pages.h"
#include "session_support.h"
#include "test_support.h"
#include "window_support.h"
#include "x11_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

double wave(int sv, int record)
{
    return std::sin(record * 0.03 + sv) * (2.0 + sv) + (record % 7 == 3 ? 0.5 : 0.0);
}

// Key bytes and pointer events in the order the window would give them.
struct replay_input {
    std::vector<int> bytes;
    std::deque<pointer_event> events;
    size_t next = 0;

    void key(int c)
    {
        bytes.push_back(c);
    }
    void pointer(const pointer_event &e)
    {
        bytes.push_back(KEY_POINTER);
        events.push_back(e);
    }
};

void no_wait(void *) {}

int next_byte(void *context)
{
    auto *in = static_cast<replay_input *>(context);
    return in->next < in->bytes.size() ? in->bytes[in->next++] : KEY_END;
}

bool next_event(void *context, pointer_event *e)
{
    auto *in = static_cast<replay_input *>(context);
    if (in->events.empty())
        return false;
    *e = in->events.front();
    in->events.pop_front();
    return true;
}

// The program's side of the run, in this process, through its phases: the
// file loaded and drawn, then each step's input given to the command loop.
struct replay {
    std::unique_ptr<session_run> run;
    plot_list list = nullptr;
    const zoom_view &view() const
    {
        return run->s.view;
    }

    // a.cmp of the folder dir, named as the program in that folder names it.
    explicit replay(const std::string &dir)
        : run(std::make_unique<session_run>(std::vector<std::string>{"a.cmp"}, dir)),
          list(run->s.list)
    {
    }
    std::vector<uint8_t> step(replay_input in)
    {
        const key_source keys{&in, no_wait, next_byte};
        const pointer_source pointer{&in, next_event};
        EXPECT_FALSE(app_phase_keys(&run->s, &keys, &pointer));
        return run->pixels();
    }
};

pointer_event at(pointer_kind kind, int x, int y)
{
    return pointer_event{kind, x, y, 0, 0, 0, false};
}

struct x_session {
    std::string xdotool, dir, window;
    std::map<std::string, std::string> env;
    int wx = 0, wy = 0; // the window's top-left corner on the screen

    // xdotool with the arguments; pixel positions as framebuffer pixels,
    // shown twice as large in the window.
    program_result run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), xdotool);
        return run_program(args, dir, env, 30);
    }
    std::string x(int fb) const
    {
        return std::to_string(wx + 2 * fb);
    }
    std::string y(int fb) const
    {
        return std::to_string(wy + 2 * fb);
    }
    std::string title() const
    {
        std::string t = run({"getwindowname", window}).out;
        return t.substr(0, t.find('\n'));
    }
    // The title once it has settled to want (it changes after the redraw).
    std::string title_when(const std::string &want) const
    {
        std::string t;
        for (int i = 0; i < 100 && (t = title()) != want; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return t;
    }
};

TEST(ZoomWindowEndToEnd, MouseAndKeysZoomPanAndReadOut)
{
    xvfb_server server;
    x_session xs;
    if (const std::string why = start_x_with_xdotool(&server, &xs.xdotool); !why.empty())
        GTEST_SKIP() << why;
    xs.dir = make_temp_dir();
    xs.env = {{"DISPLAY", server.display}};
    write_file(xs.dir + "/a.cmp", compact_file({3, 7, 11}, 600, wave));

    // The plot area, from the picture as loaded.
    replay r(xs.dir);
    const plot_box s = r.run->s.views[0].screen_box;
    const int left = static_cast<int>(s.x_low), right = static_cast<int>(s.x_high);
    const int row = static_cast<int>((s.y_low + s.y_high) / 2);
    const int centre = (left + right) / 2;
    ASSERT_EQ((right - left) % 2, 0)
        << "a drag over half the area must be a whole number of pixels";
    const int half = (right - left) / 2;
    const int wheel_at = left + (right - left) / 4;
    const int from = left + 3 * (right - left) / 8, to = left + 5 * (right - left) / 8;

    // Standard error goes with standard output to out.txt.
    const pid_t pid = start_svplot_in(xs.dir, server.display, {"a.cmp"},
                                      {{"SVPLOT_ADAPTER", "\x01unset"}}, "out.txt");
    xs.window = find_svplot_window(xs.xdotool, xs.dir, xs.env);
    ASSERT_NE(xs.window, "") << "no svplot window appeared: " << read_file(xs.dir + "/out.txt");
    const window_geometry g = get_window_geometry(xs.xdotool, xs.window, xs.dir, xs.env);
    xs.wx = g.x;
    xs.wy = g.y;
    const std::string ps = xs.dir + "/morlen.ps";

    // 1: + with the cursor over the middle of the panel.
    ASSERT_EQ(
        xs.run({"mousemove", xs.x(centre), xs.y(row), "sleep", "0.3", "key", "plus", "d"}).status,
        0);
    ASSERT_TRUE(wait_for_pages(ps, 1, 30)) << read_file(xs.dir + "/out.txt");
    replay_input in;
    in.pointer(at(pointer_kind::motion, centre, row));
    in.key('+');
    const auto zoomed = r.step(in);
    EXPECT_EQ(xs.title_when(zoom_view_title(r.view())), zoom_view_title(r.view()));

    // 2: a left drag to the left over half the area: later epochs by half a window.
    ASSERT_EQ(xs.run({"mousedown", "1", "mousemove", xs.x(centre - half), xs.y(row), "mouseup", "1",
                      "key", "d"})
                  .status,
              0);
    ASSERT_TRUE(wait_for_pages(ps, 2, 30)) << read_file(xs.dir + "/out.txt");
    in = {};
    in.pointer(pointer_event{pointer_kind::pan_drag, centre - half, row, centre, row, 0, true});
    const auto panned = r.step(in);

    // 3: a double click: the whole file.
    ASSERT_EQ(xs.run({"click", "--repeat", "2", "--delay", "60", "1", "key", "d"}).status, 0);
    ASSERT_TRUE(wait_for_pages(ps, 3, 30)) << read_file(xs.dir + "/out.txt");
    in = {};
    in.pointer(at(pointer_kind::double_click, centre - half, row));
    const auto whole = r.step(in);

    // 4: one wheel notch up, a quarter of the way across.
    ASSERT_EQ(
        xs.run({"mousemove", xs.x(wheel_at), xs.y(row), "sleep", "0.3", "click", "4", "key", "d"})
            .status,
        0);
    ASSERT_TRUE(wait_for_pages(ps, 4, 30)) << read_file(xs.dir + "/out.txt");
    in = {};
    in.pointer(at(pointer_kind::motion, wheel_at, row));
    in.pointer(pointer_event{pointer_kind::wheel, wheel_at, row, 0, 0, 1, false});
    const auto wheeled = r.step(in);
    EXPECT_TRUE(r.view().zoomed);
    EXPECT_EQ(xs.title_when(zoom_view_title(r.view())), zoom_view_title(r.view()));

    // 5: a right drag over the middle quarter picks its epochs.
    ASSERT_EQ(xs.run({"mousemove", xs.x(from), xs.y(row), "sleep", "0.3", "mousedown", "3",
                      "mousemove", xs.x(to), xs.y(row), "mouseup", "3", "key", "d"})
                  .status,
              0);
    ASSERT_TRUE(wait_for_pages(ps, 5, 30)) << read_file(xs.dir + "/out.txt");
    in = {};
    in.pointer(at(pointer_kind::motion, from, row));
    in.pointer(pointer_event{pointer_kind::range_drag, to, row, from, row, 0, false});
    const auto picked = r.step(in);
    const std::string picked_title = zoom_view_title(r.view());
    EXPECT_EQ(xs.title_when(picked_title), picked_title);

    // 6: the readout of a point of the first SV: the cursor on it.
    const plot_file &file = *r.list[0];
    const panel_view &shown = r.run->s.views[0];
    const sv_trace &sv = file.traces[0];
    int32_t i = 0;
    while (i < sv.n_points && sv.x[i] < (shown.data_box.x_low + shown.data_box.x_high) / 2)
        ++i;
    const float a = (s.x_high - s.x_low) / (shown.data_box.x_high - shown.data_box.x_low);
    const int px = static_cast<int>(std::lround(s.x_low + (sv.x[i] - shown.data_box.x_low) * a));
    const float e = (s.y_high - s.y_low) / (shown.data_box.y_high - shown.data_box.y_low);
    const int py = static_cast<int>(std::lround(s.y_high - (sv.y[i] - shown.data_box.y_low) * e));
    ASSERT_EQ(xs.run({"mousemove", xs.x(px), xs.y(py)}).status, 0);
    in = {};
    in.pointer(at(pointer_kind::motion, px, py));
    r.step(in);
    const std::string readout_title = zoom_view_title(r.view());
    EXPECT_NE(readout_title.find(" - SV03 epoch "), std::string::npos) << readout_title;
    EXPECT_EQ(xs.title_when(readout_title), readout_title);

    ASSERT_EQ(xs.run({"key", "q"}).status, 0);
    EXPECT_EQ(wait_for_exit(pid, 30), 0) << read_file(xs.dir + "/out.txt");
    server.stop();

    const auto pages = dump_screens(read_file(ps), 640, 480);
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(screen_difference(pages[0], zoomed, 640), "") << "page 1: + over the middle";
    EXPECT_EQ(screen_difference(pages[1], panned, 640), "") << "page 2: left drag";
    EXPECT_EQ(screen_difference(pages[2], whole, 640), "") << "page 3: double click";
    EXPECT_EQ(screen_difference(pages[3], wheeled, 640), "") << "page 4: wheel notch";
    EXPECT_EQ(screen_difference(pages[4], picked, 640), "") << "page 5: right drag";

    // The key-only pages and the drag over half the area, as --keys gives them.
    const std::string batch = make_temp_dir();
    write_file(batch + "/a.cmp", read_file(xs.dir + "/a.cmp"));
    const program_result keys =
        run_program({svplot_bin(), "-QUIT", "--keys", "+D>D{Home}D", "a.cmp"}, batch,
                    {{"DISPLAY", "\x01unset"}});
    ASSERT_EQ(keys.status, 0) << keys.out;
    const auto replayed = dump_screens(read_file(batch + "/morlen.ps"), 640, 480);
    ASSERT_EQ(replayed.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(screen_difference(pages[k], replayed[k], 640), "") << "page " << k + 1;
}

} // namespace

namespace
{

// Without -QUIT the scripted keys come before the keyboard: their Q ends the
// run before a key is read, and their D dumps the zoomed window.
TEST(ZoomWindowEndToEnd, ScriptedQuitEndsTheWindowRun)
{
    xvfb_server server;
    if (!server.start())
        GTEST_SKIP() << "Xvfb is not installed: the real window is not tested";
    const std::string dir = make_temp_dir();
    write_file(dir + "/a.cmp", compact_file({3, 7, 11}, 600, wave));
    const program_result r = run_program({svplot_bin(), "--keys", "+DQ", "a.cmp"}, dir,
                                         {{"DISPLAY", server.display}}, 30);
    server.stop();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(r.timed_out);
    const auto window_pages = dump_screens(read_file(dir + "/morlen.ps"), 640, 480);
    ASSERT_EQ(window_pages.size(), 1u);
    const program_result batch = run_program(
        {svplot_bin(), "-QUIT", "-RMPS", "--keys", "+D", "a.cmp"}, dir, {{"DISPLAY", "\x01unset"}});
    ASSERT_EQ(batch.status, 0);
    const auto batch_pages = dump_screens(read_file(dir + "/morlen.ps"), 640, 480);
    ASSERT_EQ(batch_pages.size(), 1u);
    EXPECT_EQ(screen_difference(window_pages[0], batch_pages[0], 640), "");
}

} // namespace
