// The report figure.
//
// Sections: the palettes; ticks and their labels; the traces' lines (the
// points a window shows, thinned to what a point of paper can show); the
// layout of title, legend and panels; a panel (grid, frame, ticks, titles,
// traces, marks).
#include "gfx/report.h"

#include "gfx/segments.h"
#include "scale/time_ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------- palettes

namespace
{

double linear(double channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(fig_rgb c)
{
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

fig_rgb from_hsl(double h, double s, double l)
{
    const double c = (1 - std::fabs(2 * l - 1)) * s;
    const double hp = std::fmod(h, 360.0) / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1)
        r = c, g = x;
    else if (hp < 2)
        r = x, g = c;
    else if (hp < 3)
        g = c, b = x;
    else if (hp < 4)
        g = x, b = c;
    else if (hp < 5)
        r = x, b = c;
    else
        r = c, b = x;
    const double m = l - c / 2;
    auto byte = [m](double v) {
        return static_cast<uint8_t>(std::clamp(std::lround((v + m) * 255.0), 0L, 255L));
    };
    return {byte(r), byte(g), byte(b)};
}

// The colour of hue h and saturation s whose luminance comes nearest to
// target from below: luminance grows with lightness, so halving finds it.
// A luminance of 0.30 or less has a contrast of 3:1 or more on white.
fig_rgb with_luminance(double h, double s, double target)
{
    double lo = 0.0, hi = 0.75;
    for (int k = 0; k < 40; ++k) {
        const double mid = (lo + hi) / 2;
        (luminance(from_hsl(h, s, mid)) <= target ? lo : hi) = mid;
    }
    return from_hsl(h, s, lo);
}

constexpr int PALETTE_SIZE = 48;

} // namespace

double report_contrast_on_white(fig_rgb c)
{
    return 1.05 / (luminance(c) + 0.05);
}

const std::vector<fig_rgb> &report_palette()
{
    // Hues a golden angle apart, so that neighbours differ most in hue, and
    // four levels of luminance in turn, so that hues that come close again
    // differ in lightness.
    static const std::vector<fig_rgb> palette = [] {
        static const double LEVELS[4] = {0.20, 0.09, 0.27, 0.14};
        std::vector<fig_rgb> p;
        for (int k = 0; k < PALETTE_SIZE; ++k)
            p.push_back(with_luminance(std::fmod(20.0 + k * 137.508, 360.0),
                                       k % 2 == 0 ? 0.90 : 0.70, LEVELS[k % 4]));
        return p;
    }();
    return palette;
}

fig_rgb report_system_colour(sv_id id)
{
    struct family {
        char system;
        double hue, saturation;
    };
    static const family FAMILIES[] = {
        {'G', 215, 0.85}, {'R', 0, 0.80},   {'E', 125, 0.75}, {'C', 28, 0.90},
        {'J', 280, 0.65}, {'I', 175, 0.80}, {'S', 330, 0.70},
    };
    double hue = 55, saturation = id.system == 0 ? 0.0 : 0.70; // another letter: olive
    for (const family &f : FAMILIES)
        if (f.system == id.system) {
            hue = f.hue;
            saturation = f.saturation;
        }
    // Shades from dark to the contrast limit, numbers near each other apart.
    const double t = std::fmod(std::abs(id.number) * 0.618034, 1.0);
    return with_luminance(hue, saturation, 0.05 + 0.22 * t);
}

// ---------------------------------------------------------------- ticks

std::string report_base_name(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

std::string report_tick_label(double v, double step)
{
    int decimals = 0;
    if (step > 0 && std::isfinite(step)) {
        decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
        // A step such as 2.5 or 0.25 has one digit more than its power of ten.
        const double scaled = step * std::pow(10.0, decimals);
        if (std::fabs(scaled - std::round(scaled)) > 1e-6)
            ++decimals;
    }
    if (std::fabs(v) < step * 1e-6)
        v = 0.0;
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", std::min(decimals, 9), v);
    std::string s = b;
    // A value that rounds to zero reads "0", not "-0" or "-0.0".
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

namespace
{

struct tick {
    double at; // in data units
    std::string label;
};

// Ticks of a round step, about n of them over lo to hi.
std::vector<tick> nice_ticks(double lo, double hi, int n)
{
    std::vector<tick> out;
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi))
        return out;
    const double raw = (hi - lo) / std::max(n, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double f : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (f * power >= raw) {
            step = f * power;
            break;
        }
    for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
        out.push_back({v, report_tick_label(v, step)});
    return out;
}

// The x ticks of a file: round times on a time axis, else round epochs;
// and the axis title.
std::vector<tick> x_ticks(const plot_file *file, const panel_view &view, std::string *title)
{
    const time_base base = plt_time_base(file);
    const plot_box &box = view.data_box;
    // Against elevation x is in degrees, whatever time the file keeps.
    if (view.x_axis.kind == axis_kind::degrees) {
        *title = "Elevation (deg)";
        return nice_ticks(box.x_low, box.x_high, 9);
    }
    if (time_base_on(base)) {
        const time_ticks t = time_axis_ticks(box.x_low, box.x_high, base);
        if (!t.ticks.empty()) {
            std::vector<tick> out;
            for (const time_tick &k : t.ticks)
                if (k.labelled)
                    out.push_back({k.epoch, k.label});
            // "TIME [hh:mm] GPS 2013-05-16" reads "Time (hh:mm) GPS 2013-05-16".
            std::string text = time_axis_title(t, base);
            const size_t open = text.find('['), close = text.find(']');
            if (text.rfind("TIME", 0) == 0 && open != std::string::npos && close > open)
                text = "Time (" + text.substr(open + 1, close - open - 1) + ")" +
                       text.substr(close + 1);
            *title = text;
            return out;
        }
    }
    *title = "Epoch";
    return nice_ticks(box.x_low, box.x_high, 6);
}

// ---------------------------------------------------------------- traces

struct area {
    float left, top, right, bottom; // points
};

struct panel_map {
    area a;
    double x_lo, x_hi, y_lo, y_hi;
    float px(double x) const
    {
        return static_cast<float>(a.left + (x - x_lo) / (x_hi - x_lo) * (a.right - a.left));
    }
    float py(double y) const
    {
        return static_cast<float>(a.bottom - (y - y_lo) / (y_hi - y_lo) * (a.bottom - a.top));
    }
};

// Points closer in x than this many points of paper are thinned to the
// lowest and highest of them, in their order (and a segment keeps its first
// and last point): the line looks the same at print resolution, and a day of
// one-second points stays small.
constexpr float BUCKET_PT = 1.0f;

// The line of one segment over the window, one point beyond each end
// included (the clip cuts it at the frame); x ascends.
void segment_paths(const sv_trace &seg, const panel_map &m, fig_path proto, figure &f)
{
    const float *x = seg.x;
    const int n = seg.n_points;
    int first = static_cast<int>(std::lower_bound(x, x + n, static_cast<float>(m.x_lo)) - x);
    int last = static_cast<int>(std::upper_bound(x, x + n, static_cast<float>(m.x_hi)) - x);
    first = std::max(first - 1, 0);
    last = std::min(last + 1, n);
    fig_path path = proto;
    const double x0 = x[first];
    const double per_bucket = (m.a.right - m.a.left) / (m.x_hi - m.x_lo) / BUCKET_PT;
    auto put = [&](int i) {
        path.xy.push_back(m.px(x[i]));
        path.xy.push_back(m.py(seg.y[i]));
    };
    auto flush = [&]() {
        if (path.xy.size() == 2) { // a point alone: a dot
            path.xy.push_back(path.xy[0] + 0.01f);
            path.xy.push_back(path.xy[1]);
        }
        if (path.xy.size() >= 4)
            fig_add_path(f, path);
        path.xy.clear();
    };
    const float *y = seg.y;
    int b_last = -1; // the last point of the line so far
    for (int i = first; i < last;) {
        if (!std::isfinite(y[i]) || !std::isfinite(x[i])) { // no place: the line breaks
            if (b_last >= 0 && path.xy.size() >= 2)
                put(b_last);
            flush();
            b_last = -1;
            ++i;
            continue;
        }
        // Point i begins a bucket (counted from the point before the window,
        // so never below 0); the bucket ends at the first x past its edge.
        const double b = std::floor((x[i] - x0) * per_bucket);
        const double edge = x0 + (b + 1) / per_bucket;
        if (path.xy.empty())
            put(i); // the line's first point as it is
        int lo = i, hi = i;
        float y_lo = y[i], y_hi = y[i];
        int j = i + 1;
        for (; j < last && x[j] < edge; ++j) {
            const float v = y[j];
            if (!(v - v == 0.0f)) // not finite: the bucket ends before it
                break;
            if (v < y_lo) {
                y_lo = v;
                lo = j;
            }
            if (v > y_hi) {
                y_hi = v;
                hi = j;
            }
        }
        put(std::min(lo, hi));
        if (hi != lo)
            put(std::max(lo, hi));
        b_last = j - 1;
        i = j;
    }
    if (b_last >= 0)
        put(b_last);
    flush();
}

} // namespace

// ---------------------------------------------------------------- layout

namespace
{

constexpr fig_rgb BLACK{0, 0, 0};
constexpr fig_rgb GRID{221, 221, 221};
constexpr float TRACE_PT = 0.8f;
constexpr float FRAME_PT = 0.6f;
constexpr float TICK_PT = 3.0f; // tick marks' length, outwards

struct sizes {
    float title, label, tick, legend;
};

// Every SV's colour: by its system, or by its place in the identity order of
// the SVs of all files, so that an SV keeps its colour whatever is on.
struct colouring {
    const report_style &style;
    std::vector<sv_id> order;

    fig_rgb of(const sv_trace &trace) const
    {
        if (style.mono)
            return BLACK;
        const sv_id id = io_trace_id(trace);
        if (style.by_system)
            return report_system_colour(id);
        const size_t k = static_cast<size_t>(
            std::lower_bound(order.begin(), order.end(), id, sv_id_before) - order.begin());
        const std::vector<fig_rgb> &p = report_palette();
        return p[k % p.size()];
    }
};

colouring colours_of(plot_list list, const report_style &style)
{
    colouring c{style, {}};
    for (int k = 0; list[k] != nullptr; ++k)
        for (int i = 0; i < list[k]->sv_count; ++i)
            c.order.push_back(io_trace_id(list[k]->traces[i]));
    std::sort(c.order.begin(), c.order.end(), sv_id_before);
    c.order.erase(std::unique(c.order.begin(), c.order.end()), c.order.end());
    return c;
}

// The value axis's title of a panel: its quantity and unit, "Multipath (m)",
// "SNR (dBHz)", "Distance (m)" (the values stay in the axis's base unit).
std::string value_title(const panel_view &view)
{
    std::string quantity = view.y_axis.title;
    if (quantity.empty())
        quantity = "DISTANCE";
    if (quantity.size() > 3) // a word, not a short name such as SNR
        for (size_t k = 1; k < quantity.size(); ++k)
            if (quantity[k] >= 'A' && quantity[k] <= 'Z')
                quantity[k] = static_cast<char>(quantity[k] - 'A' + 'a');
    const axis_units &y = view.y_axis;
    const bool has_unit = y.base_unit >= 0 && y.base_unit < 10 && y.units[y.base_unit].name[0];
    return has_unit ? quantity + " (" + y.units[y.base_unit].name + ")" : quantity;
}

std::string trace_name(const sv_trace &trace)
{
    char name[SV_NAME_MAX + SV_LABEL_MAX] = {};
    io_trace_name(trace, name);
    return name;
}

fig_path line(float x0, float y0, float x1, float y1, fig_rgb colour, float width)
{
    fig_path p;
    p.xy = {x0, y0, x1, y1};
    p.stroke = colour;
    p.width = width;
    return p;
}

// A text no wider than room: its size made smaller when it is not.
fig_text fitted(fig_text t, float room)
{
    const float w = fig_text_width(t.text, t.size);
    if (w > room && room > 0)
        t.size *= room / w;
    return t;
}

// ---------------------------------------------------------------- legend

struct legend_entry {
    std::string name;
    fig_rgb colour;
};

std::vector<legend_entry> legend_entries(plot_list list, const panel_views &views,
                                         const colouring &colours)
{
    std::vector<std::pair<sv_id, legend_entry>> seen;
    for (int k = 0; list[k] != nullptr; ++k)
        for (int i = 0; i < list[k]->sv_count; ++i) {
            const sv_trace &t = list[k]->traces[i];
            const sv_id id = io_trace_id(t);
            if (panel_shows(views[static_cast<size_t>(k)], i) &&
                std::none_of(seen.begin(), seen.end(),
                             [&](const auto &s) { return s.first == id; }))
                seen.push_back({id, {trace_name(t), colours.of(t)}});
        }
    std::stable_sort(seen.begin(), seen.end(),
                     [](const auto &a, const auto &b) { return sv_id_before(a.first, b.first); });
    std::vector<legend_entry> out;
    for (const auto &s : seen)
        out.push_back(s.second);
    return out;
}

// The legend box at the top right, in as many columns as its height needs;
// returns its left edge. Traces drawn as points (against elevation) get a
// small square as their swatch, lines a line.
float draw_legend(figure &f, const std::vector<legend_entry> &entries, float top, float bottom,
                  float right, float size, bool points)
{
    if (entries.empty())
        return right;
    const float pad = size * 0.6f, lh = size * 1.35f, swatch = size * 1.8f;
    float name_w = 0;
    for (const legend_entry &e : entries)
        name_w = std::max(name_w, fig_text_width(e.name, size));
    const int rows_fit = std::max(1, static_cast<int>((bottom - top - 2 * pad) / lh));
    const int rows = std::min(static_cast<int>(entries.size()), rows_fit);
    const int cols = (static_cast<int>(entries.size()) + rows - 1) / rows;
    const float col_w = swatch + size * 0.4f + name_w + size;
    const float w = cols * col_w - size + 2 * pad, h = rows * lh + 2 * pad;
    const float left = right - w;
    fig_path box;
    box.xy = {left, top, right, top, right, top + h, left, top + h};
    box.closed = true;
    box.fill = true;
    box.stroke = {136, 136, 136};
    box.width = FRAME_PT;
    fig_add_path(f, box);
    for (size_t k = 0; k < entries.size(); ++k) {
        const float x = left + pad + static_cast<float>(k / rows) * col_w;
        const float y = top + pad + static_cast<float>(k % rows) * lh + lh / 2;
        if (points) {
            const float cx = x + swatch / 2, r = size * 0.25f;
            fig_path dot = line(cx - r, y - r, cx + r, y - r, entries[k].colour, TRACE_PT);
            dot.xy.insert(dot.xy.end(), {cx + r, y + r, cx - r, y + r});
            dot.closed = true;
            dot.fill = true;
            dot.fill_colour = entries[k].colour;
            fig_add_path(f, dot);
        } else {
            fig_add_path(f, line(x, y, x + swatch, y, entries[k].colour, 1.6f));
        }
        fig_text t;
        t.x = x + swatch + size * 0.4f;
        t.y = y + size * 0.35f;
        t.text = entries[k].name;
        t.size = size;
        fig_add_text(f, t);
    }
    return left;
}

// ---------------------------------------------------------------- a panel

void draw_marks(figure &f, const plot_file *file, const panel_view &view, const panel_map &m,
                const colouring &colours, float size)
{
    for (int i = 0; i < file->sv_count; ++i) {
        const sv_trace &t = file->traces[i];
        if (!panel_shows(view, i))
            continue;
        for (int k = 0; k < t.n_marks; ++k) {
            const sv_mark &mark = t.marks[k];
            if (mark.point_index < 0 || mark.point_index >= t.n_points)
                continue;
            const double x = t.x[mark.point_index], y = t.y[mark.point_index];
            if (!(x >= m.x_lo && x <= m.x_hi) || !std::isfinite(y))
                continue;
            const float px = m.px(x);
            const float py = std::clamp(m.py(y), m.a.top + size * 1.6f, m.a.bottom);
            const float r = size * 0.3f;
            fig_path glyph; // a small triangle on the point
            glyph.xy = {px, py - r, px + r, py + r * 0.7f, px - r, py + r * 0.7f};
            glyph.closed = true;
            glyph.fill = true;
            glyph.fill_colour = colours.of(t);
            fig_add_path(f, glyph);
            fig_text label;
            label.x = px;
            label.y = py - r - size * 0.2f;
            label.text = std::string(1, mark.mark_char);
            label.size = size * 0.8f;
            label.anchor = fig_anchor::middle;
            label.colour = colours.of(t);
            fig_add_text(f, label);
        }
    }
}

void draw_axes(figure &f, const panel_map &m, const std::vector<tick> &xt,
               const std::vector<tick> &yt, const sizes &s, float page_left, float page_right)
{
    const area &a = m.a;
    for (const tick &t : yt) {
        const float y = m.py(t.at);
        fig_add_path(f, line(a.left, y, a.right, y, GRID, 0.3f));
        fig_add_path(f, line(a.left - TICK_PT, y, a.left, y, BLACK, FRAME_PT));
        fig_text label;
        label.x = a.left - TICK_PT - 2;
        label.y = y + s.tick * 0.35f;
        label.text = t.label;
        label.size = s.tick;
        label.anchor = fig_anchor::end;
        fig_add_text(f, label);
    }
    float last_end = -1e9f;
    for (const tick &t : xt) {
        const float x = m.px(t.at);
        fig_add_path(f, line(x, a.top, x, a.bottom, GRID, 0.3f));
        fig_add_path(f, line(x, a.bottom, x, a.bottom + TICK_PT, BLACK, FRAME_PT));
        fig_text label;
        label.y = a.bottom + TICK_PT + s.tick * 1.1f;
        label.text = t.label;
        label.size = s.tick;
        const float w = fig_text_width(t.label, s.tick);
        // Centred under its tick, but moved in to stay on the page.
        const float left = std::clamp(x - w / 2, page_left, page_right - w);
        if (left < last_end + s.tick * 0.5f)
            continue; // would overlap the label before it
        label.x = left;
        last_end = left + w;
        fig_add_text(f, label);
    }
    fig_path frame;
    frame.xy = {a.left, a.top, a.right, a.top, a.right, a.bottom, a.left, a.bottom};
    frame.closed = true;
    frame.width = FRAME_PT;
    fig_add_path(f, frame);
}

void draw_panel(figure &f, const plot_file *file, const panel_view &view, const area &a,
                const colouring &colours, const report_style &style, const sizes &s)
{
    const plot_box &box = view.data_box;
    panel_map m{a, box.x_low, box.x_high, box.y_low, box.y_high};
    if (!(m.x_hi > m.x_lo))
        m.x_hi = m.x_lo + 1;
    if (!(m.y_hi > m.y_lo)) {
        m.y_lo -= 0.5;
        m.y_hi += 0.5;
    }
    std::string x_title;
    const std::vector<tick> xt = x_ticks(file, view, &x_title);
    const std::vector<tick> yt = nice_ticks(m.y_lo, m.y_hi, 5);
    draw_axes(f, m, xt, yt, s, style.margin, style.width - style.margin);
    for (int i = 0; i < file->sv_count; ++i) {
        const sv_trace &t = file->traces[i];
        if (!panel_shows(view, i) || t.n_points <= 0)
            continue;
        fig_path proto;
        proto.stroke = colours.of(t);
        proto.width = TRACE_PT;
        proto.clipped = true;
        proto.clip[0] = a.left;
        proto.clip[1] = a.top;
        proto.clip[2] = a.right;
        proto.clip[3] = a.bottom;
        each_segment(t, [&](const sv_trace &seg) { segment_paths(seg, m, proto, f); });
    }
    if (style.show_marks)
        draw_marks(f, file, view, m, colours, s.tick);
}

// The time axis's title, centred under its panel.
void add_x_title(figure &f, const std::string &text, float x, float y, float size, float room)
{
    fig_text xt;
    xt.x = x;
    xt.y = y;
    xt.text = text;
    xt.size = size;
    xt.anchor = fig_anchor::middle;
    fig_add_text(f, fitted(xt, room));
}

} // namespace

figure report_figure(plot_list list, const panel_views &views, const report_style &style)
{
    figure f;
    f.width = style.width;
    f.height = style.height;
    const float W = style.width, H = style.height, mg = style.margin;
    const float base = std::clamp(std::min(W, H) / 48.0f, 6.5f, 11.0f);
    const sizes s{base * 1.3f, base, base * 0.85f, base * 0.85f};
    const int n = list != nullptr ? plot_list_len(list) : 0;

    std::string title = style.title;
    for (int k = 0; title.empty() && k < n; ++k)
        title = report_base_name(plot_file_path(list[k]));
    for (int k = 1; style.title.empty() && k < n; ++k)
        title += ", " + report_base_name(plot_file_path(list[k]));
    fig_text t;
    t.x = W / 2;
    t.y = mg + s.title;
    t.text = title;
    t.size = s.title;
    t.anchor = fig_anchor::middle;
    t.bold = true;
    fig_add_text(f, fitted(t, W - 2 * mg));
    if (n == 0)
        return f;

    const float top = mg + s.title * 1.7f;
    const colouring colours = colours_of(list, style);
    const float legend_left =
        draw_legend(f, legend_entries(list, views, colours), top, H - mg, W - mg, s.legend,
                    views[0].x_axis.kind == axis_kind::degrees);

    // Room at the left for the widest y label, and the panels' rows.
    float label_w = 0;
    for (int k = 0; k < n; ++k) {
        const plot_box &b = views[static_cast<size_t>(k)].data_box;
        for (const tick &y : nice_ticks(b.y_low, b.y_high, 5))
            label_w = std::max(label_w, fig_text_width(y.label, s.tick));
    }
    const float left = mg + label_w + TICK_PT + 3;
    const float right = legend_left - s.legend * 1.2f;
    const float header = s.label * 1.5f * (n > 1 ? 2 : 1);
    const float under = s.tick * 1.7f;
    const float x_title_h = s.label * 1.6f;
    // Panels whose time axes read alike share one title under the last;
    // where they differ (epochs beside GPS time, or other dates) each panel
    // names its own, so that no title stands for an axis it does not name.
    std::vector<std::string> x_titles(n);
    for (int k = 0; k < n; ++k)
        x_ticks(list[k], views[static_cast<size_t>(k)], &x_titles[static_cast<size_t>(k)]);
    const bool shared = std::all_of(x_titles.begin(), x_titles.end(),
                                    [&](const std::string &t) { return t == x_titles[0]; });
    const float own_title_h = shared ? 0.0f : x_title_h;
    const float panel_h =
        (H - mg - top - (shared ? x_title_h : 0.0f) - n * (header + under + own_title_h)) / n;
    float y = top;
    for (int k = 0; k < n; ++k) {
        const plot_file *file = list[k];
        const panel_view &view = views[static_cast<size_t>(k)];
        if (n > 1) {
            fig_text sub;
            sub.x = left;
            sub.y = y + s.label;
            sub.text = report_base_name(plot_file_path(file));
            sub.size = s.label;
            sub.bold = true;
            fig_add_text(f, fitted(sub, right - left));
        }
        fig_text yl; // the value axis's title, written along the page
        yl.x = mg;
        yl.y = y + header - s.label * 0.45f;
        yl.text = style.ylabel.empty() ? value_title(view) : style.ylabel;
        yl.size = s.label;
        fig_add_text(f, fitted(yl, right - mg));
        const area a{left, y + header, right, y + header + panel_h};
        draw_panel(f, file, view, a, colours, style, s);
        y = a.bottom + under;
        if (!shared) {
            add_x_title(f, x_titles[k], (left + right) / 2, y + s.label, s.label, W - 2 * mg);
            y += own_title_h;
        }
    }
    if (shared)
        add_x_title(f, x_titles[0], (left + right) / 2, y + s.label, s.label, W - 2 * mg);
    return f;
}
