// Loading and drawing: one file, given 1 to 12 times as on a command line, is
// loaded, drawn into the framebuffer in one of the emulated graphics modes,
// stepped through with a few keys and dumped as PostScript text. Nothing may
// go outside its memory or hang, whatever the data (huge or equal values,
// marks everywhere, no points at all) and however many panels share the screen.
//
// Input: 8 control bytes, then the file.
//   0: number of files, 1 + b % 12       1: graphics mode (4, 11, 15, 16, 18, 19)
//   2: bit 0 -MONO, 1 -NOSQUARE, 2 -NOMARK, 3 -YTOGETHER, 4 -ALL, 5 long path
//   3: -S and -D values (low bits); top 3 bits all set: dump the screen as
//      PostScript text (slow, so not on every input)
//   4 to 7: keys for the keyboard loop
#include "fuzz_support.h"

#include "app/keyboard.h"
#include "app/load.h"
#include "app/select.h"
#include "app/session.h"
#include "app/settings.h"
#include "dump/postscript.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "platform/device.h"
#include "platform/sink.h"
#include "scale/ticks.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

constexpr size_t CONTROL_BYTES = 8;
const int modes[] = {4, 11, 15, 16, 18, 19};

// Keys from the input, then Q. The dump key is left out: dumps are checked
// through ps_screen_page without writing files on every input.
struct scripted_keys {
    const uint8_t *keys;
    size_t n;
    size_t next;
};

void keys_wait(void *) {}

int keys_read(void *context)
{
    auto *k = static_cast<scripted_keys *>(context);
    while (k->next < k->n) {
        const int key = k->keys[k->next++];
        if (key != 'D' && key != 'd')
            return key;
    }
    return 'q';
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < CONTROL_BYTES)
        return -1;
    const int n_files = 1 + data[0] % 12;
    const int mode = modes[data[1] % 6];
    const uint8_t flags = data[2];
    const fuzz_in_temp_dir in_temp_dir;
    app_settings settings;
    settings[mono] = flags & 1;
    settings[squares] = (flags & 2) ? 0 : 1;
    settings[show_marks] = (flags & 4) ? 0 : 1;
    settings[y_together] = (flags & 8) ? 1 : 0;
    const fuzz_read_settings rs = fuzz_pick_read_settings(data[3]);
    settings[smooth_n] = rs.smooth;
    settings[decimate_n] = rs.decimate;
    const std::string path = (flags & 32) ? std::string(300, 'p') + ".cmp" : "fuzz.cmp";

    plot_list list = nullptr;
    plot_list_new(&list);
    std::vector<FILE *> streams;
    panel_views views;
    for (int i = 0; i < n_files; ++i) {
        FILE *stream = fuzz_stream(data + CONTROL_BYTES, size - CONTROL_BYTES);
        streams.push_back(stream);
        auto *file = static_cast<plot_file *>(safe_calloc(1, sizeof(plot_file), "fuzz file"));
        fuzz_capture_stdout();
        panel_view view{};
        const int result =
            io_load_plot(path.c_str(), stream, file, &view, view_options{}, settings);
        const std::string out = fuzz_captured_stdout();
        if (result == 1) {
            fuzz_check_file(file);
            fuzz_check_counts(file, out);
            plot_list_add(&list, file);
            views.push_back(view);
        } else {
            fuzz_free_file(file);
        }
    }

    if (list[0] != nullptr) {
        if (settings[y_together] == 1)
            plt_common_y(&views);
        if (dev_set_video_mode(mode) == 0)
            std::abort();
        dev_remap_all_palette(settings.palette);
        app_session session;
        app_session_of(&session, list, views);
        session.settings = settings;
        app_phase_first_picture(&session);
        if (flags & 16)
            plt_select(session.screen, session.style, session.list, &session.views, SEL_ALL);
        scripted_keys keys{data + 4, 4, 0};
        const key_source source{&keys, keys_wait, keys_read};
        app_phase_keys(&session, &source, nullptr);
        app_session_free(&session);
        if ((data[3] >> 5) == 7) {
            const std::string page =
                ps_screen_page(*session.screen.sink, true, settings[mono] != 0);
            if (page.compare(0, 2, "%!") != 0)
                std::abort();
        }
        dev_set_video_mode(DEV_DEFAULT_MODE);
    }

    for (int i = 0; list[i] != nullptr; ++i)
        fuzz_free_file(list[i]);
    std::free(list);
    for (FILE *stream : streams)
        std::fclose(stream);
    return 0;
}
