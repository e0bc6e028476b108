#include "io/plot_data.h"

#include "io/messages.h"
#include "platform/memory.h"

#include <cstdio>
#include <cstdlib>

void *safe_calloc(int count, int size, const char *tag)
{
    void *block = nullptr;
    // Negative sizes can only come from corrupt counts; treat them as a request
    // that cannot be met rather than as a huge unsigned size.
    if (count >= 0 && size >= 0) {
        // calloc(0, n) may legally return null; a zero-length block is still a block.
        const size_t n = count > 0 ? static_cast<size_t>(count) : 1;
        const size_t each = size > 0 ? static_cast<size_t>(size) : 1;
        block = memory_block(n, each);
    }
    if (block == nullptr)
        io_out_of_memory(tag);
    return block;
}

void safe_free(void *block)
{
    memory_release(block);
}

static void *list_alloc(void *old, size_t slots)
{
    void *grown = std::realloc(old, slots * sizeof(plot_file *));
    if (grown == nullptr)
        io_out_of_memory(nullptr);
    return grown;
}

void plot_list_new(plot_list *list)
{
    *list = static_cast<plot_list>(list_alloc(nullptr, 1));
    (*list)[0] = nullptr;
}

int plot_list_len(plot_list list)
{
    int n = 0;
    while (list[n] != nullptr)
        ++n;
    return n;
}

plot_list plot_list_add(plot_list *list, plot_file *file)
{
    const int n = plot_list_len(*list);
    plot_list grown = static_cast<plot_list>(list_alloc(*list, static_cast<size_t>(n) + 2));
    grown[n] = file;
    grown[n + 1] = nullptr;
    *list = grown;
    return grown;
}

const char *plot_file_path(const plot_file *file)
{
    return file->path != nullptr ? file->path : file->file_name;
}

int io_trace_name(const sv_trace &trace, char *out)
{
    if (trace.label[0] != '\0')
        return std::snprintf(out, SV_NAME_MAX, "%.*s", SV_LABEL_MAX - 1, trace.label);
    return sv_id_name(io_trace_id(trace), out);
}
