// Why a compare gives a message instead of a score.
#pragma once

enum class VoiceStatus {
    kOk,
    kSilentTake,     // the take holds no sound above the silence level
    kTakeTooShort,   // under 0.15 s of speech after trimming
    kModelTooShort,  // the model holds under 0.15 s of speech (or none)
    kTooLong,        // a side is longer than 120 s
    kUnreadable,     // a file that cannot be decoded, or a rate outside 8-48 kHz
    kSpansDiffer,    // the speech spans differ by more than 2.5 times in length
    kCancelled,      // the caller's cancel flag was set
    kNoAnalysis,     // the analysis module could not be loaded (a broken installation)
};

// The learner's text for a status, UTF-8 (the compare view and zelvoice show it as it is);
// empty for kOk and kCancelled.
const char* VoiceStatusText(VoiceStatus status);
// A short English name for logs and zelvoice's JSON ("silent-take", ...).
const char* VoiceStatusName(VoiceStatus status);
// True for the statuses that are messages about the sound (silence, too short, too long,
// spans that differ), false for kOk, kUnreadable and kCancelled.
bool VoiceStatusIsMessage(VoiceStatus status);
