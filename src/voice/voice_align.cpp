/*
 * Aligns two feature sequences by dynamic time warping inside a band. A forward pass fills the
 * cheapest cost of reaching each cell, row by row, and notes in one byte which neighbour it came
 * from. A walk back from the last cell then follows those bytes to recover the path, which is
 * reversed into time order. The output is written only on success.
 */
#include "voice/voice_align.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
enum : unsigned char { kFromDiag = 0, kFromUp = 1, kFromLeft = 2 };

float Distance(const float* x, const float* y, int dim) {
    float s = 0;
    for (int k = 0; k < dim; ++k) {
        float d = x[k] - y[k];
        s += d * d;
    }
    return std::sqrt(s);
}
} // namespace

// The second term keeps the band wide enough for unequal lengths: 100 and 120 frames give max(24,
// 30) = 30, while 200 and 200 give max(40, 10) = 40.
size_t DtwBandHalfWidth(size_t n, size_t m) {
    size_t longer = std::max(n, m);
    size_t diff = n > m ? n - m : m - n;
    return std::max(size_t(std::ceil(0.2 * double(longer))), diff + 10);
}

bool AlignDtw(const float* a, size_t n, const float* b, size_t m, int dim, CVoiceAlignment* out,
              const std::atomic<bool>* cancel) {
    if (n == 0 || m == 0) return false;
    const long w = long(DtwBandHalfWidth(n, m));
    // With a single row the slope is 0, and the half-width of at least m + 9 still covers the
    // whole row.
    const double slope = n > 1 ? double(m - 1) / double(n - 1) : 0.0;
    // Row i covers take frames [lo[i], hi[i]].
    std::vector<long> lo(n), hi(n);
    // The rows' bands lie end to end in one array: cell (i, j) is at offset[i] + j - lo[i].
    std::vector<size_t> offset(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        double centre = slope * double(i);
        lo[i] = std::max(0L, long(std::floor(centre)) - w);
        hi[i] = std::min(long(m) - 1, long(std::ceil(centre)) + w);
        offset[i + 1] = offset[i] + size_t(hi[i] - lo[i] + 1);
    }
    // The ends must lie in the band (they do: the line passes through both).
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<unsigned char> step(offset[n]);
    std::vector<double> prev(m, inf), cur(m, inf);
    for (size_t i = 0; i < n; ++i) {
        if ((i & 31) == 0 && cancel && cancel->load(std::memory_order_relaxed)) return false;
        std::fill(cur.begin() + lo[i], cur.begin() + hi[i] + 1, inf);
        for (long j = lo[i]; j <= hi[i]; ++j) {
            double d = Distance(a + i * size_t(dim), b + size_t(j) * size_t(dim), dim);
            double best;
            unsigned char from;
            if (i == 0 && j == 0) {
                best = 0;
                from = kFromDiag;
            } else {
                // Neighbours outside the previous row's band count as infinite, so no path can
                // leave the band. The strict comparisons below let the diagonal win ties, then up,
                // then left.
                double diag = (i > 0 && j > 0 && j - 1 >= lo[i - 1] && j - 1 <= hi[i - 1]) ? prev[size_t(j - 1)] : inf;
                double up = (i > 0 && j >= lo[i - 1] && j <= hi[i - 1]) ? prev[size_t(j)] : inf;
                // Reads the row being filled, so j has to run upwards.
                double left = (j > lo[i]) ? cur[size_t(j - 1)] : inf;
                best = diag;
                from = kFromDiag;
                if (up < best) {
                    best = up;
                    from = kFromUp;
                }
                if (left < best) {
                    best = left;
                    from = kFromLeft;
                }
            }
            cur[size_t(j)] = best + d;
            step[offset[i] + size_t(j - lo[i])] = from;
        }
        if (i + 1 < n) {
            // Only the previous row's band is read; clear what this row leaves behind.
            std::fill(prev.begin() + lo[i > 0 ? i - 1 : 0], prev.begin() + hi[i > 0 ? i - 1 : 0] + 1, inf);
            std::swap(prev, cur);
        }
    }
    const double total = n > 1 ? cur[m - 1] : cur[m - 1];
    if (!std::isfinite(total)) return false;
    // Back from (n-1, m-1).
    CVoiceAlignment r;
    long i = long(n) - 1, j = long(m) - 1;
    for (;;) {
        r.path.emplace_back(int(i), int(j));
        // Only the step bytes survive the forward pass, so the local cost is computed again here.
        r.cost.push_back(Distance(a + size_t(i) * size_t(dim), b + size_t(j) * size_t(dim), dim));
        if (i == 0 && j == 0) break;
        unsigned char from = step[offset[size_t(i)] + size_t(j - lo[size_t(i)])];
        if (from == kFromDiag) {
            --i;
            --j;
        } else if (from == kFromUp) {
            --i;
        } else {
            --j;
        }
        if (i < 0 || j < 0) return false; // cannot happen: (0,0) is reached first
    }
    std::reverse(r.path.begin(), r.path.end());
    std::reverse(r.cost.begin(), r.cost.end());
    // Dividing by the path length makes alignments with different numbers of steps comparable.
    r.meanCost = total / double(r.path.size());
    *out = std::move(r);
    return true;
}
