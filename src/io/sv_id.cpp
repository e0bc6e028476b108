/*
 * Reads satellite names into a system letter and number, orders such identities and writes them
 * back as text, system 0 marking one with a number only.
 */
#include "io/sv_id.h"

#include <cstdio>
#include <cstring>

namespace
{

constexpr char known_systems[] = "GRECJIS";

} // namespace

bool sv_system_known(char c)
{
    // strchr also finds the terminating zero, so a zero character is ruled out first.
    return c != '\0' && std::strchr(known_systems, c) != nullptr;
}

int sv_system_rank(char system)
{
    // Tested before the search, which would match the terminator and give rank 7.
    if (system == 0)
        return 100;
    if (const char *p = std::strchr(known_systems, system); p != nullptr)
        return static_cast<int>(p - known_systems);
    return 10 + static_cast<unsigned char>(system);
}

bool sv_id_before(sv_id a, sv_id b)
{
    const int ra = sv_system_rank(a.system), rb = sv_system_rank(b.system);
    return ra != rb ? ra < rb : a.number < b.number;
}

bool sv_id_parse(const char *text, int length, sv_id *out)
{
    if (length < 2 || length > 4 || text[0] < 'A' || text[0] > 'Z')
        return false;
    int number = 0;
    bool digits = false;
    for (int i = 1; i < length; ++i) {
        const char c = text[i];
        // Blanks pass only before the first digit: "R 1" gives 1, "R1 " is refused.
        if (c == ' ' && !digits) {
            continue; // a blank in place of a leading zero
        }
        if (c < '0' || c > '9')
            return false;
        digits = true;
        number = 10 * number + (c - '0');
    }
    if (!digits)
        return false;
    // Written only once the whole text has passed; a refused name leaves *out unchanged.
    out->system = text[0];
    out->number = number;
    return true;
}

sv_id sv_id_of_entry(int sv_number, const char *label)
{
    sv_id id{};
    if (label != nullptr && sv_id_parse(label, static_cast<int>(std::strlen(label)), &id))
        return id;
    id.system = 0;
    id.number = sv_number;
    return id;
}

int sv_id_name(sv_id id, char out[SV_NAME_MAX])
{
    // The precision pads to two digits and cuts nothing: 5 gives "SV05", 111 "SV111".
    if (id.system == 0)
        return std::snprintf(out, SV_NAME_MAX, "SV%2.2d", static_cast<int>(id.number));
    return std::snprintf(out, SV_NAME_MAX, "%c%2.2d", id.system, static_cast<int>(id.number));
}
