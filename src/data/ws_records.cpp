/*
 * Reads and writes the writing lesson and the learner's result record with its two lists of check
 * marks. Serialize works in both directions, so the order of its calls is the file layout. Both
 * records start with a version number, but the lesson refuses old versions while the result record
 * reads them and leaves out one field. A failed lesson load resets the lesson; a failed result
 * load leaves the current record as it was.
 */
#include "data/ws_records.h"

ZEL_IMPLEMENT_SERIAL(CWsCheckInfo, 1)
ZEL_IMPLEMENT_SERIAL(CWsRevision, 1)
ZEL_IMPLEMENT_SERIAL(CZeWsUFile, 1)

// ---------------------------------------------------------------- checks

void CWsCheckInfo::Copy(const CWsCheckInfo& other) {
    m_nKind = other.m_nKind;
    m_nStart = other.m_nStart;
    m_nLength = other.m_nLength;
    m_strCode = other.m_strCode;
    m_strComment = other.m_strComment;
    m_strAnswer = other.m_strAnswer;
}

void CWsCheckInfo::Serialize(CArchive& ar) {
    ar.Int(m_nKind);
    ar.Int(m_nStart);
    ar.Int(m_nLength);
    ar.String(m_strCode);
    ar.String(m_strComment);
    ar.String(m_strAnswer);
}

void CWsRevision::Copy(const CWsRevision& other) {
    if (this == &other) return;
    // Built aside and moved in at the end, so the old checks stay whole if an allocation throws
    // midway.
    CWsCheckInfoArray copy;
    for (const CWsCheckInfo* c : other.m_checks) {
        if (!c) {
            // Keeps the position, so an index means the same check in both lists.
            copy.Add(nullptr);
            continue;
        }
        auto n = std::make_unique<CWsCheckInfo>();
        n->Copy(*c);
        copy.Add(std::move(n));
    }
    m_checks = std::move(copy);
}

// ---------------------------------------------------------------- CZeWsFile

void CZeWsFile::Reset() {
    m_bRecTextAllowed = 0;
    m_bRecTeacherViewAllowed = 0;
    m_bCheckup = 0;
    m_nTextPoint = 14;
    m_nAnswerPoint = 8;
    m_strCheckup.clear();
    m_strTask.clear();
    m_strRecInstruction.clear();
}

int CZeWsFile::LoadFromBuffer(const void* bytes, size_t length) {
    // The base leaves the record untouched when it rejects a header; after this reset the task is
    // empty and HasContent gives 0.
    Reset();
    return CZeFile::LoadFromBuffer(bytes, length);
}

void CZeWsFile::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Saving stamps the current version whatever was loaded: a lesson read as 90500 is written
        // as 90428.
        m_nVersion = kCurrentVersion;
        ar.WriteInt(m_nVersion);
    } else {
        m_nVersion = ar.ReadInt();
        // LoadBody catches this, resets the lesson and reports failure. Newer versions pass and
        // are read with this same layout.
        if (m_nVersion < kCurrentVersion)
            throw CArchiveException(CArchiveException::badSchema, "WS lesson: version too old");
    }
    ar.Int(m_nParam);
    ar.Int(m_bRecTextAllowed);
    ar.Int(m_bRecTeacherViewAllowed);
    ar.Int(m_nTextPoint);
    ar.Int(m_nAnswerPoint);
    ar.String(m_strWsText);
    // Stored in this order, the reverse of their order in memory.
    ar.Int(m_nWsValue3);
    ar.Int(m_bCheckup);
    ar.String(m_strCheckup);
    ar.String(m_strReading);
    ar.String(m_strTask);
    ar.String(m_strRecInstruction);
    ar.String(m_strWsText5);
    m_checkupAudio.Serialize(ar);
    ar.String(m_strTitle);
}

// ---------------------------------------------------------------- CZeWsUFile

void CZeWsUFile::Reset() {
    Study1 = -1;
    Study2 = 0;
    Study3 = -1;
    m_bLoaded = 0;
    for (std::string& p : m_strDraftPart) p.clear();
}

void CZeWsUFile::ComposeDraft(std::string& out) const {
    // Empty parts keep their separators: "A", "" and "C" put the "C" at byte 9. The offsets of the
    // checks count on this.
    out = m_strDraftPart[0] + "\r\n\r\n" + m_strDraftPart[1] + "\r\n\r\n" + m_strDraftPart[2];
}

void CZeWsUFile::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Writing leaves m_nFileVersion alone; it still tells which version was read.
        ar.WriteInt(kCurrentVersion);
    } else {
        m_nFileVersion = ar.ReadInt();
    }
    ar.Int(Study1);
    ar.Int(Study2);
    ar.Int(Study3);
    ar.Int(Recording);
    ar.String(m_strDraft);
    for (std::string& p : m_strDraftPart) ar.String(p);
    ar.String(m_strFeedback);
    // Files up to 80427 lack this text, and reading it from them would consume bytes of the
    // answers that follow.
    if (ar.IsStoring() || m_nFileVersion > kLastOldVersion) ar.String(m_strWsExtra);
    m_checkupAnswers.Serialize(ar);
    m_teacherChecks.Serialize(ar);
    m_corrections.Serialize(ar);
}

bool CZeWsUFile::LoadArchiveBuffer(const void* bytes, size_t length) {
    try {
        CZeWsUFile fresh;
        CArchive ar(bytes, length);
        fresh.Serialize(ar);
        // Loaded whole: move over what the file stores.
        m_nFileVersion = fresh.m_nFileVersion;
        Study1 = fresh.Study1;
        Study2 = fresh.Study2;
        Study3 = fresh.Study3;
        Recording = fresh.Recording;
        m_strDraft = std::move(fresh.m_strDraft);
        m_strDraftPart = std::move(fresh.m_strDraftPart);
        m_strFeedback = std::move(fresh.m_strFeedback);
        // An old file brings no extra text, so the current one is kept instead of being replaced
        // by an empty one.
        if (fresh.m_nFileVersion > kLastOldVersion) m_strWsExtra = std::move(fresh.m_strWsExtra);
        m_checkupAnswers = std::move(fresh.m_checkupAnswers);
        // Moving the array hands over its elements and deletes the previous checks.
        m_teacherChecks.m_checks = std::move(fresh.m_teacherChecks.m_checks);
        m_corrections.m_checks = std::move(fresh.m_corrections.m_checks);
        return true;
    } catch (...) {
        return false;
    }
}
