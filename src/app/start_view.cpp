#include "app/start_view.h"

#include "app/time_options.h"
#include "io/sv_id.h"
#include "scale/time_ticks.h"
#include "scale/zoom.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// A name of --sv: an identity ("G06"), or a number that matches that number
// in any system.
struct sv_wanted {
    sv_id id;
    bool any_system;
};

bool read_wanted(const std::string &text, sv_wanted *out)
{
    if (text.empty() || text.size() > 4)
        return false;
    if (text.find_first_not_of("0123456789") == std::string::npos) {
        *out = {sv_id{0, std::atoi(text.c_str())}, true};
        return true;
    }
    std::string name = text; // names in any case, as the options are
    if (name[0] >= 'a' && name[0] <= 'z')
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    sv_id id;
    if (!sv_id_parse(name.c_str(), static_cast<int>(name.size()), &id))
        return false;
    *out = {id, false};
    return true;
}

bool matches(const sv_wanted &w, const sv_trace &trace)
{
    const sv_id id = io_trace_id(trace);
    return w.any_system ? id.number == w.id.number : id == w.id;
}

} // namespace

void app_start_svs(plot_list list, panel_views *views, const char *names)
{
    std::vector<sv_wanted> wanted;
    std::vector<std::string> texts;
    bool bad = false;
    for (const char *p = names;;) {
        const char *comma = std::strchr(p, ',');
        const std::string text(p, comma ? static_cast<size_t>(comma - p) : std::strlen(p));
        sv_wanted w{};
        if (!text.empty() && read_wanted(text, &w)) {
            wanted.push_back(w);
            texts.push_back(text);
        } else if (!text.empty()) {
            std::printf("--SV name %s is bad, ignored\n", text.c_str());
            bad = true;
        }
        if (!comma)
            break;
        p = comma + 1;
    }
    // Only commas (or nothing): say so rather than pass over it silently.
    if (wanted.empty() && !bad) {
        std::printf("--SV value of %s names no SV, ignored\n", names);
        return;
    }
    std::vector<bool> found(wanted.size(), false);
    for (int k = 0; list[k] != nullptr; ++k) {
        const plot_file *file = list[k];
        panel_view &view = (*views)[static_cast<size_t>(k)];
        int first = -1;
        for (int i = 0; i < file->sv_count; ++i)
            for (size_t w = 0; w < wanted.size(); ++w)
                if (matches(wanted[w], file->traces[i])) {
                    found[w] = true;
                    first = first < 0 ? i : first;
                }
        if (first < 0)
            continue; // none of them here: the panel keeps its SVs
        for (int i = 0; i < file->sv_count; ++i) {
            bool on = false;
            for (const sv_wanted &w : wanted)
                on = on || matches(w, file->traces[i]);
            view.on[static_cast<size_t>(i)] = on ? 1 : 0;
        }
        view.p_returns_to = first > 0 ? first - 1 : 0; // where P returns to, as after N
    }
    for (size_t w = 0; w < wanted.size(); ++w)
        if (!found[w])
            std::printf("--SV %s is no SV of the files, ignored\n", texts[w].c_str());
}

namespace
{

// A time "hh:mm[:ss]" or "d+hh:mm[:ss]" (a day from 0) in seconds from the
// first day's midnight.
bool read_clock(const char *text, double *seconds)
{
    double day = 0.0;
    const char *clock = text;
    if (const char *plus = std::strchr(text, '+')) {
        char *end = nullptr;
        const long d = std::strtol(text, &end, 10);
        if (end != plus || end == text || d < 0)
            return false;
        day = static_cast<double>(d);
        clock = plus + 1;
    }
    double s = 0.0;
    if (!app_parse_start(clock, &s))
        return false;
    *seconds = day * 86400.0 + s;
    return true;
}

} // namespace

bool app_start_time(const zoom_view &view, const char *text, double *epoch)
{
    // A time sets the panels with a time axis, a number of epochs those
    // without one; the window takes it in the first panel's epochs.
    double seconds = 0.0;
    if (view.time_ref < view.bases.size() && read_clock(text, &seconds)) {
        const double shared = epoch_of_time(view.bases[view.time_ref], seconds);
        *epoch = zoom_view_from_file(view, view.time_ref, shared);
        return true;
    }
    for (size_t k = 0; k < view.bases.size(); ++k) {
        if (time_base_on(view.bases[k]))
            continue;
        char *end = nullptr;
        const double v = std::strtod(text, &end);
        if (end == text || *end != '\0')
            return false;
        *epoch = zoom_view_from_file(view, k, v);
        return true;
    }
    return false;
}

void app_start_window(zoom_view *view, const start_options &start)
{
    const zoom_limits &limits = view->limits;
    double low = limits.data_low, high = limits.data_high;
    const char *texts[2] = {start.from, start.to};
    double *ends[2] = {&low, &high};
    for (int k = 0; k < 2; ++k) {
        if (texts[k] == nullptr)
            continue;
        double epoch = 0.0;
        if (!app_start_time(*view, texts[k], &epoch)) {
            std::printf("%s value of %s is bad, ignored\n", k == 0 ? "--FROM" : "--TO", texts[k]);
            continue;
        }
        if (epoch < limits.data_low || epoch > limits.data_high) {
            std::printf("%s %s is outside the data, ignored\n", k == 0 ? "--FROM" : "--TO",
                        texts[k]);
            continue;
        }
        *ends[k] = epoch;
    }
    if (low >= high) {
        // Where one end is not given, the data's end stands in: name it.
        if (start.from == nullptr)
            std::printf("--TO %s is not after the data's start, ignored\n", start.to);
        else if (start.to == nullptr)
            std::printf("--FROM %s is not before the data's end, ignored\n", start.from);
        else
            std::printf("--FROM %s is not before --TO %s, ignored\n", start.from, start.to);
        return;
    }
    zoom_view_set(view, zoom_range(low, high, limits));
}
