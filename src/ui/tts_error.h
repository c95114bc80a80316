// Reports a text-to-speech failure to the learner.
#pragma once

// A message box (OK button) with TtsErrorText(code). Pages call it with the
// text-to-speech object's m_nLastError after a failed Speak.
void ShowTtsError(int code);
