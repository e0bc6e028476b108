#include "scale/axis_units.h"

#include <cstring>

static void set_unit(unit_entry *entry, const char *name, float factor)
{
    std::strncpy(entry->name, name, sizeof entry->name - 1);
    entry->name[sizeof entry->name - 1] = '\0';
    entry->factor = factor;
}

// Time is stored and shown in epochs; the table holds that one unit.
void plt_time_units(axis_units *axis)
{
    std::strcpy(axis->title, "TIME");
    set_unit(&axis->units[0], "epochs", 1.0f);
    std::strcpy(axis->units[1].name, "last");
    axis->base_unit = 0;
}

// Distance is stored in metres; ticks may be shown in mm, cm, m or km.
void plt_distance_units(axis_units *axis)
{
    std::strcpy(axis->title, "DISTANCE");
    set_unit(&axis->units[0], "mm", 0.001f);
    set_unit(&axis->units[1], "cm", 0.01f);
    set_unit(&axis->units[2], "m", 1.0f);
    set_unit(&axis->units[3], "km", 1000.0f);
    std::strcpy(axis->units[4].name, "last");
    axis->base_unit = 2;
    axis->display_unit = 2;
}
