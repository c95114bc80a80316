// Dynamic time warping of two feature sequences in a band around the straight line from
// (0,0) to (N-1,M-1) of half-width max(0.2 max(N,M), |N-M| + 10) frames. Steps (1,0),
// (0,1) and (1,1); local cost the Euclidean distance of the two frames. Costs of one row
// are kept, the steps of the band one byte each (120 s at 20 ms: under 15 MB).
#pragma once
#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

struct CVoiceAlignment {
    std::vector<std::pair<int, int>> path; // (model frame, take frame) from (0,0) to (N-1,M-1)
    std::vector<float> cost;               // local cost of each path step
    double meanCost = 0;                   // total cost / path length
};

// The half-width of the band for sequences of n and m frames.
size_t DtwBandHalfWidth(size_t n, size_t m);

// a: n frames of dim values, b: m frames. False when either is empty or cancel was set.
bool AlignDtw(const float* a, size_t n, const float* b, size_t m, int dim, CVoiceAlignment* out,
              const std::atomic<bool>* cancel = nullptr);
