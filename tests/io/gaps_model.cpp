/*
 * Reads a COMPACT text in one forward pass and returns one trace per SV. read_gaps_model walks the
 * records, keeping the epoch, the current SV list and the decimation turn, and splits each value
 * token into marks and a number. Numbers go to take_value, which starts a point or extends the
 * open group, while marks of missing values wait in sv_state for a later point. A last close_group
 * per SV is needed because the text may end inside a group.
 */
#include "gaps_model.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace
{

bool number_char(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '*';
}

std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out;
    std::string word;
    for (char c : line + " ") {
        if (c == ' ') {
            if (!word.empty())
                out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

int field(const std::string &text)
{
    return std::atoi(text.c_str()); // the model's inputs have plain integer fields
}

// One SV's state while reading: its points so far, its open group and the
// marks of missing values that wait for its next point.
struct sv_state {
    gaps_model_trace t;
    int fill = 0;           // values in the open group
    bool any_value = false; // a value was read for the SV
    float last = 0;         // epoch of the SV's previous value
    std::vector<std::pair<float, char>> waiting;
};

// While a group is open, y.back() holds its sum times recip, which is the mean only once n values
// are in. Dividing by recip and then by fill gives the mean of the values read: with n = 3, the
// values 1 and 2 have made 1, which becomes 1.5. A fill of 0 leaves the point as it is.
void close_group(sv_state &s, float recip)
{
    if (s.fill > 0)
        s.t.y.back() = static_cast<float>(double(s.t.y.back()) / recip / s.fill);
    s.fill = 0;
}

void take_value(sv_state &s, float epoch, float value, const std::vector<char> &marks, int n, int d,
                float recip)
{
    const bool follows = s.any_value && double(epoch) == double(s.last) + 1.0;
    const bool joins = s.fill > 0 && follows;
    float weight = recip;
    if (!joins) {
        const bool alone = s.fill > 0; // a gap ends the open group
        close_group(s, recip);
        // A break depends on d, but joining a group needs epochs exactly 1 apart. With d = 2,
        // values on epochs 3 and 5 make two points with no break between them.
        if (!s.any_value || double(epoch) != double(s.last) + d)
            s.t.breaks.push_back(static_cast<int>(s.t.x.size()));
        s.t.x.push_back(epoch);
        s.t.y.push_back(0.0f);
        for (const auto &w : s.waiting)
            s.t.marks.push_back({static_cast<int>(s.t.x.size()) - 1, w.second});
        s.waiting.clear();
        // The value that ends a group early becomes a whole point by itself. fill stays 0, so the
        // next value opens a new group.
        if (alone) {
            weight = 1.0f;
        } else {
            s.fill = n > 1 ? 1 : 0;
        }
    } else {
        s.fill = s.fill + 1 >= n ? 0 : s.fill + 1;
    }
    s.t.y.back() += value * weight;
    for (char c : marks)
        s.t.marks.push_back({static_cast<int>(s.t.x.size()) - 1, c});
    s.any_value = true;
    s.last = epoch;
}

} // namespace

std::vector<gaps_model_trace> read_gaps_model(const std::string &text, int n, int d)
{
    std::istringstream in(text);
    std::string line;
    std::getline(in, line); // COMPACT
    while (std::getline(in, line) && line.rfind("SVS", 0) != 0 && line.rfind("EPOCH", 0) != 0) {
    }
    int sv_count = 0;
    for (char c : line.substr(line.find(' ') + 1))
        sv_count += c == ':';
    std::vector<sv_state> svs(static_cast<size_t>(sv_count));
    while (std::getline(in, line) && !line.empty() &&
           std::isalpha(static_cast<unsigned char>(line[0]))) {
    }
    const float recip = 1.0f / static_cast<float>(n);
    // The first record line serves twice: its first number is the starting epoch here and the SV
    // count in the loop.
    float epoch = static_cast<float>(field(line));
    std::vector<int> list;
    int turn = 1;
    for (bool more = true; more && !line.empty() && line != "END";
         more = static_cast<bool>(std::getline(in, line)), epoch += 1.0f) {
        const std::vector<std::string> f = words(line);
        const int count = f.empty() ? 0 : field(f[0]);
        // A negative count keeps the list of the record before; 0 empties it, and then no line of
        // values follows.
        if (count >= 0) {
            list.clear();
            for (int j = 1; j <= count; ++j)
                list.push_back(field(f[static_cast<size_t>(j)]) - 1);
        }
        bool used = false;
        // Records without SVs take a turn too. With d = 3 the third, sixth and ninth records are
        // used.
        if (turn >= d) {
            turn = 1;
            used = !list.empty();
        } else {
            ++turn;
        }
        if (list.empty())
            continue;
        // The values are read even for a record that decimation skips, or they would be taken for
        // the next record line.
        std::string values;
        std::getline(in, values);
        if (!used)
            continue;
        const std::vector<std::string> tokens = words(values);
        for (size_t j = 0; j < list.size(); ++j) {
            sv_state &s = svs[static_cast<size_t>(list[j])];
            const std::string &token = tokens[j];
            size_t i = 0;
            size_t k = token.size();
            std::vector<char> marks;
            while (i < k && !number_char(token[i]))
                marks.push_back(token[i++]);
            // Trailing marks are collected from the end inwards, so "5ab" gives b before a.
            while (k > i && !number_char(token[k - 1]))
                marks.push_back(token[--k]);
            if (token[i] == '*') {
                for (char c : marks)
                    s.waiting.push_back({epoch, c});
                continue;
            }
            take_value(s, epoch, std::strtof(token.substr(i, k - i).c_str(), nullptr), marks, n, d,
                       recip);
        }
    }
    std::vector<gaps_model_trace> out;
    for (sv_state &s : svs) {
        close_group(s, recip);
        s.t.loose = s.waiting;
        out.push_back(s.t);
    }
    return out;
}
