/*
 * Holds the vocabulary lesson, which an archive reads and writes, and the learner's results for
 * it. Callers number tests and fields from 1 but words from 0, so the accessors subtract one for
 * the former only. A number out of range gives a neutral value on reading and is ignored on
 * writing. A lesson load runs through the base class, which checks the header and calls Serialize
 * here; the words are tidied afterwards.
 */
#include "data/vs_records.h"

ZEL_IMPLEMENT_SERIAL(CVcWord, 1)
ZEL_IMPLEMENT_SERIAL(CZeVsFile, 1)

namespace {
// GetField returns a reference, so its empty answer must be an object that outlives the call.
const std::string kEmpty;
}

// ---------------------------------------------------------------- CVcWord

const std::string& CVcWord::GetField(int n) const {
    if (n < 1 || n > kFieldCount) return kEmpty;
    return m_strFields[static_cast<size_t>(n - 1)];
}

void CVcWord::SetField(int n, std::string text) {
    if (n < 1 || n > kFieldCount) return;
    m_strFields[static_cast<size_t>(n - 1)] = std::move(text);
}

void CVcWord::Serialize(CArchive& ar) {
    for (std::string& f : m_strFields) ar.String(f);
    m_picture.Serialize(ar);
}

// ---------------------------------------------------------------- CZeVsFile

void CZeVsFile::Reset() {
    m_words.RemoveAll();
    m_nTestCount = 0;
    m_nTestKind.fill(0);
    m_nTestTime.fill(0);
    m_crField.fill(kWhite);
}

void CZeVsFile::Serialize(CArchive& ar) {
    ar.Int(m_nTestCount);
    // All five slots are stored whatever m_nTestCount says, so the number of values before the
    // words does not depend on it.
    for (int i = 0; i < kMaxTests; ++i) {
        ar.Int(m_nTestKind[static_cast<size_t>(i)]);
        ar.Int(m_nTestTime[static_cast<size_t>(i)]);
    }
    for (int32_t& c : m_crField) ar.Int(c);
    m_words.Serialize(ar);
}

int CZeVsFile::LoadFromBuffer(const void* bytes, size_t length) {
    // The base returns on a bad header before it touches the record; without this reset the
    // previous lesson would survive a failed load.
    Reset();
    int r = CZeFile::LoadFromBuffer(bytes, length);
    if (r) {
        // Field 2 is spoken and compared: line ends after it are dropped.
        for (CVcWord* w : m_words) {
            if (!w) continue;
            // Index 1 is field 2. "a b\r\n\r\n" becomes "a b"; breaks inside the text and trailing
            // spaces stay.
            std::string& f = w->m_strFields[1];
            while (!f.empty() && (f.back() == '\r' || f.back() == '\n')) f.pop_back();
        }
    }
    return r;
}

int32_t CZeVsFile::GetFieldColour(int n) const {
    // kMaxTests serves as the field limit too: m_crField is sized with it.
    if (n < 1 || n > kMaxTests) return kWhite;
    return m_crField[static_cast<size_t>(n - 1)];
}

CVcWord* CZeVsFile::GetWord(int i) const {
    if (i < 0 || i >= m_words.GetSize()) return nullptr;
    return m_words.GetAt(i);
}

int CZeVsFile::GetTestCount() const {
    // The stored count is not checked on loading: 7 is returned as 5 and -1 as 0.
    if (m_nTestCount < 0) return 0;
    return m_nTestCount > kMaxTests ? kMaxTests : m_nTestCount;
}

int32_t CZeVsFile::GetTestKind(int t) const {
    return t >= 1 && t <= kMaxTests ? m_nTestKind[static_cast<size_t>(t - 1)] : 0;
}

int32_t CZeVsFile::GetTestTime(int t) const {
    return t >= 1 && t <= kMaxTests ? m_nTestTime[static_cast<size_t>(t - 1)] : 0;
}

// ---------------------------------------------------------------- CZeVsUFile

void CZeVsUFile::Reset() {
    m_bStudyDone = 0;
    m_bRecordingDone = 0;
    m_nWordCount = 0;
    m_nKnownMark.fill(0);
    m_nScore.fill(-1);
    for (auto& a : m_nAnswer) a.fill(0);
    m_recording.Reset();
}

int32_t CZeVsUFile::GetScore(int t) const {
    return t >= 1 && t <= kMaxTests ? m_nScore[static_cast<size_t>(t - 1)] : -1;
}

void CZeVsUFile::SetScore(int t, int32_t score) {
    if (t >= 1 && t <= kMaxTests) m_nScore[static_cast<size_t>(t - 1)] = score;
}

int32_t CZeVsUFile::GetAnswer(int t, int w) const {
    if (t < 1 || t > kMaxTests || w < 0 || w >= kMaxWords) return 0;
    return m_nAnswer[static_cast<size_t>(t - 1)][static_cast<size_t>(w)];
}

void CZeVsUFile::SetAnswer(int t, int w, int32_t value) {
    if (t < 1 || t > kMaxTests || w < 0 || w >= kMaxWords) return;
    m_nAnswer[static_cast<size_t>(t - 1)][static_cast<size_t>(w)] = value;
}

void CZeVsUFile::SetAnswers(int t, const std::vector<int>& order, const std::vector<int>& results) {
    if (t < 1 || t > kMaxTests) return;
    // With order {2, 0, 1} and results {1, 2, 1}, word 2 gets 1, word 0 gets 2 and word 1 gets 1.
    // The shorter list ends the loop, and words not asked keep their earlier answer. Only the low
    // eight bits are kept, so -1 is stored as 255.
    for (size_t i = 0; i < results.size() && i < order.size(); ++i)
        SetAnswer(t, order[i], results[i] & 0xFF);
}

void CZeVsUFile::GetAnswers(int t, const std::vector<int>& order, std::vector<int>& results) const {
    // m_nWordCount must be set beforehand, since it alone fixes the size: with a count of 3 and
    // two entries in order, the third result stays 0.
    results.assign(m_nWordCount > 0 ? static_cast<size_t>(m_nWordCount) : 0u, 0);
    for (size_t i = 0; i < results.size() && i < order.size(); ++i) results[i] = GetAnswer(t, order[i]);
}

int32_t CZeVsUFile::GetKnownMark(int w) const {
    return w >= 0 && w < kMaxWords ? m_nKnownMark[static_cast<size_t>(w)] : 0;
}

void CZeVsUFile::SetKnownMark(int w, int32_t value) {
    // The limit is kMaxWords, not m_nWordCount, so marks beyond the current word count are kept
    // too.
    if (w >= 0 && w < kMaxWords) m_nKnownMark[static_cast<size_t>(w)] = value;
}
