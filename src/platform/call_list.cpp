// Lists of device calls.
//
// Sections: recording a call (coordinates held to 16 bits, polygons and
// texts beside the calls); boxes, and the texts a box hides; the list's
// growth, the recorder of the traces and the replay; the recording tee.
#include "platform/call_list.h"

#include <algorithm>
#include <limits>

namespace
{

// The recorder's functions are plain function pointers and get their state back through self. The
// cast holds only for a sink whose self is a dev_call_list; the tee's sink carries a dev_tee and
// goes through tee_of.
dev_call_list &calls_of(void *self)
{
    return *static_cast<dev_call_list *>(self);
}

dev_tee &tee_of(void *self)
{
    return *static_cast<dev_tee *>(self);
}

// Coordinates beyond 16 bits lie far off any screen: held at the limit they
// clip to the same pixels.
int16_t held16(int v)
{
    // For example 40000 is held at 32767 and -40000 at -32768, where a bare cast would wrap 40000
    // round to -25536, back near the screen.
    return static_cast<int16_t>(std::clamp<int>(v, std::numeric_limits<int16_t>::min(),
                                                std::numeric_limits<int16_t>::max()));
}

// Keeps the bits, not the value: 70000 is 0x11170, so low16 gives 0x1170 (4464) and high16 gives
// 1. A half above 0x7FFF comes out negative, which joined undoes.
int16_t low16(uint32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFFu));
}

int16_t high16(uint32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(v >> 16));
}

uint32_t joined(int16_t low, int16_t high)
{
    // Each half passes through uint16_t first; a negative low half widened directly would fill the
    // upper 16 bits with ones. Low -1 and high 1 give 0x1FFFF.
    return static_cast<uint32_t>(static_cast<uint16_t>(low)) |
           static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16;
}

void record_rect(dev_call_list &calls, int x0, int y0, int x1, int y1)
{
    calls.push({dev_call::RECT, held16(x0), held16(y0), held16(x1), held16(y1)});
}

void record_polygon(dev_call_list &calls, int n, const dev_point *points)
{
    // Taken before the corners are appended, so it is the index of the first one. An index stays
    // good when the vector moves its storage, which a pointer would not.
    const uint32_t first = static_cast<uint32_t>(calls.points.size());
    calls.points.insert(calls.points.end(), points, points + n);
    calls.push({dev_call::POLYGON, low16(first), high16(first), held16(n), 0});
}

void record_text(dev_call_list &calls, const char *text)
{
    // The offset of the text in the shared string; the 0 byte added after it lets the replay hand
    // out a pointer into the string as a text of its own.
    const uint32_t at = static_cast<uint32_t>(calls.texts.size());
    calls.texts += text;
    calls.texts += '\0';
    calls.push({dev_call::TEXT, low16(at), high16(at), 0, 0});
}

// A box of four corners on the rows and columns it spans.
bool box_of(int n, const dev_point *p, int *x0, int *y0, int *x1, int *y1)
{
    if (n != 4)
        return false;
    *x0 = *x1 = p[0].x;
    *y0 = *y1 = p[0].y;
    for (int k = 1; k < 4; ++k) {
        *x0 = std::min<int>(*x0, p[k].x);
        *x1 = std::max<int>(*x1, p[k].x);
        *y0 = std::min<int>(*y0, p[k].y);
        *y1 = std::max<int>(*y1, p[k].y);
    }
    // Having four points is not enough: each must sit on a corner of the bounding box, and each
    // side must run along a row or a column. The order 0,0 9,9 9,0 0,9 fails at its first side,
    // where both x and y change.
    for (int k = 0; k < 4; ++k) {
        const bool corner = (p[k].x == *x0 || p[k].x == *x1) && (p[k].y == *y0 || p[k].y == *y1);
        const dev_point &q = p[(k + 1) % 4];
        if (!corner || (q.x != p[k].x && q.y != p[k].y))
            return false;
    }
    return true;
}

// An axis-parallel box of four corners over the whole screen.
bool covers_screen(const dev_sink &s, int n, const dev_point *p)
{
    // The box's ends are pixels it includes, so a screen 640 wide is covered from x0 <= 0 to x1 >=
    // 639.
    int x0, y0, x1, y1;
    return box_of(n, p, &x0, &y0, &x1, &y1) && x0 <= 0 && y0 <= 0 && x1 >= s.width(s.self) - 1 &&
           y1 >= s.height(s.self) - 1;
}

// Texts wholly under the box go out of the list; the move that stands in
// for each leaves the position where the text left it.
void hide_texts(dev_tee &tee, int n, const dev_point *points)
{
    int x0, y0, x1, y1;
    if (!box_of(n, points, &x0, &y0, &x1, &y1))
        return;
    // Places still visible are moved down within the same vector; kept never passes the place
    // being read, so nothing unread is overwritten.
    size_t kept = 0;
    for (const dev_tee::text_place &t : tee.texts) {
        // The call is replaced, not erased, so the indexes held by the other places stay right. A
        // text from x 10 to 39 becomes a move to 40. A text only partly under the box stays.
        if (t.x0 >= x0 && t.x1 <= x1 && t.y0 >= y0 && t.y1 <= y1)
            tee.calls.data[t.at] = {dev_call::MOVE, held16(t.x1 + 1), held16(t.y0), 0, 0};
        else
            tee.texts[kept++] = t;
    }
    tee.texts.resize(kept);
}

} // namespace

// Called by push when size has reached room: the room doubles, or starts at 64. The old calls are
// copied before own is replaced, because data may point into own; a block given from outside is
// left as it is.
void dev_call_list::grow()
{
    std::vector<dev_call> more(room > 0 ? 2 * room : 64);
    std::copy(data, data + size, more.begin());
    own = std::move(more);
    data = own.data();
    room = own.size();
}

dev_sink dev_call_recorder(dev_call_list *calls)
{
    dev_sink s{};
    s.self = calls;
    s.fill_rect = [](void *self, int x0, int y0, int x1, int y1) {
        record_rect(calls_of(self), x0, y0, x1, y1);
    };
    s.moveto = [](void *self, int16_t x, int16_t y) {
        calls_of(self).push({dev_call::MOVE, x, y, 0, 0});
    };
    s.lineto = [](void *self, int16_t x, int16_t y) { calls_of(self).push_line(x, y); };
    return s;
}

// A LINE starts from wherever the calls before it left out's position, so the order matters. The
// sink out must not record into the same list: a push could move data under the loop.
void dev_replay_calls(const dev_sink &out, const dev_call_list &calls)
{
    for (const dev_call &c : calls) {
        switch (c.kind) {
        case dev_call::RECT:
            out.fill_rect(out.self, c.x0, c.y0, c.x1, c.y1);
            break;
        case dev_call::LINE:
            out.lineto(out.self, c.x0, c.y0);
            break;
        case dev_call::MOVE:
        case dev_call::SEGMENT:
            out.moveto(out.self, c.x0, c.y0);
            // Shares the move above with MOVE, then draws the line that push_line had joined to
            // it.
            if (c.kind == dev_call::SEGMENT)
                out.lineto(out.self, c.x1, c.y1);
            break;
        case dev_call::COLOR:
            out.set_color(out.self, c.x0);
            break;
        case dev_call::BKCOLOR:
            out.set_bkcolor(out.self, joined(c.x0, c.y0));
            break;
        case dev_call::POLYGON:
            out.fill_polygon(out.self, c.x1, calls.points.data() + joined(c.x0, c.y0));
            break;
        case dev_call::TEXT:
            out.outtext(out.self, calls.texts.c_str() + joined(c.x0, c.y0));
            break;
        }
    }
}

// Must run before dev_tee_sink, which reads the target. The tee keeps only the pointer, so the
// target has to outlive it.
void dev_tee_init(dev_tee *tee, const dev_sink *target)
{
    tee->target = target;
    tee->calls.clear();
    tee->colour = target->get_color(target->self);
    tee->has_bkcolor = false;
    tee->bkcolor = 0;
    tee->texts.clear();
    tee->x = tee->y = 0;
}

// The functions capture nothing and find the tee through self, so the tee must stay at its address
// for as long as the sink is used.
dev_sink dev_tee_sink(dev_tee *tee)
{
    const dev_sink &t = *tee->target;
    dev_sink s{};
    s.self = tee;
    s.width = [](void *self) { return tee_of(self).target->width(tee_of(self).target->self); };
    s.height = [](void *self) { return tee_of(self).target->height(tee_of(self).target->self); };
    s.set_color = [](void *self, int colour) {
        dev_tee &tee = tee_of(self);
        const int previous = tee.target->set_color(tee.target->self, colour);
        tee.colour = tee.target->get_color(tee.target->self); // masked as the target masks it
        tee.calls.push({dev_call::COLOR, static_cast<int16_t>(tee.colour), 0, 0, 0});
        return previous;
    };
    s.get_color = [](void *self) {
        return tee_of(self).target->get_color(tee_of(self).target->self);
    };
    s.set_bkcolor = [](void *self, uint32_t colour) {
        dev_tee &tee = tee_of(self);
        // Kept beside the list as well, so that it can be recorded again when a box over the whole
        // screen empties the list.
        tee.bkcolor = colour;
        tee.has_bkcolor = true;
        tee.calls.push({dev_call::BKCOLOR, low16(colour), high16(colour), 0, 0});
        return tee.target->set_bkcolor(tee.target->self, colour);
    };
    s.moveto = [](void *self, int16_t x, int16_t y) {
        dev_tee &tee = tee_of(self);
        tee.calls.push({dev_call::MOVE, x, y, 0, 0});
        tee.x = x;
        tee.y = y;
        tee.target->moveto(tee.target->self, x, y);
    };
    s.lineto = [](void *self, int16_t x, int16_t y) {
        dev_tee &tee = tee_of(self);
        tee.calls.push_line(x, y);
        tee.x = x;
        tee.y = y;
        tee.target->lineto(tee.target->self, x, y);
    };
    s.fill_rect = [](void *self, int x0, int y0, int x1, int y1) {
        record_rect(tee_of(self).calls, x0, y0, x1, y1);
        tee_of(self).target->fill_rect(tee_of(self).target->self, x0, y0, x1, y1);
    };
    s.fill_polygon = [](void *self, int n, const dev_point *points) {
        dev_tee &tee = tee_of(self);
        hide_texts(tee, n, points);
        if (covers_screen(*tee.target, n, points)) {
            // Both are emptied together, since each text place holds an index into the calls. This
            // comes before the polygon is recorded, so that the polygon itself stays in the new
            // list.
            tee.calls.clear();
            tee.texts.clear();
            if (tee.has_bkcolor)
                tee.calls.push({dev_call::BKCOLOR, low16(tee.bkcolor), high16(tee.bkcolor), 0, 0});
            tee.calls.push({dev_call::COLOR, static_cast<int16_t>(tee.colour), 0, 0, 0});
        }
        record_polygon(tee.calls, n, points);
        tee.target->fill_polygon(tee.target->self, n, points);
    };
    s.outtext = [](void *self, const char *text) {
        dev_tee &tee = tee_of(self);
        const dev_sink &t = *tee.target;
        const int w = t.text_extent(t.self, text);
        const int h = t.font_height(t.self);
        // Pushed before the text is recorded, so calls.size is the index its call will get. The
        // ends are included: a text 30 wide at x 10 covers 10 to 39.
        tee.texts.push_back({tee.calls.size, tee.x, tee.y, tee.x + w - 1, tee.y + h - 1});
        record_text(tee.calls, text);
        t.outtext(t.self, text);
        tee.x = held16(tee.x + w); // the device moves on by the text's width
    };
    s.text_extent = [](void *self, const char *text) {
        return tee_of(self).target->text_extent(tee_of(self).target->self, text);
    };
    s.font_height = [](void *self) {
        return tee_of(self).target->font_height(tee_of(self).target->self);
    };
    // Offered only when the target has both, so a null pointer in the tee's sink still tells that
    // the target lacks them. Neither function records what it draws; painted_in_rows puts such
    // calls on the list.
    if (t.line_in_rows != nullptr && t.fill_rect_in_rows != nullptr) {
        s.line_in_rows = [](void *self, int x0, int y0, int x1, int y1, int colour, int lo,
                            int hi) {
            const dev_sink &target = *tee_of(self).target;
            target.line_in_rows(target.self, x0, y0, x1, y1, colour, lo, hi);
        };
        s.fill_rect_in_rows = [](void *self, int x0, int y0, int x1, int y1, int colour, int lo,
                                 int hi) {
            const dev_sink &target = *tee_of(self).target;
            target.fill_rect_in_rows(target.self, x0, y0, x1, y1, colour, lo, hi);
        };
        // Draws nothing on the target. The calls stand between their own colour and the tee's
        // current one, so that what is recorded later replays in the right colour. They are copied
        // as they are, so a POLYGON or TEXT among them would refer to data of another list.
        s.painted_in_rows = [](void *self, const dev_call *calls, size_t n, int colour) {
            dev_tee &tee = tee_of(self);
            tee.calls.push({dev_call::COLOR, static_cast<int16_t>(colour), 0, 0, 0});
            for (size_t k = 0; k < n; ++k)
                tee.calls.push(calls[k]);
            tee.calls.push({dev_call::COLOR, static_cast<int16_t>(tee.colour), 0, 0, 0});
        };
    }
    // Gives the tee's own list, not a copy: later calls through the sink change it.
    s.recorded = [](void *self) -> const dev_call_list * { return &tee_of(self).calls; };
    if (t.pixels != nullptr)
        s.pixels = [](void *self, dev_pixel_view *view) {
            const dev_sink &target = *tee_of(self).target;
            return target.pixels(target.self, view);
        };
    return s;
}
