/*
 * Works through an SV line on a private copy, dropping one word per entry, and copies out the text
 * after each entry's ':'. The caller's line stays untouched.
 */
#include "io/sv_labels.h"

#include "io/line_io.h"

#include <cstring>

namespace
{

bool ends_entry(char c)
{
    return c == '\0' || c == ' ' || c == '\n';
}

} // namespace

void io_entry_label(const char *entry, char label[SV_LABEL_MAX])
{
    const char *p = entry;
    // Stopping at the entry's end keeps a ':' of a later entry from supplying this one's label.
    while (!ends_entry(*p) && *p != ':')
        ++p;
    int n = 0;
    if (*p == ':') {
        for (++p; !ends_entry(*p) && n < SV_LABEL_MAX - 1; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            label[n++] = c > 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
        }
    }
    label[n] = '\0';
}

void io_sv_labels(const char *line, int sv_count, char (*labels)[SV_LABEL_MAX])
{
    char copy[IO_LINE_MAX];
    const size_t n = strnlen(line, IO_LINE_MAX - 1);
    std::memcpy(copy, line, n);
    copy[n] = '\0';
    io_strip_blanks(copy);
    io_drop_word(copy);
    io_strip_blanks(copy);
    for (int i = 0; i < sv_count; ++i) {
        // The reader writes '0' over a blank second character, which joins
        // the entry with the text after that blank.
        if (copy[0] != '\0' && copy[1] == ' ')
            copy[1] = '0';
        // The label is read after the '0' is written: "5 :G05" has become "50:G05" and yields
        // "G05", where the blank would have ended the entry without a label.
        io_entry_label(copy, labels[i]);
        io_drop_word(copy);
        io_strip_blanks(copy);
    }
}
