// The speakers volume as a percentage: the "Master" playback volume of the default ALSA
// card ("PCM" when it has no Master). A throw-away object: build one for each call.
#pragma once
#include <string>

class CZeMixer {
public:
    // card: the ALSA mixer device to use ("default" for the program).
    explicit CZeMixer(std::string card = "default") : m_card(std::move(card)) {}
    virtual ~CZeMixer() = default;

    // 0 to 100; 0 when there is no mixer or no such control; -1 when the control has no
    // readable volume.
    int GetSpeakerVolume();
    // Sets every channel (at most two); nonzero when the control was found and set, 0
    // when there is no mixer or control, or its range is empty.
    int SetSpeakerVolume(int percent);

    // The scaling, in signed 64-bit arithmetic: value within [min, max] to 0..100
    // rounded down (-1 for an empty range); percent (below 0 counts as 0, above 100 as
    // 100) to a value.
    static int ValueToPercent(long long value, long long min, long long max);
    static long long PercentToValue(int percent, long long min, long long max);

private:
    std::string m_card;
};
