// Every file of tests/regress/data (inputs that once broke a part of svplot,
// or that sit at the edges of what it can show) is loaded with several -S
// and -D values, once and as twelve panels, drawn in every graphics mode,
// stepped through with the keys and dumped as PostScript text. A file whose
// name begins with "rejected-" must be turned down by the reader; every other
// one must load. Run under the sanitizer build, this catches any read or
// write outside memory on the way.
#include "test_support.h"

#include "app/keyboard.h"
#include "app/load.h"
#include "app/settings.h"
#include "dump/postscript.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "io/compact_reader.h"
#include "platform/device.h"
#include "platform/sink.h"
#include "scale/ticks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

std::vector<std::string> fixtures()
{
    std::vector<std::string> paths;
    for (const auto &e : fs::directory_iterator(source_path("tests/regress/data")))
        if (e.is_regular_file())
            paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Key bytes, then Q; a 0 byte and 77 is the right arrow.
struct key_script {
    std::string keys;
    size_t next = 0;
};

void no_wait(void *) {}

int next_key(void *context)
{
    auto *k = static_cast<key_script *>(context);
    return k->next < k->keys.size() ? static_cast<unsigned char>(k->keys[k->next++]) : 'q';
}

// The loaded data keeps its own rules: marks on stored points.
void expect_sound(const plot_file &file)
{
    ASSERT_GE(file.sv_count, 1);
    for (int i = 0; i < file.sv_count; ++i) {
        const sv_trace &t = file.traces[i];
        ASSERT_GE(t.n_points, 0);
        ASSERT_GE(t.n_marks, 0);
        for (int m = 0; m < t.n_marks; ++m) {
            ASSERT_GE(t.marks[m].point_index, 0) << "SV position " << i + 1 << ", mark " << m;
            ASSERT_LT(t.marks[m].point_index, t.n_points)
                << "SV position " << i + 1 << ", mark " << m;
        }
    }
}

// Each trace against its counts line, "U points (A allocated) and F flags for
// SVn": exactly the points counted, no more marks than counted.
void expect_counted(const plot_file &file, const std::string &out)
{
    int sv = 0;
    for (size_t at = 0; at < out.size(); at = out.find('\n', at) + 1) {
        int used = 0, alloc = 0, flags = 0, number = 0;
        if (std::sscanf(out.c_str() + at, "%d points (%d allocated) and %d flags for SV%d", &used,
                        &alloc, &flags, &number) != 4)
            continue;
        ASSERT_LT(sv, file.sv_count);
        const sv_trace &t = file.traces[sv++];
        EXPECT_EQ(t.n_points, alloc) << "SV position " << sv;
        EXPECT_LE(t.n_marks, flags) << "SV position " << sv;
        EXPECT_EQ(t.sv_number, number) << "SV position " << sv;
    }
    EXPECT_EQ(sv, file.sv_count);
}

struct regress_fixture : testing::Test {
    app_settings settings;
    std::vector<plot_file *> files;
    panel_views views; // views[k] of files[k]

    void SetUp() override
    {
        dev_use_window(0);
    }
    void TearDown() override
    {
        reset();
    }
    // Text mode, no files, the settings as a run starts.
    void reset()
    {
        dev_set_video_mode(DEV_DEFAULT_MODE);
        for (plot_file *f : files) {
            io_free_traces(f);
            std::free(f);
        }
        files.clear();
        views.clear();
        settings = app_settings{};
    }

    // Loads the file n times; the result of each load.
    std::vector<int> load(const std::string &path, int n)
    {
        std::vector<int> results;
        for (int i = 0; i < n; ++i) {
            FILE *stream = std::fopen(path.c_str(), "r");
            if (stream == nullptr)
                break;
            auto *file = static_cast<plot_file *>(std::calloc(1, sizeof(plot_file)));
            panel_view view{};
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            results.push_back(
                io_load_plot(path.c_str(), stream, file, &view, view_options{}, settings));
            const std::string out = testing::internal::GetCapturedStdout();
            testing::internal::GetCapturedStderr();
            std::fclose(stream);
            if (results.back() == 1) {
                expect_counted(*file, out);
                files.push_back(file);
                views.push_back(view);
            } else {
                io_free_traces(file);
                std::free(file);
            }
        }
        return results;
    }
};

TEST_F(regress_fixture, EveryFixtureLoadsOrIsRejectedAndDraws)
{
    const auto paths = fixtures();
    ASSERT_FALSE(paths.empty());
    const struct {
        int smooth, decimate;
    } readings[] = {{1, 1}, {3, 1}, {1, 3}, {2, 2}};
    const int modes[] = {4, 11, 15, 16, 18, 19};

    for (const auto &path : paths) {
        const bool rejected = fs::path(path).filename().string().rfind("rejected-", 0) == 0;
        for (const auto &r : readings) {
            for (int panels : {1, 12}) {
                SCOPED_TRACE(path + ", -S " + std::to_string(r.smooth) + " -D " +
                             std::to_string(r.decimate) + ", " + std::to_string(panels) +
                             " panels");
                reset();
                settings[smooth_n] = r.smooth;
                settings[decimate_n] = r.decimate;
                const std::vector<int> results = load(path, panels);
                ASSERT_EQ(results, std::vector<int>(panels, rejected ? -1 : 1));
                if (rejected)
                    break;
                for (const plot_file *f : files)
                    expect_sound(*f);

                std::vector<plot_file *> list = files;
                list.push_back(nullptr);
                panel_views shown = views;
                if (panels > 1) // -YTOGETHER: one range for all
                    plt_common_y(&shown);
                for (int mode : modes) {
                    SCOPED_TRACE("mode " + std::to_string(mode));
                    app_session s;
                    app_session_of(&s, list.data(), shown);
                    s.settings = settings;
                    s.settings[mono] = mode == 11 || mode == 15;
                    ASSERT_NE(dev_set_video_mode(mode), 0);
                    dev_remap_all_palette(s.settings.palette);
                    app_phase_first_picture(&s);
                    key_script keys{std::string("aNNPLFm\0M", 9)};
                    const key_source source{&keys, no_wait, next_key};
                    app_phase_keys(&s, &source, nullptr);
                    app_session_free(&s);
                    dev_videoconfig vc{};
                    dev_get_videoconfig(&vc);
                    const std::string page =
                        ps_screen_page(*s.screen.sink, true, s.settings[mono] != 0);
                    // One line of hex digits per screen row.
                    EXPECT_EQ(static_cast<int>(std::count(page.begin(), page.end(), '<')),
                              vc.numypixels);
                }
            }
        }
    }
}

} // namespace
