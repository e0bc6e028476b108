// Compressed data files: gzip and zstd, told apart by their first bytes and
// decompressed from one descriptor into another.
#pragma once

#include <cstddef>

struct text_feed;

enum class packing { none, gzip, zstd };

enum class unpack_status {
    ok,
    corrupt,   // not valid data of its kind, a wrong check sum, or cut short
    no_memory, // the output or the decompressor's state could not be had
    stopped,   // the text's sink took no more (see text_sink)
};

// Where decompressed or piped text goes: a descriptor (written by position,
// from its start, so that a reader of the same descriptor keeps its own
// place), with a bound on the text's length, and a look at its first bytes as
// they come, so that a text that cannot begin a COMPACT file is not read
// further.
struct text_sink {
    enum class state { taking, not_compact, too_large, no_memory };
    int fd = -1;
    long long limit = 0;   // the most bytes it takes
    long long written = 0; // bytes taken so far
    // The first line matched so far: the bytes of "COMPACT", 9 after its 2
    // or 3, 8 once the line has ended.
    int head = 0;
    state now = state::taking;
    // Told of the text as it is written (a little behind: see text_done),
    // for a reader of the text meanwhile.
    text_feed *feed = nullptr;
    // Set: the text goes into this memory (room for limit + 1 bytes) in
    // place of fd, and the decompressors write straight into it.
    unsigned char *memory = nullptr;
};

// Appends n bytes of text to the sink (data may already be where they go:
// at memory + written). False once it takes no more: the text went past its
// limit (nothing past it is written), its first line is none of COMPACT,
// COMPACT2 and COMPACT3 (what came up to the byte that tells is written, for the
// reader to report), or the descriptor could not take it.
bool text_put(text_sink *sink, const void *data, size_t n);

// Tells the sink's feed of the whole text taken, once no more comes: while
// it is written, the feed hears of it a MiB behind the writer.
void text_done(text_sink *sink);

// The packing that the first n bytes of a file announce: gzip (1f 8b),
// zstd (28 b5 2f fd, or a skippable frame, 5? 2a 4d 18) or none. The name
// does not count.
packing packing_of(const unsigned char *head, size_t n);

// "gzip" or "zstd".
const char *packing_name(packing kind);

// A zstd file looked over by its frame and block headers alone (a few bytes
// read a block, where walking the frames in the file mapped faults in a page
// a block): how many frames it holds and the sum of the content sizes they
// tell (-1 when one does not tell it). frames is -1 when the file is not
// made of zstd frames whole (a header this reading does not know, a frame cut
// short, or bytes after the last frame); the library then decides.
struct zstd_outline {
    int frames = -1;
    long long text = -1;
};
zstd_outline zstd_outline_of(int fd, long long bytes);

// Reads in from its current position to its end and writes what it holds,
// decompressed, to out. one_frame: a zstd file known to hold a single frame
// (zstd_outline_of), in which no frames to decompress in parallel are looked
// for. Several gzip members or zstd frames one after the
// other make one text, as the command-line tools read them; so do zero bytes
// after the last gzip member, and zstd frames of windows up to 2 GiB.
unpack_status unpack_file(packing kind, int in, text_sink *out, bool one_frame = false);
