#include "app/options_file.h"

#include "app/options.h"
#include "app/time_options.h"
#include "platform/config_path.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <sys/stat.h>

namespace
{

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The option's name as the option pass compares it.
std::string upper(const char *arg)
{
    std::string u = arg;
    for (char &c : u)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return u;
}

const app_option *find_option(const std::string &name)
{
    for (size_t k = 0; k < APP_OPTION_COUNT; ++k)
        if (name == APP_OPTIONS[k].name)
            return &APP_OPTIONS[k];
    return nullptr;
}

// Why the value of a known option cannot be taken; empty when it can. The
// checks are those of the option pass, so that a line it would refuse is
// reported here with its place.
std::string value_fault(const std::string &name, const std::string &value)
{
    double seconds = 0.0;
    int w = 0, h = 0;
    bool bad = false;
    if (name == "-S" || name == "-D") {
        const int n = app_option_value(value.c_str());
        if (n <= 0)
            return name + " value of " + std::to_string(n) + " is bad";
    } else if (name == "--INTERVAL") {
        bad = !app_parse_interval(value.c_str(), &seconds);
    } else if (name == "--START") {
        bad = !app_parse_start(value.c_str(), &seconds);
    } else if (name == "--SIZE") {
        bad = !app_parse_size(value.c_str(), &w, &h);
    }
    return bad ? name + " value of " + value + " is bad" : std::string();
}

// A line NAME=value: the variable kept in out, or the reason it cannot be.
std::string take_setting(const std::string &line, options_file_contents *out)
{
    const size_t equals = line.find('=');
    const std::string name = line.substr(0, equals), value = line.substr(equals + 1);
    if (name != "SVPLOT_ADAPTER" && name != "SVPLOT_THREADS")
        return name + " is no variable of svplot";
    if (value.empty() || value.find_first_of(" \t") != std::string::npos)
        return name + " needs one value after =";
    out->environment.emplace_back(name, value);
    return {};
}

// One line of the file: its option and value appended to out, or the reason
// it cannot be taken.
std::string take_line(std::string line, options_file_contents *out)
{
    for (size_t k = 0; k < line.size(); ++k) {
        if (line[k] == '#' && (k == 0 || blank(line[k - 1]))) {
            line.resize(k);
            break;
        }
    }
    line = trimmed(line);
    if (line.empty())
        return {};
    // An argument ends at a NUL byte: the rest of the line would be lost.
    if (line.find('\0') != std::string::npos)
        return "a NUL byte in the line";
    size_t gap = 0;
    while (gap < line.size() && !blank(line[gap]))
        ++gap;
    const std::string given = line.substr(0, gap);
    std::string value = trimmed(line.substr(gap));
    if (given[0] != '-' && given.find('=') != std::string::npos)
        return take_setting(line, out);
    if (given[0] != '-')
        return given + " is not an option";
    const std::string name = upper(given.c_str());
    const app_option *option = find_option(name);
    if (option == nullptr)
        return "unknown option " + name;
    if (name == "--HELP" || name == "--VERSION" || name == "--NO-OPTIONS-FILE")
        return name + " belongs on the command line";
    if (!option->takes_value) {
        if (!value.empty())
            return name + " takes no value";
        out->args.push_back(given);
        return {};
    }
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    if (value.empty())
        return name + " needs a value";
    if (option->values == 2) {
        // Two values (--sky AZIFILE ELEFILE): the line's two words.
        size_t cut = 0;
        while (cut < value.size() && !blank(value[cut]))
            ++cut;
        const std::string first = value.substr(0, cut), second = trimmed(value.substr(cut));
        if (second.empty() || second.find_first_of(" \t") != std::string::npos)
            return name + " needs two values";
        out->args.push_back(given);
        out->args.push_back(first);
        out->args.push_back(second);
        return {};
    }
    const std::string fault = value_fault(name, value);
    if (!fault.empty())
        return fault;
    out->args.push_back(given);
    out->args.push_back(value);
    return {};
}

// The whole file, or false with errno set.
bool read_text(const std::string &path, std::string *text)
{
    std::FILE *f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        return false;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        text->append(chunk, n);
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    errno = err;
    return !failed;
}

// Whether the file is there to be seen: one the user did not name is looked
// for at the usual place, and a folder on the way that is closed to us (a
// HOME of another user) hides it as well as its absence does.
bool seen(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The upper-cased options of the command line, their values skipped.
std::set<std::string> command_line_options(int argc, char **argv)
{
    std::set<std::string> names;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-')
            continue;
        const std::string name = upper(argv[i]);
        names.insert(name);
        i += app_option_values(name.c_str());
    }
    return names;
}

} // namespace

options_file_contents app_options_file_contents(const std::string &text, const char *path,
                                                std::FILE *messages)
{
    options_file_contents contents;
    size_t at = 0;
    for (int number = 1; at < text.size(); ++number) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string why = take_line(text.substr(at, end - at), &contents);
        if (!why.empty())
            std::fprintf(messages, "%s:%d: %s, line ignored\n", path, number, why.c_str());
        at = end + 1;
    }
    return contents;
}

void app_run_arguments(int argc, char **argv, run_arguments *args)
{
    const std::set<std::string> given = command_line_options(argc, argv);
    options_file_contents contents;
    const options_file_place place = config_options_file();
    std::string text;
    if (given.count("--NO-OPTIONS-FILE") == 0 && !place.path.empty()) {
        if (read_text(place.path, &text)) {
            contents = app_options_file_contents(text, place.path.c_str(), stderr);
        } else {
            const int err = errno;
            if (place.named || seen(place.path))
                std::fprintf(stderr, "Could not read the options file %s: %s\n", place.path.c_str(),
                             std::strerror(err));
        }
    }
    for (const auto &[name, value] : contents.environment)
        config_default_variable(name.c_str(), value.c_str());
    const std::vector<std::string> &from_file = contents.args;
    // A picture is written once, to the first file named: the command
    // line's name must be that one.
    args->from_file.clear();
    for (size_t k = 0; k < from_file.size(); ++k) {
        const std::string name = upper(from_file[k].c_str());
        const int values = app_option_values(name.c_str());
        if ((name == "--PNG" || name == "--SVG" || name == "--PDF") && given.count(name) > 0) {
            k += static_cast<size_t>(values);
            continue;
        }
        args->from_file.push_back(from_file[k]);
        for (int v = 0; v < values; ++v)
            args->from_file.push_back(from_file[++k]);
    }
    args->argv.assign(1, argv[0]);
    for (std::string &a : args->from_file)
        args->argv.push_back(a.data());
    for (int i = 1; i < argc; ++i)
        args->argv.push_back(argv[i]);
    args->argc = static_cast<int>(args->argv.size());
    args->argv.push_back(nullptr);
}
