/*
 * Reads and writes sentence lessons and gives bounds-checked access to their sentences, test items
 * and choice lists. The version stored first decides which header fields follow; the lesson data
 * and sentence list come after them in either case. Out-of-range requests get nullptr or a shared
 * empty value.
 */
#include "data/ss_records.h"

ZEL_IMPLEMENT_SERIAL(CSsSentence, 1)
ZEL_IMPLEMENT_SERIAL(CZeSsFile, 1)

namespace {
const std::string kEmptyText;
const CKsStringArray kEmptyList;
}  // namespace

void CSsSentence::Serialize(CArchive& ar) {
    ar.String(m_strText);
    ar.String(m_strMeaning);
    for (CKsStringArray& c : m_choices) c.Serialize(ar);
    m_audio.Serialize(ar);
    m_partAudio.Serialize(ar);
    m_items.Serialize(ar);
}

const std::string& CSsSentence::GetItem(int k) const {
    if (k < 0 || k >= GetItemCount()) return kEmptyText;
    return m_items.GetAt(k);
}

const CKsStringArray& CSsSentence::GetChoices(int k) const {
    if (k < 0 || k >= kMaxItems) return kEmptyList;
    return m_choices[static_cast<size_t>(k)];
}

void CZeSsFile::Reset() {
    m_lessonData.Reset();
    m_sentences.RemoveAll();
    m_strTitle.clear();
}

int CZeSsFile::LoadFromBuffer(const void* bytes, size_t length) {
    // Serialize leaves the title alone for old versions, so clearing it here keeps a previous
    // lesson's title from staying on.
    Reset();
    return CZeFile::LoadFromBuffer(bytes, length);
}

void CZeSsFile::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        m_nVersion = kCurrentVersion;
        ar.WriteInt(m_nVersion);
        ar.WriteInt(m_nSsValue);
        ar.WriteInt(m_nParam);
        ar.WriteString(m_strTitle);
    } else {
        m_nVersion = ar.ReadInt();
        m_nSsValue = ar.ReadInt();
        // Version 80427 goes straight from m_nSsValue to the lesson data; 80428 has the param and
        // title in between.
        if (m_nVersion > kLastOldVersion) {
            m_nParam = ar.ReadInt();
            m_strTitle = ar.ReadString();
        }
    }
    m_lessonData.Serialize(ar);
    m_sentences.Serialize(ar);
}

CSsSentence* CZeSsFile::GetSentence(int i) const {
    if (i < 0 || i >= m_sentences.GetSize()) return nullptr;
    return m_sentences.GetAt(i);
}
