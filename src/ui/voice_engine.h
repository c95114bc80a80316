// The voice analysis behind the compare view. It lives in a module (libzelstudy_voice.so)
// loaded the first time a compare runs, so that starting the player does not load aubio
// and the many libraries it brings.
#pragma once
#include "voice/voice_compare.h"

// CompareVoiceFiles through the module; status kNoAnalysis when the module cannot be
// loaded. Safe to call from a worker thread.
CVoiceCompare CompareVoiceFilesThroughModule(const std::filesystem::path& model, const std::filesystem::path& take,
                                             const std::atomic<bool>* cancel, int modelBeginMs, int modelEndMs);
