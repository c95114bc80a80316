/*
 * Compares two voice recordings from the command line and prints the result as plain text or as
 * one line of JSON. RunZelvoice sorts the arguments, lets CompareVoiceFiles do the analysis and
 * then only formats what came back, with Side describing each recording in the JSON. Output goes
 * to the streams the caller passes in, and the return value is meant as the exit code.
 */
#include "zelvoice.h"

#include "voice/voice_compare.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

const char kUsage[] = "usage: zelvoice compare MODEL TAKE [--json]\n"
                      "  MODEL, TAKE: MP3 or wave files (mono or stereo, 8-48 kHz, at most 120 s)\n";

nlohmann::json Side(const CVoiceFeatures& f) {
    // Starting from array() keeps an empty list as [] in the output; a default json value would
    // print null.
    nlohmann::json pitch = nlohmann::json::array();
    for (float hz : f.pitchHz) pitch.push_back(std::round(hz * 10.0f) / 10.0f);
    return {{"duration_ms", std::lround(f.durationMs)},
            {"speech_ms", {f.FrameMs(f.spanBegin), f.FrameMs(f.spanEnd)}},
            {"pitch_hz", pitch}};
}

} // namespace

int RunZelvoice(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool json = false;
    std::vector<std::string> files;
    // Starts after the command word, so --json may stand before, between or after the files. Any
    // other option counts as a file: "compare a b --x" gives three and ends in the usage text.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--json")
            json = true;
        else
            files.push_back(args[i]);
    }
    if (args.empty() || args[0] != "compare" || files.size() != 2) {
        err << kUsage;
        return 1;
    }
    CVoiceCompare c = CompareVoiceFiles(files[0], files[1]);
    // Handled before the format is chosen, so with --json too this failure leaves out empty and
    // writes only to err.
    if (c.status == VoiceStatus::kUnreadable) {
        err << "zelvoice: " << VoiceStatusText(c.status) << " (" << files[0] << ", " << files[1] << ")\n";
        return 1;
    }
    const bool ok = c.status == VoiceStatus::kOk;
    if (json) {
        nlohmann::json j;
        j["status"] = VoiceStatusName(c.status);
        if (ok) {
            j["score"] = c.score;
            j["distance"] = c.distance;
            j["pitch_shape_st"] = c.pitchShapeDistance;
            j["warp"] = c.warp;
        } else {
            j["message"] = VoiceStatusText(c.status);
        }
        j["hop_ms"] = c.hopMs;
        // The analysis of each side exists once both files were read, also with a message.
        if (c.model.frames) j["model"] = Side(c.model);
        if (c.take.frames) j["take"] = Side(c.take);
        nlohmann::json stretches = nlohmann::json::array();
        for (const CVoiceStretch& s : c.stretches)
            stretches.push_back({{"model_ms", {s.modelBeginMs, s.modelEndMs}}, {"take_ms", {s.takeBeginMs, s.takeEndMs}}});
        j["stretches"] = stretches;
        nlohmann::json path = nlohmann::json::array();
        for (auto [a, b] : c.path) path.push_back({a, b});
        j["path"] = path;
        out << j.dump() << "\n";
    } else {
        if (ok)
            out << "score " << c.score << "\n";
        else
            out << VoiceStatusText(c.status) << "\n";
        if (c.model.frames)
            out << "model " << std::lround(c.model.durationMs) << " ms, speech " << c.model.FrameMs(c.model.spanBegin)
                << "-" << c.model.FrameMs(c.model.spanEnd) << " ms\n";
        if (c.take.frames)
            out << "take " << std::lround(c.take.durationMs) << " ms, speech " << c.take.FrameMs(c.take.spanBegin)
                << "-" << c.take.FrameMs(c.take.spanEnd) << " ms\n";
        for (const CVoiceStretch& s : c.stretches)
            out << "differs " << s.modelBeginMs << "-" << s.modelEndMs << " ms (take " << s.takeBeginMs << "-"
                << s.takeEndMs << " ms)\n";
    }
    // 0 is a scored comparison, 2 a comparison that ended with another status, and 1 was returned
    // above for bad usage or unreadable input.
    return ok ? 0 : 2;
}
