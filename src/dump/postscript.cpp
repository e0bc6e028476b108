// The screen as a PostScript page in morlen.ps: a grey-level image of the
// screen sink's pixels, inverted so that the black background prints white, placed
// landscape on the page. The first page of a new file carries a prolog
// (placement, helper procedures, the inverting transfer function) that the
// pages appended later reuse.
//
// The text uses CR LF line ends, written out explicitly.
//
// Sections: the page text; morlen.ps (its checks before a page is added,
// the lock, waited for at most 5 s, and the write that signals cannot cut).
#include "dump/postscript.h"

#include "platform/signals_held.h"
#include "platform/sink.h"
#include "platform/write_all.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// An appended page is erased by the showpage before it while the inverting
// transfer is still in force, and so would print black outside the picture.
// It first paints the whole page white with the transfer set aside; the
// prolog and the first page are not changed.
constexpr char WHITE_PAGE[] = "gsave {} settransfer clippath 1 setgray fill grestore\r\n";

// ---------------------------------------------------------------- the page text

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

// The hex digit of each of n grey levels (16 and over print as F), one
// character per pixel: with 16 levels a pair of pixels is one byte, the first
// pixel in its high digit. Sixteen pixels at a time where SSE2 is there.
void grey_digits(char *to, const uint8_t *pixels, int n)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i fifteen = _mm_set1_epi8(15);
    const __m128i nine = _mm_set1_epi8(9);
    for (; x + 16 <= n; x += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + x));
        v = _mm_min_epu8(v, fifteen);
        // '0' + v, and 7 more past '9' to reach 'A'.
        const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(v, nine), _mm_set1_epi8(7));
        v = _mm_add_epi8(_mm_add_epi8(v, _mm_set1_epi8('0')), letters);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + x), v);
    }
#endif
    constexpr char hex[] = "0123456789ABCDEF";
    for (; x < n; ++x)
        to[x] = hex[pixels[x] > 15 ? 15 : pixels[x]];
}

// Appends the hex digits of one row (without the angle brackets). The full
// bytes are written in place; a byte the row ends inside is printed with
// "%2X" (so a zero reads " 0").
void encode_row(std::string &out, const uint8_t *pixels, int width, int levels)
{
    const int per_byte = levels == 2 ? 8 : 2;
    const int full = width / per_byte;
    const size_t at = out.size();
    out.resize(at + size_t(full) * 2);
    char *to = out.data() + at;
    if (levels == 2) {
        for (int b = 0; b < full; ++b) {
            const uint8_t *p = pixels + size_t(b) * 8;
            int acc = 0;
            for (int i = 0; i < 8; ++i)
                acc = acc * 2 + (p[i] != 0 ? 1 : 0);
            to[2 * b] = HEX.digits[acc][0];
            to[2 * b + 1] = HEX.digits[acc][1];
        }
    } else {
        grey_digits(to, pixels, full * 2);
    }
    const int rest = width - full * per_byte;
    if (rest == 0)
        return;
    const int first_place = 256 / levels;
    int acc = 0;
    int place = first_place;
    for (int x = full * per_byte; x < width; ++x) {
        int v = pixels[x];
        if (levels == 2)
            v = v != 0 ? 1 : 0;
        else if (v > 15)
            v = 15;
        acc += v * place;
        place /= levels;
    }
    char last[8];
    const int n = std::snprintf(last, sizeof last, "%2X", static_cast<unsigned>(acc));
    out.append(last, static_cast<size_t>(n));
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

namespace
{

// A page's text is handed on in parts of about this size: written to
// morlen.ps through one buffer, so that a page of a large screen takes no
// block of its own size (fresh memory, each page of it a fault).
constexpr size_t PART_BYTES = size_t{64} << 10;

// The current screen's page, as ps_screen_page gives it, handed in order to
// put(text), a part at a time; false as soon as put is.
template <class Put>
bool screen_page_parts(const dev_sink &screen, bool with_prolog, bool mono, Put put)
{
    dev_pixel_view view;
    const bool has_pixels = dev_sink_pixels(screen, &view);
    const uint8_t *pixels = view.pixels;
    int w = view.width;
    int h = view.height;
    if (!has_pixels || w < 0 || h < 0)
        w = h = 0;
    const bool mono_dump = mono;
    const int levels = mono_dump ? 2 : 16;
    const int bits = mono_dump ? 1 : 4;

    std::string out;
    // Every row takes "<", its digits and ">\r\n"; the rest is under 1 KB.
    const size_t row_digits = mono_dump ? (size_t(w) + 7) / 8 * 2 : (size_t(w) + 1) / 2 * 2;
    out.reserve(sizeof PROLOG + sizeof TRANSFER + sizeof WHITE_PAGE + 512 + PART_BYTES +
                row_digits + 4);

    if (with_prolog)
        out += PROLOG;
    else
        out += WHITE_PAGE;
    out += "/Lines [\r\n";
    for (int y = 0; y < h; ++y) {
        out += '<';
        encode_row(out, pixels + size_t(y) * size_t(w), w, levels);
        out += ">\r\n";
        if (out.size() >= PART_BYTES) {
            if (!put(out))
                return false;
            out.clear();
        }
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
    return put(out);
}

} // namespace

std::string ps_screen_page(const dev_sink &screen, bool with_prolog, bool mono)
{
    std::string page;
    screen_page_parts(screen, with_prolog, mono, [&](const std::string &part) {
        page += part;
        return true;
    });
    return page;
}

// ---------------------------------------------------------------- morlen.ps

namespace
{

// Every page ends with these lines: a file that does not end with them was
// cut inside a page.
constexpr char PAGE_END[] = "\r\ngsave\r\nshowpage\r\ngrestore\r\n\r\n";
constexpr size_t PAGE_END_LEN = sizeof PAGE_END - 1;
constexpr size_t PROLOG_LEN = sizeof PROLOG - 1;
constexpr char FIRST_LINE[] = "%!\r\n";

bool read_at(int fd, char *to, size_t n, off_t at)
{
    while (n > 0) {
        const ssize_t got = ::pread(fd, to, n, at);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            return false;
        }
        to += got;
        n -= static_cast<size_t>(got);
        at += got;
    }
    return true;
}

// Where the last complete page of a file of size bytes ends: size itself
// when the file ends with a page, 0 when it holds none. -1 on a read error.
off_t last_page_end(int fd, off_t size)
{
    constexpr size_t BLOCK = 64 * 1024;
    std::string block(BLOCK + PAGE_END_LEN, '\0');
    off_t end = size; // the search looks at the bytes before end
    while (end >= static_cast<off_t>(PAGE_END_LEN)) {
        const off_t from = std::max<off_t>(0, end - static_cast<off_t>(block.size()));
        const size_t n = static_cast<size_t>(end - from);
        if (!read_at(fd, block.data(), n, from))
            return -1;
        const size_t at = std::string_view(block.data(), n).rfind(PAGE_END);
        if (at != std::string_view::npos)
            return from + static_cast<off_t>(at + PAGE_END_LEN);
        if (from == 0)
            break;
        end = from + static_cast<off_t>(PAGE_END_LEN) - 1; // a match may cross blocks
    }
    return 0;
}

enum class file_state { is_new, ours, not_ours, unreadable };

// Looks at a locked morlen.ps before a page is added. A file that ended
// inside a page (a run killed while dumping, a power cut) is cut back to its
// last complete page, so that the pages before stay readable; one with no
// complete page left is emptied and begins again with the prolog.
file_state check_file(int fd, off_t *size)
{
    if (*size == 0)
        return file_state::is_new;
    char head[PROLOG_LEN];
    const size_t n = std::min<size_t>(PROLOG_LEN, static_cast<size_t>(*size));
    if (!read_at(fd, head, n, 0))
        return file_state::unreadable;
    // Ours: it begins with the prolog's first line, or is a start of the
    // prolog cut short.
    const bool begins = n >= sizeof FIRST_LINE - 1
                            ? std::memcmp(head, FIRST_LINE, sizeof FIRST_LINE - 1) == 0
                            : std::memcmp(head, PROLOG, n) == 0;
    if (!begins)
        return file_state::not_ours;
    const off_t end = last_page_end(fd, *size);
    if (end < 0)
        return file_state::unreadable;
    if (end == *size)
        return file_state::ours;
    if (::ftruncate(fd, end) != 0)
        return file_state::unreadable;
    std::fprintf(stderr, "morlen.ps ended inside a page: cut back to its last complete page\n");
    *size = end;
    return end == 0 ? file_state::is_new : file_state::ours;
}

// Opens morlen.ps for reading and appending, creating it when there is none
// (created set then). Only a regular file is taken: a pipe, a device or a
// folder of that name is refused without waiting for it. -1 on failure.
int open_dump_file(bool *created)
{
    for (int tries = 0; tries < 3; ++tries) {
        struct stat st {
        };
        if (::stat(PS_FILE, &st) == 0 && !S_ISREG(st.st_mode))
            return -1; // not opened at all: opening a device may act on it
        int fd = ::open(PS_FILE, O_RDWR | O_APPEND | O_NONBLOCK | O_CLOEXEC);
        *created = false;
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(PS_FILE, O_RDWR | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_CREAT | O_EXCL,
                        0666);
            *created = true;
            if (fd < 0 && errno == EEXIST)
                continue; // another run made it meanwhile
        }
        if (fd < 0)
            return -1;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    return -1;
}

// Takes the file's lock, waiting at most LOCK_WAIT for a run that holds it
// (one stopped while it dumped would hold it for ever).
bool lock_in_time(int fd)
{
    constexpr auto LOCK_WAIT = std::chrono::seconds(5);
    const auto give_up = std::chrono::steady_clock::now() + LOCK_WAIT;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= give_up)
            return false;
        ::usleep(10 * 1000);
    }
}

} // namespace

int plt_dump_screen(const dev_sink &screen, bool mono)
{
    bool created = false;
    const int fd = open_dump_file(&created);
    if (fd < 0) {
        report("open");
        return -1;
    }
    // One page at a time: runs dumping into the same file take turns, so
    // that their pages stay whole.
    if (!lock_in_time(fd)) {
        std::fprintf(stderr, "Could not lock morlen.ps: another run holds it\n");
        ::close(fd);
        return -1;
    }
    struct stat st {
    };
    off_t size = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    const file_state state = size < 0 ? file_state::unreadable : check_file(fd, &size);
    if (state == file_state::not_ours || state == file_state::unreadable) {
        if (state == file_state::not_ours)
            std::fprintf(stderr, "morlen.ps does not begin as a dump file: left as it is\n");
        else
            report("read");
        ::close(fd);
        return -1;
    }
    bool written;
    {
        const signals_held held;
        written = screen_page_parts(
            screen, state == file_state::is_new, mono,
            [fd](const std::string &part) { return write_all(fd, part.data(), part.size()); });
        if (!written) {
            // A page cut short (a full disk) would spoil the pages after it:
            // the file goes back to what it held, and a new one is not left.
            report("write");
            if (created)
                ::unlink(PS_FILE);
            else if (::ftruncate(fd, size) != 0)
                report("restore");
        }
    }
    if (::close(fd) != 0 && written) { // the lock goes with the descriptor
        report("write");
        return -1;
    }
    return written ? 1 : -1;
}
