#include "voice/voice_status.h"

const char* VoiceStatusText(VoiceStatus status) {
    switch (status) {
    case VoiceStatus::kSilentTake: return "녹음된 소리가 너무 작습니다.";
    case VoiceStatus::kTakeTooShort: return "녹음이 너무 짧습니다.";
    case VoiceStatus::kModelTooShort: return "비교할 원어민 음성이 너무 짧습니다.";
    case VoiceStatus::kTooLong: return "녹음이 너무 길어 비교할 수 없습니다.";
    case VoiceStatus::kUnreadable: return "소리 파일을 읽지 못했습니다.";
    case VoiceStatus::kSpansDiffer: return "녹음과 원어민 음성의 길이가 너무 달라 비교할 수 없습니다.";
    case VoiceStatus::kNoAnalysis: return "음성 비교 기능을 불러오지 못했습니다.";
    case VoiceStatus::kOk:
    case VoiceStatus::kCancelled: break;
    }
    return "";
}

const char* VoiceStatusName(VoiceStatus status) {
    switch (status) {
    case VoiceStatus::kOk: return "ok";
    case VoiceStatus::kSilentTake: return "silent-take";
    case VoiceStatus::kTakeTooShort: return "take-too-short";
    case VoiceStatus::kModelTooShort: return "model-too-short";
    case VoiceStatus::kTooLong: return "too-long";
    case VoiceStatus::kUnreadable: return "unreadable";
    case VoiceStatus::kSpansDiffer: return "spans-differ";
    case VoiceStatus::kCancelled: return "cancelled";
    case VoiceStatus::kNoAnalysis: return "no-analysis";
    }
    return "unknown";
}

bool VoiceStatusIsMessage(VoiceStatus status) {
    return status != VoiceStatus::kOk && status != VoiceStatus::kUnreadable &&
           status != VoiceStatus::kCancelled && status != VoiceStatus::kNoAnalysis;
}
