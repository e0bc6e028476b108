// A satellite's identity: its system letter and its number. "G05" is GPS 5,
// "R07" GLONASS 7; a COMPACT file names its SVs by number only, and those
// keep the system 0 and the name "SV05". Everything that names an SV or
// compares two (titles, legend, readout, JSON, selection across panels)
// goes through these functions.
#pragma once

#include <cstdint>

struct sv_id {
    char system = 0;    // 'G', 'R', 'E', 'C', 'J', 'I', 'S', another letter, or 0: a number only
    int32_t number = 0; // the satellite number within its system
};

inline bool operator==(sv_id a, sv_id b)
{
    return a.system == b.system && a.number == b.number;
}
inline bool operator!=(sv_id a, sv_id b)
{
    return !(a == b);
}

// Room for any name that sv_id_name writes, its terminator included.
constexpr int SV_NAME_MAX = 16;

// Whether c is a system letter this program knows (G R E C J I S).
bool sv_system_known(char c);
// The place of a system in the order of traces: G, R, E, C, J, I, S, then
// other letters in alphabetical order, then numbers only.
int sv_system_rank(char system);
// The order of traces by identity: by system rank, then number.
bool sv_id_before(sv_id a, sv_id b);

// Reads a name of length characters: a system letter (A to Z) and a number
// of one to three digits, of which a leading blank stands for a zero
// ("G05", "G5", "R 1", "C111"). False when the text is anything else.
bool sv_id_parse(const char *text, int length, sv_id *out);

// The identity of a COMPACT SV-line entry: its label when that reads as a
// name ("05:G05", "111:C11"), else the entry's number (system 0).
sv_id sv_id_of_entry(int sv_number, const char *label);

// The name of an identity: "G05" ("C111" past 99), or "SV05" for a number
// only. Returns the length written.
int sv_id_name(sv_id id, char out[SV_NAME_MAX]);
