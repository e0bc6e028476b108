// The text sink of decompressed and piped input: its look at the first line
// and its limit.
#include "test_support.h"

#include "platform/decompress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace
{

// What a sink of the given limit keeps of text handed to it in pieces of
// step bytes, and how it ends.
std::pair<std::string, text_sink::state> sink_of(const std::string &text, long long limit,
                                                 size_t step)
{
    const std::string dir = make_temp_dir();
    const std::string file = dir + "/text";
    write_file(file, "");
    text_sink sink;
    sink.fd = ::open(file.c_str(), O_WRONLY);
    sink.limit = limit;
    for (size_t at = 0; at < text.size(); at += step)
        if (!text_put(&sink, text.data() + at, std::min(step, text.size() - at)))
            break;
    ::close(sink.fd);
    const std::string kept = read_file(file);
    std::filesystem::remove_all(dir);
    return {kept, sink.now};
}

TEST(TextSink, StopsAtAFirstLineThatIsNoCompactLine)
{
    using st = text_sink::state;
    const struct {
        std::string text;
        long long limit;
        std::string kept;
        st now;
    } cases[] = {
        {"COMPACT\nSVS 1:\n", 100, "COMPACT\nSVS 1:\n", st::taking},
        {"COMPACT\r\nSVS 1:\n", 100, "COMPACT\r\nSVS 1:\n", st::taking},
        {"COM\rPACT\nx", 100, "COM\rPACT\nx", st::taking}, // the reader drops a CR anywhere
        {"COMPACT", 100, "COMPACT", st::taking},           // may still go on
        {"COMPACX\n....", 100, "COMPACX", st::not_compact},
        {"COMPACTS\n", 100, "COMPACTS", st::not_compact},
        // The newer formats' first lines, and what cannot be one of them.
        {"COMPACT2\nT_SAMP 30\n", 100, "COMPACT2\nT_SAMP 30\n", st::taking},
        {"COMPACT3\r\nGPS_START_TIME\n", 100, "COMPACT3\r\nGPS_START_TIME\n", st::taking},
        {"COMPACT4\n", 100, "COMPACT4", st::not_compact},
        {"COMPACT22\n", 100, "COMPACT22", st::not_compact},
        {"COMPACT\n2\n", 100, "COMPACT\n2\n", st::taking},
        {"\nCOMPACT\n", 100, "\n", st::not_compact},
        {std::string(10, '\0'), 100, std::string(1, '\0'), st::not_compact},
        {"COMPACT\n" + std::string(100, '1'), 100, "", st::too_large},
    };
    for (const auto &c : cases) {
        for (size_t step : {size_t(1), size_t(3), size_t(4096)}) {
            SCOPED_TRACE(testing::PrintToString(c.text) + " in pieces of " + std::to_string(step));
            const auto [kept, now] = sink_of(c.text, c.limit, step);
            EXPECT_EQ(now, c.now);
            if (c.now != st::too_large) {
                EXPECT_EQ(kept, c.kept);
            } else {
                EXPECT_LE(kept.size(), size_t(c.limit)) << "past the limit";
            }
        }
    }
}

} // namespace
