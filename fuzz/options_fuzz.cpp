// The option pass over any command line: the input is split into arguments at
// NUL bytes and line feeds. Whatever the arguments, the pass must not read
// past them, and the reading counts it leaves must still be 1 or more.
#include "fuzz_support.h"

#include "app/options.h"
#include "app/settings.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> words(1, "svplot");
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\0' || data[i] == '\n') {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    if (size > 0)
        words.push_back(word);
    // --help and --version end the program by design: not a finding.
    for (const std::string &w : words) {
        std::string upper = w;
        for (char &c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        if (upper == "--HELP" || upper == "--VERSION")
            return 0;
    }

    // Each argument in a block of its own, exactly as long as it is, so that
    // reading past its end is caught.
    std::vector<char *> argv;
    for (const auto &w : words) {
        char *arg = static_cast<char *>(std::malloc(w.size() + 1));
        w.copy(arg, w.size());
        arg[w.size()] = '\0';
        argv.push_back(arg);
    }
    argv.push_back(nullptr);

    const fuzz_in_temp_dir in_temp_dir;
    app_settings settings;
    run_flags flags{};
    app_option_pass(static_cast<int>(words.size()), argv.data(), &flags, &settings);

    if (settings[smooth_n] < 1 || settings[decimate_n] < 1)
        std::abort();
    for (int flag : {flags.all, flags.quit, flags.print, flags.dump, settings[mono],
                     settings[squares], settings[show_marks], settings[y_together]})
        if (flag != 0 && flag != 1)
            std::abort();

    // Upper-casing happens in place and must keep every argument's length.
    for (size_t i = 0; i < words.size(); ++i) {
        if (std::string(argv[i]).size() != words[i].size())
            std::abort();
        std::free(argv[i]);
    }
    return 0;
}
