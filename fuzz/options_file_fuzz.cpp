// The options file over any text: its reading must not read past the text,
// and what it keeps must be a command line the option pass takes whole:
// known options, each with its value where it takes one, none that ends the
// run (--help, --version), and counts that stay 1 or more.
#include "fuzz_support.h"

#include "app/options.h"
#include "app/options_file.h"
#include "app/settings.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::FILE *quiet = std::fopen("/dev/null", "w");
    const options_file_contents contents = app_options_file_contents(text, "options", quiet);
    std::fclose(quiet);

    std::vector<std::string> args = contents.args;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        for (char &c : name)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        bool known = false;
        for (size_t k = 0; k < APP_OPTION_COUNT; ++k)
            known = known || name == APP_OPTIONS[k].name;
        if (!known || name == "--HELP" || name == "--VERSION" || name == "--NO-OPTIONS-FILE")
            std::abort();
        const size_t values = static_cast<size_t>(app_option_values(name.c_str()));
        if (i + values >= args.size())
            std::abort(); // its values must follow
        i += values;
    }
    for (const auto &[name, value] : contents.environment)
        if (name != "SVPLOT_ADAPTER" && name != "SVPLOT_THREADS")
            std::abort();

    std::vector<char *> argv{const_cast<char *>("svplot")};
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const fuzz_in_temp_dir in_temp_dir;
    run_flags flags{};
    app_settings settings;
    app_option_pass(static_cast<int>(argv.size()) - 1, argv.data(), &flags, &settings);
    if (settings[smooth_n] < 1 || settings[decimate_n] < 1)
        std::abort();
    return 0;
}
