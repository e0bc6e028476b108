// The pictures of the screen as a user gets them: the options that ask for
// them and their messages, the files of whole runs for every adapter and
// for native sizes, the key E, the redraw that vector pictures are made of,
// and files that cannot be written.
#include "app/export.h"
#include "app/keyboard.h"
#include "app/options.h"
#include "app/select.h"
#include "app/settings.h"
#include "dump_pages.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "io/plot_data.h"
#include "picture_support.h"
#include "platform/device.h"
#include "platform/sink.h"
#include "plot_fixture.h"
#include "test_support.h"
#include "x11_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// A day of a few SVs (2, 5, 8, ...) that rise and fall, with marks, as a
// COMPACT file.
std::string day_file(int svs, int epochs, int seed)
{
    std::vector<int> numbers;
    for (int i = 0; i < svs; ++i)
        numbers.push_back(2 + 3 * i);
    return compact_file(
        numbers, epochs,
        [seed](int i, int epoch) {
            return std::sin((epoch + seed * 7 + i * 11) * 0.05) * (1.0 + i);
        },
        "TEST DATA", [](int i, int epoch) { return epoch % 37 == 5 && i == 1 ? 'S' : '\0'; });
}

// ---------------------------------------------------------------- options

struct option_outcome {
    std::string out;
    run_flags flags{};
    // The arguments the flags point into, where they stay put.
    std::shared_ptr<std::vector<std::string>> args;
};

option_outcome pass(const char *adapter, const std::vector<std::string> &args)
{
    setenv("SVPLOT_ADAPTER", adapter, 1);
    dev_reread_adapter();
    option_outcome r;
    r.args = std::make_shared<std::vector<std::string>>(args);
    std::vector<char *> argv{const_cast<char *>("svplot")};
    for (auto &a : *r.args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    app_settings settings;
    app_option_pass(static_cast<int>(argv.size()) - 1, argv.data(), &r.flags, &settings);
    r.out = testing::internal::GetCapturedStdout();
    unsetenv("SVPLOT_ADAPTER");
    dev_reread_adapter();
    return r;
}

TEST(PictureOptions, SizeAndPictureFilesWithTheirMessages)
{
    struct option_case {
        const char *adapter;
        std::vector<std::string> args;
        std::string out;
        int w, h;
    };
    const option_case cases[] = {
        {"native", {"--size", "1920x1080"}, "", 1920, 1080},
        {"native", {"--SIZE", "320X200"}, "", 320, 200},
        {"native", {"--Size", "8192x8192"}, "", 8192, 8192},
        {"native",
         {"--size", "319x200"},
         "--SIZE value of 319x200 is bad, value unchanged\n",
         0,
         0},
        {"native",
         {"--size", "320x199"},
         "--SIZE value of 320x199 is bad, value unchanged\n",
         0,
         0},
        {"native",
         {"--size", "8193x600"},
         "--SIZE value of 8193x600 is bad, value unchanged\n",
         0,
         0},
        {"native",
         {"--size", "99999999999x600"},
         "--SIZE value of 99999999999x600 is bad, value unchanged\n",
         0,
         0},
        {"native", {"--size", "1280"}, "--SIZE value of 1280 is bad, value unchanged\n", 0, 0},
        {"native",
         {"--size", "1280x960x"},
         "--SIZE value of 1280x960x is bad, value unchanged\n",
         0,
         0},
        {"native",
         {"--size", " 1280x960"},
         "--SIZE value of  1280x960 is bad, value unchanged\n",
         0,
         0},
        {"native",
         {"--size", "-640x480"},
         "--SIZE value of -640x480 is bad, value unchanged\n",
         0,
         0},
        {"native", {"--size", "x"}, "--SIZE value of x is bad, value unchanged\n", 0, 0},
        {"native",
         {"--size", "640x480", "--size", "abc"},
         "--SIZE value of abc is bad, value unchanged\n",
         640,
         480},
        {"native", {"--size"}, "--SIZE needs a value, value unchanged\n", 0, 0},
        // Other adapters keep their screen: the size is the exports'.
        {"vga", {"--size", "1920x1080"}, "", 1920, 1080},
        {"cga", {"--size"}, "--SIZE needs a value, value unchanged\n", 0, 0},
        {"hercules",
         {"--size", "100x100"},
         "--SIZE value of 100x100 is bad, value unchanged\n",
         0,
         0},
    };
    for (const option_case &c : cases) {
        const option_outcome r = pass(c.adapter, c.args);
        const bool native = std::strcmp(c.adapter, "native") == 0;
        EXPECT_EQ(r.out, c.out) << c.adapter << " " << c.args[0];
        const std::string arg = c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(native ? r.flags.size_w : r.flags.exports.width, c.w) << arg;
        EXPECT_EQ(native ? r.flags.size_h : r.flags.exports.height, c.h) << arg;
        EXPECT_EQ(native ? r.flags.exports.width : r.flags.size_w, 0) << arg;
    }

    // The files, their names as given (not upper-cased), each named once.
    const option_outcome r =
        pass("vga", {"--png", "Shot.png", "--SVG", "a.svg", "--pdf", "-odd.pdf", "--PNG", "b.png"});
    EXPECT_EQ(r.out, "--PNG given twice, b.png ignored\n");
    ASSERT_NE(r.flags.png, nullptr);
    EXPECT_STREQ(r.flags.png, "Shot.png");
    ASSERT_NE(r.flags.svg, nullptr);
    EXPECT_STREQ(r.flags.svg, "a.svg");
    ASSERT_NE(r.flags.pdf, nullptr);
    EXPECT_STREQ(r.flags.pdf, "-odd.pdf");
    const option_outcome none = pass("vga", {"--pdf"});
    EXPECT_EQ(none.out, "--PDF needs a value, value unchanged\n");
    EXPECT_EQ(none.flags.pdf, nullptr);
    for (const char *name : {"--SIZE", "--PNG", "--SVG", "--PDF"})
        EXPECT_TRUE(app_option_takes_value(name)) << name;
}

// ---------------------------------------------------------------- whole runs

struct run_fixture : testing::Test {
    std::string dir = make_temp_dir();

    void SetUp() override
    {
        write_file(dir + "/a.cmp", day_file(4, 300, 1));
        write_file(dir + "/b.cmp", day_file(3, 200, 2));
    }
    program_result svplot(std::vector<std::string> args, const char *adapter)
    {
        args.insert(args.begin(), svplot_bin());
        std::map<std::string, std::string> env = {{"DISPLAY", "\x01unset"}};
        env["SVPLOT_ADAPTER"] = adapter ? adapter : "\x01unset";
        return run_program(args, dir, env, 120);
    }
};

// For every adapter and for native sizes: the PNG is the screen that the
// dump holds, pixel for pixel, in the screen's colours (black background).
TEST_F(run_fixture, PngIsTheScreenOfEveryAdapter)
{
    struct adapter_case {
        const char *adapter;
        const char *size; // --size, native only
        int w, h, colours;
    };
    const adapter_case cases[] = {
        {"vga", nullptr, 640, 480, 16},      {"svga", nullptr, 640, 480, 16},
        {"ega", nullptr, 640, 350, 16},      {"ega-mono", nullptr, 640, 350, 4},
        {"mcga", nullptr, 320, 200, 256},    {"cga", nullptr, 320, 200, 4},
        {"hercules", nullptr, 720, 350, 2},  {"native", nullptr, 1280, 960, 16},
        {"native", "320x200", 320, 200, 16}, {"native", "1920x1080", 1920, 1080, 16},
    };
    for (const adapter_case &c : cases) {
        SCOPED_TRACE(std::string(c.adapter) + " " + (c.size ? c.size : ""));
        std::vector<std::string> args = {"-QUIT", "-ALL", "-RMPS", "-DUMP", "--png", "s.png"};
        if (c.size)
            args.insert(args.end(), {"--size", c.size});
        args.insert(args.end(), {"a.cmp", "b.cmp"});
        const program_result r = svplot(args, c.adapter);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err.find("Could not"), std::string::npos) << r.err;
        rgb_image png;
        std::string why;
        ASSERT_TRUE(read_png(dir + "/s.png", &png, &why)) << why;
        ASSERT_EQ(png.width, c.w);
        ASSERT_EQ(png.height, c.h);
        const auto pages = dump_screens(read_file(dir + "/morlen.ps"), c.w, c.h);
        ASSERT_EQ(pages.size(), 1u);
        const std::vector<uint8_t> &dump = pages[0];
        // One colour for each index and one index for each colour; the
        // background black, the foreground (colour 15 as the mode masks it) white.
        std::map<int, uint32_t> shown;
        std::map<uint32_t, int> index_of;
        for (size_t i = 0; i < dump.size(); ++i) {
            const auto [at, fresh] = shown.emplace(dump[i], png.rgb[i]);
            ASSERT_EQ(at->second, png.rgb[i]) << "index " << int(dump[i]) << " at pixel " << i;
            if (fresh) {
                const auto [back, new_colour] = index_of.emplace(png.rgb[i], dump[i]);
                ASSERT_TRUE(new_colour) << "indices " << back->second << " and " << int(dump[i]);
            }
        }
        EXPECT_GE(shown.size(), c.colours < 4 ? 2u : 4u);
        EXPECT_EQ(shown.at(0), 0x000000u);
        EXPECT_EQ(shown.at(15 & (c.colours - 1)), 0xFFFFFFu);
        if (c.colours >= 16) { // the palette's colours as the window shows them
            for (const auto &[index, colour] : shown)
                EXPECT_EQ(colour, shown_colour(app_settings{}.palette[index])) << "index " << index;
        }
    }
}

// The vector pictures of a whole run show what the PNG shows, background
// white and foreground black: all but 3% of the PNG's drawn pixels have their
// colour (within 96 levels a channel) within one pixel in the rendered SVG and
// PDF. (Text is drawn in another font than the screen's, so its pixels differ.)
TEST_F(run_fixture, SvgAndPdfShowWhatThePngShows)
{
    for (const char *adapter : {"vga", "native"}) {
        SCOPED_TRACE(adapter);
        const program_result r = svplot({"-QUIT", "-ALL", "--png", "s.png", "--svg", "s.svg",
                                         "--pdf", "s.pdf", "a.cmp", "b.cmp"},
                                        adapter);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        rgb_image png, svg, pdf;
        std::string why;
        ASSERT_TRUE(read_png(dir + "/s.png", &png, &why)) << why;
        // The screen as printed: the background white, the foreground black.
        for (uint32_t &c : png.rgb)
            c = c == 0 ? 0xFFFFFF : c == 0xFFFFFF ? 0 : c;
        const int w = png.width, h = png.height;

        const program_result xml = run_program({find_program("python3"), "-c",
                                                "import sys, xml.etree.ElementTree as E\n"
                                                "r = E.parse(sys.argv[1]).getroot()\n"
                                                "print(r.tag.split('}')[-1], r.get('viewBox'))",
                                                dir + "/s.svg"},
                                               dir);
        ASSERT_EQ(xml.status, 0) << xml.err;
        EXPECT_EQ(xml.out, "svg 0 0 " + std::to_string(w) + " " + std::to_string(h) + "\n");
        ASSERT_TRUE(render_svg(dir + "/s.svg", &svg, &why)) << why;
        ASSERT_EQ(svg.width, w);
        ASSERT_EQ(svg.height, h);
        const picture_match in_svg = match_pixels(png, svg, 1, 96);
        EXPECT_GE(in_svg.found, in_svg.checked * 97 / 100) << in_svg.misses;

        const program_result info = run_program({find_program("pdfinfo"), dir + "/s.pdf"}, dir);
        EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("841.89 x 595.28 pts (A4)"), std::string::npos) << info.out;
        const double pts = std::min(841.89 / w, 595.28 / h), k = 4;
        ASSERT_TRUE(render_pdf(dir + "/s.pdf", 72.0 * k / pts, &pdf, &why)) << why;
        const rgb_image sampled = sample_at_centres(pdf, w, h, k, (841.89 - w * pts) / 2 / pts * k,
                                                    (595.28 - h * pts) / 2 / pts * k);
        const picture_match in_pdf = match_pixels(png, sampled, 1, 96);
        EXPECT_GE(in_pdf.found, in_pdf.checked * 97 / 100) << in_pdf.misses;
        // The status line is there as text.
        const program_result text =
            run_program({find_program("pdftotext"), "-raw", dir + "/s.pdf", "-"}, dir);
        EXPECT_NE(text.out.find("(N)ext (P)rev (F)irst"), std::string::npos) << text.out;
    }
}

// With -MONO every line and letter of the vector pictures is black.
TEST_F(run_fixture, MonoVectorPicturesAreBlackOnWhite)
{
    const program_result r =
        svplot({"-QUIT", "-MONO", "-ALL", "--svg", "m.svg", "--pdf", "m.pdf", "a.cmp"}, "vga");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = read_file(dir + "/m.svg");
    std::map<std::string, int> colours;
    for (size_t at = svg.find("rgb("); at != std::string::npos; at = svg.find("rgb(", at + 1))
        ++colours[svg.substr(at, svg.find(')', at) - at + 1)];
    EXPECT_GT(colours["rgb(0%,0%,0%)"], 0);
    for (const auto &[colour, n] : colours)
        EXPECT_TRUE(colour == "rgb(0%,0%,0%)" || colour == "rgb(100%,100%,100%)") << colour;
    rgb_image pdf;
    std::string why;
    ASSERT_TRUE(render_pdf(dir + "/m.pdf", 72, &pdf, &why)) << why;
    for (uint32_t c : pdf.rgb) // black, white and the greys of smoothed edges
        ASSERT_TRUE((c >> 16 & 255) == (c & 255) && (c >> 8 & 255) == (c & 255)) << std::hex << c;
}

// The SVG's text is text: the status line and the panel titles are <text>
// elements that read as the screen does, each character in the cells of its
// bytes, even for a file name of bytes that are no characters or that XML
// may not hold (the XML stays well-formed; those bytes stand as U+FFFD).
TEST_F(run_fixture, SvgTextIsTheScreensTextWhateverTheFileName)
{
    const std::string odd = "o&<\"'\x01\xff\xc3\xa9.cmp";
    write_file(dir + "/" + odd, day_file(3, 200, 2));
    const program_result r = svplot({"-QUIT", "-ALL", "--svg", "t.svg", "a.cmp", odd}, "vga");
    ASSERT_EQ(r.status, 0) << r.err;
    // The rows of text as the screen's cells: the elements of one baseline
    // in the order of their cells, a space for every empty cell between them.
    const program_result rows = run_program(
        {find_program("python3"), "-c",
         "import sys, xml.etree.ElementTree as E\n"
         "rows = {}\n"
         "for t in E.parse(sys.argv[1]).getroot().iter('{http://www.w3.org/2000/svg}text'):\n"
         "    a, b, c, d, x, y = map(float, t.get('transform')[7:-1].split(','))\n"
         "    cells = round(float(t.get('textLength')) * a / 8)\n"
         "    rows.setdefault(y, []).append((x, cells, t.text))\n"
         "for y in sorted(rows):\n"
         "    line, end = '', None\n"
         "    for x, cells, text in sorted(rows[y]):\n"
         "        line += ' ' * (0 if end is None else round((x - end) / 8)) + text\n"
         "        end = x + 8 * cells\n"
         "    print(line.encode('ascii', 'backslashreplace').decode())",
         dir + "/t.svg"},
        dir);
    ASSERT_EQ(rows.status, 0) << rows.err;
    const std::string out = "\n" + rows.out; // every row after a newline
    EXPECT_NE(out.find("\nVER 12/11/97: (N)ext (P)rev (F)irst (L)ast (A)ll (M)arks (D)ump PS "
                       "(Q)uit\n"),
              std::string::npos)
        << out;
    const std::string titles[] = {"\na.cmp", "\no&<\"'\\ufffd\\ufffd\\xe9.cmp"};
    for (const std::string &title : titles) {
        const size_t at = out.find(title + " ");
        ASSERT_NE(at, std::string::npos) << title << "\n" << out;
        const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(" SV02 SV05 SV08"), std::string::npos) << line;
    }
}

// Key E while zoomed: the PDF shows what the screen (and so the PNG) shows,
// the range at the right end of the status line included; it once drew its
// own picture, without the range.
TEST_F(run_fixture, ZoomedKeyEPdfHasTheScreensRangeNote)
{
    // A screen wide enough for the range beside the status line's commands.
    const program_result r =
        svplot({"-QUIT", "--size", "1280x560", "--keys", "+E", "a.cmp"}, "native");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_NE(r.out.find("Exported svplot-000.png, svplot-000.svg, svplot-000.pdf"),
              std::string::npos)
        << r.out;
    rgb_image png;
    std::string why;
    ASSERT_TRUE(read_png(dir + "/svplot-000.png", &png, &why)) << why;
    // The status line's right quarter holds the range on the screen.
    int ink = 0;
    for (int y = png.height - 40; y < png.height; ++y)
        for (int x = png.width * 3 / 4; x < png.width; ++x)
            ink += png.rgb[static_cast<size_t>(y) * png.width + x] != 0;
    EXPECT_GT(ink, 0) << "no range note on the screen";
    const program_result text =
        run_program({find_program("pdftotext"), "-raw", dir + "/svplot-000.pdf", "-"}, dir);
    ASSERT_EQ(text.status, 0) << text.err;
    const std::string &all = text.out;
    bool range = false; // a token "NNN-NNN", as the note reads without a time axis
    for (size_t at = all.find('-'); at != std::string::npos; at = all.find('-', at + 1))
        range =
            range || (at > 0 && std::isdigit(static_cast<unsigned char>(all[at - 1])) &&
                      at + 1 < all.size() && std::isdigit(static_cast<unsigned char>(all[at + 1])));
    EXPECT_TRUE(range) << text.out;
}

// Files that cannot be written: one line each on standard error naming the
// file and the reason (a device is not opened at all); the other pictures,
// the dump and the run go on.
TEST_F(run_fixture, WriteFailuresAreReportedAndTheRunGoesOn)
{
    ASSERT_EQ(::mkdir((dir + "/folder.svg").c_str(), 0755), 0);
    const program_result r = svplot({"-QUIT", "-DUMP", "--png", "/dev/full", "--svg", "folder.svg",
                                     "--pdf", "no/such/dir.pdf", "a.cmp"},
                                    "vga");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Could not write /dev/full: not a regular file\n"
                     "Could not write folder.svg: Is a directory\n"
                     "Could not write no/such/dir.pdf: No such file or directory\n");
    EXPECT_NE(r.out.find("Version date: 12/11/97\n"), std::string::npos);
    EXPECT_TRUE(file_exists(dir + "/morlen.ps"));
    struct stat st {
    };
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // The same files written when they can be: nothing else changed.
    const program_result ok = svplot({"-QUIT", "--png", "p.png", "--svg", "s.svg", "a.cmp"}, "vga");
    EXPECT_EQ(ok.err, "");
    EXPECT_TRUE(file_exists(dir + "/p.png"));
    EXPECT_TRUE(file_exists(dir + "/s.svg"));
}

// ---------------------------------------------------------------- in process

// A picture drawn again from the start shows what the screen shows after
// any sequence of keys: the vector pictures are such a redraw.
TEST(PictureRedraw, ARedrawIsTheScreenAfterTheKeys)
{
    test_plot a("a.cmp"), b("b.cmp");
    for (int i = 0; i < 4; ++i) {
        std::vector<std::pair<float, float>> pts;
        for (int t = 0; t < 50; ++t)
            pts.push_back({float(t), float(std::sin(t * 0.2 + i) * (i + 1))});
        a.add(3 + i, i == 0, pts, {{5, 'S'}});
        if (i < 3)
            b.add(3 + 2 * i, i == 0, pts);
    }
    a.prepare();
    b.prepare();
    plot_list list = nullptr;
    plot_list_new(&list);
    plot_list_add(&list, &a.file);
    plot_list_add(&list, &b.file);
    dev_set_native_size(800, 600);
    ASSERT_NE(dev_set_video_mode(DEV_NATIVE_MODE), 0);
    dev_remap_all_palette(app_settings{}.palette);
    gr_canvas cv = gr_make_canvas(dev_framebuffer_sink());
    const draw_style style = app_draw_style();
    panel_views views = {a.view, b.view};
    plt_draw_all(cv, style, list, &views);
    plt_marks(cv, style, list, views);
    const std::vector<int> keys[] = {{SEL_ALL}, {SEL_NEXT, SEL_NEXT}, {SEL_LAST, SEL_PREV}};
    for (const std::vector<int> &sequence : keys) {
        for (int action : sequence)
            plt_select(cv, style, list, &views, action);
        const std::vector<uint8_t> screen(dev_pixels(), dev_pixels() + 800 * 600);
        gr_canvas again = gr_make_canvas(dev_framebuffer_sink());
        plt_draw_all(again, style, list, &views);
        plt_marks(again, style, list, views);
        const std::vector<uint8_t> redrawn(dev_pixels(), dev_pixels() + 800 * 600);
        EXPECT_TRUE(screen == redrawn) << "after " << sequence.size() << " keys";
    }
    std::free(list);
    dev_set_video_mode(DEV_DEFAULT_MODE);
    dev_set_native_size(DEV_NATIVE_DEFAULT_WIDTH, DEV_NATIVE_DEFAULT_HEIGHT);
}

int scripted_read(void *context)
{
    auto *keys = static_cast<std::string *>(context);
    if (keys->empty())
        return 'q';
    const int c = static_cast<unsigned char>(keys->front());
    keys->erase(0, 1);
    return c;
}

// Key E writes the next free svplot-NNN.png, .svg and .pdf in the current
// folder, leaving the files there alone, and says so.
TEST(PictureKey, EWritesTheNextFreeNumberedPair)
{
    test_plot p("a.cmp");
    p.add(4, true, {{0, 0}, {1, 2}, {2, 1}});
    p.prepare();
    plot_list list = nullptr;
    plot_list_new(&list);
    plot_list_add(&list, &p.file);
    ASSERT_NE(dev_set_video_mode(18), 0);
    app_session session;
    app_session_of(&session, list, {p.view});
    app_phase_first_picture(&session);

    char buf[4096];
    const std::string old_cwd = getcwd(buf, sizeof buf);
    const std::string dir = make_temp_dir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    write_file("svplot-001.pdf", "kept");
    std::string keys = "EeE";
    const key_source source{&keys, [](void *) {}, scripted_read};
    testing::internal::CaptureStdout();
    app_phase_keys(&session, &source, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Exported svplot-000.png, svplot-000.svg, svplot-000.pdf\n"
                   "Exported svplot-002.png, svplot-002.svg, svplot-002.pdf\n"
                   "Exported svplot-003.png, svplot-003.svg, svplot-003.pdf\n");
    EXPECT_EQ(read_file("svplot-001.pdf"), "kept");
    EXPECT_FALSE(file_exists("svplot-001.png"));
    rgb_image png;
    std::string why;
    EXPECT_TRUE(read_png(dir + "/svplot-003.png", &png, &why)) << why;
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(read_file("svplot-000.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(app_next_export_number(), 4);

    // A pair that cannot be written is reported, and nothing is announced.
    ASSERT_EQ(::mkdir("svplot-004.png", 0755), 0);
    EXPECT_EQ(app_next_export_number(), 5);
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    if (geteuid() != 0) { // root writes anyway
        keys = "e";
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        app_phase_keys(&session, &source, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Could not write svplot-005.png: Permission denied\n"
                  "Could not write svplot-005.svg: Permission denied\n"
                  "Could not write svplot-005.pdf: Permission denied\n");
    }
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(chdir(old_cwd.c_str()), 0);
    app_session_free(&session);
    std::free(list);
    dev_set_video_mode(DEV_DEFAULT_MODE);
}

} // namespace
