// The screen as a PostScript page in morlen.ps: a grey-level image of the
// framebuffer, inverted so that the black background prints white, placed
// landscape on the page. The first page of a new file carries a prolog
// (placement, helper procedures, the inverting transfer function) that the
// pages appended later reuse.
//
// The text uses CR LF line ends, written out explicitly.
#include "dump/postscript.h"

#include "platform/device.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr char PS_FILE[] = "morlen.ps";

constexpr char PROLOG[] = "%!\r\n"
                          "575 50 translate\r\n"
                          "550 700 scale\r\n"
                          "90 rotate\r\n\r\n"
                          "/concatprocs\r\n"
                          " {/proc2 exch cvlit def\r\n"
                          "  /proc1 exch cvlit def\r\n\r\n"
                          "  /newproc proc1 length proc2 length add array def\r\n"
                          "  newproc 0 proc1 putinterval\r\n"
                          "  newproc proc1 length proc2 putinterval\r\n"
                          "  newproc cvx\r\n"
                          "}def\r\n\r\n"
                          "/inc_k\r\n{k 1 add\r\n /k exch def} def\r\n\r\n"
                          "/get_array\r\n{Lines k get} def\r\n\r\n";

constexpr char TRANSFER[] = "{1 exch sub} currenttransfer concatprocs\r\n"
                            " settransfer\r\n\r\n";

// "%2.2X" of every byte value.
struct hex_table {
    char digits[256][2];
    constexpr hex_table() : digits()
    {
        constexpr char hex[] = "0123456789ABCDEF";
        for (int v = 0; v < 256; ++v) {
            digits[v][0] = hex[v >> 4];
            digits[v][1] = hex[v & 15];
        }
    }
};
constexpr hex_table HEX;

// Appends the hex digits of one row (without the angle brackets).
void encode_row(std::string &out, const uint8_t *pixels, int width, int levels)
{
    const int first_place = 256 / levels;
    int acc = 0;
    int place = first_place;
    for (int x = 0; x < width; ++x) {
        int v = pixels[x];
        if (levels == 2)
            v = v != 0 ? 1 : 0;
        else if (v > 15)
            v = 15;
        acc += v * place;
        if (place == 1) {
            out.append(HEX.digits[acc], 2);
            place = first_place;
            acc = 0;
        } else {
            place /= levels;
        }
    }
    if (place != first_place) {
        char last[8];
        const int n = std::snprintf(last, sizeof last, "%2X", static_cast<unsigned>(acc));
        out.append(last, static_cast<size_t>(n));
    }
}

void report(const char *what)
{
    std::fprintf(stderr, "Could not %s morlen.ps in plt_dump_screen\n", what);
}

} // namespace

std::string ps_encode_row(const uint8_t *pixels, int width, int levels)
{
    std::string out;
    encode_row(out, pixels, width, levels);
    return out;
}

std::string ps_screen_page(bool with_prolog, bool mono)
{
    dev_videoconfig config{};
    dev_get_videoconfig(&config);
    const uint8_t *pixels = dev_pixels();
    int w = config.numxpixels;
    int h = config.numypixels;
    if (pixels == nullptr || w < 0 || h < 0)
        w = h = 0;
    const bool mono_dump = mono;
    const int levels = mono_dump ? 2 : 16;
    const int bits = mono_dump ? 1 : 4;

    std::string out;
    // Every row takes "<", its digits and ">\r\n"; the rest is under 1 KB.
    const size_t row_digits = mono_dump ? (size_t(w) + 7) / 8 * 2 : (size_t(w) + 1) / 2 * 2;
    out.reserve(sizeof PROLOG + sizeof TRANSFER + 512 + size_t(h) * (row_digits + 4));

    if (with_prolog)
        out += PROLOG;
    out += "/Lines [\r\n";
    for (int y = 0; y < h; ++y) {
        out += '<';
        encode_row(out, pixels + size_t(y) * size_t(w), w, levels);
        out += ">\r\n";
    }
    out += "] def\r\n\r\n";
    if (with_prolog)
        out += TRANSFER;
    out += "/k 0 def\r\n\r\n";
    char image[128];
    const int n =
        std::snprintf(image, sizeof image, "%d %d %d [%d 0 0 %d 0 %d] {get_array inc_k} image\r\n",
                      w, h, bits, w, -h, h);
    out.append(image, static_cast<size_t>(n));
    out += "\r\ngsave\r\nshowpage\r\ngrestore\r\n\r\n";
    return out;
}

int plt_dump_screen(bool mono)
{
    // Whether morlen.ps is there decides between a new file with the prolog
    // and an appended page. Anything of that name counts as there, even one
    // that cannot be read, so that an existing file is never truncated.
    struct stat st {
    };
    const bool exists = stat(PS_FILE, &st) == 0 || errno != ENOENT;
    // A new file is created exclusively: if one appeared meanwhile it is left
    // alone rather than overwritten.
    std::FILE *fp = std::fopen(PS_FILE, exists ? "ab" : "wbx");
    if (fp == nullptr) {
        report("open");
        return -1;
    }
    const std::string page = ps_screen_page(!exists, mono);
    const bool written = std::fwrite(page.data(), 1, page.size(), fp) == page.size();
    const bool closed = std::fclose(fp) == 0;
    if (!written || !closed) {
        // A page cut short (a full disk) would spoil the pages before it: the
        // file goes back to what it held, and a new one is not left behind.
        report("write");
        if (!exists)
            ::unlink(PS_FILE);
        else if (S_ISREG(st.st_mode) && ::truncate(PS_FILE, st.st_size) != 0)
            report("restore");
        return -1;
    }
    return 1;
}
