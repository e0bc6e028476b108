// Lists of device calls: a picture recorded once and made again on any sink.
//
// A call is ten bytes (the parallel traces record every line of a picture of
// many points, and the pages of their lists are fresh memory, each a fault on
// its first write), so coordinates are 16-bit, as the device's are. Colours,
// polygons and texts are recorded too; a polygon's corners and a text's bytes
// are kept beside the calls.
//
// A recording tee (dev_tee) passes every call on to a sink and keeps the list
// of what that sink was given since the last box over its whole screen: the
// screen's picture, for the outputs made from it.
#pragma once

#include "platform/sink.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct dev_call {
    // SEGMENT: the move to x0, y0 and the line to x1, y1 (one record, not two).
    // COLOR: the colour in x0. BKCOLOR: the colour's low 16 bits in x0, the
    // high in y0. POLYGON: the first corner's index in x0 (low) and y0 (high),
    // the number of corners in x1. TEXT: the text's offset in x0 and y0 alike.
    enum kind_t : int16_t { RECT, MOVE, LINE, SEGMENT, COLOR, BKCOLOR, POLYGON, TEXT } kind;
    int16_t x0, y0, x1, y1;
};

// A list of calls. Its room may be a part of a block given from outside (the
// parallel traces give every trace's list a part of one block); a list longer
// than that grows into a block of its own.
struct dev_call_list {
    dev_call *data = nullptr;
    size_t size = 0;
    size_t room = 0;
    std::vector<dev_call> own;     // the room once the given one is full
    std::vector<dev_point> points; // the corners of the polygons
    std::string texts;             // the texts, each ended by a 0 byte

    void give_room(dev_call *block, size_t n)
    {
        own = {};
        data = block;
        room = n;
        size = 0;
    }
    void clear()
    {
        size = 0;
        points.clear();
        texts.clear();
    }
    void push(const dev_call &c)
    {
        if (size == room)
            grow();
        data[size++] = c;
    }
    // A line right after a move joins it.
    void push_line(int16_t x, int16_t y)
    {
        if (size > 0 && data[size - 1].kind == dev_call::MOVE) {
            dev_call &c = data[size - 1];
            c.kind = dev_call::SEGMENT;
            c.x1 = x;
            c.y1 = y;
            return;
        }
        push({dev_call::LINE, x, y, 0, 0});
    }
    void grow();
    const dev_call *begin() const
    {
        return data;
    }
    const dev_call *end() const
    {
        return data + size;
    }
};

// A sink that records the moves, lines and rectangles made through it (the
// calls of the traces' fast drawing); its other operations are null.
dev_sink dev_call_recorder(dev_call_list *calls);

// Makes every call of the list on out, in order.
void dev_replay_calls(const dev_sink &out, const dev_call_list &calls);

// The recording tee: its sink (dev_tee_sink) draws on target and records.
// The queries (size, text extent, font height) are the target's.
struct dev_tee {
    const dev_sink *target = nullptr;
    dev_call_list calls;
    // Where each text of the list stands (the pixels it covers), so that a
    // box drawn over it later takes it out: a picture made again from the
    // list holds the text the screen shows, not the texts under a panel
    // drawn again.
    struct text_place {
        size_t at; // the call
        int x0, y0, x1, y1;
    };
    std::vector<text_place> texts;
    int16_t x = 0, y = 0; // the target's position as the calls leave it
    int colour = 0;       // the target's colour as last set through the tee
    uint32_t bkcolor = 0; // the background colour last set, when has_bkcolor
    bool has_bkcolor = false;
};

// A tee on target, its list empty.
void dev_tee_init(dev_tee *tee, const dev_sink *target);
// The tee's sink: the target's operations and capabilities, each call also
// recorded. A polygon over the whole screen hides all before it: the list
// starts afresh there, with the colours then current; a box over a text
// takes the text out of the list (a move to where it ended stands in its
// place).
dev_sink dev_tee_sink(dev_tee *tee);
