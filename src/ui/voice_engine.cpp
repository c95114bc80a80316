/*
 * Runs a voice comparison through a shared library opened on the first request. Load tries the
 * candidate paths in order until one yields a compare function, and later calls go straight to
 * that pointer.
 */
#include "ui/voice_engine.h"

#include "ui/program_module.h"
#include "voice/voice_module.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

ZelVoiceCompareFiles Load() {
    for (const std::filesystem::path& path : ProgramModuleCandidates("libzelstudy_voice.so")) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) continue;
        // RTLD_NOW resolves undefined functions here, so a module that lacks one fails now and the
        // next candidate is tried.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "zelstudy: %s\n", ::dlerror());
            continue;
        }
        auto entry = reinterpret_cast<ZelVoiceCompareFiles (*)()>(::dlsym(handle, "ZelVoiceEntry"));
        if (ZelVoiceCompareFiles compare = entry ? entry() : nullptr)
            return compare; // the module stays loaded for the rest of the run
        ::dlclose(handle);
    }
    std::fprintf(stderr, "zelstudy: the voice analysis module (libzelstudy_voice.so) was not found\n");
    return nullptr;
}

} // namespace

CVoiceCompare CompareVoiceFilesThroughModule(const std::filesystem::path& model, const std::filesystem::path& take,
                                             const std::atomic<bool>* cancel, int modelBeginMs, int modelEndMs) {
    // A failed load is kept too: the pointer stays null, and later calls return kNoAnalysis
    // without searching again.
    static const ZelVoiceCompareFiles compare = Load(); // thread-safe, once
    if (!compare) {
        CVoiceCompare r;
        r.status = VoiceStatus::kNoAnalysis;
        return r;
    }
    return compare(model, take, cancel, modelBeginMs, modelEndMs);
}
