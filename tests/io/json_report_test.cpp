// svplot-inspect as a whole program: file loading as svplot does it, the
// loading messages on standard error and the loaded data as JSON.
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// A small JSON reader for checking the document: numbers, strings (with
// their escapes decoded to bytes), arrays, objects, null.
struct json {
    // A new json is null, and the parser leaves it so for the word null; a default-built value and
    // a parsed null look the same.
    enum kind { null, number, string, array, object } type = null;
    double num = 0;
    std::string str;
    std::vector<json> items;
    std::map<std::string, json> fields;

    // Looks a field up without throwing: a missing key, or a value that is not an object, gives
    // one shared null whose num is 0 and whose str is empty. Chained lookups such as
    // f["time"]["date"] therefore work on absent fields, but a comparison with 0, "" or null does
    // not prove that the field exists; fields.count does.
    const json &operator[](const std::string &key) const
    {
        static const json none;
        auto it = fields.find(key);
        return it == fields.end() ? none : it->second;
    }
    // An index past the end throws std::out_of_range instead of giving a null as the key lookup
    // does, so tests that depend on a length assert the size first.
    const json &operator[](size_t i) const
    {
        return items.at(i);
    }
};

// Recursive descent over one string: value() reads any kind of value and calls itself for members
// and elements, text() reads strings, and both move the shared cursor i. Errors are recorded in ok
// and not thrown, and the loops stop once it is false.
struct json_parser {
    // A reference, so the parsed string must outlive the parser.
    const std::string &s;
    size_t i = 0;
    bool ok = true;

    void blank()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\t' || s[i] == '\r'))
            ++i;
    }
    // Leading blanks are consumed even when c is not found, but the character that failed to match
    // stays, so a caller can try another one at the same place.
    bool eat(char c)
    {
        blank();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    // Reads a quoted string, as a value or as an object key, and returns its decoded bytes. On a
    // malformed string it clears ok and returns what it had decoded up to then.
    std::string text()
    {
        std::string out;
        if (!eat('"')) {
            ok = false;
            return out;
        }
        while (ok && i < s.size() && s[i] != '"') {
            // Taken as unsigned so that bytes from 0x80 up, as in UTF-8 text, do not turn negative
            // and fail the control character check below.
            const unsigned char c = static_cast<unsigned char>(s[i++]);
            if (c < 0x20) {
                ok = false;
            } else if (c != '\\') {
                out += static_cast<char>(c);
            } else if (i < s.size()) {
                const char e = s[i++];
                // The two strings run in parallel: the position of the escape letter in the first
                // selects the byte in the second. For \n, the letter n is at index 5, where the
                // second string holds the line feed.
                const std::string simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
                if (e == 'u' && i + 4 <= s.size()) {
                    const unsigned v =
                        static_cast<unsigned>(std::stoul(s.substr(i, 4), nullptr, 16));
                    i += 4;
                    if (v > 0xff)
                        ok = false; // not written by the tool
                    out += static_cast<char>(v);
                } else if (simple.find(e) != std::string::npos) {
                    out += meaning[simple.find(e)];
                } else {
                    ok = false;
                }
            }
        }
        // The loop also ends when the input runs out, so an unterminated string is caught here by
        // the missing quote.
        ok = ok && eat('"');
        return out;
    }
    // Chooses the kind by the first character after blanks; whatever is not an object, array,
    // string or null is tried as a number. Input that ends where a value is due clears ok.
    json value()
    {
        json v;
        blank();
        if (i >= s.size()) {
            ok = false;
        } else if (s[i] == '{') {
            v.type = json::object;
            ++i;
            // The empty object is handled before the loop, which expects a key at once. After a
            // comma the loop again demands a key, so a trailing comma is an error.
            if (!eat('}')) {
                do {
                    const std::string key = text();
                    ok = ok && eat(':');
                    // A repeated key overwrites the earlier value, so duplicates in a document go
                    // unnoticed here.
                    v.fields[key] = value();
                } while (ok && eat(','));
                ok = ok && eat('}');
            }
        } else if (s[i] == '[') {
            v.type = json::array;
            ++i;
            // As with objects, [] is taken first; otherwise value() would meet the closing bracket
            // and fail to read a number from it.
            if (!eat(']')) {
                do
                    v.items.push_back(value());
                while (ok && eat(','));
                ok = ok && eat(']');
            }
        } else if (s[i] == '"') {
            v.type = json::string;
            v.str = text();
        } else if (s.compare(i, 4, "null") == 0) {
            // Only the cursor moves: v.type is null from the start.
            i += 4;
        } else {
            v.type = json::number;
            char *end = nullptr;
            v.num = std::strtod(s.c_str() + i, &end);
            // strtod leaves end at the start when it can read no number, which is how words such
            // as true, and stray punctuation, are refused.
            ok = end != s.c_str() + i;
            i = static_cast<size_t>(end - s.c_str());
        }
        return v;
    }
};

// Parses s as exactly one document. *ok is true only if the value was well formed and nothing but
// blanks follows it; an empty string gives false and a null value.
json parse(const std::string &s, bool *ok)
{
    json_parser p{s};
    json v = p.value();
    p.blank();
    *ok = p.ok && p.i == s.size();
    return v;
}

// Two SVs over two records. The first record lists columns 1 and 2, -1 repeats that list, and the
// later 0 lists none. The a before -0.50 is a mark on SV 12's first value, and the * stands for
// its missing second value.
const char *const small_file = "COMPACT\nSOME HEADER TEXT\nSVS 5: 12:\n2 1 2\n 1.25 a-0.50\n-1\n"
                               "1.30 *\n0\nEND\n";

// Compared as a whole, so wording, order and the blank line all count. SV 12 is counted with 2
// points although one of its two values is a *, which makes the total 4; the one flag is the mark
// a.
const std::string small_messages = "Will now load file a.cmp\n"
                                   "2 SV's found\n"
                                   "Will now count data points in file\n"
                                   "*'s in data! sv 1\n"
                                   "2 points (2 allocated) and 0 flags for SV5\n"
                                   "2 points (2 allocated) and 1 flags for SV12\n"
                                   "\n"
                                   "4 points (4 allocated) and 1 flags\n"
                                   "Will now read data points into memory\n"
                                   "Finished reading data\n"
                                   "Autoscaling data\n";

// One run of the tool and its parsed output. ok tells whether standard output was valid JSON and
// is independent of the exit status in run.
struct inspected {
    program_result run;
    json doc;
    bool ok = false;
};

// Runs the tool with dir as its working directory, so tests can pass bare file names and expect
// the same names in messages and in file_name. The output is parsed even after a failed run; the
// caller checks status and ok.
inspected inspect(const std::string &dir, const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {inspect_bin()};
    argv.insert(argv.end(), args.begin(), args.end());
    inspected r;
    r.run = run_program(argv, dir);
    r.doc = parse(r.run.out, &r.ok);
    return r;
}

TEST(Inspect, SmallFileAsJsonWithMessagesOnStandardError)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/a.cmp", small_file);
    const inspected r = inspect(dir, {"a.cmp"});
    ASSERT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.err, small_messages);
    ASSERT_TRUE(r.ok) << r.run.out;
    const json &f = r.doc["files"][0];
    EXPECT_EQ(r.doc["files"].items.size(), 1u);
    EXPECT_EQ(f["file_name"].str, "a.cmp");
    EXPECT_EQ(f["sv_count"].num, 2);
    EXPECT_EQ(f["smooth_count"].num, 1);
    // Without -all, the first SV is the current one and the only trace switched on, as the two
    // checks of "on" below confirm.
    EXPECT_EQ(f["cur_sv"].num, 0);
    const json &t0 = f["traces"][0], &t1 = f["traces"][1];
    EXPECT_EQ(t0["sv_number"].num, 5);
    EXPECT_EQ(t0["on"].num, 1);
    EXPECT_EQ(t1["on"].num, 0);
    EXPECT_EQ(t0["n_points"].num, 2);
    // Epochs start at the number that opens the first record, here the 2 of "2 1 2", so the second
    // record is epoch 3.
    EXPECT_EQ(t0["x"][1].num, 3);
    // The document holds 1.3, which as a double differs from 1.30f widened to double; narrowing
    // first makes the comparison exact. Values such as -0.5 are exact in binary and need no cast.
    EXPECT_EQ(static_cast<float>(t0["y"][1].num), 1.30f);
    EXPECT_EQ(t1["y"][0].num, -0.5);
    ASSERT_EQ(t1["marks"].items.size(), 1u);
    EXPECT_EQ(t1["marks"][0]["point_index"].num, 0);
    EXPECT_EQ(t1["marks"][0]["mark_char"].str, "a");
    EXPECT_EQ(f["x_axis"]["title"].str, "TIME");
    EXPECT_EQ(f["y_axis"]["title"].str, "DISTANCE");
    // The -0.5 belongs to SV 12, which is switched off: the box covers the traces that are off
    // too.
    EXPECT_EQ(f["data_box"]["y_low"].num, -0.5);
    // Shortest float texts: 1.3 rather than the double's 1.2999999523.
    EXPECT_NE(r.run.out.find("\"y\": [1.25, 1.3]"), std::string::npos) << r.run.out;
}

TEST(Inspect, FilePassSkipsOptionValuesAndKeepsOrder)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/a.cmp", "COMPACT\nSVS 1:\n1 1\n1\n");
    write_file(dir + "/b.cmp", "COMPACT\nSVS 2:\n1 1\n2\n");
    write_file(dir + "/bad.cmp", "not compact\n");
    // A readable data file named like the value of -s below. If that value were taken for a file
    // name, it would load and both the file count and the message check would fail.
    write_file(dir + "/3", "COMPACT\nSVS 3:\n1 1\n3\n");
    mkdir((dir + "/folder").c_str(), 0755);
    const inspected r =
        inspect(dir, {"b.cmp", "-s", "3", "missing.cmp", "bad.cmp", "folder", "a.cmp"});
    // Names that can not be loaded do not fail the run as long as some file does load.
    ASSERT_EQ(r.run.status, 0);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.doc["files"].items.size(), 2u);
    EXPECT_EQ(r.doc["files"][0]["file_name"].str, "b.cmp");
    EXPECT_EQ(r.doc["files"][1]["file_name"].str, "a.cmp");
    EXPECT_EQ(r.doc["files"][1]["smooth_count"].num, 3);
    EXPECT_EQ(r.run.err.find("file 3"), std::string::npos);
    // The smoothing message comes before the first loading message although -s follows b.cmp on
    // the command line, so options are handled before any file is read.
    EXPECT_NE(r.run.err.find("Smoothing: Averaging every 3 points\nWill now load file b.cmp\n"),
              std::string::npos);
    EXPECT_NE(r.run.err.find("Could not open file 'missing.cmp'\n"), std::string::npos);
    // One unbroken piece of text, which also fixes the order: messages follow the order of the
    // arguments. The folder is reported like a file that can not be opened, without a loading
    // line.
    EXPECT_NE(r.run.err.find("Will now load file bad.cmp\nFile is not COMPACT format, can not "
                             "read\nFile: bad.cmp\nCould not open file 'folder'\n"
                             "Will now load file a.cmp\n"),
              std::string::npos);
    EXPECT_EQ(r.run.err.find("load file folder"), std::string::npos);
}

TEST(Inspect, NothingToPlotEndsWithStatus255AndNoJson)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/bad.cmp", "COMPACT\n");
    // Each case leaves no loaded file by another way: no arguments, options only, a file that does
    // not exist, and a file with a COMPACT line but neither an EPOCH nor an SVS line.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "No files to plot\nVersion date: 12/11/97\n"},
        {{"-QUIT", "-d", "2"},
         "Decimating: Taking every 2 points\nNo files to plot\nVersion date: 12/11/97\n"},
        {{"none.cmp"},
         "Could not open file 'none.cmp'\nNo files to plot\nVersion date: 12/11/97\n"},
        {{"bad.cmp"},
         "Will now load file bad.cmp\nNo EPOCH or SVS line\nFile: bad.cmp\n"
         "No files to plot\nVersion date: 12/11/97\n"},
    };
    for (const auto &c : cases) {
        // r.ok is not looked at: the output is expected to be empty, which parse() counts as a
        // failure.
        const inspected r = inspect(dir, c.args);
        EXPECT_EQ(r.run.status, 255);
        EXPECT_EQ(r.run.out, "");
        EXPECT_EQ(r.run.err, c.err);
    }
}

TEST(Inspect, AllSwitchesEveryTraceOnAndYTogetherSharesTheRange)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/a.cmp", "COMPACT\nSVS 1: 2:\n2 1 2\n0 1\n");
    // The -2 and 0.5 are values, while the -1 between them repeats the SV list. Alone this file
    // would span -2 to 0.5 and a.cmp 0 to 1; together both boxes must give -2 to 1, the low end
    // from one file and the high end from the other.
    write_file(dir + "/b.cmp", "COMPACT\nSVS 1:\n1 1\n-2\n-1\n0.5\n");
    const inspected r = inspect(dir, {"-all", "-ytogether", "a.cmp", "b.cmp"});
    ASSERT_EQ(r.run.status, 0);
    ASSERT_TRUE(r.ok);
    for (size_t f = 0; f < 2; ++f) {
        const json &file = r.doc["files"][f];
        for (const json &t : file["traces"].items)
            EXPECT_EQ(t["on"].num, 1);
        EXPECT_EQ(file["data_box"]["y_low"].num, -2);
        EXPECT_EQ(file["data_box"]["y_high"].num, 1);
    }
}

TEST(Inspect, TextsAreValidJson)
{
    const std::string dir = make_temp_dir();
    const std::string odd_name =
        "q\"u\\o\tt\xff\xc3\xa9.cmp"; // quote, backslash, tab, stray byte, é
    // The literal is split after \xe9 because the 1 that follows is a hex digit and would be read
    // as part of the escape. In the data, a mark may stand before or after its value: the second
    // SV's 2 has a quote before it and a backslash after it. 1e39 is beyond the range of a float.
    write_file(dir + "/" + odd_name, "COMPACT\nSVS 1: 2: 3:\n3 1 2 3\n\xe9"
                                     "1 \"2\\ 1e39\n");
    const inspected r = inspect(dir, {odd_name});
    ASSERT_EQ(r.run.status, 0);
    ASSERT_TRUE(r.ok) << r.run.out;
    const json &f = r.doc["files"][0];
    // Holds only if each escape decodes to the byte that was in the name, the stray 0xff included.
    EXPECT_EQ(f["file_name"].str, odd_name);
    EXPECT_NE(r.run.out.find("\\u00ff\xc3\xa9.cmp"), std::string::npos); // é stays UTF-8
    EXPECT_EQ(f["traces"][0]["marks"][0]["mark_char"].str, "\xe9");
    // The raw output is searched as well, since the decoded string would be the same if the byte
    // had been written unescaped, which is not valid UTF-8.
    EXPECT_NE(r.run.out.find("\"mark_char\": \"\\u00e9\""), std::string::npos);
    EXPECT_EQ(f["traces"][1]["marks"][0]["mark_char"].str, "\"");
    EXPECT_EQ(f["traces"][1]["marks"][1]["mark_char"].str, "\\");
    EXPECT_EQ(f["traces"][2]["y"][0].type, json::null); // an infinity
}

TEST(Inspect, NumbersAreShortestFloatTexts)
{
    const std::string dir = make_temp_dir();
    // The opening 100000 is the first epoch, so the points are at 100000 and 100001. The first is
    // shorter as 1e+05; the second has no shorter exponent form and stays in digits.
    write_file(dir + "/big.cmp", "COMPACT\nSVS 1:\n100000 1\n0.1\n-1\n123456\n");
    // The record opened by -10 sets the first epoch and has no SVs; the next record, with the only
    // value, is therefore epoch -9.
    write_file(dir + "/neg.cmp", "COMPACT\nSVS 1:\n-10\n1 1\n-2.5e-3\n");
    const inspected r = inspect(dir, {"big.cmp", "neg.cmp"});
    ASSERT_EQ(r.run.status, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.run.out.find("\"x\": [1e+05, 100001], \"y\": [0.1, 123456]"), std::string::npos)
        << r.run.out;
    EXPECT_NE(r.run.out.find("\"x\": [-9], \"y\": [-0.0025]"), std::string::npos) << r.run.out;
}

TEST(Inspect, ManyFilesEachClosedAfterLoading)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/a.cmp", "COMPACT\nSVS 1:\n1 1\n1\n");
    // More files than the 1024 descriptors a process may commonly hold open, so keeping each file
    // open would end in "Could not open" messages. The one name repeated also shows that
    // duplicates are loaded each time and not merged.
    std::vector<std::string> args(1100, "a.cmp");
    const inspected r = inspect(dir, args);
    ASSERT_EQ(r.run.status, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.doc["files"].items.size(), 1100u);
    EXPECT_EQ(r.run.err.find("Could not open"), std::string::npos);
}

TEST(Inspect, LongPathShownWhole)
{
    const std::string dir = make_temp_dir();
    std::string sub = dir;
    std::string relative;
    // Builds three nested folders with names of 90 characters, each made before the next because
    // mkdir does not create parents. sub is the full path for mkdir, relative the one given to the
    // tool.
    for (int i = 0; i < 3; ++i) {
        const std::string part(90, static_cast<char>('a' + i));
        sub += "/" + part;
        relative += (i ? "/" : "") + part;
        mkdir(sub.c_str(), 0755);
    }
    relative += "/x.cmp";
    write_file(dir + "/" + relative, "COMPACT\nSVS 1:\n1 1\n1\n");
    // Guards the test's own set-up: three names of 90, two slashes and "/x.cmp" make 278
    // characters.
    ASSERT_GT(relative.size(), 243u);
    const inspected r = inspect(dir, {relative});
    ASSERT_EQ(r.run.status, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.doc["files"][0]["file_name"].str, relative);
}

// Two SVs whose SV line gives labels; the second has a missing value with
// a mark on epoch 3 and another, after its last point, on epoch 5.
const char *const view_file = "COMPACT\n"
                              "SVS 05:G05 05:R05\n"
                              "2 1 2\n"
                              "1.0 2.0\n"
                              "-1\n"
                              "1.5 *q\n"
                              "-1\n"
                              "2.0 3.0\n"
                              "-1\n"
                              "2.5 r*\n"
                              "END\n";

TEST(Inspect, ViewOptionsAddTimeTicksLabelsBreaksAndMarksOfMissingValues)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/v.cmp", view_file);
    const inspected r =
        inspect(dir, {"--interval", "30", "--start", "06:00", "--gaps", "--labels", "v.cmp"});
    ASSERT_EQ(r.run.status, 0);
    ASSERT_TRUE(r.ok) << r.run.out;
    const json &f = r.doc["files"][0];
    // 06:00 is 6 x 3600 = 21600 seconds after midnight.
    EXPECT_EQ(f["time"]["start_s"].num, 21600);
    EXPECT_EQ(f["time"]["interval_s"].num, 30);
    // Epochs 2 to 5 are 06:00:00 to 06:01:30: a tick every 10 s.
    const json &ticks = f["x_ticks"];
    EXPECT_EQ(ticks["title"].str, "TIME [hh:mm:ss]");
    EXPECT_EQ(ticks["major_s"].num, 10);
    // Ticks without a label are left out. From 06:00:00 to 06:01:30 is 90 s, so a label every 10
    // s, with both ends, makes 10.
    std::vector<std::string> labels;
    for (const json &t : ticks["ticks"].items)
        if (t["label"].type == json::string)
            labels.push_back(t["label"].str);
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels.front(), "06:00:00");
    EXPECT_EQ(labels.back(), "06:01:30");
    EXPECT_EQ(ticks["ticks"][0]["epoch"].num, 2);

    const json &g = f["traces"][0], &q = f["traces"][1];
    EXPECT_EQ(g["label"].str, "G05");
    EXPECT_EQ(q["label"].str, "R05");
    EXPECT_EQ(g["n_points"].num, 4);
    // breaks lists the index of the first point of each segment, the trace's first point included:
    // the unbroken G05 has one entry. R05 has points at epochs 2 and 4 with a missing value
    // between, so it has two, 0 and 1.
    ASSERT_EQ(g["breaks"].items.size(), 1u);
    ASSERT_EQ(q["n_points"].num, 2);
    EXPECT_EQ(q["x"][1].num, 4);
    ASSERT_EQ(q["breaks"].items.size(), 2u);
    EXPECT_EQ(q["breaks"][1].num, 1);
    ASSERT_EQ(q["marks"].items.size(), 2u);
    // A mark on a missing value has no point of its own and takes the index of the next point: q,
    // on epoch 3, gets index 1, the point at epoch 4. The r on epoch 5 has no later point, so its
    // index is null and only the epoch places it.
    EXPECT_EQ(q["marks"][0]["point_index"].num, 1);
    EXPECT_EQ(q["marks"][0]["mark_char"].str, "q");
    EXPECT_EQ(q["marks"][1]["point_index"].type, json::null);
    EXPECT_EQ(q["marks"][1]["epoch"].num, 5);
    EXPECT_EQ(q["marks"][1]["mark_char"].str, "r");
}

TEST(Inspect, WithoutViewOptionsTheDocumentHasNoneOfTheirFields)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/v.cmp", view_file);
    const inspected plain = inspect(dir, {"v.cmp"});
    ASSERT_TRUE(plain.ok);
    // Searches the raw text for the quoted keys, which finds them at any depth of the document.
    for (const char *key : {"\"time\"", "\"x_ticks\"", "\"label\"", "\"breaks\""})
        EXPECT_EQ(plain.run.out.find(key), std::string::npos) << key;
    // Only --gaps: no time axis, so time and ticks are null.
    const inspected gaps = inspect(dir, {"--gaps", "v.cmp"});
    ASSERT_TRUE(gaps.ok);
    const json &f = gaps.doc["files"][0];
    // The count is needed because looking up an absent field also gives null: the field must be
    // there and hold null.
    EXPECT_EQ(f.fields.count("time"), 1u);
    EXPECT_EQ(f["time"].type, json::null);
    EXPECT_EQ(f["traces"][0]["label"].type, json::null);
}

TEST(Inspect, Compact2And3FilesGiveFormatGpsTimeNamesAndOneTimeRange)
{
    const std::string dir = make_temp_dir();
    // The SV list gives R 1 before G05, so the values of each record are in that order: 0.200,
    // marked S, is for R01 and 0.100 for G05. At 10 s the * leaves R01 without a value, hence its
    // 2 points.
    write_file(dir + "/a.m12", "COMPACT3\nGPS_START_TIME 2013  5 16 16 01 40.0000\n"
                               "     0.0000  2 R 1 G05\n 0.200S 0.100\n"
                               "    10.0000 -1\n * 0.110\n    40.0000 -1\n 0.3 0.120\n");
    // 16:02:00 of the same day; records 30 s apart.
    write_file(dir + "/b.sn1", "COMPACT2\nT_SAMP 30.0\nSTART_TIME_MJD 56428.668056\n"
                               "1 E11\n40.5\n-1\n41.5\n");
    write_file(dir + "/c.cmp", small_file);
    const inspected r = inspect(dir, {"a.m12", "b.sn1", "c.cmp", "--systems", "gre"});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    ASSERT_TRUE(r.ok) << r.run.out;
    const json &a = r.doc["files"][0], &b = r.doc["files"][1], &c = r.doc["files"][2];
    EXPECT_EQ(a["format"].str, "COMPACT3");
    EXPECT_EQ(b["format"].str, "COMPACT2");
    EXPECT_EQ(c.fields.count("format"), 0u); // a COMPACT file's document is as before
    EXPECT_EQ(c.fields.count("time"), 0u);
    EXPECT_EQ(a["time"]["scale"].str, "GPS");
    EXPECT_EQ(a["time"]["date"].str, "2013-05-16");
    // 16:01:40 is 16 x 3600 + 100 = 57700 s. For b.sn1 the day fraction 0.668056 is 57720.04 s,
    // expected as the whole second 57720.
    EXPECT_EQ(a["time"]["start_s"].num, 57700);
    EXPECT_EQ(a["time"]["interval_s"].num, 10);
    EXPECT_EQ(b["time"]["start_s"].num, 57720);
    EXPECT_EQ(b["time"]["interval_s"].num, 30);
    EXPECT_EQ(a["y_axis"]["title"].str, "MULTIPATH");
    EXPECT_EQ(b["y_axis"]["title"].str, "SNR");
    // G before R; x in seconds since the file's first record.
    const json &g = a["traces"][0], &q = a["traces"][1];
    EXPECT_EQ(g["name"].str, "G05");
    EXPECT_EQ(q["name"].str, "R01");
    EXPECT_EQ(g["x"][2].num, 40);
    // Points at 0, 10 and 40 s: the second segment starts at index 2, after the long step.
    ASSERT_EQ(g["breaks"].items.size(), 2u); // 30 s after 10 s is more than 1.5 x 10 s
    EXPECT_EQ(g["breaks"][1].num, 2);
    ASSERT_EQ(q["n_points"].num, 2);
    EXPECT_EQ(q["marks"][0]["mark_char"].str, "S");
    // One clock: the same time range in both panels, 16:01:40 to 16:02:30.
    EXPECT_EQ(a["data_box"]["x_low"].num, 0);
    EXPECT_EQ(a["data_box"]["x_high"].num, 50);
    // b.sn1 starts 20 s after a.m12, so the common range of 0 to 50 s in a.m12's own seconds is
    // -20 to 30 in those of b.sn1.
    EXPECT_EQ(b["data_box"]["x_low"].num, -20);
    EXPECT_EQ(b["data_box"]["x_high"].num, 30);
    EXPECT_EQ(a["x_ticks"]["title"].str, "TIME [hh:mm:ss] GPS 2013-05-16");
    EXPECT_EQ(a["x_ticks"]["ticks"].items.size(), b["x_ticks"]["ticks"].items.size());
}

TEST(Inspect, SystemsKeepOnlyTheirSvsAndAFileLeftEmptyIsSkipped)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/a.m12", "COMPACT3\nGPS_START_TIME 2013 5 16 0 0 0\n"
                               "0.0 3 G01 R02 C03\n1 2 3\n");
    write_file(dir + "/b.m12", "COMPACT3\nGPS_START_TIME 2013 5 16 0 0 0\n0.0 1 E01\n1\n");
    // The letters select systems but do not order them: with CR, R02 still comes before C03.
    const inspected r = inspect(dir, {"--systems", "CR", "a.m12", "b.m12"});
    ASSERT_EQ(r.run.status, 0);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.doc["files"].items.size(), 1u);
    const json &f = r.doc["files"][0];
    ASSERT_EQ(f["sv_count"].num, 2);
    EXPECT_EQ(f["traces"][0]["name"].str, "R02");
    EXPECT_EQ(f["traces"][1]["name"].str, "C03");
    EXPECT_NE(r.run.err.find("b.m12: no SV of the systems CR\n"), std::string::npos);
    // A value with a character that names no system is refused as a whole, G included, so no SV is
    // filtered out and all 3 remain.
    const inspected bad = inspect(dir, {"--systems", "G1", "a.m12"});
    EXPECT_NE(bad.run.err.find("--SYSTEMS value of G1 is bad, value unchanged\n"),
              std::string::npos);
    EXPECT_EQ(bad.doc["files"][0]["sv_count"].num, 3);
}

// A file whose first records list no SV: its first point comes two epochs
// after its first epoch, which the time object gives.
const char *const late_file = "COMPACT\n"
                              "SVS 05:G05 12: 31:\n"
                              "0\n"
                              "0\n"
                              "2 1 2\n"
                              "1.0 2.0\n"
                              "-1\n"
                              "1.5 2.5\n"
                              "1 1\n"
                              "1.75\n"
                              "END\n";

TEST(Inspect, TimeGivesTheFirstRecordsEpoch)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/v.cmp", late_file);
    const inspected r = inspect(dir, {"--interval", "30", "v.cmp"});
    ASSERT_TRUE(r.ok) << r.run.out;
    const json &f = r.doc["files"][0];
    EXPECT_EQ(f["time"]["first_epoch"].num, 0);
    EXPECT_EQ(f["traces"][0]["x"][0].num, 2);
    // The ticks count from the first epoch: the first point, two epochs
    // later, is at one minute past midnight.
    ASSERT_FALSE(f["x_ticks"]["ticks"].items.empty());
    // Two epochs of 30 s make one minute, and without --start the count begins at midnight.
    EXPECT_EQ(f["x_ticks"]["ticks"][0]["epoch"].num, 2);
    EXPECT_EQ(f["x_ticks"]["ticks"][0]["label"].str, "00:01:00");
}

// The example script reads the document from a pipe and prints each SV's
// span in time of day, from the first epoch and not from the first point.
TEST(Inspect, ExampleScriptPrintsEachSvsSpan)
{
    // The script needs an interpreter that the machine may not have; the test is then skipped
    // instead of failing.
    if (run_program({"/bin/sh", "-c", "command -v python3"}, "/").status != 0)
        GTEST_SKIP() << "no python3";
    const std::string dir = make_temp_dir();
    write_file(dir + "/v.cmp", late_file);
    const program_result doc = run_program(
        {inspect_bin(), "--interval", "30", "--start", "06:00", "--labels", "v.cmp"}, dir);
    ASSERT_EQ(doc.status, 0);
    // The tool's output is handed to the script as its standard input, unparsed.
    const program_result r = run_program(
        {"/usr/bin/env", "python3", source_path("examples/sv_spans.py")}, dir, {}, 60, doc.out);
    EXPECT_EQ(r.status, 0) << r.err;
    // With 30 s epochs from 06:00 at epoch 0, G05's points at epochs 2 to 4 run from 06:01:00 to
    // 06:02:00, and SV 12 ends one epoch earlier. An SV without a label is shown by its number,
    // and one without points still gets a line.
    EXPECT_EQ(r.out, "v.cmp\n"
                     "  G05      06:01:00     06:02:00     3 points\n"
                     "  SV12     06:01:00     06:01:30     2 points\n"
                     "  SV31     no points\n");
    EXPECT_EQ(r.err, "");
    // Without a time axis the spans are in epochs.
    const program_result epochs =
        run_program({"/usr/bin/env", "python3", source_path("examples/sv_spans.py")}, dir, {}, 60,
                    run_program({inspect_bin(), "v.cmp"}, dir).out);
    // "v.cmp\n" is 6 characters, so the search from 6 finds the end of the second line and just
    // the file name and first SV are compared.
    EXPECT_EQ(epochs.out.substr(0, epochs.out.find('\n', 6) + 1),
              "v.cmp\n  SV5      epoch 2      epoch 4      3 points\n");
}

// A document of many ranges: every part of a trace (x, y, marks, segment
// starts, marks of missing values) is long enough to be cut where the
// streaming cuts it, and each cut must leave valid JSON with every element
// once, in order, on any number of threads.
TEST(Inspect, LongTracesAreWrittenWholeAcrossTheirCuts)
{
    constexpr int records = 40000; // above the steps of a range
    std::string text = "COMPACT\nSVS 05: 12:\n";
    // The first record lists both SVs and the others repeat the list with -1. SV 5 has a marked
    // value in every record. SV 12 has 2.5 on even records and a * on odd ones; the last record,
    // 39999, is odd and has q*, the only mark of that trace.
    for (int k = 0; k < records; ++k) {
        const bool last = k == records - 1;
        text += k == 0 ? "2 1 2\n" : "-1\n";
        char line[32];
        std::snprintf(line, sizeof line, "a%.3f %s\n", 1 + (k % 1000) * 0.001,
                      k % 2 == 0 ? "2.5"
                      : last     ? "q*"
                                 : "*");
        text += line;
    }
    const std::string dir = make_temp_dir();
    write_file(dir + "/long.cmp", text);
    const std::vector<std::string> args = {inspect_bin(), "--gaps", "long.cmp"};
    const program_result one = run_program(args, dir, {{"SVPLOT_THREADS", "1"}});
    const program_result four = run_program(args, dir, {{"SVPLOT_THREADS", "4"}});
    ASSERT_EQ(one.status, 0);
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not two very long
    // documents.
    EXPECT_TRUE(one.out == four.out) << "the documents of 1 and 4 threads differ";
    bool ok = false;
    const json doc = parse(four.out, &ok);
    ASSERT_TRUE(ok);
    const json &a = doc["files"][0]["traces"][0], &b = doc["files"][0]["traces"][1];
    ASSERT_EQ(a["x"].items.size(), size_t{records});
    ASSERT_EQ(a["y"].items.size(), size_t{records});
    ASSERT_EQ(a["marks"].items.size(), size_t{records});
    // ASSERT stops at the first wrong element; EXPECT could report tens of thousands.
    for (int k = 0; k < records; ++k) {
        ASSERT_EQ(a["x"][k].num, 2 + k) << k;
        // The values pass through float, whose steps between 1 and 2 are about 1.2e-7, well below
        // the tolerance.
        ASSERT_NEAR(a["y"][k].num, 1 + (k % 1000) * 0.001, 1e-6) << k;
        ASSERT_EQ(a["marks"][k]["point_index"].num, k) << k;
    }
    // SV 12 has a value on every other record: each of its points begins a
    // segment, and the mark of its last, missing value stays with its epoch.
    ASSERT_EQ(b["n_points"].num, records / 2);
    ASSERT_EQ(b["breaks"].items.size(), size_t{records / 2});
    for (int k = 0; k < records / 2; ++k)
        ASSERT_EQ(b["breaks"][k].num, k) << k;
    ASSERT_EQ(b["marks"].items.size(), 1u);
    EXPECT_EQ(b["marks"][0]["point_index"].type, json::null);
    // The first epoch is 2, so the last of the 40000 records is epoch 40001.
    EXPECT_EQ(b["marks"][0]["epoch"].num, 2 + records - 1);
}

} // namespace
