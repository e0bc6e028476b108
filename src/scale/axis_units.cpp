#include "scale/axis_units.h"

#include <cstring>
#include <initializer_list>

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

namespace
{

// The file name's extension, lower case, after a packing suffix (".gz",
// ".zst", ".Z") is taken off; empty when there is none.
void extension_of(const char *path, char *out, size_t size)
{
    const char *base = std::strrchr(path, '/');
    base = base != nullptr ? base + 1 : path;
    size_t n = std::strlen(base);
    for (const char *pack : {".gz", ".zst", ".Z"}) {
        const size_t k = std::strlen(pack);
        if (n > k && std::strcmp(base + n - k, pack) == 0) {
            n -= k;
            break;
        }
    }
    size_t dot = n;
    while (dot > 0 && base[dot - 1] != '.')
        --dot;
    out[0] = '\0';
    if (dot == 0 || n - dot + 1 > size)
        return;
    size_t i = 0;
    for (size_t j = dot; j < n; ++j)
        out[i++] =
            static_cast<char>(base[j] >= 'A' && base[j] <= 'Z' ? base[j] - 'A' + 'a' : base[j]);
    out[i] = '\0';
}

bool one_of(const char *ext, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (std::strcmp(ext, n) == 0)
            return true;
    return false;
}

// A signal to noise extension: "sn" or "s" and a digit ("sn1", "s2").
bool signal_to_noise(const char *ext)
{
    const char *digit = std::strncmp(ext, "sn", 2) == 0 ? ext + 2 : ext + 1;
    return ext[0] == 's' && digit[0] >= '0' && digit[0] <= '9' && digit[1] == '\0';
}

void one_unit(axis_units *axis, const char *title, const char *unit)
{
    std::strcpy(axis->title, title);
    set_unit(&axis->units[0], unit, 1.0f);
    std::strcpy(axis->units[1].name, "last");
    axis->base_unit = 0;
    axis->display_unit = 0;
}

} // namespace

void plt_quantity_units(axis_units *axis, const char *path)
{
    char ext[8];
    extension_of(path, ext, sizeof ext);
    plt_distance_units(axis);
    if (one_of(ext, {"m12", "m21", "m15", "m51", "mp1", "mp2"}))
        std::strcpy(axis->title, "MULTIPATH");
    else if (one_of(ext, {"i12", "ion"}))
        std::strcpy(axis->title, "IONO DELAY");
    else if (one_of(ext, {"d12", "iod"}))
        one_unit(axis, "IONO RATE", "m/min");
    else if (signal_to_noise(ext))
        one_unit(axis, "SNR", "dBHz");
    else if (one_of(ext, {"azi"}))
        one_unit(axis, "AZIMUTH", "deg");
    else if (one_of(ext, {"ele"}))
        one_unit(axis, "ELEVATION", "deg");
}
