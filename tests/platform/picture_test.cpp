// Pictures in files: PNG pixels against the framebuffer, SVG and PDF drawn
// through the vector sink against the same calls on the framebuffer, and the
// handling of files that cannot be written.
#include "picture_support.h"
#include "test_support.h"
#include "x11_support.h"

#include "platform/device.h"
#include "platform/picture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The framebuffer device as a sink.
dev_sink framebuffer()
{
    return *dev_framebuffer_sink();
}

// What the pictures print each colour index as: the background white, the
// foreground black, the rest as the VGA palette shows them.
pic_vector_setup vector_setup(pic_format format, int w, int h)
{
    pic_vector_setup s{};
    s.format = format;
    s.width = w;
    s.height = h;
    s.font_scale = 1;
    s.colours = 16;
    for (int i = 0; i < 16; ++i)
        dev_display_rgb(i, s.rgb[i]);
    s.rgb[0][0] = s.rgb[0][1] = s.rgb[0][2] = 255;
    s.rgb[15][0] = s.rgb[15][1] = s.rgb[15][2] = 0;
    return s;
}

// The framebuffer's pixels through the vector picture's colours.
rgb_image framebuffer_as(const pic_vector_setup &s)
{
    rgb_image img;
    img.width = s.width;
    img.height = s.height;
    const uint8_t *p = dev_pixels();
    for (int i = 0; i < s.width * s.height; ++i) {
        const uint8_t *c = s.rgb[p[i]];
        img.rgb.push_back(uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]);
    }
    return img;
}

// A picture of the kinds of drawing the plots make: a cleared screen, a
// frame, boxes, a trace with many points on few pixels, a filled triangle,
// lines that leave the screen.
void draw_scene(const dev_sink &s, int w, int h)
{
    s.set_color(s.self, 0);
    const dev_point screen[4] = {
        {0, 0}, {int16_t(w - 1), 0}, {int16_t(w - 1), int16_t(h - 1)}, {0, int16_t(h - 1)}};
    s.fill_polygon(s.self, 4, screen);
    s.set_color(s.self, 15);
    s.moveto(s.self, 20, 20);
    s.lineto(s.self, int16_t(w - 21), 20);
    s.lineto(s.self, int16_t(w - 21), int16_t(h - 41));
    s.lineto(s.self, 20, int16_t(h - 41));
    s.lineto(s.self, 20, 20);
    s.set_color(s.self, 12);
    s.fill_rect(s.self, 40, 40, 60, 55);
    s.fill_rect(s.self, 44, 44, 50, 50); // inside the one before: nothing new
    s.set_color(s.self, 10);
    std::mt19937 rng(3);
    s.moveto(s.self, 30, int16_t(h / 2));
    for (int i = 0; i < 4000; ++i) // far more points than columns
        s.lineto(s.self, int16_t(30 + i * (w - 60) / 4000), int16_t(h / 2 + int(rng() % 21) - 10));
    s.set_color(s.self, 9);
    const dev_point tri[3] = {
        {int16_t(w - 120), 60}, {int16_t(w - 40), 60}, {int16_t(w - 80), 110}};
    s.fill_polygon(s.self, 3, tri);
    s.set_color(s.self, 14);
    s.moveto(s.self, -50, -30);
    s.lineto(s.self, int16_t(w + 40), int16_t(h - 60));
    s.moveto(s.self, 100, 100);
    s.lineto(s.self, 100, 100); // one pixel
}

class PictureTest : public ::testing::Test
{
  protected:
    std::string dir = make_temp_dir();
    void TearDown() override
    {
        dev_set_video_mode(DEV_DEFAULT_MODE);
        dev_set_native_size(DEV_NATIVE_DEFAULT_WIDTH, DEV_NATIVE_DEFAULT_HEIGHT);
    }
};

// Every mode, native sizes included: the PNG holds the framebuffer's pixels
// in the colours the screen shows them in, one pixel per pixel.
TEST_F(PictureTest, PngHoldsTheFramebufferInTheScreensColours)
{
    struct png_case {
        int mode;
        int w, h; // native only
    };
    const png_case cases[] = {{4, 0, 0},
                              {11, 0, 0},
                              {15, 0, 0},
                              {16, 0, 0},
                              {18, 0, 0},
                              {19, 0, 0},
                              {DEV_NATIVE_MODE, 320, 200},
                              {DEV_NATIVE_MODE, 1920, 1080},
                              {DEV_NATIVE_MODE, 333, 1201}};
    for (const png_case &c : cases) {
        if (c.mode == DEV_NATIVE_MODE)
            dev_set_native_size(c.w, c.h);
        ASSERT_NE(dev_set_video_mode(c.mode), 0);
        dev_videoconfig vc{};
        dev_get_videoconfig(&vc);
        const int w = vc.numxpixels, h = vc.numypixels;
        dev_set_bkcolor(0x10203); // the background as the screen shows it
        draw_scene(framebuffer(), w, h);
        std::mt19937 rng(c.mode);
        for (int i = 0; i < 200; ++i) { // every colour of the mode somewhere
            dev_set_color(i % vc.numcolors);
            dev_fill_rect(int(rng() % w), int(rng() % h), int(rng() % w), int(rng() % h));
        }
        dev_moveto(5, 5);
        dev_outtext("Text 09");

        uint8_t rgb[256][3];
        for (int i = 0; i < vc.numcolors; ++i)
            dev_display_rgb(i, rgb[i]);
        const std::string path = dir + "/screen.png";
        std::string error;
        ASSERT_TRUE(pic_write_png(path.c_str(), dev_pixels(), w, h, rgb, vc.numcolors, &error))
            << error;
        rgb_image img;
        ASSERT_TRUE(read_png(path, &img, &error)) << error;
        ASSERT_EQ(img.width, w) << "mode " << c.mode;
        ASSERT_EQ(img.height, h) << "mode " << c.mode;
        const uint8_t *px = dev_pixels();
        int wrong = 0;
        for (int i = 0; i < w * h; ++i) {
            const uint8_t *want = rgb[px[i]];
            wrong += img.rgb[i] != (uint32_t(want[0]) << 16 | uint32_t(want[1]) << 8 | want[2]);
        }
        EXPECT_EQ(wrong, 0) << "mode " << c.mode << " " << w << "x" << h;
    }
}

// The vector pictures agree with the framebuffer: read at the centres of
// the screen's pixels, all but 0.1% of the drawn pixels of the framebuffer
// have a pixel of their colour (within 96 levels a channel) at most one pixel
// away in the rendered picture (a steep line through pixel corners can fall
// just beside the pixels the framebuffer picks); and the other way round for
// all but 0.5% (where smoothed lines cross, their colours blend).
void expect_close(const rgb_image &screen, const rgb_image &sampled, const char *what)
{
    const picture_match there = match_pixels(screen, sampled, 1, 96);
    ASSERT_GT(there.checked, 1000) << what;
    EXPECT_GE(there.found, there.checked - there.checked / 1000) << what << ": " << there.misses;
    // Back: the render seen from the screen, its pale smoothed fringes left out.
    rgb_image strong = sampled;
    for (uint32_t &c : strong.rgb)
        if ((c >> 16 & 255) > 160 && (c >> 8 & 255) > 160 && (c & 255) > 160)
            c = 0xFFFFFF;
    const picture_match back = match_pixels(strong, screen, 1, 96);
    ASSERT_GT(back.checked, 1000) << what;
    EXPECT_GE(back.found, back.checked - back.checked / 200) << what << ": " << back.misses;
}

// Output of a tool with every run of white space made one space.
std::string squeezed(const std::string &text)
{
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\f';
        if (!space)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

TEST_F(PictureTest, SvgIsTheFramebufferPictureAsVectors)
{
    ASSERT_NE(dev_set_video_mode(18), 0);
    draw_scene(framebuffer(), 640, 480);
    const pic_vector_setup setup = vector_setup(PIC_SVG, 640, 480);
    std::string error;
    pic_vector *pic = pic_vector_begin(setup, &error);
    ASSERT_NE(pic, nullptr) << error;
    draw_scene(pic_vector_sink(pic), 640, 480);
    const std::string path = dir + "/screen.svg";
    ASSERT_TRUE(pic_vector_end(pic, path.c_str(), &error)) << error;

    // Well-formed XML whose root is an SVG with the screen's viewBox.
    const program_result xml = run_program(
        {find_program("python3"), "-c",
         "import sys, xml.etree.ElementTree as E\n"
         "r = E.parse(sys.argv[1]).getroot()\n"
         "print(r.tag.split('}')[-1], r.get('viewBox'), r.get('width'), r.get('height'))",
         path},
        dir);
    ASSERT_EQ(xml.status, 0) << xml.err;
    EXPECT_EQ(xml.out, "svg 0 0 640 480 640px 480px\n");

    rgb_image img;
    ASSERT_TRUE(render_svg(path, &img, &error)) << error;
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 480);
    expect_close(framebuffer_as(setup), sample_at_centres(img, 640, 480, 1, 0, 0), "svg");
}

TEST_F(PictureTest, PdfIsOneLandscapeA4PageThatThePictureFills)
{
    struct pdf_case {
        int w, h;
    };
    const pdf_case cases[] = {{640, 480}, {400, 200}};
    for (const pdf_case &c : cases) {
        dev_set_native_size(c.w, c.h);
        ASSERT_NE(dev_set_video_mode(DEV_NATIVE_MODE), 0);
        draw_scene(framebuffer(), c.w, c.h);
        const pic_vector_setup setup = vector_setup(PIC_PDF, c.w, c.h);
        std::string error;
        pic_vector *pic = pic_vector_begin(setup, &error);
        ASSERT_NE(pic, nullptr) << error;
        draw_scene(pic_vector_sink(pic), c.w, c.h);
        const std::string path = dir + "/screen.pdf";
        ASSERT_TRUE(pic_vector_end(pic, path.c_str(), &error)) << error;

        const program_result info = run_program({find_program("pdfinfo"), path}, dir);
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(squeezed(info.out).find("Pages: 1 "), std::string::npos) << info.out;
        EXPECT_NE(squeezed(info.out).find("Page size: 841.89 x 595.28 pts (A4)"), std::string::npos)
            << info.out;

        // Rendered at 4 pixels a screen pixel and read at the pixels' centres.
        const double pts = std::min(841.89 / c.w, 595.28 / c.h); // points a screen pixel
        const double k = 4;
        rgb_image img;
        ASSERT_TRUE(render_pdf(path, 72.0 * k / pts, &img, &error)) << error;
        const double dx = (841.89 - c.w * pts) / 2 / pts, dy = (595.28 - c.h * pts) / 2 / pts;
        EXPECT_NEAR(img.width, 841.89 / pts * k, 1);
        EXPECT_NEAR(img.height, 595.28 / pts * k, 1);
        // The picture fills the page one way: no margin there.
        EXPECT_TRUE(dx < 0.01 || dy < 0.01) << dx << " " << dy;
        const rgb_image sampled = sample_at_centres(img, c.w, c.h, k, dx * k, dy * k);
        expect_close(framebuffer_as(setup), sampled, "pdf");
        // Nothing is drawn in the margins: the lines that leave the screen stop at its edge.
        const rgb_image left = sample_at_centres(img, int(dx), c.h, k, 0, dy * k);
        const rgb_image top = sample_at_centres(img, c.w, int(dy), k, dx * k, 0);
        for (const rgb_image *margin : {&left, &top})
            for (uint32_t v : margin->rgb)
                ASSERT_EQ(v, 0xFFFFFFu);
    }
}

// Text is text in a monospace font, each character in the cell the screen
// font gives it: the ink of the rendered text stays inside the cells of the
// string, at every font scale.
TEST_F(PictureTest, TextStandsInTheCellsOfTheScreenFont)
{
    const char text[] = "Status 12:34 SV07";
    const int n = sizeof text - 1;
    for (int scale : {1, 3}) {
        for (pic_format format : {PIC_PDF, PIC_SVG}) {
            const int w = 400, h = 200;
            pic_vector_setup setup = vector_setup(format, w, h);
            setup.font_scale = scale;
            std::string error;
            pic_vector *pic = pic_vector_begin(setup, &error);
            ASSERT_NE(pic, nullptr) << error;
            const dev_sink s = pic_vector_sink(pic);
            EXPECT_EQ(s.font_height(s.self), 8 * scale);
            EXPECT_EQ(s.text_extent(s.self, text), n * 8 * scale);
            s.set_color(s.self, 0);
            s.fill_rect(s.self, 0, 0, w - 1, h - 1);
            s.set_color(s.self, 15);
            s.moveto(s.self, 10, 30);
            s.outtext(s.self, text);
            const std::string path = dir + (format == PIC_PDF ? "/t.pdf" : "/t.svg");
            ASSERT_TRUE(pic_vector_end(pic, path.c_str(), &error)) << error;

            rgb_image img;
            double k = 1, dx = 0, dy = 0; // rendered pixels a screen pixel, margins
            if (format == PIC_PDF) {
                const program_result words =
                    run_program({find_program("pdftotext"), path, "-"}, dir);
                EXPECT_EQ(squeezed(words.out), std::string(text) + " ") << words.out;
                const double pts = std::min(841.89 / w, 595.28 / h);
                k = 4;
                ASSERT_TRUE(render_pdf(path, 72.0 * k / pts, &img, &error)) << error;
                dx = (841.89 - w * pts) / 2 / pts * k;
                dy = (595.28 - h * pts) / 2 / pts * k;
            } else {
                ASSERT_TRUE(render_svg(path, &img, &error)) << error;
            }
            int ink = 0, outside = 0;
            int first_x = img.width, last_x = -1;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    if ((img.at(x, y) & 0xFF) > 128)
                        continue;
                    ++ink;
                    const double sx = (x - dx) / k, sy = (y - dy) / k;
                    if (sx < 10 - 1 || sx > 10 + n * 8 * scale + 1 || sy < 30 - 1 ||
                        sy > 30 + 8 * scale + 1)
                        ++outside;
                    first_x = std::min(first_x, x);
                    last_x = std::max(last_x, x);
                }
            const char *what = format == PIC_PDF ? "pdf" : "svg";
            EXPECT_GT(ink, 20 * scale * scale) << what << " scale " << scale;
            EXPECT_EQ(outside, 0) << what << " scale " << scale;
            // The string spans its cells: from the first to the last one.
            EXPECT_LT((first_x - dx) / k, 10 + 8 * scale) << what << " scale " << scale;
            EXPECT_GT((last_x - dx) / k, 10 + (n - 1) * 8 * scale) << what << " scale " << scale;
        }
    }
}

// SVG text of any bytes is well-formed XML: printable ASCII as itself (its
// markup characters escaped, its spaces kept) one letter a cell, a UTF-8
// character as itself over the cells of its bytes, and each other byte
// (controls, bytes of no character, U+FFFE and U+FFFF, which XML may not
// hold) as U+FFFD in its own cell. Each element is read back as "cell, cells,
// text" with the characters outside ASCII as Python escapes.
TEST_F(PictureTest, SvgTextOfAnyBytesIsWellFormed)
{
    struct text_case {
        const char *bytes;
        const char *elements;
    };
    const text_case cases[] = {
        {"a&b<c>d\"e'f", "0 11 a&b<c>d\"e'f"},
        {"  two  spaces ", "0 14   two  spaces "},
        {"\x01x\x7f\t", "0 1 \\ufffd|1 1 x|2 1 \\ufffd|3 1 \\ufffd"},
        {"caf\xc3\xa9!", "0 3 caf|3 2 \\xe9|5 1 !"},
        {"\xf0\x9f\x98\x80", "0 4 \\U0001f600"},
        {"\xff\xc3", "0 1 \\ufffd|1 1 \\ufffd"},                 // no character; cut short
        {"\xc0\xaf", "0 1 \\ufffd|1 1 \\ufffd"},                 // an overlong '/'
        {"\xed\xa0\x80", "0 1 \\ufffd|1 1 \\ufffd|2 1 \\ufffd"}, // a surrogate
        {"\xef\xbf\xbfz", "0 1 \\ufffd|1 1 \\ufffd|2 1 \\ufffd|3 1 z"},
    };
    std::vector<std::string> args = {
        find_program("python3"), "-c",
        "import sys, xml.etree.ElementTree as E\n"
        "for path in sys.argv[1:]:\n"
        "    out = []\n"
        "    for t in E.parse(path).getroot().iter('{http://www.w3.org/2000/svg}text'):\n"
        "        a, b, c, d, x, y = map(float, t.get('transform')[7:-1].split(','))\n"
        "        assert y == 30 + 7 * 2, y\n"
        "        out.append('%d %d %s' % (round((x - 10) / 16), round(float(t.get('textLength'))"
        " * a / 16), t.text.encode('ascii', 'backslashreplace').decode()))\n"
        "    print('|'.join(out))"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        pic_vector_setup setup = vector_setup(PIC_SVG, 320, 200);
        setup.font_scale = 2;
        std::string error;
        pic_vector *pic = pic_vector_begin(setup, &error);
        ASSERT_NE(pic, nullptr) << error;
        const dev_sink s = pic_vector_sink(pic);
        s.moveto(s.self, 10, 30);
        s.outtext(s.self, cases[i].bytes);
        const std::string path = dir + "/t" + std::to_string(i) + ".svg";
        ASSERT_TRUE(pic_vector_end(pic, path.c_str(), &error)) << error;
        args.push_back(path);
    }
    const program_result read = run_program(args, dir);
    ASSERT_EQ(read.status, 0) << read.err;
    std::istringstream lines(read.out);
    for (const text_case &c : cases) {
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, c.elements) << "bytes: " << testing::PrintToString(std::string(c.bytes));
    }
}

// Pixels drawn again and again in one colour are written once: a trace of
// a thousand times more points than pixels is about as small as one of few,
// in the PDF and in the SVG alike.
TEST_F(PictureTest, PointsOnOnePixelAreNotWrittenAgain)
{
    auto bytes = [&](pic_format format, int points) {
        pic_vector_setup setup = vector_setup(format, 640, 480);
        std::string error;
        pic_vector *pic = pic_vector_begin(setup, &error);
        EXPECT_NE(pic, nullptr) << error;
        const dev_sink s = pic_vector_sink(pic);
        s.set_color(s.self, 10);
        std::mt19937 rng(5);
        s.moveto(s.self, 0, 200);
        for (int i = 0; i < points; ++i) {
            const int16_t x = int16_t(100 + i * 200LL / points);
            const int16_t y = int16_t(200 + rng() % 5);
            s.lineto(s.self, x, y);
            s.fill_rect(s.self, x - 1, y - 1, x + 1, y + 1);
        }
        const std::string path = dir + (format == PIC_PDF ? "/p.pdf" : "/p.svg");
        EXPECT_TRUE(pic_vector_end(pic, path.c_str(), &error)) << error;
        struct stat st {
        };
        stat(path.c_str(), &st);
        return static_cast<long long>(st.st_size);
    };
    for (pic_format format : {PIC_PDF, PIC_SVG}) {
        const long long few = bytes(format, 1000), many = bytes(format, 1000000);
        EXPECT_LT(many, few * 2) << (format == PIC_PDF ? "pdf " : "svg ") << few << " " << many;
    }
}

// A file that cannot be written is reported in one line naming it and the
// reason; nothing is left of a picture cut short, and a file it was to
// replace keeps what it held; a device is never opened.
TEST_F(PictureTest, WriteErrorsAreReportedAndLeaveNoPartFile)
{
    ASSERT_EQ(::mkdir((dir + "/folder.png").c_str(), 0755), 0);
    struct error_case {
        std::string path;
        const char *reason;
    };
    const error_case cases[] = {
        {dir + "/folder.png", "Is a directory"},
        {dir + "/missing/x.png", "No such file or directory"},
        {"/dev/full", "not a regular file"},
    };
    const uint8_t pixels[4] = {0, 1, 1, 0};
    const uint8_t rgb[2][3] = {{0, 0, 0}, {255, 255, 255}};
    for (const error_case &c : cases) {
        std::string error;
        EXPECT_FALSE(pic_write_png(c.path.c_str(), pixels, 2, 2, rgb, 2, &error)) << c.path;
        EXPECT_EQ(error, "Could not write " + c.path + ": " + c.reason);
        pic_vector_setup setup = vector_setup(PIC_SVG, 320, 200);
        pic_vector *pic = pic_vector_begin(setup, &error);
        ASSERT_NE(pic, nullptr) << error;
        error.clear();
        EXPECT_FALSE(pic_vector_end(pic, c.path.c_str(), &error)) << c.path;
        EXPECT_EQ(error, "Could not write " + c.path + ": " + c.reason);
    }
    struct stat st {
    };
    EXPECT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(stat((dir + "/folder.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // A disk that fills up part of the way: a child process whose files may
    // not grow past 100 bytes writes a picture of several kilobytes.
    const std::string cut = dir + "/cut.png";
    write_file(cut, "an older picture");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<uint8_t> noise(200 * 200);
        std::mt19937 rng(1);
        for (uint8_t &v : noise)
            v = uint8_t(rng() % 2);
        std::string error;
        const bool ok = pic_write_png(cut.c_str(), noise.data(), 200, 200, rgb, 2, &error);
        _exit(!ok && error == "Could not write " + cut + ": File too large" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(cut), "an older picture");
    for (const auto &e : std::filesystem::directory_iterator(dir))
        EXPECT_TRUE(e.path().filename() == "cut.png" || e.path().filename() == "folder.png")
            << e.path() << " left behind";
}

// Boxes of one colour that overlap are filled in their overlap too.
TEST_F(PictureTest, OverlappingBoxesFillTheirOverlap)
{
    for (pic_format format : {PIC_PDF, PIC_SVG}) {
        const int w = 200, h = 100;
        pic_vector_setup setup = vector_setup(format, w, h);
        std::string error;
        pic_vector *pic = pic_vector_begin(setup, &error);
        ASSERT_NE(pic, nullptr) << error;
        const dev_sink s = pic_vector_sink(pic);
        s.set_color(s.self, 12);
        s.fill_rect(s.self, 20, 20, 60, 60);
        s.fill_rect(s.self, 40, 40, 80, 80); // over a corner of the first
        const std::string path = dir + (format == PIC_PDF ? "/b.pdf" : "/b.svg");
        ASSERT_TRUE(pic_vector_end(pic, path.c_str(), &error)) << error;
        rgb_image img;
        if (format == PIC_PDF) {
            const double pts = std::min(841.89 / w, 595.28 / h);
            ASSERT_TRUE(render_pdf(path, 72.0 / pts, &img, &error)) << error;
            img = sample_at_centres(img, w, h, 1, (841.89 / pts - w) / 2, (595.28 / pts - h) / 2);
        } else {
            ASSERT_TRUE(render_svg(path, &img, &error)) << error;
        }
        for (int xy : {30, 50, 70})
            EXPECT_NE(img.at(xy, xy), 0xFFFFFFu) << (format == PIC_PDF ? "pdf " : "svg ") << xy;
    }
}

} // namespace
