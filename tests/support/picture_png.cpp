/*
 * Encodes RGB pixels as PNG with zlib and saves three pictures of a failed screen comparison.
 * write_failed_pictures turns colour indices into RGB through to_rgb, png_encode_rgb wraps the
 * result in checksummed chunks, and write stores the bytes. The colours are looked up at the time
 * of the call, so the same indices can look different once the video mode has changed.
 */
#include "picture_png.h"

#include "platform/device.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

namespace
{

// PNG integers go most significant byte first: 640 becomes 00 00 02 80.
void put32(std::string &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

void chunk(std::string &out, const char *type, const std::string &data)
{
    // The length counts the data alone, while the checksum also covers the four type letters; the
    // empty IEND still gets both.
    put32(out, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef *>(body.data()), uInt(body.size()))));
}

// A colour index as shown: in the current mode's colours, or with no mode
// set (a test that compares dumped pages after the run) in the 16 standard
// colours, indices above them grey.
void shown_rgb(uint8_t index, uint8_t *rgb)
{
    static const uint32_t standard[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    if (dev_pixels() != nullptr) {
        dev_display_rgb(index, rgb);
        return;
    }
    const uint32_t c = index < 16 ? standard[index] : 0x808080;
    rgb[0] = static_cast<uint8_t>(c >> 16);
    rgb[1] = static_cast<uint8_t>(c >> 8);
    rgb[2] = static_cast<uint8_t>(c);
}

std::vector<uint8_t> to_rgb(int w, int h, const uint8_t *px, bool dark)
{
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        shown_rgb(px[i], &rgb[i * 3]);
        // A quarter of full brightness is at most 63, so the white of differing pixels stands out.
        if (dark)
            for (int k = 0; k < 3; ++k)
                rgb[i * 3 + k] = static_cast<uint8_t>(rgb[i * 3 + k] / 4);
    }
    return rgb;
}

std::string write(const std::string &path, const std::string &bytes)
{
    // The temporary stream closes at the end of this statement, so its buffer is flushed before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

std::string png_encode_rgb(int w, int h, const std::vector<uint8_t> &rgb)
{
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32(header, static_cast<uint32_t>(w));
    put32(header, static_cast<uint32_t>(h));
    // The explicit length keeps the zero bytes, at the first of which a plain C string would end.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, no interlace
    chunk(out, "IHDR", header);
    // Every row starts with filter type 0 (none).
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char *>(rgb.data()) + size_t(y) * w * 3, size_t(w) * 3);
    }
    // compressBound gives room for the worst case; compress then overwrites size with the packed
    // length, to which the string is cut.
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef *>(packed.data()), &size,
             reinterpret_cast<const Bytef *>(raw.data()), uLong(raw.size()));
    packed.resize(size);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", "");
    return out;
}

std::string write_failed_pictures(int w, int h, const uint8_t *got, const uint8_t *want)
{
    static int written = 0; // several failures in one test get their own files
    // This is null outside a running test, where the name falls back to "picture".
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                       : std::string("picture");
    // Parameterised tests have slashes in their names, which would otherwise be taken as folders.
    for (char &c : name)
        if (c == '/')
            c = '_';
    const std::filesystem::path folder = SVPLOT_TEST_PICTURES_DIR;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string stem = (folder / name).string() + "-" + std::to_string(++written);

    std::vector<uint8_t> diff = to_rgb(w, h, want, true);
    // Indices are compared, not colours: two indices shown in the same colour still turn white.
    for (size_t i = 0; i < size_t(w) * h; ++i)
        if (got[i] != want[i])
            diff[i * 3] = diff[i * 3 + 1] = diff[i * 3 + 2] = 255;
    const std::string a =
        write(stem + "-actual.png", png_encode_rgb(w, h, to_rgb(w, h, got, false)));
    const std::string e =
        write(stem + "-expected.png", png_encode_rgb(w, h, to_rgb(w, h, want, false)));
    const std::string d = write(stem + "-difference.png", png_encode_rgb(w, h, diff));
    return "pictures: " + a + " " + e + " " + d;
}
