// Helpers shared by the tests: running the built programs in a folder of
// their own and capturing what they print, and small file utilities.
#pragma once

#include <map>
#include <string>
#include <vector>

struct program_result {
    int status = -1;        // exit status, or 128 + signal number
    bool timed_out = false; // killed after the time limit
    std::string out;        // standard output
    std::string err;        // standard error
};

// Runs args[0] with the arguments args[1..] in the folder cwd, standard input
// from /dev/null (or the given text), extra environment variables set (a value
// "\x01unset" removes the variable), and kills it after timeout_seconds.
program_result run_program(const std::vector<std::string> &args, const std::string &cwd,
                           const std::map<std::string, std::string> &env = {},
                           int timeout_seconds = 60, const std::string &input = "");

// svplot and svplot-inspect as built next to the tests.
std::string svplot_bin();
std::string inspect_bin();
// A file of the source tree, from its path relative to the top.
std::string source_path(const std::string &relative);

// A new empty folder under the system's temporary folder.
std::string make_temp_dir();
void write_file(const std::string &path, const std::string &content);
std::string read_file(const std::string &path);
bool file_exists(const std::string &path);
