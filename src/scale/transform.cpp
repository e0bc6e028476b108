#include "scale/transform.h"

#include "scale/time_ticks.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double DEG = 3.14159265358979323846 / 180.0;

// The kind of a panel's x axis: as the axis says when set from a geometry,
// else epochs or times of day by the file's time base.
axis_kind x_kind_of(const plot_file *file, const panel_view &view)
{
    if (view.x_axis.kind != axis_kind::epochs)
        return view.x_axis.kind;
    return time_base_on(plt_time_base(file)) ? axis_kind::time_of_day : axis_kind::epochs;
}

// Room kept on the left of the colour bar for its labels and around the
// circle for the ring and compass labels, in pixels of the smaller side.
constexpr float SKY_PAD_SHARE = 0.08f;

} // namespace

float plt_sky_bar_left(const plot_box &screen, float bar_min)
{
    const float width = screen.x_high - screen.x_low;
    const float bar = std::max(width * 0.2f, bar_min);
    return screen.x_high - std::min(bar, width * 0.5f);
}

sky_circle plt_sky_circle(const plot_box &screen, float bar_min)
{
    const float right = plt_sky_bar_left(screen, bar_min);
    const float w = right - screen.x_low, h = screen.y_high - screen.y_low;
    const float side = std::min(w, h);
    sky_circle c;
    c.cx = std::floor(screen.x_low + w * 0.5f);
    c.cy = std::floor(screen.y_low + h * 0.5f);
    c.radius = std::max(std::floor(side * 0.5f - side * SKY_PAD_SHARE - 4.0f), 1.0f);
    return c;
}

plot_transform plt_transform_of(const plot_file *file, const panel_view &view)
{
    plot_transform t;
    const plot_map m = plt_map_of(view);
    t.x = axis_transform{x_kind_of(file, view), m.a, m.c};
    t.y = axis_transform{axis_kind::linear, m.e, m.f};
    if (t.x.kind == axis_kind::polar) {
        t.y.kind = axis_kind::polar;
        // The bar keeps at least room for a label of eight 8-pixel cells.
        t.sky = plt_sky_circle(view.screen_box, 80.0f);
    }
    return t;
}

plot_map plt_affine(const plot_transform &t)
{
    return plot_map{t.x.scale, 0.0f, t.x.offset, 0.0f, t.y.scale, t.y.offset};
}

float axis_forward(const axis_transform &a, float v)
{
    return static_cast<float>(double(a.scale) * v + double(a.offset));
}

double axis_inverse(const axis_transform &a, double pixel)
{
    return (pixel - a.offset) / a.scale;
}

bool axis_ascending(const axis_transform &a)
{
    return a.scale > 0.0f && std::isfinite(a.scale) && std::isfinite(a.offset);
}

void plt_sky_project(double azimuth, double elevation, float *east, float *north)
{
    // In single precision, which is what the places are kept in: a pixel of
    // an 8192-pixel circle is still a hundredth of a pixel.
    const float rho = static_cast<float>((90.0 - elevation) / 90.0);
    const float a = static_cast<float>(azimuth * DEG);
    *east = rho * std::sin(a);
    *north = rho * std::cos(a);
}

void plt_sky_unproject(double east, double north, double *azimuth, double *elevation)
{
    double az = std::atan2(east, north) / DEG;
    if (az < 0.0)
        az += 360.0;
    *azimuth = az;
    *elevation = 90.0 - 90.0 * std::hypot(east, north);
}

void plt_forward(const plot_transform &t, float x, float y, float *sx, float *sy)
{
    if (t.x.kind != axis_kind::polar) {
        // The affine map with its zero cross terms, as the traces use it.
        plt_to_screen(plt_affine(t), x, y, sx, sy);
        return;
    }
    float east, north;
    plt_sky_project(x, y, &east, &north);
    plt_sky_forward(t, east, north, sx, sy);
}

void plt_inverse(const plot_transform &t, double sx, double sy, double *x, double *y)
{
    if (t.x.kind != axis_kind::polar) {
        *x = axis_inverse(t.x, sx);
        *y = axis_inverse(t.y, sy);
        return;
    }
    if (!(t.sky.radius > 0.0f)) {
        *x = 0.0;
        *y = 90.0;
        return;
    }
    plt_sky_unproject((sx - t.sky.cx) / t.sky.radius, (t.sky.cy - sy) / t.sky.radius, x, y);
}
