#include "app/load.h"

#include "app/options.h"
#include "app/settings.h"
#include "io/compact_reader.h"
#include "scale/autoscale.h"
#include "scale/axis_units.h"
#include "scale/ticks.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens a data file for reading. Only what can be read twice from its start
// is a data file: directories, pipes, sockets and terminals are refused like
// a missing file (and a pipe without a writer is not waited for).
FILE *open_data_file(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode) ||
        S_ISSOCK(info.st_mode) || ::lseek(fd, 0, SEEK_CUR) < 0) {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *stream = ::fdopen(fd, "r");
    if (stream == nullptr)
        ::close(fd);
    return stream;
}

void release_file(plot_file *file)
{
    io_free_traces(file);
    std::free(file);
}

} // namespace

int io_load_plot(const char *path, FILE *stream, plot_file *file)
{
    const int result = io_rdfl(path, stream, file);
    if (result == -1)
        return -1;
    file->cur_sv = 0;
    std::printf("Autoscaling data\n");
    plt_autoscale(file, 3);
    plt_time_units(&file->x_axis);
    plt_distance_units(&file->y_axis);
    plt_axis_ticks(file, 1);
    plt_axis_ticks(file, 2);
    return result;
}

void app_load_files(int argc, char **argv, plot_list *list)
{
    int loaded = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] == '-') {
            if (app_option_takes_value(arg))
                ++i; // the option's value is no file
            continue;
        }
        FILE *stream = open_data_file(arg);
        if (stream == nullptr) {
            std::fprintf(stderr, "Could not open file '%s'\n", arg);
            continue;
        }
        std::printf("Will now load file %s\n", arg);
        auto *file = static_cast<plot_file *>(std::calloc(1, sizeof(plot_file)));
        if (file == nullptr) {
            std::fprintf(stderr, "Memory allocation error, can not continue\n");
            std::exit(-1);
        }
        const int result = io_load_plot(arg, stream, file);
        // Nothing reads the stream again; closing it now lets a run take any
        // number of files.
        std::fclose(stream);
        if (result == -1) {
            release_file(file);
            continue;
        }
        loaded = 1;
        plot_list_add(list, file);
    }
    if (!loaded) {
        std::printf("No files to plot\n");
        std::printf("Version date: %s\n", VERSION_DATE);
        std::exit(-1);
    }
    if (plot_settings[y_together] == 1)
        plt_common_y(*list);
}
