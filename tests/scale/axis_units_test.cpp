// The y axis of a COMPACT2 or COMPACT3 file named by its file's extension.
#include "scale/axis_units.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Compression suffixes and upper case don't hide the extension, but a bare "m12", a dot in a
// directory name, an empty extension or "sn" without a digit falls back to DISTANCE.
TEST(AxisUnits, TheExtensionNamesTheQuantity)
{
    struct {
        const char *path;
        const char *title;
        const char *first_unit; // "mm" for the distance units
    } cases[] = {
        {"site.m12", "MULTIPATH", "mm"},      {"dir.d/SITE.MP2", "MULTIPATH", "mm"},
        {"site.m51.gz", "MULTIPATH", "mm"},   {"site.i12", "IONO DELAY", "mm"},
        {"site.ion.zst", "IONO DELAY", "mm"}, {"site.iod", "IONO RATE", "m/min"},
        {"site.d12", "IONO RATE", "m/min"},   {"site.sn1", "SNR", "dBHz"},
        {"site.s2", "SNR", "dBHz"},           {"site.sn", "DISTANCE", "mm"},
        {"site.azi", "AZIMUTH", "deg"},       {"site.ele", "ELEVATION", "deg"},
        {"site.txt", "DISTANCE", "mm"},       {"m12", "DISTANCE", "mm"},
        {"a.m12/file", "DISTANCE", "mm"},     {"site.", "DISTANCE", "mm"},
    };
    for (const auto &c : cases) {
        axis_units axis{};
        plt_quantity_units(&axis, c.path);
        EXPECT_STREQ(axis.title, c.title) << c.path;
        EXPECT_STREQ(axis.units[0].name, c.first_unit) << c.path;
        // An entry named "last" closes the unit table: index 4 after mm, cm, m and km, index 1
        // after a single unit such as dBHz. The std::string makes == compare text rather than
        // pointers.
        EXPECT_STREQ(axis.units[axis.units[0].name == std::string("mm") ? 4 : 1].name, "last")
            << c.path;
    }
}

} // namespace
