// GPS time as the readers of COMPACT2 and COMPACT3 files keep it: seconds
// since the GPS epoch, 1980-01-06 00:00:00 GPS, in a double (a millisecond
// is still exact to the bit for centuries). Civil dates are proleptic
// Gregorian; GPS time has no leap seconds, so every day has 86 400 s.
#pragma once

constexpr double GPS_DAY_S = 86400.0;
// The Modified Julian Date of the GPS epoch.
constexpr double GPS_EPOCH_MJD = 44244.0;

// The days from 1970-01-01 to a civil date (negative before it).
long long gps_days_from_civil(int year, int month, int day);
// The civil date of a day count from 1970-01-01.
void gps_civil_from_days(long long days, int *year, int *month, int *day);

// The GPS seconds of a civil date and time of day, or false when a field is
// out of its range (month 1 to 12, day within its month, hour 0 to 23,
// minute 0 to 59, seconds 0 to below 61, year 1980 to 2200).
bool gps_seconds_of_civil(int year, int month, int day, int hour, int minute, double seconds,
                          double *gps_s);
// The GPS seconds of a Modified Julian Date with its fraction of a day, or
// false when it lies before 1980 or after 2200.
bool gps_seconds_of_mjd(double mjd, double *gps_s);

// The GPS seconds of the midnight that begins the day of gps_s.
double gps_midnight(double gps_s);
// "YYYY-MM-DD" of the day of gps_s (out: room for 11 characters).
void gps_date_text(double gps_s, char out[11]);
