// A second, plain reading of a small COMPACT text with missing values ('*')
// taken as gaps: for each SV, the points, where the trace's line breaks, the
// marks on points and the marks left without a point. Written from the rules
// of the format and the gap option alone, line by line and value by value,
// to check the reader against.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct gaps_model_trace {
    std::vector<float> x, y;
    std::vector<int> breaks;                   // indices of points that begin a segment
    std::vector<std::pair<int, char>> marks;   // (point index, mark) in reading order
    std::vector<std::pair<float, char>> loose; // (epoch, mark) of marks with no point
};

// Reads text with the smoothing count n and the decimation count d.
std::vector<gaps_model_trace> read_gaps_model(const std::string &text, int n, int d);
