// Values of the time options: --interval SECONDS and --start HH:MM[:SS].
#pragma once

// A positive decimal number of seconds ("30", "0.5", "1e-1"), nothing before
// or after it; false (and *seconds unchanged) for anything else, for 0 and
// below, for values that are not finite and for values above 1e9 s, whose
// times could not be labelled.
bool app_parse_interval(const char *text, double *seconds);

// A time of day "HH:MM" or "HH:MM:SS": hours 0 to 23 in one or two digits,
// minutes and seconds 00 to 59 in two; false (and *seconds unchanged) for
// anything else. *seconds gets the seconds after midnight.
bool app_parse_start(const char *text, double *seconds);
