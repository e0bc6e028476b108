#include "scale/map.h"

namespace
{

// Pixels per data unit; an empty or undefined data range maps every value to
// the low edge instead of dividing by zero.
float pixels_per_unit(float screen_high, float screen_low, float data_high, float data_low)
{
    const double width = static_cast<double>(data_high) - data_low;
    if (width == 0.0 || width != width)
        return 0.0f;
    return static_cast<float>((static_cast<double>(screen_high) - screen_low) / width);
}

} // namespace

void plt_map(const plot_box *screen, const plot_box *data, float *a, float *b, float *c, float *d,
             float *e, float *f)
{
    *a = pixels_per_unit(screen->x_high, screen->x_low, data->x_high, data->x_low);
    *b = 0.0f;
    *c = static_cast<float>(screen->x_low - static_cast<double>(data->x_low) * *a);
    // Rows grow downward: the low end of the data goes to the bottom row.
    const float s = pixels_per_unit(screen->y_high, screen->y_low, data->y_high, data->y_low);
    *d = 0.0f;
    *e = -s;
    *f = static_cast<float>(static_cast<double>(data->y_low) * s + screen->y_high);
}

plot_map plt_map_of(const panel_view &view)
{
    plot_map m{};
    plt_map(&view.screen_box, &view.data_box, &m.a, &m.b, &m.c, &m.d, &m.e, &m.f);
    return m;
}
