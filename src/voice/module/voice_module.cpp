// libzelstudy_voice.so: the voice analysis (aubio, libsoxr and the libraries aubio brings)
// as a module the player loads the first time a learner compares a take, so that starting
// the player loads none of them. The player reaches it through one entry.
#include "voice/voice_module.h"

extern "C" __attribute__((visibility("default"))) ZelVoiceCompareFiles ZelVoiceEntry() {
    return &CompareVoiceFiles;
}
