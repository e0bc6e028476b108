/*
 * Cuts DOS-style text into lines from a block of bytes fetched ahead, and offers small parsers for
 * the blanks, words and numbers in those lines. io_read_line looks for a line feed in the block
 * and lets io_take_block_line end the line in place; refill slides the unread bytes down and
 * fetches more when none is found, and whatever the fast way declines goes to read_line_bytewise.
 * Throughout, offset + pos is the file position of the next unread byte. A reader must be set up
 * by one of the two init functions before any read.
 */
#include "io/line_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

// Moves the unread bytes to the front of the block and appends what the file
// gives. False when nothing new could be added.
bool refill(io_stream *s)
{
    if (s->drained || s->ctrl_z)
        return false;
    if (s->pos > 0) {
        const int keep = s->len - s->pos;
        std::memmove(s->block, s->block + s->pos, static_cast<size_t>(keep));
        s->offset += s->pos;
        s->len = keep;
        s->pos = 0;
    }
    // The cached positions are indexes into the block, so moved or added bytes make them stale; -1
    // lies below any pos and forces a new search.
    s->cr_at = -1;
    s->eof_at = -1;
    // A block full of unread bytes is not the end of the data, so drained stays unset here.
    if (s->len >= s->capacity)
        return false;
    const size_t want = static_cast<size_t>(s->capacity - s->len);
    size_t got = 0;
    const long long at = s->offset + s->len;
    const long long held =
        s->feed != nullptr ? feed_wait(s->feed, at + static_cast<long long>(want)) : 0;
    if (s->feed != nullptr && s->feed->data != nullptr) {
        got =
            held > at
                ? static_cast<size_t>(std::min<long long>(static_cast<long long>(want), held - at))
                : 0;
        std::memcpy(s->block + s->len, s->feed->data + at, got);
    } else if (s->file != nullptr) {
        got = std::fread(s->block + s->len, 1, want, s->file);
    } else {
        ssize_t n = -1;
        // pread takes its position from offset and len, so readers sharing the descriptor don't
        // disturb each other; a call interrupted by a signal is repeated.
        do
            n = ::pread(s->fd, s->block + s->len, want, static_cast<off_t>(s->offset + s->len));
        while (n < 0 && errno == EINTR);
        got = n > 0 ? static_cast<size_t>(n) : 0;
    }
    if (got == 0) {
        s->drained = true;
        return false;
    }
    s->len += static_cast<int>(got);
    return true;
}

int next_byte(io_stream *s)
{
    // The flag is tested before the block, because bytes behind the Ctrl-Z may already be held
    // there. Going through unsigned char keeps byte 0xff apart from the -1 that means the end.
    if (s->ctrl_z || (s->pos == s->len && !refill(s)))
        return -1;
    return static_cast<unsigned char>(s->block[s->pos++]);
}

int peek_byte(io_stream *s)
{
    if (s->ctrl_z || (s->pos == s->len && !refill(s)))
        return -1;
    return static_cast<unsigned char>(s->block[s->pos]);
}

// Byte by byte, for every line the fast path does not take: long lines,
// lines with a stray carriage return or a Ctrl-Z, lines across a block end,
// the end of the file.
int read_line_bytewise(io_stream *s, char *buf, int room)
{
    int n = 0;
    for (;;) {
        if (n >= room) {
            // Full: a line feed right behind still ends this line.
            for (;;) {
                // Only peeked at, so that a character belonging to the rest of a long line stays
                // unread for the next call.
                const int c = peek_byte(s);
                if (c == '\r') {
                    ++s->pos;
                    continue;
                }
                if (c == '\n')
                    ++s->pos;
                break;
            }
            break;
        }
        const int c = next_byte(s);
        if (c < 0) {
            // Set also when a last line without a line feed has just been gathered, so the caller
            // can see at_end together with a non-empty line.
            s->at_end = true;
            break;
        }
        if (c == '\n')
            break;
        if (c == '\r')
            continue;
        if (c == IO_CTRL_Z) {
            s->ctrl_z = true;
            s->at_end = true;
            break;
        }
        buf[n++] = static_cast<char>(c);
    }
    buf[n] = '\0';
    return n;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// A file without carriage returns or Ctrl-Z is searched once per block.
int io_stream_find(io_stream *s, int *cache, char c)
{
    // A cached position at or past pos is still the next match, since pos only moves forward
    // between refills. With a match at 40, reads at pos 10 and 40 reuse it; at pos 41 the search
    // runs again.
    if (*cache < s->pos) {
        const void *q = std::memchr(s->block + s->pos, c, static_cast<size_t>(s->len - s->pos));
        *cache = q != nullptr ? static_cast<int>(static_cast<const char *>(q) - s->block) : s->len;
    }
    return *cache;
}

void io_stream_init(io_stream *stream, FILE *file, char *block, int capacity)
{
    *stream = io_stream{};
    stream->file = file;
    stream->fd = -1;
    stream->block = block;
    stream->capacity = capacity;
    // ftell gives -1 for a stream without a position, such as a pipe; positions then count from 0.
    const long at = file != nullptr ? std::ftell(file) : 0;
    stream->offset = at > 0 ? at : 0;
    stream->cr_at = -1;
    stream->eof_at = -1;
}

void io_stream_init_at(io_stream *stream, int fd, long long offset, char *block, int capacity)
{
    *stream = io_stream{};
    stream->file = nullptr;
    stream->fd = fd;
    stream->block = block;
    stream->capacity = capacity;
    stream->offset = offset;
    stream->cr_at = -1;
    stream->eof_at = -1;
}

bool io_stream_seek(io_stream *stream, long long offset)
{
    // fseek takes a long, so a larger offset can't be passed on.
    if (offset < 0 || offset > LONG_MAX)
        return false;
    if (stream->file != nullptr) {
        if (std::fseek(stream->file, static_cast<long>(offset), SEEK_SET) != 0)
            return false;
        std::clearerr(stream->file);
    }
    // Emptying the block makes the next read fetch from the new offset, and clearing the end flags
    // lets reading resume after an earlier end or Ctrl-Z.
    stream->pos = 0;
    stream->len = 0;
    stream->offset = offset;
    stream->cr_at = -1;
    stream->eof_at = -1;
    stream->at_end = false;
    stream->drained = false;
    stream->ctrl_z = false;
    return true;
}

const char *io_read_line(io_stream *s, char *buf, int size, int *length)
{
    s->line_at = s->offset + s->pos;
    if (size <= 0) {
        *length = 0;
        return "";
    }
    const int room = size - 1;
    while (room > 0 && !s->ctrl_z) {
        char *p = s->block + s->pos;
        const int avail = s->len - s->pos;
        // Room for the longest line plus its carriage return and line feed: size 1000 gives room
        // 999 and a scan of 1001 bytes.
        const int scan = avail < room + 2 ? avail : room + 2;
        const char *lf = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(scan)));
        if (lf != nullptr) {
            bool crlf = false;
            if (const char *line =
                    io_take_block_line(s, static_cast<int>(lf - p), room, length, &crlf))
                return line;
            break;
        }
        // When more bytes were held than scanned, the line is too long for buf and fetching
        // wouldn't help. Otherwise refill may bring the line feed, and the loop takes p afresh
        // because the bytes may have moved.
        if (scan < avail || !refill(s))
            break;
    }
    *length = read_line_bytewise(s, buf, room);
    return buf;
}

int io_get_line(io_stream *stream, char *buf, int size)
{
    int n = 0;
    const char *line = io_read_line(stream, buf, size, &n);
    if (line != buf && size > 0)
        std::memcpy(buf, line, static_cast<size_t>(n) + 1);
    return n;
}

// A colon inside the first word doesn't count: "a:b :1:2" gives 2.
int io_count_svs(const char *line)
{
    const char *p = io_skip_blanks(line);
    while (*p != '\0' && *p != ' ' && *p != '\n')
        ++p;
    int n = 0;
    for (; *p != '\0'; ++p)
        n += *p == ':';
    return n;
}

void io_strip_blanks(char *text)
{
    const char *p = io_skip_blanks(text);
    if (p != text)
        std::memmove(text, p, std::strlen(p) + 1);
}

// With a leading blank the first word is empty and only the blanks go: " ab" becomes "ab", while
// "ab  cd" becomes "cd".
void io_drop_word(char *text)
{
    const char *p = text;
    while (*p != '\0' && *p != ' ' && *p != '\n')
        ++p;
    p = io_skip_blanks(p);
    std::memmove(text, p, std::strlen(p) + 1);
}

const char *io_skip_blanks(const char *pos)
{
    while (*pos == ' ')
        ++pos;
    return pos;
}

int io_digit(char c)
{
    return c == ' ' ? 0 : c - '0';
}

int io_field_int(const char *pos, const char **end)
{
    bool negative = false;
    if (*pos == '+' || *pos == '-')
        negative = *pos++ == '-';
    long long n = 0;
    // Once n exceeds INT_MAX it stops growing, which keeps it far inside long long, but the digits
    // are still passed so that *end lies behind the whole field. "99999999999" stops at 9999999999
    // and yields INT_MAX.
    for (; is_digit(*pos); ++pos)
        if (n <= static_cast<long long>(INT_MAX))
            n = n * 10 + (*pos - '0');
    if (end != nullptr)
        *end = pos;
    if (negative)
        return n > static_cast<long long>(INT_MAX) ? INT_MIN : static_cast<int>(-n);
    return n > static_cast<long long>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

bool io_digits_only(const char *text, int n)
{
#if defined(__SSE2__)
    // Sixteen bytes a step: blank, or '-' to '9' except '/'. The last step
    // may overlap the one before it.
    if (n >= 16) {
        const __m128i blank = _mm_set1_epi8(' ');
        const __m128i low = _mm_set1_epi8('-');
        const __m128i span = _mm_set1_epi8('9' - '-');
        const __m128i slash = _mm_set1_epi8('/');
        for (int i = 0;; i += 16) {
            // The last step is pulled back to end exactly at n: for n = 20 the steps start at 0
            // and 4, so nothing past the text is read.
            if (i > n - 16)
                i = n - 16;
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
            const __m128i off = _mm_sub_epi8(c, low);
            // The subtraction wraps, so one unsigned comparison tests both bounds: '-' to '9'
            // become 0 to 12, while a blank becomes 243 and needs its own test below.
            const __m128i in_span = _mm_cmpeq_epi8(_mm_min_epu8(off, span), off);
            const __m128i number = _mm_andnot_si128(_mm_cmpeq_epi8(c, slash), in_span);
            const __m128i good = _mm_or_si128(number, _mm_cmpeq_epi8(c, blank));
            if (_mm_movemask_epi8(good) != 0xffff)
                return false;
            if (i == n - 16)
                return true;
        }
    }
#endif
    for (int i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != ' ' && !is_digit(c) && c != '-' && c != '.')
            return false;
    }
    return true;
}
