// Scripted key presses (--keys TEXT): the characters of TEXT as key bytes, and
// a key source that hands them out in order.
#pragma once

#include "platform/keys.h"

#include <cstddef>
#include <string>
#include <vector>

// The key bytes of TEXT: each character is one press; {Right}, {Left}, {Up},
// {Down}, {Home} and {End} (any case) are the keys without a character, as a
// 0 byte and the scan code; {{ is a brace. A name that is not one of these,
// or a brace that is never closed, is reported in one line on standard output
// and skipped; the rest of the text is still taken.
std::vector<unsigned char> app_parse_keys(const char *text);

// A key source over scripted bytes. Its read gives KEY_END once every byte is
// taken, and never waits.
struct key_script_source {
    std::vector<unsigned char> bytes;
    size_t next = 0;
    key_source source;
};

void key_script_init(key_script_source *script, std::vector<unsigned char> bytes);
