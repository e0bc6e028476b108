// The vector picture's SVG writer: one <svg> with a viewBox of the screen's
// size on a white background rect, the lines of one colour joined into one
// <path>, boxes and polygons as filled paths, and text as <text> elements in
// a monospace font stretched to the cells of the screen's font, so that the
// text of a picture can be searched, selected and edited.
#include "platform/picture_backends.h"

#include "platform/font.h"

#include <algorithm>
#include <cstdio>

struct pic_svg {
    std::string out;  // the document so far
    std::string path; // the lines since the last paint, as path data
    int font_scale = 1;
};

namespace
{

// A pixel's centre: the pixel's coordinate and a half.
void put_centre(std::string &out, int v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%.1f", v + 0.5);
    out += b;
}

void put_int(std::string &out, long v)
{
    out += std::to_string(v);
}

// As the colour attributes of cairo's SVG: rgb() in percent.
std::string colour(pic_rgb c)
{
    char b[64];
    std::snprintf(b, sizeof b, "rgb(%.6g%%,%.6g%%,%.6g%%)", c[0] * 100 / 255.0, c[1] * 100 / 255.0,
                  c[2] * 100 / 255.0);
    return b;
}

void point(std::string &out, char op, int x, int y)
{
    out += op;
    put_centre(out, x);
    out += ' ';
    put_centre(out, y);
}

// The length of the valid UTF-8 sequence at text[i] of a character that XML
// may hold, or 0.
size_t utf8_length(const std::string &text, size_t i)
{
    const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = at(i);
    size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF; // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    if (n == 0 || i + n > text.size() || at(i + 1) < lo || at(i + 1) > hi)
        return 0;
    for (size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    // U+FFFE and U+FFFF are no characters of XML.
    if (n == 3 && c == 0xEF && at(i + 1) == 0xBF && at(i + 2) >= 0xBE)
        return 0;
    return n;
}

} // namespace

std::string svg_escape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t n = utf8_length(text, i);
            out += n ? text.substr(i, n) : "\xEF\xBF\xBD";
            i += n ? n : 1;
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c < 32 || c == 127 ? "\xEF\xBF\xBD" : std::string(1, char(c));
        }
        ++i;
    }
    return out;
}

pic_svg *svg_begin(const pic_vector_setup &setup)
{
    auto *s = new pic_svg;
    s->font_scale = setup.font_scale;
    const std::string w = std::to_string(setup.width), h = std::to_string(setup.height);
    char font_size[32];
    // A monospace capital is about 0.73 of the font size: 7 rows of the cell.
    std::snprintf(font_size, sizeof font_size, "%g", 9.6 * setup.font_scale);
    s->out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
             w + "px\" height=\"" + h + "px\" viewBox=\"0 0 " + w + " " + h +
             "\">\n"
             "<rect width=\"" +
             w + "\" height=\"" + h +
             "\" fill=\"rgb(100%,100%,100%)\"/>\n"
             // Square caps reach half a pixel past each end: the end pixels
             // are drawn, as on screen.
             "<g stroke-width=\"1\" stroke-linecap=\"square\" stroke-linejoin=\"miter\" "
             "stroke-miterlimit=\"10\" font-family=\"monospace\" font-size=\"" +
             font_size + "\">\n";
    return s;
}

void svg_move_to(pic_svg *s, int x, int y)
{
    point(s->path, 'M', x, y);
}

void svg_line_to(pic_svg *s, int x, int y)
{
    point(s->path, 'L', x, y);
}

void svg_paint(pic_svg *s, pic_rgb c, bool lines, const std::vector<int> &boxes)
{
    const std::string rgb = colour(c);
    if (lines && !s->path.empty())
        s->out += "<path fill=\"none\" stroke=\"" + rgb + "\" d=\"" + s->path + "\"/>\n";
    s->path.clear();
    if (boxes.empty())
        return;
    // Boxes all drawn the same way round fill their union (nonzero rule).
    s->out += "<path fill=\"" + rgb + "\" d=\"";
    for (size_t i = 0; i < boxes.size(); i += 4) {
        s->out += 'M';
        put_int(s->out, boxes[i]);
        s->out += ' ';
        put_int(s->out, boxes[i + 1]);
        s->out += 'h';
        put_int(s->out, boxes[i + 2]);
        s->out += 'v';
        put_int(s->out, boxes[i + 3]);
        s->out += 'h';
        put_int(s->out, -boxes[i + 2]);
        s->out += 'z';
    }
    s->out += "\"/>\n";
}

void svg_polygon(pic_svg *s, pic_rgb c, int n, const dev_point *pts)
{
    const std::string rgb = colour(c);
    // The edges belong to the polygon, as on screen.
    s->out += "<path fill=\"" + rgb + "\" stroke=\"" + rgb + "\" fill-rule=\"evenodd\" d=\"";
    for (int i = 0; i < n; ++i)
        point(s->out, i == 0 ? 'M' : 'L', pts[i].x, pts[i].y);
    s->out += "z\"/>\n";
}

namespace
{

// One <text> of the bytes text[from, to) from the cell of column x.
void text_element(pic_svg *s, const std::string &colour_, const std::string &text, size_t from,
                  size_t to, long x, long baseline)
{
    // The letters of a monospace font advance 0.6 of its size (5.76 of the
    // 8 columns of a cell at size 9.6): the text is widened by 8 / 5.76 to
    // fill its cells. textLength then makes the width exact where a renderer
    // honours it; where it does not (librsvg), the widening alone keeps the
    // letters in their cells.
    const double widen = FONT_WIDTH / (0.6 * 9.6);
    const long cell = FONT_WIDTH * s->font_scale;
    char head[160];
    std::snprintf(head, sizeof head,
                  "<text transform=\"matrix(%g,0,0,1,%ld,%ld)\" textLength=\"%g\" "
                  "lengthAdjust=\"spacingAndGlyphs\" xml:space=\"preserve\" fill=\"",
                  widen, x + cell * static_cast<long>(from), baseline,
                  static_cast<double>(cell) * static_cast<double>(to - from) / widen);
    s->out += head;
    s->out += colour_ + "\">" + svg_escape(text.substr(from, to - from)) + "</text>\n";
}

} // namespace

void svg_text(pic_svg *s, pic_rgb c, int x, int y, const std::string &text)
{
    // Printable ASCII is one letter a cell. Every other character (of a file
    // name, say) is a <text> of its own over the cells of its bytes, so that
    // a character of several bytes, or the replacement of a byte that is no
    // character, does not shift the letters after it.
    const std::string rgb = colour(c);
    const long baseline = y + 7L * s->font_scale; // row 7 of the cell
    const auto plain = [&](size_t i) { return text[i] >= 32 && text[i] <= 126; };
    for (size_t from = 0; from < text.size();) {
        size_t to = from + 1;
        if (plain(from))
            while (to < text.size() && plain(to))
                ++to;
        else if (static_cast<unsigned char>(text[from]) >= 0x80)
            to = from + std::max<size_t>(1, utf8_length(text, from));
        text_element(s, rgb, text, from, to, x, baseline);
        from = to;
    }
}

std::string svg_end(pic_svg *s)
{
    std::string out;
    out.swap(s->out);
    out += "</g>\n</svg>\n";
    delete s;
    return out;
}
