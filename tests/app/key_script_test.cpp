// --keys TEXT: characters and key names as key bytes, bad names reported.
#include "app/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using bytes = std::vector<unsigned char>;

// Each case goes through app_parse_keys with standard output captured, and both the bytes and the
// messages are compared. A known name becomes two bytes, 0 and a scan code, so {Right} gives 0,
// 77. A doubled opening brace gives one brace, and a closing brace outside a name stands for
// itself, so "{{}" gives '{' and '}'.
TEST(KeyScript, TextBecomesKeyBytes)
{
    struct {
        const char *text;
        bytes want;
        const char *out; // what is reported on standard output
    } cases[] = {
        {"", {}, ""},
        {"NN+D>D", {'N', 'N', '+', 'D', '>', 'D'}, ""},
        {"{Right}{Left}{Up}{Down}", {0, 77, 0, 75, 0, 72, 0, 80}, ""},
        {"{home}{END}", {0, 71, 0, 79}, ""}, // names in any case
        {"{{N", {'{', 'N'}, ""},
        {"a}b", {'a', '}', 'b'}, ""},
        {"{{}", {'{', '}'}, ""},
        {"N{Foo}+", {'N', '+'}, "--keys: unknown key name {Foo}, ignored\n"},
        {"{}D", {'D'}, "--keys: unknown key name {}, ignored\n"},
        {"{F1}{Rightt}q",
         {'q'},
         "--keys: unknown key name {F1}, ignored\n--keys: unknown key name {Rightt}, ignored\n"},
        {"D{Home", {'D'}, "--keys: no closing brace after {Home, ignored\n"},
        {"\x01 \xe9", {1, ' ', 0xe9}, ""}, // any byte is a key press
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStdout();
        const bytes got = app_parse_keys(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(got, c.want);
    }
}

// The 0 in the middle is data, the first half of an extended key, so it must not end the script.
// The end has its own value, KEY_END, and reading on past it keeps giving KEY_END.
TEST(KeyScript, SourceGivesEveryByteThenTheEnd)
{
    key_script_source script;
    key_script_init(&script, {'n', 0, 77});
    const key_source &s = script.source;
    s.wait(s.context); // never blocks
    EXPECT_EQ(s.read(s.context), 'n');
    EXPECT_EQ(s.read(s.context), 0);
    EXPECT_EQ(s.read(s.context), 77);
    EXPECT_EQ(s.read(s.context), KEY_END);
    EXPECT_EQ(s.read(s.context), KEY_END);
}

} // namespace
