#include "io/gps_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

// Days from 1970-01-01 to the GPS epoch 1980-01-06.
constexpr long long GPS_EPOCH_DAYS = 3657;

bool leap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in_month(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

} // namespace

// The day count of a civil date by eras of 400 years, each 146 097 days.
long long gps_days_from_civil(int year, int month, int day)
{
    const long long y = month <= 2 ? year - 1 : year;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void gps_civil_from_days(long long days, int *year, int *month, int *day)
{
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    *month = static_cast<int>(m);
    *day = static_cast<int>(d);
}

bool gps_seconds_of_civil(int year, int month, int day, int hour, int minute, double seconds,
                          double *gps_s)
{
    if (year < 1980 || year > 2200 || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        !(seconds >= 0.0 && seconds < 61.0))
        return false;
    const long long days = gps_days_from_civil(year, month, day) - GPS_EPOCH_DAYS;
    const double s =
        static_cast<double>(days) * GPS_DAY_S + hour * 3600.0 + minute * 60.0 + seconds;
    if (s < 0.0)
        return false;
    *gps_s = s;
    return true;
}

bool gps_seconds_of_mjd(double mjd, double *gps_s)
{
    // 1980-01-06 is MJD 44244, 2200-01-01 MJD 124593.
    if (!(mjd >= GPS_EPOCH_MJD && mjd < 124593.0))
        return false;
    // The day and its fraction apart, so that the seconds of the day keep
    // the fraction's digits.
    const double whole = std::floor(mjd);
    const double s = (whole - GPS_EPOCH_MJD) * GPS_DAY_S + (mjd - whole) * GPS_DAY_S;
    *gps_s = s;
    return true;
}

double gps_midnight(double gps_s)
{
    return std::floor(gps_s / GPS_DAY_S) * GPS_DAY_S;
}

void gps_date_text(double gps_s, char out[11])
{
    int y = 0, m = 0, d = 0;
    const long long days = static_cast<long long>(std::floor(gps_s / GPS_DAY_S)) + GPS_EPOCH_DAYS;
    gps_civil_from_days(days, &y, &m, &d);
    // The year is within 1980 to 2200 for the files read; the clamps keep
    // any other time to the ten characters.
    std::snprintf(out, 11, "%04d-%02d-%02d", std::clamp(y, 0, 9999), std::clamp(m, 1, 12),
                  std::clamp(d, 1, 31));
}
