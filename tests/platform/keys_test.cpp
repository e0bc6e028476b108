// Translation of SDL key presses into the key bytes of a PC keyboard.
#include "platform/keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace
{

// Feeds SDL key codes and modifier masks to the translation and compares the count it returns and
// the bytes it writes. One byte is a plain character, two are a 0 followed by a key code, and none
// means the press gives no input, as for a modifier alone. The first test walks a table of single
// keys, the second runs through the alphabet.
struct key_case {
    const char *name;
    int key;
    int mod;
    int n;
    unsigned char bytes[2];
};

TEST(KeyTranslation, KeysGiveTheirPcKeyBytes)
{
    // Modifiers can cancel or select: caps lock with shift gives a small letter again, and num
    // lock turns keypad 8 from the up arrow's 0, 72 into the digit. Unused bytes are written as 0
    // here and are not compared.
    const key_case cases[] = {
        {"n", SDLK_n, 0, 1, {'n', 0}},
        {"shift n", SDLK_n, KMOD_LSHIFT, 1, {'N', 0}},
        {"caps n", SDLK_n, KMOD_CAPS, 1, {'N', 0}},
        {"caps shift n", SDLK_n, KMOD_CAPS | KMOD_RSHIFT, 1, {'n', 0}},
        {"q", SDLK_q, KMOD_NUM, 1, {'q', 0}},
        {"ctrl a", SDLK_a, KMOD_LCTRL, 1, {1, 0}},
        {"alt n", SDLK_n, KMOD_LALT, 2, {0, 49}},
        {"up", SDLK_UP, 0, 2, {0, 72}},
        {"left", SDLK_LEFT, 0, 2, {0, 75}},
        {"right", SDLK_RIGHT, KMOD_SHIFT, 2, {0, 77}},
        {"down", SDLK_DOWN, 0, 2, {0, 80}},
        {"home", SDLK_HOME, 0, 2, {0, 71}},
        {"end", SDLK_END, 0, 2, {0, 79}},
        {"page up", SDLK_PAGEUP, 0, 2, {0, 73}},
        {"page down", SDLK_PAGEDOWN, 0, 2, {0, 81}},
        {"insert", SDLK_INSERT, 0, 2, {0, 82}},
        {"delete", SDLK_DELETE, 0, 2, {0, 83}},
        {"F1", SDLK_F1, 0, 2, {0, 59}},
        {"F10", SDLK_F10, 0, 2, {0, 68}},
        {"shift F1", SDLK_F1, KMOD_LSHIFT, 2, {0, 84}},
        {"F11", SDLK_F11, 0, 2, {0, 133}},
        {"F12", SDLK_F12, 0, 2, {0, 134}},
        {"enter", SDLK_RETURN, 0, 1, {13, 0}},
        {"keypad enter", SDLK_KP_ENTER, 0, 1, {13, 0}},
        {"escape", SDLK_ESCAPE, 0, 1, {27, 0}},
        {"space", SDLK_SPACE, 0, 1, {32, 0}},
        {"backspace", SDLK_BACKSPACE, 0, 1, {8, 0}},
        {"tab", SDLK_TAB, 0, 1, {9, 0}},
        {"shift tab", SDLK_TAB, KMOD_SHIFT, 2, {0, 15}},
        {"7", SDLK_7, 0, 1, {'7', 0}},
        {"shift 7", SDLK_7, KMOD_SHIFT, 1, {'&', 0}},
        {"semicolon", SDLK_SEMICOLON, 0, 1, {';', 0}},
        {"shift semicolon", SDLK_SEMICOLON, KMOD_SHIFT, 1, {':', 0}},
        {"shift quote", SDLK_QUOTE, KMOD_SHIFT, 1, {'"', 0}},
        {"shift backslash", SDLK_BACKSLASH, KMOD_SHIFT, 1, {'|', 0}},
        {"keypad 8 num lock", SDLK_KP_8, KMOD_NUM, 1, {'8', 0}},
        {"keypad 8", SDLK_KP_8, 0, 2, {0, 72}},
        {"keypad 5", SDLK_KP_5, 0, 0, {0, 0}},
        {"keypad plus", SDLK_KP_PLUS, 0, 1, {'+', 0}},
        {"left shift alone", SDLK_LSHIFT, KMOD_LSHIFT, 0, {0, 0}},
        {"caps lock alone", SDLK_CAPSLOCK, 0, 0, {0, 0}},
    };
    for (const key_case &c : cases) {
        // 0xEE is no expected byte, so one counted but not written would fail the comparison.
        unsigned char out[2] = {0xEE, 0xEE};
        int n = kbd_translate(c.key, c.mod, out);
        // Must stop the test on a mismatch, as n bounds the reads of both two-byte arrays below.
        ASSERT_EQ(n, c.n) << c.name;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(out[i], c.bytes[i]) << c.name << " byte " << i;
    }
}

TEST(KeyTranslation, EveryLetterInBothCases)
{
    // SDL's letter codes follow each other as in ASCII, so adding i to SDLK_a reaches every
    // letter.
    for (int i = 0; i < 26; ++i) {
        unsigned char out[2];
        ASSERT_EQ(kbd_translate(SDLK_a + i, 0, out), 1);
        EXPECT_EQ(out[0], 'a' + i);
        ASSERT_EQ(kbd_translate(SDLK_a + i, KMOD_SHIFT, out), 1);
        EXPECT_EQ(out[0], 'A' + i);
    }
}

} // namespace
