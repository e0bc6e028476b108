// The PostScript dump: the text of new and appended pages byte for byte, the
// row encoding, failures to open or write morlen.ps, and a rendering of a dump
// by Ghostscript.
#include "dump/postscript.h"

#include "gfx/primitives.h"
#include "platform/device.h"
#include "platform/sink.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace
{

// The test screens are drawn through one canvas.
gr_canvas cv = gr_make_canvas(dev_framebuffer_sink());

// Expects bare LF line ends: a CR already in the input is copied and a second one added. ">\n"
// becomes the three bytes ">", CR, LF.
std::string crlf(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Pages lean on these definitions. The image procedure of each page calls get_array and inc_k, and
// the first page also uses concatprocs. The translate, scale and rotate at the top are set once
// here and not repeated by an appended page.
const std::string PROLOG = crlf("%!\n"
                                "575 50 translate\n"
                                "550 700 scale\n"
                                "90 rotate\n\n"
                                "/concatprocs\n"
                                " {/proc2 exch cvlit def\n"
                                "  /proc1 exch cvlit def\n\n"
                                "  /newproc proc1 length proc2 length add array def\n"
                                "  newproc 0 proc1 putinterval\n"
                                "  newproc proc1 length proc2 putinterval\n"
                                "  newproc cvx\n"
                                "}def\n\n"
                                "/inc_k\n{k 1 add\n /k exch def} def\n\n"
                                "/get_array\n{Lines k get} def\n\n");

// An appended page first paints itself white, the inversion set aside.
const char WHITE_PAGE[] = "gsave {} settransfer clippath 1 setgray fill grestore\n";

// The page as the dump must write it, from the pixel values read one by one.
std::string expected_page(bool new_file, bool mono_dump)
{
    // Reads the screen as it stands at the call, in the mode then set, so a test must compute its
    // expectation after drawing and before the screen changes again.
    dev_videoconfig vc{};
    dev_get_videoconfig(&vc);
    const int w = vc.numxpixels, h = vc.numypixels;
    const int per_byte = mono_dump ? 8 : 2;
    const int bits = mono_dump ? 1 : 4;
    std::string s = new_file ? PROLOG : crlf(WHITE_PAGE);
    s += crlf("/Lines [\n");
    for (int y = 0; y < h; ++y) {
        s += "<";
        for (int x0 = 0; x0 < w; x0 += per_byte) {
            int byte = 0;
            for (int k = 0; k < per_byte; ++k) {
                // Places past the right edge count as pixel 0, which fills the low bits of the
                // last byte of a row whose width is no multiple of per_byte.
                int v = x0 + k < w ? dev_get_pixel(int16_t(x0 + k), int16_t(y)) : 0;
                // In mono any nonzero pixel sets its bit. In colour, values above 15 are held at
                // 15, since a larger one would spill into the neighbouring pixel's four bits.
                v = mono_dump ? (v != 0) : std::min(v, 15);
                // The leftmost pixel ends up in the highest bits: colour pixels 1 and 2 give 0x12.
                byte = (byte << bits) | v;
            }
            char hex[8];
            // A full byte is padded with a zero, but one cut short by the right edge is padded
            // with a space: the value 8 prints as "08" in the first case and " 8" in the second.
            std::snprintf(hex, sizeof hex, x0 + per_byte <= w ? "%2.2X" : "%2X", byte);
            s += hex;
        }
        s += crlf(">\n");
    }
    s += crlf("] def\n\n");
    // Only a new file installs the inversion, which maps a grey level x to 1 - x. It stays in
    // force for later pages, so an appended page that set it again would invert twice.
    if (new_file)
        s += crlf("{1 exch sub} currenttransfer concatprocs\n settransfer\n\n");
    // inc_k moves k on by one for each row read, so every page has to start again at 0 or it would
    // index past the end of its own Lines array.
    s += crlf("/k 0 def\n\n");
    // The matrix maps the unit square onto the image with row 0 at the top: for 480 rows, y = 1
    // gives -480 + 480 = row 0, and y = 0 gives row 480, the lower edge.
    char image[128];
    std::snprintf(image, sizeof image, "%d %d %d [%d 0 0 %d 0 %d] {get_array inc_k} image\n", w, h,
                  bits, w, -h, h);
    s += crlf(image);
    // showpage resets the coordinate system. The gsave and grestore around it bring back the
    // prolog's translate, scale and rotate for the page that may be appended next.
    s += crlf("\ngsave\nshowpage\ngrestore\n\n");
    return s;
}

void fill(int x0, int y0, int x1, int y1, int colour)
{
    // The initializer takes the high x before the low x, and the high y before the low y, while
    // the parameters come low corner first. Both corners belong to the filled area.
    const gr_rect r = {x1, x0, y1, y0};
    gr_box(cv, &r, colour);
}

// Bands of every colour index, and a few lone pixels.
void draw_test_screen(int shift)
{
    // The shift moves the bands sideways, so screens drawn with different shifts give different
    // pages. With a shift of 5 the last band ends at column 15 * 13 + 12 + 5 = 212 and row 145,
    // which still fits a 320 by 200 screen.
    dev_videoconfig vc{};
    dev_get_videoconfig(&vc);
    fill(0, 0, vc.numxpixels - 1, vc.numypixels - 1, 0);
    for (int c = 0; c < 16; ++c)
        fill(c * 13 + shift, 10 + c, c * 13 + 12 + shift, 100 + 3 * c, c);
    // Lines of zero length set single pixels at the end of the top row and in the bottom row,
    // where an encoder that stops one column or one row early would lose them.
    dev_set_color(9);
    dev_moveto(int16_t(vc.numxpixels - 1), 0);
    dev_lineto(int16_t(vc.numxpixels - 1), 0);
    dev_moveto(int16_t(3 + shift), int16_t(vc.numypixels - 1));
    dev_lineto(int16_t(3 + shift), int16_t(vc.numypixels - 1));
}

// The dump goes to morlen.ps in the current folder, so each test moves into a temporary folder of
// its own and finds no file left by another test.
class Dump : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dev_use_window(0);
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        dir = make_temp_dir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        dev_set_video_mode(DEV_DEFAULT_MODE);
        // The old folder is restored before the temporary one is deleted; otherwise the process
        // would be left in a folder that no longer exists, and getcwd in the next SetUp would
        // fail.
        EXPECT_EQ(chdir(old_cwd), 0);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void open(int mode)
    {
        // A failed ASSERT returns from this helper only: the failure is recorded, but the calling
        // test carries on with its next line.
        ASSERT_NE(dev_set_video_mode(mode), 0);
    }

    char old_cwd[4096] = {};
    std::string dir;
    bool mono = false; // the dump's mono flag
};

// ps_screen_page is told whether the file is new, while plt_dump_screen has to find that out from
// morlen.ps. Checking the page text first separates an error in the text from one in the handling
// of the file.
TEST_F(Dump, FirstDumpHasThePrologLaterOnesAppendPages)
{
    struct tcase {
        int mode;
        int mono;
    };
    const tcase cases[] = {{18, 0}, {18, 1}, {19, 0}, {11, 1}, {4, 0}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " mono " << c.mono);
        // Without this the first dump of a case would be appended to the pages of the case before
        // and would carry no prolog.
        std::remove("morlen.ps");
        open(c.mode);
        mono = c.mono != 0;
        draw_test_screen(0);
        const std::string first = expected_page(true, c.mono);
        EXPECT_EQ(ps_screen_page(*dev_framebuffer_sink(), true, mono), first);
        EXPECT_EQ(ps_screen_page(*dev_framebuffer_sink(), false, mono),
                  expected_page(false, c.mono));
        EXPECT_EQ(plt_dump_screen(*dev_framebuffer_sink(), mono), 1);
        EXPECT_EQ(read_file("morlen.ps"), first);

        // A changed screen shows that the earlier page is kept and not rewritten, and dumping it
        // twice shows that an append leaves no state behind that alters the next one.
        draw_test_screen(5);
        const std::string second = expected_page(false, c.mono);
        EXPECT_EQ(plt_dump_screen(*dev_framebuffer_sink(), mono), 1);
        EXPECT_EQ(plt_dump_screen(*dev_framebuffer_sink(), mono), 1);
        EXPECT_EQ(read_file("morlen.ps"), first + second + second);
    }
}

TEST_F(Dump, PageNumbersAndRowLengths)
{
    open(18);
    draw_test_screen(0);
    const std::string colour = ps_screen_page(*dev_framebuffer_sink(), false, mono);
    EXPECT_NE(colour.find("\r\n640 480 4 [640 0 0 -480 0 480] {get_array inc_k} image\r\n"),
              std::string::npos);
    // Every row: "<", 640 digits, ">", CR LF.
    const size_t first_row = colour.find('<');
    // Two pixels make a byte of two digits, so 640 pixels give 640 digits, and the opening "<"
    // makes the distance 641.
    EXPECT_EQ(colour.find('>', first_row) - first_row, 641u);
    mono = true;
    const std::string mono_page = ps_screen_page(*dev_framebuffer_sink(), false, mono);
    EXPECT_NE(mono_page.find("\r\n640 480 1 [640 0 0 -480 0 480] {get_array inc_k} image\r\n"),
              std::string::npos);
    // Here 640 / 8 = 80 bytes give 160 digits, plus the "<". The position first_row holds for this
    // page too, because the text ahead of the rows does not depend on the mono flag.
    EXPECT_EQ(mono_page.find('>', first_row) - first_row, 161u);
}

// An empty morlen.ps holds no prolog for a page to use: it is begun afresh.
TEST_F(Dump, ExistingEmptyFileGetsTheProlog)
{
    open(18);
    draw_test_screen(0);
    write_file("morlen.ps", "");
    EXPECT_EQ(plt_dump_screen(*dev_framebuffer_sink(), mono), 1);
    EXPECT_EQ(read_file("morlen.ps"), expected_page(true, false));
}

// What morlen.ps holds before a dump decides what the dump does: a file cut
// inside a page (a run killed while writing) is cut back to its last whole
// page and then appended to; one that is no dump file is left alone.
TEST_F(Dump, FileCutInsideAPageIsMendedForeignFileIsLeftAlone)
{
    open(18);
    draw_test_screen(0);
    const std::string first = expected_page(true, false);
    const std::string later = expected_page(false, false);
    const std::string cut = "morlen.ps ended inside a page: cut back to its last complete page\n";
    const std::string foreign = "morlen.ps does not begin as a dump file: left as it is\n";
    // A result of 1 means that a page was written, after mending if need be, and -1 that the file
    // was refused. When the cut lies in the first page no whole page is left, so the file is begun
    // again and ends up equal to first.
    struct tcase {
        const char *name;
        std::string before;
        int result;
        std::string after;
        std::string message;
    };
    // An appended page has 65 bytes ahead of its rows and 644 bytes a row, so a cut at byte 5000
    // falls in the eighth row. The first 20 bytes of the prolog end just after "translate", before
    // its CR. A lone "%" still counts as a cut dump because the prolog begins with it, whereas
    // "%!" followed by a bare LF does not match.
    const tcase cases[] = {
        {"whole pages", first + later, 1, first + later + later, ""},
        {"second page cut in its rows", first + later.substr(0, 5000), 1, first + later, cut},
        {"second page without its last line end", first + later.substr(0, later.size() - 1), 1,
         first + later, cut},
        {"bytes after the last page", first + "/Lines [", 1, first + later, cut},
        {"first page cut", first.substr(0, first.size() - 10), 1, first, cut},
        {"prolog cut in its first line", "%", 1, first, cut},
        {"prolog cut after its first line", first.substr(0, 20), 1, first, cut},
        {"another program's PostScript", "%!PS-Adobe-3.0\n%%Pages: 1\n", -1,
         "%!PS-Adobe-3.0\n%%Pages: 1\n", foreign},
        {"text", "notes\n", -1, "notes\n", foreign},
        {"first line without CR", "%!\n575 50 translate\n", -1, "%!\n575 50 translate\n", foreign},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        write_file("morlen.ps", c.before);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(plt_dump_screen(*dev_framebuffer_sink(), mono), c.result);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
        const std::string after = read_file("morlen.ps");
        // The comparison is made inside EXPECT_TRUE because EXPECT_EQ would print both strings on
        // failure, and a single page here is over 300,000 bytes.
        EXPECT_TRUE(after == c.after)
            << "morlen.ps holds " << after.size() << " bytes, not " << c.after.size();
    }
}

// Pixels 0, 1, ..., n - 1.
static std::vector<uint8_t> ramp(int n)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return pixels;
}

TEST(DumpRows, EncodingAndLimits)
{
    struct tcase {
        std::vector<uint8_t> pixels;
        int levels;
        const char *want;
    };
    // With 16 levels {1, 2, 3} ends in a half-filled byte, 3 << 4 = 0x30, so "30"; {1, 2, 0} ends
    // in 0, which prints as " 0". With 2 levels {0, 0, 0, 0, 1} is 00001000, a short byte, so "
    // 8", and ramp(20) gives 7F, FF and then 1111 padded to F0.
    const tcase cases[] = {
        {{}, 16, ""},
        {{1, 2, 3, 4}, 16, "1234"},
        {{1, 2, 3}, 16, "1230"},
        {{1, 2, 0}, 16, "12 0"},
        {{0}, 16, " 0"},
        {{15, 16, 200, 255, 9}, 16, "FFFF90"},
        {{1, 0, 1, 0, 0, 0, 0, 1}, 2, "A1"},
        {{1, 0, 1}, 2, "A0"},
        {{0, 0, 0, 0, 1}, 2, " 8"},
        {{0, 0, 0, 0, 0, 0, 0, 1, 1}, 2, "0180"},
        {{255, 2, 16, 0, 0, 0, 0, 7}, 2, "E1"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, "0000"},
        // Rows long enough for the sixteen-at-a-time digits, with their tails.
        {{255, 128, 16, 15, 10, 9, 0, 1, 200, 2, 3, 4, 5, 6, 7, 8}, 16, "FFFFA901F2345678"},
        {ramp(21), 16, "0123456789ABCDEFFFFFF0"},
        {ramp(33), 16, "0123456789ABCDEFFFFFFFFFFFFFFFFFF0"},
        {ramp(20), 2, "7FFFF0"},
    };
    // The empty row may pass a null pointer, since data() of an empty vector need not point
    // anywhere; with a count of 0 the result has to be an empty string.
    for (const tcase &c : cases)
        EXPECT_EQ(ps_encode_row(c.pixels.data(), int(c.pixels.size()), c.levels), c.want) << c.want;
}

TEST_F(Dump, FailuresAreReportedAndLeaveTheFileAlone)
{
    open(18);
    draw_test_screen(0);
    // Each prepare step puts something other than a regular file under the name morlen.ps. The
    // dump must return -1 with the open message, and the same kind of object must still be there
    // afterwards.
    struct tcase {
        const char *name;
        std::function<void()> prepare;
        const char *message;
    };
    const tcase cases[] = {
        {"a folder named morlen.ps", [] { ASSERT_EQ(mkdir("morlen.ps", 0755), 0); },
         "Could not open morlen.ps in plt_dump_screen\n"},
        {"a link to a device", [] { ASSERT_EQ(symlink("/dev/full", "morlen.ps"), 0); },
         "Could not open morlen.ps in plt_dump_screen\n"},
        // Opening a pipe that has no reader would wait for ever.
        {"a pipe", [] { ASSERT_EQ(mkfifo("morlen.ps", 0644), 0); },
         "Could not open morlen.ps in plt_dump_screen\n"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(plt_dump_screen(*dev_framebuffer_sink(), mono), -1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
        // lstat looks at the link itself. stat would follow it and describe /dev/full, so the
        // check below could not tell that the link is still in place.
        struct stat st {
        };
        ASSERT_EQ(lstat("morlen.ps", &st), 0);
        if (S_ISDIR(st.st_mode)) {
            // rmdir removes only an empty folder, so its success also shows that the dump put
            // nothing inside. Each case has to clear the name, or the next prepare step would
            // fail.
            EXPECT_EQ(rmdir("morlen.ps"), 0) << "the folder is no longer empty";
        } else {
            EXPECT_TRUE(S_ISLNK(st.st_mode) || S_ISFIFO(st.st_mode));
            EXPECT_EQ(unlink("morlen.ps"), 0);
        }
    }
}

TEST_F(Dump, ReadOnlyFileIsLeftAsItWas)
{
    // Root may write to any file whatever its permission bits.
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root";
    open(18);
    // This text is no dump file either, yet the message expected below is the one for a failed
    // open, so that failure has to be met before the contents are judged.
    write_file("morlen.ps", "old page");
    ASSERT_EQ(chmod("morlen.ps", 0444), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(plt_dump_screen(*dev_framebuffer_sink(), mono), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Could not open morlen.ps in plt_dump_screen\n");
    EXPECT_EQ(read_file("morlen.ps"), "old page");
}

// A binary grey map as Ghostscript writes it.
struct grey_map {
    int w = 0, h = 0;
    std::string px;
    int at(int x, int y) const
    {
        // The cast matters where char is signed: white, 255, would otherwise come back as -1. The
        // caller keeps x and y inside the map.
        return static_cast<unsigned char>(px[size_t(y) * w + x]);
    }
};

// Header fields are separated by white space; "#" starts a comment line.
bool read_pgm(const std::string &data, grey_map *map)
{
    size_t at = 0;
    // Each call moves the shared position at past one field, so the calls below must follow the
    // order of the header: magic, width, height, highest value.
    auto field = [&]() {
        for (;;) {
            while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at])))
                ++at;
            if (at < data.size() && data[at] == '#') {
                // The position is left on the line end, which the white-space loop then skips, so
                // several comment lines in a row are handled too.
                at = data.find('\n', at);
                continue;
            }
            break;
        }
        const size_t start = at;
        while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at])))
            ++at;
        return data.substr(start, at - start);
    };
    if (field() != "P5")
        return false;
    map->w = std::atoi(field().c_str());
    map->h = std::atoi(field().c_str());
    const int maxval = std::atoi(field().c_str());
    // Exactly one white-space byte separates the header from the pixels. Skipping more would eat
    // pixels whose value happens to equal a space or a line end.
    map->px = data.substr(at + 1);
    return maxval == 255 && map->px.size() == size_t(map->w) * map->h;
}

TEST_F(Dump, GhostscriptShowsTheScreenInvertedInLandscape)
{
    if (access("/usr/bin/gs", X_OK) != 0)
        GTEST_SKIP() << "no Ghostscript";
    open(18);
    fill(0, 0, 639, 479, 0);
    fill(0, 0, 319, 239, 15);    // top-left quarter white
    fill(320, 240, 639, 479, 8); // bottom-right quarter dark grey
    ASSERT_EQ(plt_dump_screen(*dev_framebuffer_sink(), mono), 1);
    ASSERT_EQ(plt_dump_screen(*dev_framebuffer_sink(), mono),
              1); // a second page, after the prolog's page
    // At 72 dpi one image pixel is one point, so a letter page comes out as 612 by 792 and the
    // positions below can be worked out in points.
    const program_result r = run_program({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                          "-sPAPERSIZE=letter", "-dFIXEDMEDIA", "-sDEVICE=pgmraw",
                                          "-r72", "-sOutputFile=page%d.pgm", "morlen.ps"},
                                         dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char *name : {"page1.pgm", "page2.pgm"}) {
        SCOPED_TRACE(name);
        grey_map page;
        ASSERT_TRUE(read_pgm(read_file(dir + "/" + name), &page));
        ASSERT_EQ(page.w, 612);
        ASSERT_EQ(page.h, 792);
        // Screen column i, row j lands at x = 25 + 550 j / 480 points across
        // and y = 50 + 700 i / 640 points up the page.
        auto sample = [&](double i, double j) {
            // The prolog sends a point (u, v) of the unit square to x = 575 - 550 v, y = 50 + 700
            // u. With u = i / 640 and v = 1 - j / 480 this gives the two formulas here; column
            // 160, row 120 lands at x = 162, y = 225.
            const int x = int(25 + 550 * j / 480);
            const int y = int(50 + 700 * i / 640);
            // PostScript counts y up from the bottom and the map counts rows down from the top, so
            // y = 225 is row 566.
            return page.at(x, 792 - 1 - y);
        };
        EXPECT_EQ(sample(160, 120), 0);   // white on screen, black on paper
        EXPECT_EQ(sample(480, 120), 255); // black on screen, white on paper
        EXPECT_EQ(sample(160, 360), 255);
        // The inverted level is 7/15 of white, 119 of 255. The tolerance leaves room for the
        // rounding of grey levels by the renderer.
        EXPECT_NEAR(sample(480, 360), 255 * (1 - 8.0 / 15), 6); // grey level 8 of 15
    }
    // Outside the picture the first page is blank paper (the margins of every
    // page: EveryPagePrintsWithWhiteMargins).
    grey_map page;
    ASSERT_TRUE(read_pgm(read_file(dir + "/page1.pgm"), &page));
    // x = 10 lies left of the picture, which starts at 25 points. Row 780 in the next check is 11
    // points above the bottom edge, below the picture's start at 50.
    EXPECT_EQ(page.at(10, 400), 255);
    EXPECT_EQ(page.at(300, 780), 255);
}

// An 8-bit RGB PNG as Ghostscript's png16m device writes it.
struct rgb_image {
    int w = 0, h = 0;
    std::vector<uint8_t> px; // 3 bytes a pixel, row by row
    uint32_t at(int x, int y) const
    {
        const uint8_t *p = &px[(size_t(y) * w + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

uint32_t be32(const std::string &s, size_t at)
{
    // Each byte goes through uint8_t first, because a negative char would be sign-extended and
    // overwrite the higher bytes. Four bytes must be available from at.
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
           uint32_t(uint8_t(s[at + 2])) << 8 | uint8_t(s[at + 3]);
}

bool read_png(const std::string &data, rgb_image *img, std::string *why)
{
    if (data.size() < 8 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        *why = "no PNG signature";
        return false;
    }
    std::string idat;
    // A chunk is a four-byte length, a four-byte type, the data and a four-byte checksum, hence
    // the step of 12 + len. The walk stops at a chunk that runs past the end of the data.
    for (size_t at = 8; at + 8 <= data.size();) {
        const size_t len = be32(data, at);
        const std::string type = data.substr(at + 4, 4);
        if (at + 12 + len > data.size())
            break;
        if (type == "IHDR") {
            img->w = int(be32(data, at + 8));
            img->h = int(be32(data, at + 12));
            // These bytes of the header chunk are the bit depth, the colour type (2 is RGB without
            // alpha) and the interlace method. The row decoding below works for this one layout
            // only.
            if (data[at + 16] != 8 || data[at + 17] != 2 || data[at + 20] != 0) {
                *why = "not 8-bit RGB without interlace";
                return false;
            }
        } else if (type == "IDAT") {
            // The IDAT chunks together hold one compressed stream, which may be split at any byte,
            // so they are joined before inflating.
            idat += data.substr(at + 8, len);
        }
        at += 12 + len;
    }
    const size_t stride = size_t(img->w) * 3;
    // Each row is preceded by one byte naming its filter, which makes it stride + 1 bytes long.
    std::vector<uint8_t> raw((stride + 1) * img->h);
    uLongf raw_len = raw.size();
    // raw_len goes in as the room available and comes back as the bytes produced. Too much data
    // makes uncompress fail, and too little is caught by the comparison of the sizes.
    if (uncompress(raw.data(), &raw_len, reinterpret_cast<const Bytef *>(idat.data()),
                   idat.size()) != Z_OK ||
        raw_len != raw.size()) {
        *why = "image data do not inflate to the image's size";
        return false;
    }
    img->px.assign(stride * img->h, 0);
    for (int y = 0; y < img->h; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t *in = &raw[y * (stride + 1) + 1];
        uint8_t *out = &img->px[y * stride];
        // Filters predict from decoded bytes, not from the filtered ones, so rows are decoded from
        // the top down and up points into the finished output.
        const uint8_t *up = y > 0 ? out - stride : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            // a, b and c are the same colour channel of the pixels to the left, above, and above
            // left. Neighbours outside the image count as 0.
            const int a = i >= 3 ? out[i - 3] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= 3 ? up[i - 3] : 0;
            int pred = 0;
            switch (filter) {
            case 1:
                pred = a;
                break;
            case 2:
                pred = b;
                break;
            case 3:
                pred = (a + b) / 2;
                break;
            case 4: {
                // The Paeth filter picks the neighbour closest to a + b - c, with ties going to a,
                // then b. For a = 10, b = 20, c = 12 the target is 18 and the distances are 8, 2
                // and 6, so b is used.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            }
            // The sum wraps modulo 256, as the format requires: 250 with a prediction of 10 gives
            // 4. For filter 0 the prediction stays 0 and the byte is copied.
            out[i] = uint8_t(in[i] + pred);
        }
    }
    return true;
}

// Pages after the first are erased while the inversion is in force; each
// must still print on white paper, the picture inverted inside it.
TEST_F(Dump, EveryPagePrintsWithWhiteMargins)
{
    if (access("/usr/bin/gs", X_OK) != 0)
        GTEST_SKIP() << "no Ghostscript";
    open(18);
    for (int page = 0; page < 3; ++page) {
        fill(0, 0, 639, 479, 0);
        fill(0, 0, 319, 239, page == 1 ? 0 : 15); // top-left quarter white on pages 1 and 3
        // The third page is dumped in mono, so one file mixes 4-bit and 1-bit pages.
        ASSERT_EQ(plt_dump_screen(*dev_framebuffer_sink(), page == 2), 1);
    }
    const program_result r = run_program({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                          "-sPAPERSIZE=letter", "-dFIXEDMEDIA", "-sDEVICE=png16m",
                                          "-r36", "-sOutputFile=page%d.png", "morlen.ps"},
                                         dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Three dumps must print exactly three sheets; a stray showpage would add a fourth.
    ASSERT_FALSE(file_exists(dir + "/page4.png"));
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const std::string name = dir + "/page" + std::to_string(page) + ".png";
        rgb_image img;
        std::string why;
        ASSERT_TRUE(read_png(read_file(name), &img, &why)) << name << ": " << why;
        ASSERT_EQ(img.w, 306);
        ASSERT_EQ(img.h, 396);
        // At 36 dpi the picture covers x 12.5 to 287.5 and y 25 to 375 of the
        // image (y counted down from the top). Every pixel outside it, by a
        // pixel's margin, is white.
        int black_margin = 0;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                if ((x < 12 || x > 288 || y < 24 || y > 376) && img.at(x, y) != 0xFFFFFF)
                    ++black_margin;
        EXPECT_EQ(black_margin, 0) << "pixels not white outside the picture of " << name;
        // Screen column i, row j at x = 12.5 + 275 j / 480, y = 375 - 350 i / 640.
        auto sample = [&](double i, double j) {
            return img.at(int(12.5 + 275 * j / 480), int(375 - 350 * i / 640));
        };
        EXPECT_EQ(sample(480, 360), 0xFFFFFFu) << "black screen prints white";
        // The second screen is wholly black, so this spot prints white there. On the other two it
        // lies in the white quarter, which prints full black both in colour, as level 15, and in
        // mono, as bit 1.
        EXPECT_EQ(sample(160, 120), page == 2 ? 0xFFFFFFu : 0u) << "white screen prints black";
    }
}

} // namespace
