#include "ui/tts_error.h"

#include "audio/tts_lib.h"
#include "text/message_box.h"

// The texts are ASCII, so they are CP949 as they stand.
void ShowTtsError(int code) { MessageBox(TtsErrorText(code), MB_OK); }
