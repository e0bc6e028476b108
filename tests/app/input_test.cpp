// Data files that are compressed (gzip, zstd) or come through a pipe: every
// output equals that of the plain file, and damaged data is reported and
// skipped like a file that cannot be opened.
#include "packed_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>
#include <zstd.h>

namespace
{

// A skippable frame (magic 0x184d2a5? and a 4-byte length) before the
// data, as writers that compress in parallel put one at the start.
std::string skippable_then(const std::string &packed)
{
    // The length 12 is passed because the literal holds NUL bytes: built from the bare literal,
    // the string would end after its fifth byte. The length field reads 4, least significant byte
    // first, and so covers the four bytes of "size"; change one and the other must follow.
    return std::string("\x5a\x2a\x4d\x18\x04\x00\x00\x00size", 12) + packed;
}

// Two members or frames, one after the other, make one text.
std::string halves(std::string (*pack)(const std::string &), const std::string &text)
{
    // An odd size gives the second part the extra byte: 5 bytes split into 2 and 3. The cut may
    // fall inside a line, so a reader has to join the two parts without a break.
    const size_t half = text.size() / 2;
    return pack(text.substr(0, half)) + pack(text.substr(half));
}

std::vector<std::string> args_with(const std::string &bin, const std::vector<std::string> &args)
{
    std::vector<std::string> all = {bin};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// Everything one run leaves: both streams, the status and the dump file.
struct outputs {
    // The dump is kept as text, empty when the run left none; the second program is judged by its
    // own result, since it draws nothing here.
    program_result run;
    std::string dump;
    program_result inspect;
};

// How the data reaches the programs, always under the name "in".
enum class route { file, dev_stdin, substitution, fifo };

struct input_fixture : testing::Test {
    std::string dir = make_temp_dir();
    std::string plain = read_file(source_path("examples/day30s.cmp"));

    // A command line for one program reading "in" by the route, the data
    // coming from the file source.
    std::vector<std::string> command(route how, const std::string &bin,
                                     const std::vector<std::string> &args,
                                     const std::string &source)
    {
        // With exec the program takes the place of the shell, so the status that comes back is the
        // program's own. Words are put between single quotes and must not hold one themselves. The
        // name "in" is relative and comes last, after the options.
        std::string exec = "exec";
        for (const std::string &word : args_with(bin, args))
            exec.append(" '").append(word).append("'");
        exec += " in";
        std::string cat = "cat '";
        cat.append(source).append("'");
        std::string line;
        switch (how) {
        case route::file:
            line = exec;
            break;
        case route::dev_stdin:
            line.append(cat).append(" | ").append(exec);
            break;
        case route::substitution:
            // The shell picks the descriptor of a process substitution itself; the redirection
            // moves it to number 3, so that the link to /dev/fd/3 can be made before the command
            // runs.
            line.append(exec).append(" 3< <(").append(cat).append(")");
            break;
        case route::fifo:
            // Opening a named pipe for writing blocks until a reader opens it. In the foreground
            // cat would wait for ever, as the program is started after it.
            line.append(cat).append(" > in & ").append(exec);
            break;
        }
        // Process substitution is bash syntax, which a plain sh need not know.
        return {"/bin/bash", "-c", line};
    }

    // Makes "in" what the route needs. The old "in" goes first: symlink and mkfifo fail on a name
    // that exists, and a plain write would follow a leftover link. On the first call there is
    // nothing to remove, so the result of unlink is not looked at. ASSERT_EQ needs a function that
    // returns void.
    void place(route how, const std::string &source_bytes)
    {
        ::unlink((dir + "/in").c_str());
        write_file(dir + "/source", source_bytes);
        // Here the program opens the bytes directly and cat is not used; the other routes leave a
        // link or a pipe that holds no data until the command line feeds it.
        if (how == route::file)
            write_file(dir + "/in", source_bytes);
        else if (how == route::dev_stdin)
            ASSERT_EQ(::symlink("/dev/stdin", (dir + "/in").c_str()), 0);
        else if (how == route::substitution)
            ASSERT_EQ(::symlink("/dev/fd/3", (dir + "/in").c_str()), 0);
        else
            ASSERT_EQ(::mkfifo((dir + "/in").c_str(), 0644), 0);
    }

    // Runs both programs on the same bytes by the same route. Only the drawing program gets the
    // three fixed options; the caller's options go to both.
    outputs run(route how, const std::string &bytes, const std::vector<std::string> &args)
    {
        outputs o;
        const std::map<std::string, std::string> env = {{"DISPLAY", "\x01unset"},
                                                        {"SVPLOT_ADAPTER", "\x01unset"}};
        place(how, bytes);
        std::vector<std::string> draw = {"-QUIT", "-DUMP", "-RMPS"};
        draw.insert(draw.end(), args.begin(), args.end());
        o.run = run_program(command(how, svplot_bin(), draw, dir + "/source"), dir, env);
        o.dump = file_exists(dir + "/morlen.ps") ? read_file(dir + "/morlen.ps") : "";
        // The second program starts from a fresh "in", whatever the first one did with its link or
        // pipe.
        place(how, bytes);
        o.inspect = run_program(command(how, inspect_bin(), args, dir + "/source"), dir, env);
        return o;
    }
};

TEST_F(input_fixture, CompressedAndPipedDataGiveThePlainFilesOutputs)
{
    const std::vector<std::vector<std::string>> option_sets = {
        {}, {"-S", "3"}, {"-D", "2"}, {"-s", "4", "-d", "3", "-MONO", "-ALL"}};
    // The packed forms are built once and serve all option sets. With 4 sets, and 11 inputs plus
    // the plain reference in each, the test calls run 48 times and starts 96 programs.
    const struct {
        const char *name;
        route how;
        std::string bytes;
    } inputs[] = {
        {"gzip", route::file, gzip_of(plain)},
        {"gzip, two members", route::file, halves(gzip_of, plain)},
        {"zstd", route::file, zstd_of(plain)},
        {"zstd, two frames", route::file, halves(zstd_of, plain)},
        {"zstd after a skippable frame", route::file, skippable_then(zstd_of(plain))},
        {"process substitution, zstd after a skippable frame", route::substitution,
         skippable_then(zstd_of(plain))},
        {"/dev/stdin", route::dev_stdin, plain},
        {"/dev/stdin, gzip", route::dev_stdin, gzip_of(plain)},
        {"process substitution", route::substitution, plain},
        {"process substitution, zstd", route::substitution, zstd_of(plain)},
        {"named pipe", route::fifo, plain},
    };
    for (const auto &options : option_sets) {
        const outputs want = run(route::file, plain, options);
        // The reference has to succeed and leave a dump; otherwise two runs that fail alike would
        // compare equal and the test would pass.
        ASSERT_EQ(want.run.status, 0) << want.run.out;
        ASSERT_EQ(want.inspect.status, 0);
        ASSERT_FALSE(want.dump.empty());
        for (const auto &in : inputs) {
            SCOPED_TRACE(std::string(in.name) + " " + testing::PrintToString(options));
            const outputs got = run(in.how, in.bytes, options);
            EXPECT_EQ(got.run.status, want.run.status);
            EXPECT_EQ(got.run.out, want.run.out);
            EXPECT_EQ(got.run.err, want.run.err);
            // Compared with == inside EXPECT_TRUE, so that a difference does not print two whole
            // PostScript files.
            EXPECT_TRUE(got.dump == want.dump) << "morlen.ps differs";
            EXPECT_EQ(got.inspect.status, want.inspect.status);
            EXPECT_TRUE(got.inspect.out == want.inspect.out) << "svplot-inspect JSON differs";
            EXPECT_EQ(got.inspect.err, want.inspect.err);
        }
    }
}

TEST_F(input_fixture, DamagedCompressedFilesAreReportedAndSkipped)
{
    const std::string small = "COMPACT\nSVS 5: 12:\n2 1 2\n1.25 a-0.50\n-1\n1.30 2\nEND\n";
    const std::string gz = gzip_of(plain), zs = zstd_of(plain);
    // Takes its text by value, so gz and zs stay whole for the other cases. Counting from the end
    // starts at 1 for the last byte. A gzip stream ends with 4 bytes of CRC and 4 of length: 8
    // hits the first CRC byte and 1 the last length byte. The exclusive or with a value other than
    // zero is sure to change the byte.
    auto flipped = [](std::string s, size_t from_end) {
        s[s.size() - from_end] = static_cast<char>(s[s.size() - from_end] ^ 0x55);
        return s;
    };
    const struct {
        const char *name;
        std::string bytes;
        const char *kind;
    } cases[] = {
        {"gzip cut in the middle", gz.substr(0, gz.size() / 2), "gzip"},
        {"gzip without its trailer", gz.substr(0, gz.size() - 8), "gzip"},
        {"gzip with a wrong CRC", flipped(gz, 8), "gzip"},
        {"gzip with a wrong length", flipped(gz, 1), "gzip"},
        {"gzip with garbage after it", gz + "garbage", "gzip"},
        {"gzip magic alone", "\x1f\x8b", "gzip"},
        {"zstd cut in the middle", zs.substr(0, zs.size() / 2), "zstd"},
        {"zstd with a wrong check sum", flipped(zs, 1), "zstd"},
        {"zstd magic alone", "\x28\xb5\x2f\xfd", "zstd"},
    };
    write_file(dir + "/good.cmp", small);
    // The good file's run without company gives the expected output for the runs that name a
    // damaged file before it.
    const program_result alone = run_program({svplot_bin(), "-QUIT", "good.cmp"}, dir);
    ASSERT_EQ(alone.status, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir + "/bad.cmp", c.bytes);
        const std::string message = std::string("Could not decompress file 'bad.cmp': its ") +
                                    c.kind + " data is corrupt or cut short\n";
        program_result r = run_program({svplot_bin(), "-QUIT", "bad.cmp", "good.cmp"}, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, alone.out); // nothing of the damaged file on standard output
        EXPECT_EQ(r.err, message + alone.err);
        // With no good file left to plot, the same damage now ends in a failing status, and the
        // message on standard error stays the same.
        r = run_program({svplot_bin(), "-QUIT", "bad.cmp"}, dir);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "No files to plot\nVersion date: 12/11/97\n");
        EXPECT_EQ(r.err, message);
    }
    // Through a pipe, under the name given.
    const program_result r =
        run_program({svplot_bin(), "-QUIT", "/dev/stdin"}, dir, {}, 60, gz.substr(0, 1000));
    // The first 1000 bytes keep the gzip magic, so the data is still taken for gzip and then found
    // to be cut short.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Could not decompress file '/dev/stdin': its gzip data is corrupt or cut "
                     "short\n");
}

// A text that does not fit where it is kept in memory ends the run as memory
// running out does. The limit on file sizes, with its signal ignored, makes
// the memory file refuse the text past 100 KiB.
TEST_F(input_fixture, TextThatDoesNotFitEndsTheRun)
{
    // This file fits below the limit. Named before big.gz, it shows that running out of room ends
    // the run even when a readable file is at hand, unlike damaged data, which is skipped.
    write_file(dir + "/good.cmp", "COMPACT\nSVS 5:\n1 1\n5\nEND\n");
    write_file(dir + "/big.gz", gzip_of(plain));
    write_file(dir + "/big.cmp", plain);
    for (const char *line :
         {"exec \"$0\" -QUIT good.cmp big.gz", "cat big.cmp | exec \"$0\" -QUIT /dev/stdin",
          "cat big.gz | exec \"$0\" -QUIT /dev/stdin"}) {
        SCOPED_TRACE(line);
        // The word after the command string becomes "$0", which hands over the program's path
        // without quoting it. An ignored signal stays ignored across exec, so a write past 100 *
        // 1024 bytes fails with an error instead of killing the program. The test's own files were
        // written outside this shell and its limit.
        const program_result r = run_program(
            {"/bin/bash", "-c", std::string("trap '' XFSZ; ulimit -f 100; ") + line, svplot_bin()},
            dir);
        EXPECT_EQ(r.status, 255);
        // The message is 42 characters long, and only the end of the stream is compared, so other
        // text may come before it. A shorter stream is taken whole, because the unsigned
        // subtraction would wrap and substr would throw.
        EXPECT_EQ(r.err.substr(r.err.size() < 42 ? 0 : r.err.size() - 42),
                  "Memory allocation error, can not continue\n");
        EXPECT_EQ(r.out.find("Adapter"), std::string::npos);
    }
}

// A compressed text that is not COMPACT, and an empty pipe, keep the
// messages of the plain cases.
TEST_F(input_fixture, CompressedAndPipedTextsKeepTheReadersMessages)
{
    // Here out is just the part before the closing lines that all cases share. An empty text
    // packed as zstd is still a file with bytes in it, so it opens and the reader complains about
    // its first line; a pipe without a byte counts as a file that cannot be opened.
    const struct {
        std::string bytes;
        bool piped;
        std::string out;
        std::string err;
    } cases[] = {
        {gzip_of("compact\n"), false,
         "Will now load file in\nFile is not COMPACT format, can not read\nFile: in\n", ""},
        {zstd_of(""), false, "Will now load file in\nFirst line of data file is empty!\nFile: in\n",
         ""},
        {"", true, "", "Could not open file '/dev/stdin'\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out + c.err);
        write_file(dir + "/in", c.bytes);
        const program_result r =
            c.piped
                ? run_program(
                      {"/bin/bash", "-c", "true | exec \"$0\" -QUIT /dev/stdin", svplot_bin()}, dir)
                : run_program({svplot_bin(), "-QUIT", "in"}, dir);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, c.out + "No files to plot\nVersion date: 12/11/97\n");
        EXPECT_EQ(r.err, c.err);
    }
}

} // namespace
