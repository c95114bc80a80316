/*
 * Forwards the pages' requests to the shared audio objects, the transfer runner and the window's
 * callbacks.
 */
#include "ui/window_services.h"

#include "audio/answer_sound.h"

void CZeWindowServices::PumpWait(int ms) { m_transfers.Pause(ms); }

// The leading :: picks the free function; without it the call would find this method and recurse
// without end.
void CZeWindowServices::PlayAnswerSound(int right) { ::PlayAnswerSound(right); }

void CZeWindowServices::ShowDictionary(const std::string& word) {
    if (m_onShowDictionary) m_onShowDictionary(word);
}

void CZeWindowServices::ShowPage(int page, int forced) {
    if (m_onShowPage) m_onShowPage(page, forced);
}

int CZeWindowServices::GetLineLevel() {
    CZeMixer mixer;
    return mixer.GetSpeakerVolume();
}

void CZeWindowServices::SetLineLevel(int value) {
    CZeMixer mixer;
    mixer.SetSpeakerVolume(value);
}

bool CZeWindowServices::LoadMarks() {
    // Loading stops at the first failure, so the marks after it are not tried.
    return m_bmpCheck.LoadBitmap(194) && m_bmpRight.LoadBitmap(197) && m_bmpWrong.LoadBitmap(196);
}

void CZeWindowServices::CloseAudio() {
    m_player.Close();
    m_player2.Close();
    m_recorder.Close();
}
