// The painting of a trace a column at a time, for the fast drawing
// (traces_fast.cpp): vertical spans of one column, and with squares the
// blocks and lines of the current column and the one before it, each pixel
// of a column painted once when the column is complete.
#pragma once

#include "platform/sink.h"

#include <algorithm>
#include <climits>
#include <cstdint>

// The painting of the squares a column at a time. The 3x3 blocks of the full
// squares are kept as bits of their centres' rows, and the vertical lines of
// each column as bits of the rows they cover, for the current column x and
// the one before it; column x - 1 is painted once the points move on to
// x + 1, when every block that reaches it is known: its rows are those of the
// centres in x - 2, x - 1 and x, one row up and down, and those of its lines,
// painted as a vertical span per run of rows; in the plot area's first and
// last columns a block is cut at its edge, and no block paints the column
// beyond it. So
// noisy points that jump up
// and down within a column cost a bit each, and every pixel of a column is
// painted once. The bits cover every row of an inside point (the plot area
// and a row or two more) and are clear when a slot is taken for a column.
struct column_window {
    const dev_sink *out = nullptr;
    int row0 = 0;              // the row of bit 0
    int words = 0;             // words of bits per column
    uint64_t *store = nullptr; // centres of 3 slots, then lines of 3 slots
    bool open = false;
    int x = 0;    // the current column
    int slot = 0; // the slot of column x; x - 1 and x - 2 in the ones before
    // The plot area's first and last columns: blocks reach no further
    // (those of their points are cut there).
    int first_column = INT32_MIN;
    int last_column = INT32_MAX;
    // Rows in use in each slot, lo > hi when none.
    int lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, hi[3] = {INT32_MIN, INT32_MIN, INT32_MIN};

    uint64_t *centres(int s)
    {
        return store + static_cast<size_t>(s) * words;
    }
    uint64_t *lines(int s)
    {
        return store + static_cast<size_t>(3 + s) * words;
    }
    int slot_of(int back) const // the slot of column x - back
    {
        return (slot + 3 - back) % 3;
    }
    bool on_bits(int y) const
    {
        return y >= row0 && y - row0 < words * 64;
    }
    static void set_bit(uint64_t *bits, unsigned r)
    {
        bits[r >> 6] |= uint64_t(1) << (r & 63);
    }
    // Bits a to b.
    static void set_rows(uint64_t *bits, unsigned a, unsigned b)
    {
        const unsigned wa = a >> 6, wb = b >> 6;
        const uint64_t from_a = ~uint64_t(0) << (a & 63);
        const uint64_t to_b = ~uint64_t(0) >> (63 - (b & 63));
        if (wa == wb) {
            bits[wa] |= from_a & to_b;
            return;
        }
        bits[wa] |= from_a;
        for (unsigned w = wa + 1; w < wb; ++w)
            bits[w] = ~uint64_t(0);
        bits[wb] |= to_b;
    }
    void widen(int s, int ya, int yb)
    {
        lo[s] = std::min(lo[s], ya);
        hi[s] = std::max(hi[s], yb);
    }
    void clear(int s)
    {
        if (lo[s] <= hi[s]) {
            const int w0 = std::max((lo[s] - row0) >> 6, 0);
            const int w1 = std::min((hi[s] - row0) >> 6, words - 1);
            for (int w = w0; w <= w1; ++w)
                centres(s)[w] = lines(s)[w] = 0;
        }
        lo[s] = INT32_MAX;
        hi[s] = INT32_MIN;
    }

    void fill(int x0, int y0, int x1, int y1)
    {
        out->fill_rect(out->self, x0, y0, x1, y1);
    }
    // Paints column c: the blocks of the centres in the slots given (-1 for
    // none) and the lines of one slot.
    void paint(int c, int s_left, int s_mid, int s_right, int s_lines);
    // Makes cx the current column, painting the columns that are complete.
    void move_to(int cx)
    {
        if (open && cx == x)
            return;
        if (open && cx == x + 1) {
            paint(x - 1, slot_of(2), slot_of(1), slot_of(0), slot_of(1));
            clear(slot_of(2));
            slot = slot_of(2); // the slot of x - 2 becomes that of x + 1
            x = cx;
            return;
        }
        finish();
        open = true;
        x = cx;
    }
    void add_centre(int cx, int y)
    {
        move_to(cx);
        if (!on_bits(y - 1) || !on_bits(y + 1)) {
            fill(std::max(cx - 1, first_column), y - 1, std::min(cx + 1, last_column), y + 1);
            return;
        }
        set_bit(centres(slot), static_cast<unsigned>(y - row0));
        widen(slot, y, y);
    }
    // The vertical line of rows ya to yb in column c.
    void add_line(int c, int ya, int yb)
    {
        const int back = x - c;
        if (!open || back < 0 || back > 1 || !on_bits(ya) || !on_bits(yb)) {
            fill(c, ya, c, yb);
            return;
        }
        const int s = slot_of(back);
        set_rows(lines(s), static_cast<unsigned>(ya - row0), static_cast<unsigned>(yb - row0));
        widen(s, ya, yb);
    }
    // Paints every column still open.
    void finish()
    {
        if (!open)
            return;
        paint(x - 1, slot_of(2), slot_of(1), slot_of(0), slot_of(1));
        paint(x, slot_of(1), slot_of(0), -1, slot_of(0));
        paint(x + 1, slot_of(0), -1, -1, -1);
        for (int s = 0; s < 3; ++s)
            clear(s);
        open = false;
    }
};

// Pixels painted but not yet handed to the device: a column x, rows y0 to
// y1. With squares they go to the column window.
struct column_run {
    const dev_sink *out = nullptr;
    column_window *window = nullptr;
    bool open = false;
    int x = 0, y0 = 0, y1 = 0;

    void add(int cx, int ya, int yb)
    {
        if (open && cx == x && ya <= y1 + 1 && yb >= y0 - 1) {
            y0 = std::min(y0, ya);
            y1 = std::max(y1, yb);
            return;
        }
        flush();
        open = true;
        x = cx;
        y0 = ya;
        y1 = yb;
    }
    void flush()
    {
        if (open) {
            if (window != nullptr)
                window->add_line(x, y0, y1);
            else
                out->fill_rect(out->self, x, y0, x, y1);
        }
        open = false;
    }
};
