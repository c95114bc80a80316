/*
 * Compares a learner's take with a model recording and reports a score, the stretches that differ
 * most and the two pitch contours. Both signals are checked, resampled to one rate and analysed
 * with the same hop; unusable pairs leave early with a status. The take is then aligned with the
 * model once per warp factor, and the cheapest alignment supplies the distance, path and
 * stretches. The alignment counts frames from the start of each span, while the path in the result
 * counts from the start of each signal.
 */
#include "voice/voice_compare.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// Drops any partial results: the caller gets a status and otherwise default values.
CVoiceCompare Fail(VoiceStatus s) {
    CVoiceCompare r;
    r.status = s;
    return r;
}

// The stretches of the model where the smoothed local cost stays above the threshold, at
// least 100 ms long, the (at most) three with the most excess cost, in time order.
std::vector<CVoiceStretch> FindStretches(const CVoiceCompare& r, const CVoiceAlignment& al) {
    const auto& m = r.model;
    const size_t b = m.spanBegin, e = m.spanEnd;
    if (e <= b) return {};
    const size_t n = e - b;
    std::vector<double> sum(n, 0.0);
    std::vector<int> count(n, 0);
    std::vector<int> takeLo(n, std::numeric_limits<int>::max()), takeHi(n, -1);
    // Several take frames may pair with one model frame, so cost and take range are gathered per
    // model frame. Costs of 2 and 4 on one frame average to 3, which keeps a long pause in the
    // take from counting by its length.
    for (size_t k = 0; k < al.path.size(); ++k) {
        size_t i = size_t(al.path[k].first);
        sum[i] += al.cost[k];
        ++count[i];
        takeLo[i] = std::min(takeLo[i], al.path[k].second);
        takeHi[i] = std::max(takeHi[i], al.path[k].second);
    }
    std::vector<double> local(n);
    for (size_t i = 0; i < n; ++i) local[i] = count[i] ? sum[i] / count[i] : 0.0;
    // Smoothed over about 150 ms.
    const long half = std::max(1L, long(75 / r.hopMs));
    std::vector<double> smooth(n);
    for (size_t i = 0; i < n; ++i) {
        // The window shortens at the ends and the divisor follows it, so edge frames are not
        // pulled towards zero.
        long a = std::max(0L, long(i) - half), z = std::min(long(n) - 1, long(i) + half);
        double s = 0;
        for (long k = a; k <= z; ++k) s += local[size_t(k)];
        smooth[i] = s / double(z - a + 1);
    }
    // Above the middle of the score's scale and a quarter above the pair's own mean.
    const double threshold = std::max(0.5 * (kScoreDistanceBest + kScoreDistanceWorst), 1.25 * r.distance);
    // 10 frames at a 10 ms hop, 5 at 20 ms.
    const size_t minLen = size_t(std::max(1, 100 / r.hopMs));
    struct Run {
        // Frames [a, z), counted from the start of the span; excess is the summed height above the
        // threshold, so both long and strong deviations rank high.
        size_t a, z;
        double excess;
    };
    std::vector<Run> runs;
    // The loop has no step of its own: i moves on either past a quiet frame or past a whole run.
    for (size_t i = 0; i < n;) {
        if (smooth[i] <= threshold) {
            ++i;
            continue;
        }
        size_t a = i;
        double excess = 0;
        while (i < n && smooth[i] > threshold) excess += smooth[i++] - threshold;
        if (i - a >= minLen) runs.push_back({a, i, excess});
    }
    // Sorted by excess to choose which runs survive the cut, then by start to put them back in
    // time order.
    std::sort(runs.begin(), runs.end(), [](const Run& x, const Run& y) { return x.excess > y.excess; });
    if (runs.size() > size_t(kMaxStretches)) runs.resize(size_t(kMaxStretches));
    std::sort(runs.begin(), runs.end(), [](const Run& x, const Run& y) { return x.a < y.a; });
    std::vector<CVoiceStretch> out;
    for (const Run& run : runs) {
        CVoiceStretch s;
        // Adding b turns a span index into a signal frame: with b = 5 and a 10 ms hop, the run
        // [10, 25) becomes 150 to 300 ms.
        s.modelBeginMs = m.FrameMs(b + run.a);
        s.modelEndMs = m.FrameMs(b + run.z);
        int tlo = std::numeric_limits<int>::max(), thi = -1;
        double c = 0;
        for (size_t i = run.a; i < run.z; ++i) {
            tlo = std::min(tlo, takeLo[i]);
            thi = std::max(thi, takeHi[i]);
            c += local[i];
        }
        s.takeBeginMs = r.take.FrameMs(r.take.spanBegin + size_t(std::max(0, tlo)));
        // The extra frame makes the end exclusive, like the model's: a last frame of 30 with the
        // span starting at 4 ends at 350 ms.
        s.takeEndMs = r.take.FrameMs(r.take.spanBegin + size_t(std::max(0, thi)) + 1);
        // Uses the unsmoothed costs; the smoothed ones only decide where a run begins and ends.
        s.cost = c / double(run.z - run.a);
        out.push_back(s);
    }
    return out;
}

} // namespace

// Linear between the two constants: the best distance or less gives 100, the midpoint 50, the
// worst or more 0.
int ScoreFromDistance(double distance) {
    double t = (kScoreDistanceWorst - distance) / (kScoreDistanceWorst - kScoreDistanceBest);
    t = std::clamp(t, 0.0, 1.0);
    return int(std::lround(100.0 * t));
}

CVoiceCompare CompareVoices(const CVoiceSignal& modelIn, const CVoiceSignal& takeIn, const std::atomic<bool>* cancel) {
    for (const CVoiceSignal* s : {&modelIn, &takeIn})
        if (s->rate < kVoiceMinRate || s->rate > kVoiceMaxRate || s->samples.empty())
            return Fail(VoiceStatus::kUnreadable);
    if (modelIn.Seconds() > kVoiceMaxSeconds || takeIn.Seconds() > kVoiceMaxSeconds)
        return Fail(VoiceStatus::kTooLong);
    CVoiceSignal model = ResampleVoice(modelIn, kVoiceRate);
    if (Cancelled(cancel)) return Fail(VoiceStatus::kCancelled);
    CVoiceSignal take = ResampleVoice(takeIn, kVoiceRate);
    if (model.samples.empty() || take.samples.empty()) return Fail(VoiceStatus::kUnreadable);
    if (Cancelled(cancel)) return Fail(VoiceStatus::kCancelled);

    CVoiceCompare r;
    // The longer signal sets the hop for both, since the alignment needs frames of equal spacing.
    // Doubling the hop halves the frames of each signal and cuts the alignment work to about a
    // quarter.
    r.hopMs = std::max(model.Seconds(), take.Seconds()) > kLongSpanSeconds ? 20 : 10;
    if (!AnalyseVoice(model, r.hopMs, &r.model, cancel) || !AnalyseVoice(take, r.hopMs, &r.take, cancel))
        return Fail(VoiceStatus::kCancelled);
    // Filled before the status checks below, so a result that ends early on silence or length
    // still carries the model's contour and a take contour of matching size, all NaN.
    r.modelSemitones = SemitonesFromMedian(r.model);
    r.takeSemitonesOnModel.assign(r.model.frames, std::numeric_limits<float>::quiet_NaN());
    // The model is judged first: if both recordings are silent, the status names the model.
    if (r.model.Silent() || r.model.SpeechMs() < kMinSpeechSeconds * 1000) {
        r.status = VoiceStatus::kModelTooShort;
        return r;
    }
    if (r.take.Silent()) {
        r.status = VoiceStatus::kSilentTake;
        return r;
    }
    if (r.take.SpeechMs() < kMinSpeechSeconds * 1000) {
        r.status = VoiceStatus::kTakeTooShort;
        return r;
    }
    const double ms = r.model.SpanMs(), ts = r.take.SpanMs();
    // Comparing the larger span with the smaller catches a take that is too slow as well as one
    // that is too fast.
    if (std::max(ms, ts) > kMaxSpanRatio * std::min(ms, ts)) {
        r.status = VoiceStatus::kSpansDiffer;
        return r;
    }
    if (Cancelled(cancel)) return Fail(VoiceStatus::kCancelled);

    // The take's MFCCs are made with the mel filter bank scaled by each factor of the grid
    // (a coarse vocal-tract length normalisation: a child's or a woman's formants lie
    // higher than a man's), and the factor whose alignment costs least is kept.
    const size_t n = r.model.spanEnd - r.model.spanBegin, m = r.take.spanEnd - r.take.spanBegin;
    CVoiceAlignment al;
    std::vector<float> bestMfcc;
    bool any = false;
    // The analysis made the take's MFCCs with the unscaled filter bank already.
    const std::vector<float> unscaled = r.take.mfcc;
    for (double warp : kWarpGrid) {
        if (warp == 1.0) r.take.mfcc = unscaled;
        else if (!ComputeMfcc(&r.take, warp)) return Fail(VoiceStatus::kUnreadable);
        CVoiceAlignment trial;
        // Only the spans are aligned, so the path starts at (0, 0) for the first frame of each
        // span.
        if (!AlignDtw(r.model.mfcc.data() + r.model.spanBegin * kMfccCoefs, n,
                      r.take.mfcc.data() + r.take.spanBegin * kMfccCoefs, m, kMfccCoefs, &trial, cancel))
            return Fail(Cancelled(cancel) ? VoiceStatus::kCancelled : VoiceStatus::kUnreadable);
        // The first trial is taken unconditionally; after that a tie keeps the earlier factor.
        // Mean costs of 3.1, 2.8 and 2.8 keep the second.
        if (!any || trial.meanCost < al.meanCost) {
            al = std::move(trial);
            bestMfcc = r.take.mfcc;
            r.warp = warp;
            any = true;
        }
    }
    // After the loop the take holds the MFCCs of the last factor tried, so those of the chosen one
    // are put back.
    r.take.mfcc = std::move(bestMfcc);
    r.distance = al.meanCost;
    r.score = ScoreFromDistance(r.distance);
    r.path.reserve(al.path.size());
    for (auto [i, j] : al.path) r.path.emplace_back(i + int(r.model.spanBegin), j + int(r.take.spanBegin));
    // Needs r.distance, which sets the threshold, and al, whose indices are still relative to the
    // spans.
    r.stretches = FindStretches(r, al);

    // The take's contour on the model's frames: the mean of the voiced take frames aligned
    // with each model frame.
    std::vector<float> takeSt = SemitonesFromMedian(r.take);
    std::vector<double> sum(r.model.frames, 0.0);
    std::vector<int> cnt(r.model.frames, 0);
    // r.path already counts from the start of the signals, so i and j index the full contours
    // directly.
    for (auto [i, j] : r.path)
        if (!std::isnan(takeSt[size_t(j)])) {
            sum[size_t(i)] += takeSt[size_t(j)];
            ++cnt[size_t(i)];
        }
    double sq = 0;
    int both = 0;
    for (size_t i = 0; i < r.model.frames; ++i) {
        // Also set where the model frame is unvoiced; only frames voiced in both enter the
        // distance below.
        if (cnt[i]) r.takeSemitonesOnModel[i] = float(sum[i] / cnt[i]);
        if (cnt[i] && !std::isnan(r.modelSemitones[i])) {
            double d = r.modelSemitones[i] - r.takeSemitonesOnModel[i];
            sq += d * d;
            ++both;
        }
    }
    // Root mean square difference in semitones. Each contour is relative to its own median, so a
    // steady difference in voice height does not count. With fewer than 10 shared voiced frames
    // the result is -1, which is no distance and must be tested for.
    r.pitchShapeDistance = both >= 10 ? std::sqrt(sq / both) : -1.0;
    r.status = VoiceStatus::kOk;
    return r;
}

CVoiceCompare CompareVoiceFiles(const std::filesystem::path& modelPath, const std::filesystem::path& takePath,
                                const std::atomic<bool>* cancel, int modelBeginMs, int modelEndMs) {
    CVoiceSignal model, take;
    // The begin and end times cut only the model; the take is loaded without them. The model comes
    // first, so its failure is the one reported when neither file loads.
    VoiceStatus s = LoadVoiceFile(modelPath, &model, kVoiceMaxSeconds, modelBeginMs, modelEndMs);
    if (s != VoiceStatus::kOk) return Fail(s);
    if (Cancelled(cancel)) return Fail(VoiceStatus::kCancelled);
    s = LoadVoiceFile(takePath, &take);
    if (s != VoiceStatus::kOk) return Fail(s);
    return CompareVoices(model, take, cancel);
}
