// Line and token reading for COMPACT files.
//
// Lines come from a block reader laid over the caller's FILE*: the bytes are
// fetched in large blocks with fread and cut into lines in place, so reading a
// line costs a search for its line feed and no copy in the common case. The
// reading is DOS text mode: carriage returns are dropped, a line feed ends a
// line and a Ctrl-Z ends the file (nothing after it is read).
#pragma once

#include "platform/text_feed.h"

#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

constexpr int IO_LINE_MAX = 1000; // a line holds at most 999 characters
constexpr int IO_TOKEN_MAX = 120; // a token holds at most 119 characters
constexpr int IO_BLOCK_SIZE = 1 << 16;
constexpr char IO_CTRL_Z = 0x1a;

struct io_stream {
    FILE *file;        // read with fread; null: read by position from fd
    int fd;            // with no FILE: a descriptor read with pread
    char *block;       // bytes fetched ahead; room for capacity bytes plus one
    int capacity;      // bytes the block takes per fill
    int pos;           // first unread byte of the block
    int len;           // bytes held in the block
    long long offset;  // position in the file of block[0]
    int cr_at;         // next carriage return at or after pos (len if none, -1 unknown)
    int eof_at;        // next Ctrl-Z at or after pos (len if none, -1 unknown)
    bool at_end;       // the end-of-file indicator: a read found no more data
    bool drained;      // the file gave no more bytes
    bool ctrl_z;       // a Ctrl-Z was read: the file ends there
    long long line_at; // position in the file where the last line read began
    text_feed *feed;   // a text still being written: a read waits for its bytes (null: whole)
};

// Lays a reader over file, which is positioned where reading starts. block must
// hold capacity + 1 bytes; it stays the caller's. The file may be null when
// the reader's feed holds the text in memory (set feed then).
void io_stream_init(io_stream *stream, FILE *file, char *block, int capacity);
// Lays a reader over the descriptor fd from offset on, reading by position
// (pread): several readers may share one descriptor, each in its own place.
void io_stream_init_at(io_stream *stream, int fd, long long offset, char *block, int capacity);
// Moves the reader to a position in the file found by line_at; false when the
// file cannot be positioned.
bool io_stream_seek(io_stream *stream, long long offset);

// Reads the next line: characters up to a line feed (read, not stored), the
// end of the file, or size - 1 characters stored. When size - 1 characters
// are stored and a line feed follows at once, it is read too, so a line of
// exactly size - 1 characters is one line; the rest of a longer line stays for
// the next call. The text is NUL-terminated and lies either in the reader's
// block or in buf; *length gets the number of characters (0 for an empty line
// and at the end of the file, which stream->at_end tells apart). Only valid
// until the next read.
const char *io_read_line(io_stream *stream, char *buf, int size, int *length);
// The same, always copying the line into buf; returns its length.
int io_get_line(io_stream *stream, char *buf, int size);

// Position in the block of the next byte c at or after the read position
// (the block's length when there is none), kept in *cache until that byte
// has been passed or the block changes.
int io_stream_find(io_stream *stream, int *cache, char c);

// Number of ':' after the first word of an SV line (works on a copy).
int io_count_svs(const char *line);
// Removes the leading blanks of text, in place.
void io_strip_blanks(char *text);
// Removes everything up to the first blank, line feed or end, and the blanks
// after it, in place.
void io_drop_word(char *text);
// First character at or after pos that is not a blank.
const char *io_skip_blanks(const char *pos);
// Value of one SV-number character: 0 for a blank, else its code minus '0'.
int io_digit(char c);
// A record field: an optional sign, then digits; the first other character
// ends it; no digits gives 0. Values beyond int are held at its limits. *end
// (when given) gets the position after the field.
int io_field_int(const char *pos, const char **end);
// True when text[0..n) holds only blanks, digits, '-' and '.': a value line
// with no marks and no '*'.
bool io_digits_only(const char *text, int n);

#if defined(__SSE2__)
// One bit for each of the sixteen characters that is a blank, a digit, '-'
// or '.' (a blank, or '-' to '9' except '/').
// The same as bytes of all ones.
inline __m128i io_digits_bytes(__m128i c)
{
    const __m128i off = _mm_sub_epi8(c, _mm_set1_epi8('-'));
    const __m128i in_span = _mm_cmpeq_epi8(_mm_min_epu8(off, _mm_set1_epi8('9' - '-')), off);
    const __m128i number = _mm_andnot_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('/')), in_span);
    return _mm_or_si128(number, _mm_cmpeq_epi8(c, _mm_set1_epi8(' ')));
}

inline unsigned io_digits_mask(__m128i c)
{
    return static_cast<unsigned>(_mm_movemask_epi8(io_digits_bytes(c)));
}
#endif

// The line rules for a line that lies whole in the block, its line feed
// found k bytes past the read position: a Ctrl-Z ends the file, a carriage
// return is dropped, a line holds at most room characters. A line that these
// rules take as it stands (no Ctrl-Z before its line feed, no carriage return
// but one right before it, at most room characters) is read: it is
// NUL-terminated in the block, *length gets its length and *crlf whether a
// carriage return was dropped. For any other line nothing is read and null is
// returned: the byte-by-byte reading applies the rules to it.
[[gnu::always_inline]] inline char *io_take_block_line(io_stream *s, int k, int room, int *length,
                                                       bool *crlf)
{
    const int lf_at = s->pos + k;
    const int eof_at = s->eof_at >= s->pos ? s->eof_at : io_stream_find(s, &s->eof_at, IO_CTRL_Z);
    if (eof_at <= lf_at)
        return nullptr;
    const int cr_at = s->cr_at >= s->pos ? s->cr_at : io_stream_find(s, &s->cr_at, '\r');
    int n = k;
    *crlf = false;
    if (cr_at <= lf_at) {
        if (cr_at != lf_at - 1)
            return nullptr;
        n = k - 1; // the only carriage return stands before the line feed
        *crlf = true;
    }
    if (n > room)
        return nullptr;
    char *p = s->block + s->pos;
    s->line_at = s->offset + s->pos;
    p[n] = '\0';
    s->pos = lf_at + 1;
    *length = n;
    return p;
}

// The commonest line at once: the vector scan finds the line feed of a line
// that lies whole in the block, and io_take_block_line reads it as
// io_read_line would read it. For any other line, and after a Ctrl-Z,
// nothing is read and null is returned, so that io_read_line reads it. With
// WantDigits, *digits tells whether the line holds only blanks, digits, '-'
// and '.' (io_digits_only), found in the same scan. The block must be
// readable 32 bytes past its capacity.
template <bool WantDigits>
[[gnu::always_inline]] inline const char *io_read_line_fast(io_stream *s, int *length, bool *digits)
{
    constexpr int room = IO_LINE_MAX - 1;
    if (s->ctrl_z)
        return nullptr; // the file has ended
    char *p = s->block + s->pos;
    const int avail = s->len - s->pos;
    const int scan = avail < room + 2 ? avail : room + 2;
    int k = -1;
    [[maybe_unused]] bool clean = true;
#if defined(__SSE2__)
    // Thirty-two characters a step; the steps before the last gather their
    // digits bytes in one register, looked at once at the end.
    const __m128i lf = _mm_set1_epi8('\n');
    [[maybe_unused]] __m128i all_digits = _mm_set1_epi8(-1);
    for (int i = 0; i < scan; i += 32) {
        const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 16));
        unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c0, lf))) |
                        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c1, lf))) << 16;
        if (ends != 0) {
            const unsigned at = static_cast<unsigned>(__builtin_ctz(ends));
            k = i + static_cast<int>(at);
            if constexpr (WantDigits) {
                const unsigned bad = ~(io_digits_mask(c0) | io_digits_mask(c1) << 16);
                clean = _mm_movemask_epi8(all_digits) == 0xffff && (bad & ((1u << at) - 1)) == 0;
            }
            break;
        }
        if constexpr (WantDigits)
            all_digits =
                _mm_and_si128(all_digits, _mm_and_si128(io_digits_bytes(c0), io_digits_bytes(c1)));
    }
#else
    const void *q = std::memchr(p, '\n', static_cast<size_t>(scan));
    if (q != nullptr)
        k = static_cast<int>(static_cast<const char *>(q) - p);
#endif
    // A line feed found past the scan (past the block's bytes or too far
    // for the line) is none.
    if (k < 0 || k >= scan)
        return nullptr;
    bool crlf = false;
    if (io_take_block_line(s, k, room, length, &crlf) == nullptr)
        return nullptr;
    [[maybe_unused]] const int n = *length;
    (void)crlf;
    if constexpr (WantDigits) {
#if defined(__SSE2__)
        *digits = crlf ? io_digits_only(p, n) : clean;
#else
        *digits = io_digits_only(p, n);
#endif
    }
    return p;
}

// The line "-1" (a record that lists the SVs of the one before, the commonest
// record line) at once when it stands next in the block as "-1" and a line
// feed: it is read as io_read_line would read it and true is returned; for
// anything else nothing is read.
inline bool io_read_repeat_line(io_stream *s)
{
    if (s->ctrl_z || s->len - s->pos < 3)
        return false;
    const char *p = s->block + s->pos;
    if (p[0] != '-' || p[1] != '1' || p[2] != '\n')
        return false;
    s->line_at = s->offset + s->pos;
    s->pos += 3;
    return true;
}
