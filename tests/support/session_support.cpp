/*
 * Runs a whole svplot session inside the test process. The constructor takes the start-up phases
 * in order and keeps their printed output, later calls feed scripted keys or pointer events to the
 * command loop, and the destructor closes the session before freeing it. They all work on the same
 * app_session, so each call starts from the state the one before it left.
 */
#include "session_support.h"

#include "app/key_script.h"
#include "app/keyboard.h"
#include "platform/device.h"

#include <gtest/gtest.h>

#include <unistd.h>

session_run::session_run(const std::vector<std::string> &arguments, const std::string &folder,
                         int spooler_wait_ms)
{
    char buf[4096];
    const std::string old_cwd = getcwd(buf, sizeof buf) ? buf : ".";
    if (!folder.empty()) {
        EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
    }
    // args must be complete before argv is filled: argv holds pointers into its strings, which a
    // later insertion could move.
    args = {"svplot", "-QUIT"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    for (std::string &a : args)
        argv.push_back(a.data());
    // The closing null is not counted: with no extra arguments argc is 2.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size()) - 1;
    testing::internal::CaptureStdout();
    app_session_init(&s);
    s.spooler_wait_ms = spooler_wait_ms;
    app_phase_options(&s, argc, argv.data());
    app_phase_load(&s, argc, argv.data());
    app_phase_display(&s);
    app_phase_first_picture(&s);
    app_phase_actions(&s);
    out = testing::internal::GetCapturedStdout();
    if (!folder.empty()) {
        EXPECT_EQ(chdir(old_cwd.c_str()), 0);
    }
}

session_run::~session_run()
{
    app_phase_close(&s);
    app_session_free(&s);
}

bool session_run::keys(const std::string &text)
{
    key_script_source script;
    key_script_init(&script, app_parse_keys(text.c_str()));
    return app_phase_keys(&s, &script.source, nullptr);
}

namespace
{

struct pointer_script {
    const std::vector<pointer_event> &events;
    size_t next_byte = 0, next_event = 0;
};

void no_wait(void *) {}

int pointer_byte(void *context)
{
    auto *p = static_cast<pointer_script *>(context);
    // Bytes and events have separate counters because a byte only announces an event. Two events
    // give KEY_POINTER, KEY_POINTER, then KEY_END.
    return p->next_byte < p->events.size() ? (++p->next_byte, KEY_POINTER) : KEY_END;
}

bool pointer_take(void *context, pointer_event *e)
{
    auto *p = static_cast<pointer_script *>(context);
    if (p->next_event >= p->events.size())
        return false;
    *e = p->events[p->next_event++];
    return true;
}

} // namespace

void session_run::pointer(const std::vector<pointer_event> &events)
{
    pointer_script script{events};
    const key_source bytes{&script, no_wait, pointer_byte};
    const pointer_source source{&script, pointer_take};
    // False is expected because the script ends with KEY_END and holds no Q.
    EXPECT_FALSE(app_phase_keys(&s, &bytes, &source));
}

std::vector<uint8_t> session_run::pixels() const
{
    dev_videoconfig vc{};
    dev_get_videoconfig(&vc);
    const uint8_t *p = dev_pixels();
    return std::vector<uint8_t>(p, p + static_cast<size_t>(vc.numxpixels) * vc.numypixels);
}

std::string session_run::title() const
{
    return zoom_view_title(s.view);
}
