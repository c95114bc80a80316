// The voice analysis module's one entry: the module exports
//   extern "C" ZelVoiceCompareFiles ZelVoiceEntry();
// which gives CompareVoiceFiles. Program and module are built together from this tree.
#pragma once
#include "voice/voice_compare.h"

using ZelVoiceCompareFiles = CVoiceCompare (*)(const std::filesystem::path& model, const std::filesystem::path& take,
                                               const std::atomic<bool>* cancel, int modelBeginMs, int modelEndMs);
