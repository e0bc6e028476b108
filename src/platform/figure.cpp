// Figures for print.
//
// Sections: building a figure and measuring its text; the SVG writer; the
// cairo writers (a PDF page, a PNG image).
#include "platform/figure.h"

#include "platform/cairo_loader.h"
#include "platform/picture.h"
#include "platform/picture_backends.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

// ---------------------------------------------------------------- building

const char FIG_FONT_FAMILIES[] = "'DejaVu Sans', Verdana, Arial, Helvetica, sans-serif";

// Items are stored in the order they are added, and both writers draw them in that order, so a
// later item covers an earlier one. The path is taken by value and moved on, so a caller that
// moves a long line in pays for no copy of its points.
void fig_add_path(figure &f, fig_path path)
{
    fig_item item;
    item.path = std::move(path);
    f.items.push_back(std::move(item));
}

void fig_add_text(figure &f, fig_text text)
{
    fig_item item;
    item.is_text = true;
    item.text = std::move(text);
    f.items.push_back(std::move(item));
}

namespace
{

// DejaVu Sans advances in thousandths of an em, printable ASCII from the
// space on.
constexpr short ADVANCE[95] = {
    318,  401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337, // ' ' to '/'
    636,  636, 636, 636, 636, 636, 636, 636, 636, 636, 337, 337, 838, 838, 838, 531, // '0' to '?'
    1000, 684, 686, 698, 770, 632, 575, 775, 752, 295, 295, 656, 557, 863, 748, 787, // '@' to 'O'
    603,  787, 695, 635, 611, 732, 684, 989, 685, 611, 685, 390, 337, 390, 838, 500, // 'P' to '_'
    500,  613, 635, 550, 635, 615, 352, 635, 634, 278, 278, 579, 278, 974, 634, 612, // '`' to 'o'
    635,  635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636, 337, 636, 838,      // 'p' to '~'
};

} // namespace

// Sums table advances byte by byte, with 600 for a byte outside printable ASCII, so a two-byte
// UTF-8 character counts 1200. "Hi" at size 10 is (752 + 278) * 10 / 1000 = 10.3. There is no
// weight parameter: bold text gets the same width as regular.
float fig_text_width(const std::string &text, float size)
{
    long units = 0;
    for (unsigned char c : text)
        units += c >= 32 && c < 127 ? ADVANCE[c - 32] : 600;
    return static_cast<float>(units) * size / 1000.0f;
}

// ---------------------------------------------------------------- SVG

namespace
{

// A coordinate to 0.01 of a point, without trailing zeros ("12.5", "3",
// never "-0"): written by hand, since a day's lines hold a great many.
void number(std::string &out, double v)
{
    // Works in whole hundredths. The sign is written apart because the division below would lose
    // it: -0.25 gives n = -25, and 25 / 100 is 0, so "-" must already stand before "0.25".
    long long n = std::llround(v * 100.0);
    if (n < 0) { // a value that rounds to 0 has no sign
        out += '-';
        n = -n;
    }
    out += std::to_string(n / 100);
    // The tens digit is written even when it is 0, the last digit just when it is not: 305 gives
    // "3.05", 1250 gives "12.5".
    const int frac = static_cast<int>(n % 100);
    if (frac != 0) {
        out += '.';
        out += static_cast<char>('0' + frac / 10);
        if (frac % 10 != 0)
            out += static_cast<char>('0' + frac % 10);
    }
}

std::string hex(fig_rgb c)
{
    char b[8];
    std::snprintf(b, sizeof b, "#%02x%02x%02x", c.r, c.g, c.b);
    return b;
}

// The points lie in xy as x, y pairs, and an odd value at the end is dropped. One "L" before the
// second point serves for the rest, since SVG repeats the command: (0,0), (10,0), (10,5) becomes
// "M0 0L10 0 10 5".
void svg_path(std::string &out, const fig_path &p)
{
    out += "<path d=\"";
    for (size_t i = 0; i + 1 < p.xy.size(); i += 2) {
        out += i == 0 ? "M" : i == 2 ? "L" : " ";
        number(out, p.xy[i]);
        out += ' ';
        number(out, p.xy[i + 1]);
    }
    if (p.closed)
        out += "Z";
    out += "\" fill=\"";
    // "none" has to be written out, as SVG fills a path with black when the attribute is absent. A
    // missing stroke needs no such word, its default being none.
    out += p.fill ? hex(p.fill_colour) : std::string("none");
    out += '"';
    if (p.width > 0) {
        out += " stroke=\"";
        out += hex(p.stroke);
        out += "\" stroke-width=\"";
        number(out, p.width);
        out += "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"";
    }
    out += "/>\n";
}

void svg_text_item(std::string &out, const fig_text &t)
{
    // Indexed by the value of fig_anchor, so the order here must follow that enum.
    static const char *const ANCHORS[] = {"start", "middle", "end"};
    out += "<text x=\"";
    number(out, t.x);
    out += "\" y=\"";
    number(out, t.y);
    out += "\" font-size=\"";
    number(out, t.size);
    out += "\"";
    if (t.anchor != fig_anchor::start) {
        out += " text-anchor=\"";
        out += ANCHORS[static_cast<int>(t.anchor)];
        out += '"';
    }
    if (!(t.colour == fig_rgb{0, 0, 0})) {
        out += " fill=\"";
        out += hex(t.colour);
        out += '"';
    }
    if (t.bold)
        out += " font-weight=\"bold\"";
    out += '>';
    out += svg_escape(t.text);
    out += "</text>\n";
}

} // namespace

// The pixel size is used when both px_w and px_h are positive; otherwise the figure's own size is
// given in points. The viewBox is in figure units either way, so the items' coordinates are
// written unchanged and the viewer does the scaling.
std::string fig_svg(const figure &f, int px_w, int px_h)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    const char *unit = px_w > 0 && px_h > 0 ? "" : "pt";
    number(out, px_w > 0 && px_h > 0 ? px_w : f.width);
    out += unit;
    out += "\" height=\"";
    number(out, px_w > 0 && px_h > 0 ? px_h : f.height);
    out += unit;
    out += "\" viewBox=\"0 0 ";
    number(out, f.width);
    out += ' ';
    number(out, f.height);
    out += "\" font-family=\"";
    out += FIG_FONT_FAMILIES;
    out += "\">\n<rect width=\"100%\" height=\"100%\" fill=\"";
    out += hex(f.background);
    out += "\"/>\n";
    // One clip path for each area the paths are clipped to.
    std::map<std::tuple<float, float, float, float>, int> clips;
    // First of two passes over the items: the clip areas are defined here, and the second pass
    // refers to them by number.
    for (const fig_item &item : f.items) {
        if (item.is_text || !item.path.clipped)
            continue;
        const auto key = std::make_tuple(item.path.clip[0], item.path.clip[1], item.path.clip[2],
                                         item.path.clip[3]);
        if (clips.count(key) != 0)
            continue;
        // The id is the map's size before the insertion on the next line, so the areas are
        // numbered 0, 1, 2 in order of first use.
        const int id = static_cast<int>(clips.size());
        clips[key] = id;
        out += "<clipPath id=\"c";
        out += std::to_string(id);
        out += "\"><rect x=\"";
        number(out, item.path.clip[0]);
        out += "\" y=\"";
        number(out, item.path.clip[1]);
        out += "\" width=\"";
        // clip holds left, top, right and bottom, while SVG wants a width and a height.
        number(out, item.path.clip[2] - item.path.clip[0]);
        out += "\" height=\"";
        number(out, item.path.clip[3] - item.path.clip[1]);
        out += "\"/></clipPath>\n";
    }
    // Paths in a row clipped alike stand in one group.
    int group = -1;
    // group is the clip id of the open group, or -1 for none. Two paths in area 0, a text, then
    // another path in area 0 give two groups, since the text closes the first.
    for (const fig_item &item : f.items) {
        const fig_path &p = item.path;
        // The first pass entered each clipped path's key, so this lookup finds it and inserts
        // nothing.
        const int clip = !item.is_text && p.clipped
                             ? clips[std::make_tuple(p.clip[0], p.clip[1], p.clip[2], p.clip[3])]
                             : -1;
        // The old group is closed before a new one opens, so groups do not nest.
        if (clip != group && group >= 0)
            out += "</g>\n";
        if (clip != group && clip >= 0) {
            out += "<g clip-path=\"url(#c";
            out += std::to_string(clip);
            out += ")\">\n";
        }
        group = clip;
        if (item.is_text)
            svg_text_item(out, item.text);
        else
            svg_path(out, p);
    }
    if (group >= 0)
        out += "</g>\n";
    out += "</svg>\n";
    return out;
}

// ---------------------------------------------------------------- cairo

namespace
{

void source(const cairo_api *cg, cairo_t *cr, fig_rgb c)
{
    cg->set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// Printable ASCII as it is; any other byte as '?', so that cairo is never
// handed text that is no UTF-8.
std::string plain(const std::string &text)
{
    std::string out = text;
    for (char &c : out)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            c = '?';
    return out;
}

// Draws in figure units; a caller whose surface has another scale must set it on cr beforehand.
// The background is painted before any clip is set, so it covers the whole surface.
void draw_figure(const cairo_api *cg, cairo_t *cr, const figure &f)
{
    source(cg, cr, f.background);
    cg->paint(cr);
    cg->set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cg->set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Paths in a row clipped alike share one clip.
    const float *clip = nullptr;
    // Invariant: clip is non-null exactly while one save is outstanding. It points into an item of
    // f, which stays unchanged during the drawing.
    auto clip_to = [&](const fig_item &item) {
        const fig_path &p = item.path;
        const bool clipped = !item.is_text && p.clipped;
        if (clip != nullptr && clipped && std::equal(p.clip, p.clip + 4, clip))
            return;
        // A cairo clip can only be narrowed, so a different area needs a return to the unclipped
        // state. That also brings back the old colour and line width, which is harmless as the
        // items set their own before drawing.
        if (clip != nullptr)
            cg->restore(cr);
        clip = nullptr;
        if (!clipped)
            return;
        cg->save(cr);
        cg->rectangle(cr, p.clip[0], p.clip[1], p.clip[2] - p.clip[0], p.clip[3] - p.clip[1]);
        cg->clip(cr);
        clip = p.clip;
    };
    for (const fig_item &item : f.items) {
        clip_to(item);
        if (item.is_text) {
            const fig_text &t = item.text;
            const std::string text = plain(t.text);
            cg->select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                                 t.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
            cg->set_font_size(cr, t.size);
            cairo_text_extents_t e{};
            // Cairo has no text anchor, so the start is worked out from the advance, which depends
            // on the font and size set just above. A centred text of advance 40 at x = 100 starts
            // at 80.
            cg->text_extents(cr, text.c_str(), &e);
            const double shift = t.anchor == fig_anchor::start    ? 0.0
                                 : t.anchor == fig_anchor::middle ? e.x_advance / 2
                                                                  : e.x_advance;
            source(cg, cr, t.colour);
            cg->move_to(cr, t.x - shift, t.y);
            cg->show_text(cr, text.c_str());
            cg->new_path(cr);
            continue;
        }
        const fig_path &p = item.path;
        // Without one full point there is nothing to draw, and xy[0] and xy[1] could not be read.
        if (p.xy.size() < 2)
            continue;
        cg->move_to(cr, p.xy[0], p.xy[1]);
        for (size_t i = 2; i + 1 < p.xy.size(); i += 2)
            cg->line_to(cr, p.xy[i], p.xy[i + 1]);
        if (p.closed)
            cg->close_path(cr);
        if (p.fill) {
            source(cg, cr, p.fill_colour);
            // Keeps the path for the stroke below, which a plain fill would clear. The stroke
            // comes second and covers the fill's edge, as in the SVG.
            cg->fill_preserve(cr);
        }
        if (p.width > 0) {
            cg->set_line_width(cr, p.width);
            source(cg, cr, p.stroke);
            cg->stroke(cr);
        }
        // A path with no stroke is still current here and would otherwise be joined to the next
        // item's.
        cg->new_path(cr);
    }
    if (clip != nullptr)
        cg->restore(cr);
}

// Cairo hands over the PDF in pieces; closure is the string that gathers them.
cairo_status_t collect(void *closure, const unsigned char *data, unsigned int length)
{
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Returns null with *error filled when cairo cannot be loaded; error must not be null.
const cairo_api *cairo_or_error(const char *path, std::string *error)
{
    const char *why = nullptr;
    const cairo_api *cg = cairo_load(&why);
    if (!cg)
        *error = std::string("Could not write ") + path + ": " + why;
    return cg;
}

} // namespace

bool fig_write_pdf(const figure &f, const char *path, std::string *error)
{
    const cairo_api *cg = cairo_or_error(path, error);
    if (!cg)
        return false;
    std::string bytes;
    cairo_surface_t *surface =
        cg->pdf_surface_create_for_stream(collect, &bytes, f.width, f.height);
    cairo_t *cr = cg->create(surface);
    draw_figure(cg, cr, f);
    cg->show_page(cr);
    cg->destroy(cr);
    // Finishing sends the rest of the document to collect, so bytes is complete only after this.
    // The status is read next, while the surface still exists.
    cg->surface_finish(surface);
    const cairo_status_t status = cg->surface_status(surface);
    cg->surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = std::string("Could not write ") + path + ": " + cg->status_to_string(status);
        return false;
    }
    // The file is written only once cairo has reported success, so a failed drawing does not touch
    // it.
    return pic_write_file(path, bytes, error);
}

// Width and height are scaled separately, so a pixel size of other proportions than the figure's
// stretches the picture. dpi has no effect on the drawing and is just passed to the PNG writer.
bool fig_write_png(const figure &f, const char *path, int px_w, int px_h, int dpi,
                   std::string *error)
{
    const cairo_api *cg = cairo_or_error(path, error);
    if (!cg)
        return false;
    cairo_surface_t *surface = cg->image_surface_create(CAIRO_FORMAT_RGB24, px_w, px_h);
    cairo_t *cr = cg->create(surface);
    cg->scale(cr, px_w / static_cast<double>(f.width), px_h / static_cast<double>(f.height));
    draw_figure(cg, cr, f);
    cg->destroy(cr);
    // Cairo requires a flush before the pixels are read directly from memory.
    cg->surface_flush(surface);
    const cairo_status_t status = cg->surface_status(surface);
    // Cairo reports a surface it could not create through its status rather than a null pointer,
    // and drawing on it does nothing, so this one check after the drawing covers the creation too.
    if (status != CAIRO_STATUS_SUCCESS) {
        cg->surface_destroy(surface);
        *error = std::string("Could not write ") + path + ": " + cg->status_to_string(status);
        return false;
    }
    // Each pixel of the surface is one 32-bit word 0x00RRGGBB.
    const unsigned char *data = cg->image_surface_get_data(surface);
    // Cairo sets the length of a row in bytes, so rows are reached by stride and not by px_w * 4.
    const int stride = cg->image_surface_get_stride(surface);
    std::vector<uint8_t> rgb(static_cast<size_t>(px_w) * px_h * 3);
    for (int y = 0; y < px_h; ++y) {
        const auto *row =
            reinterpret_cast<const uint32_t *>(data + static_cast<size_t>(y) * stride);
        // Shifting whole words gives the same result in either byte order: 0x00FF8040 yields 255,
        // 128, 64.
        for (int x = 0; x < px_w; ++x) {
            uint8_t *o = &rgb[(static_cast<size_t>(y) * px_w + x) * 3];
            o[0] = static_cast<uint8_t>(row[x] >> 16);
            o[1] = static_cast<uint8_t>(row[x] >> 8);
            o[2] = static_cast<uint8_t>(row[x]);
        }
    }
    // data belongs to the surface, so this must wait until the pixels are copied.
    cg->surface_destroy(surface);
    return pic_write_png_rgb(path, rgb.data(), px_w, px_h, dpi, error);
}
