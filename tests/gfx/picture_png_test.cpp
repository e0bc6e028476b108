// The PNG images of a failed picture comparison: a well-formed file that
// holds the pixels given, and the three images written where the message says.
#include "dump_pages.h"
#include "picture.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

// Reads four bytes from index at, most significant first, the order PNG uses for lengths, sizes
// and CRCs. Each char goes through uint8_t because a negative one would spread its sign bits over
// the higher bytes.
uint32_t get32(const std::string &s, size_t at)
{
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
           uint32_t(uint8_t(s[at + 2])) << 8 | uint32_t(uint8_t(s[at + 3]));
}

TEST(PicturePng, HoldsThePixelsGiven)
{
    // 3 x 2 pixels, every byte different.
    std::vector<uint8_t> rgb(18);
    // The largest value is 17 * 13 + 1 = 222, so nothing wraps and a swapped or shifted sample
    // shows up.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 13 + 1);
    const std::string png = png_encode_rgb(3, 2, rgb);
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
    // IHDR: length 13, the size, 8-bit RGB; its CRC covers type and data.
    ASSERT_EQ(get32(png, 8), 13u);
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(get32(png, 16), 3u);
    EXPECT_EQ(get32(png, 20), 2u);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 2);
    // The 17 bytes are the type (4) and the data (13), starting at 12; the CRC follows at 12 + 17
    // = 29, and the next chunk at 33.
    EXPECT_EQ(get32(png, 29), crc32(0, reinterpret_cast<const Bytef *>(png.data() + 12), 17));
    // IDAT: the rows, each after filter byte 0.
    const size_t idat = 33;
    const uint32_t n = get32(png, idat);
    ASSERT_EQ(png.substr(idat + 4, 4), "IDAT");
    // The filler 0x7f is neither the filter byte nor one of the samples, so a byte left unwritten
    // cannot pass for a decoded one.
    std::string raw(2 * (1 + 9), '\x7f');
    uLongf raw_size = uLongf(raw.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(raw.data()), &raw_size,
                         reinterpret_cast<const Bytef *>(png.data() + idat + 8), n),
              Z_OK);
    ASSERT_EQ(raw_size, 20u);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(raw[size_t(y) * 10], '\0');
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(uint8_t(raw[size_t(y) * 10 + 1 + k]), rgb[size_t(y) * 9 + k]);
    }
    // The last chunk is empty: length, type and CRC take 12 bytes, which puts its type 8 from the
    // end.
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

TEST(PicturePng, FailedComparisonLeavesThreeImages)
{
    dev_use_window(0);
    ASSERT_NE(dev_set_video_mode(18), 0);
    picture got = blank_picture(), want = blank_picture();
    got.set(5, 7, 4);
    const ::testing::AssertionResult r = same_picture(got, want);
    // The mode is restored before the first check on the result, since a failing ASSERT leaves the
    // test at once.
    dev_set_video_mode(DEV_DEFAULT_MODE);
    ASSERT_FALSE(r);
    const std::string message = r.message();
    const size_t at = message.find("pictures: ");
    ASSERT_NE(at, std::string::npos) << message;
    // Skips the 10 characters of "pictures: "; the stream then splits at whitespace, so the paths
    // must contain none and come in the order of the list below.
    std::istringstream paths(message.substr(at + 10));
    for (const char *kind : {"-actual.png", "-expected.png", "-difference.png"}) {
        std::string path;
        paths >> path;
        SCOPED_TRACE(path);
        EXPECT_NE(path.find("PicturePng.FailedComparisonLeavesThreeImages"), std::string::npos);
        EXPECT_EQ(path.substr(path.size() - std::strlen(kind)), kind);
        std::ifstream f(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), {});
        EXPECT_EQ(bytes.substr(0, 4), "\x89PNG");
        EXPECT_EQ(get32(bytes, 16), uint32_t(got.w));
        std::filesystem::remove(path);
    }
}

// Screens compared after the run (dumped pages, no mode set any more): the
// message names the pixel and the three images, drawn in the 16 standard
// colours.
TEST(PicturePng, DifferingScreensLeaveThreeImages)
{
    dev_set_video_mode(DEV_DEFAULT_MODE);
    const std::vector<uint8_t> want(4 * 3, 0);
    std::vector<uint8_t> got = want;
    got[6] = 12;
    const std::string message = screen_difference(got, want, 4);
    ASSERT_EQ(message.rfind("pixel 2,1: 12 vs 0; pictures: ", 0), 0u) << message;
    std::istringstream paths(message.substr(message.find("pictures: ") + 10));
    std::string actual;
    paths >> actual;
    EXPECT_NE(actual.find("PicturePng.DifferingScreensLeaveThreeImages"), std::string::npos);
    std::ifstream f(actual, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), {});
    ASSERT_EQ(bytes.substr(0, 4), "\x89PNG");
    EXPECT_EQ(get32(bytes, 16), 4u);
    EXPECT_EQ(get32(bytes, 20), 3u);
    for (std::string path = actual; !path.empty(); path.clear(), paths >> path)
        std::filesystem::remove(path);
    EXPECT_EQ(screen_difference(want, want, 4), "");
}

} // namespace
