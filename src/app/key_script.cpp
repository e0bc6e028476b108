/*
 * Parses a text into key bytes and plays them back through the key_source callbacks. A named key
 * takes two bytes, 0 and its scan code, so a consumer that reads 0 must read again to learn the
 * key.
 */
#include "app/key_script.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{

struct key_name {
    const char *name;
    unsigned char scan_code;
};

constexpr key_name NAMES[] = {{"RIGHT", 77}, {"LEFT", 75}, {"UP", 72},
                              {"DOWN", 80},  {"HOME", 71}, {"END", 79}};

// The scan code of a key name, 0 when the name is not known.
unsigned char scan_code_of(const std::string &name)
{
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const key_name &k : NAMES)
        if (upper == k.name)
            return k.scan_code;
    // Free to mean "unknown", as no entry in NAMES has scan code 0.
    return 0;
}

void script_wait(void *) {}

int script_read(void *context)
{
    auto *script = static_cast<key_script_source *>(context);
    // The position stays at the end, so each further read gives KEY_END again.
    if (script->next >= script->bytes.size())
        return KEY_END;
    return script->bytes[script->next++];
}

} // namespace

std::vector<unsigned char> app_parse_keys(const char *text)
{
    std::vector<unsigned char> bytes;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p != '{') {
            bytes.push_back(static_cast<unsigned char>(*p));
            continue;
        }
        if (p[1] == '{') {
            bytes.push_back('{');
            // Together with the loop's own step this passes both braces: "{{Up}" gives the four
            // characters {, U, p and }.
            ++p;
            continue;
        }
        const char *close = std::strchr(p, '}');
        if (close == nullptr) {
            std::printf("--keys: no closing brace after %s, ignored\n", p);
            break;
        }
        const std::string name(p + 1, close);
        if (const unsigned char scan = scan_code_of(name)) {
            bytes.push_back(0);
            bytes.push_back(scan);
        } else {
            std::printf("--keys: unknown key name {%s}, ignored\n", name.c_str());
        }
        // Leaves p on the closing brace, which the loop then steps over.
        p = close;
    }
    return bytes;
}

void key_script_init(key_script_source *script, std::vector<unsigned char> bytes)
{
    script->bytes = std::move(bytes);
    script->next = 0;
    // The source keeps the script's own address, so the script must outlive its use and not be
    // copied or moved after this.
    script->source = key_source{script, script_wait, script_read};
}
