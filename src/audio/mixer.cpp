/*
 * Reads and sets the playback volume of one ALSA card. Each get or set builds a local guard object
 * that opens the mixer and looks for a volume element, and the guard's destructor closes the mixer
 * on every return path, so no handle outlives a call. The two static functions convert between
 * percent and the control's own range.
 */
#include "audio/mixer.h"

#include <alsa/asoundlib.h>

#include <algorithm>

namespace {
// Replaces ALSA's default handler, which prints errors to stderr; failures here are reported
// through return values.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// The open mixer and its volume element for one call.
class CAlsaMixer {
public:
    // Failure at any step leaves m_elem null, so callers need to test only Element(). A handle
    // closed here is also nulled, or the destructor would close it twice.
    explicit CAlsaMixer(const std::string& card) {
        snd_lib_error_set_handler(&QuietAlsa);
        if (snd_mixer_open(&m_mixer, 0) < 0) {
            m_mixer = nullptr;
            return;
        }
        if (snd_mixer_attach(m_mixer, card.c_str()) < 0 ||
            snd_mixer_selem_register(m_mixer, nullptr, nullptr) < 0 || snd_mixer_load(m_mixer) < 0) {
            snd_mixer_close(m_mixer);
            m_mixer = nullptr;
            return;
        }
        // The order matters: "PCM" is tried only when "Master" is absent or has no playback
        // volume.
        for (const char* name : {"Master", "PCM"}) {
            snd_mixer_selem_id_t* sid = nullptr;
            if (snd_mixer_selem_id_malloc(&sid) < 0) break;
            snd_mixer_selem_id_set_index(sid, 0);
            snd_mixer_selem_id_set_name(sid, name);
            snd_mixer_elem_t* elem = snd_mixer_find_selem(m_mixer, sid);
            snd_mixer_selem_id_free(sid);
            if (elem && snd_mixer_selem_has_playback_volume(elem)) {
                m_elem = elem;
                break;
            }
        }
    }
    ~CAlsaMixer() {
        if (m_mixer) snd_mixer_close(m_mixer);
    }
    // The element belongs to the open mixer, so it must not be used after this object is gone.
    snd_mixer_elem_t* Element() const { return m_elem; }

private:
    snd_mixer_t* m_mixer = nullptr;
    snd_mixer_elem_t* m_elem = nullptr;
};
} // namespace

int CZeMixer::ValueToPercent(long long value, long long min, long long max) {
    if (max <= min) return -1;
    value = std::clamp(value, min, max);
    // Division drops the fraction: 43 in a range of 0 to 87 gives 4300 / 87 = 49.
    long long p = (value - min) * 100 / (max - min);
    return int(std::clamp(p, 0LL, 100LL));
}

long long CZeMixer::PercentToValue(int percent, long long min, long long max) {
    long long p = std::clamp(percent, 0, 100);
    if (max <= min) return min;
    // 50 percent of 0 to 87 gives 4350 / 100 = 43, which reads back as 49, so a round trip can
    // lose a point.
    return p * (max - min) / 100 + min;
}

int CZeMixer::GetSpeakerVolume() {
    CAlsaMixer mixer(m_card);
    snd_mixer_elem_t* elem = mixer.Element();
    if (!elem) return 0;
    long min = 0, max = 0, value = 0;
    if (snd_mixer_selem_get_playback_volume_range(elem, &min, &max) < 0 || max <= min) return -1;
    // One channel stands for the whole control: front left unless it is mono.
    snd_mixer_selem_channel_id_t first =
        snd_mixer_selem_is_playback_mono(elem) ? SND_MIXER_SCHN_MONO : SND_MIXER_SCHN_FRONT_LEFT;
    if (snd_mixer_selem_get_playback_volume(elem, first, &value) < 0) return -1;
    return ValueToPercent(value, min, max);
}

int CZeMixer::SetSpeakerVolume(int percent) {
    CAlsaMixer mixer(m_card);
    snd_mixer_elem_t* elem = mixer.Element();
    if (!elem) return 0;
    long min = 0, max = 0;
    if (snd_mixer_selem_get_playback_volume_range(elem, &min, &max) < 0 || max <= min) return 0;
    long value = long(PercentToValue(percent, min, max));
    if (snd_mixer_selem_is_playback_mono(elem)) {
        snd_mixer_selem_set_playback_volume(elem, SND_MIXER_SCHN_MONO, value);
    } else {
        for (auto ch : {SND_MIXER_SCHN_FRONT_LEFT, SND_MIXER_SCHN_FRONT_RIGHT})
            if (snd_mixer_selem_has_playback_channel(elem, ch))
                snd_mixer_selem_set_playback_volume(elem, ch, value);
    }
    return 1;
}
