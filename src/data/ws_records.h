// Writing & Speaking: the lesson (CZeWsFile), the learner's result record (CZeWsUFile,
// exchanged with the server as a headerless result file) and the check marks it carries.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "data/data_file.h"
#include "data/typed_arrays.h"
#include "data/ze_file.h"

class CWsCheckInfo : public CObject {
    ZEL_DECLARE_SERIAL()
public:
    enum { kGrammar = 1, kStyle = 2 };

    int32_t m_nKind = 0;    // 1 grammar check ("G"), 2 style check ("S")
    int32_t m_nStart = 0;   // byte offset in the composed draft
    int32_t m_nLength = 0;  // length in bytes
    std::string m_strCode;     // grammar-check code ("S" for a style check)
    std::string m_strComment;  // the teacher's comment
    std::string m_strAnswer;   // suggested correction, or the learner's corrected text

    void Copy(const CWsCheckInfo& other);
    void Serialize(CArchive& ar) override;
};

class CWsCheckInfoArray : public CKsSafeTypedPtrArray<CWsCheckInfo> {};

class CWsRevision : public CObject {
    ZEL_DECLARE_SERIAL()
public:
    CWsCheckInfoArray m_checks;

    // Replaces the checks with copies of other's, in order (a null element stays null).
    void Copy(const CWsRevision& other);
    void Serialize(CArchive& ar) override { m_checks.Serialize(ar); }
};

class CZeWsFile : public CZeFile {
public:
    static constexpr int32_t kCurrentVersion = 90428;

    CZeWsFile() { Reset(); }

    int32_t m_bRecTextAllowed = 0;
    int32_t m_bRecTeacherViewAllowed = 0;
    int32_t m_nTextPoint = 14;
    int32_t m_nAnswerPoint = 8;
    std::string m_strWsText;
    int32_t m_bCheckup = 0;
    int32_t m_nWsValue3 = 0;
    std::string m_strCheckup;  // blanks enclosed in "<B>" and "</B>"
    std::string m_strReading;
    std::string m_strTask;
    std::string m_strRecInstruction;
    std::string m_strWsText5;
    CZeDataFile m_checkupAudio;

    // Switches off, point sizes 14 and 8, check-up text, task and instruction empty; the
    // other members stay (a load overwrites them).
    void Reset() override;
    int LoadFromBuffer(const void* bytes, size_t length) override;
    int HasContent() const override { return m_strTask.empty() ? 0 : 1; }
    int GetFileKind() const override { return kFileKindWs; }
    // Reading a version below 90428 is an archive error.
    void Serialize(CArchive& ar) override;
};

class CZeWsUFile : public CZeUFile {
    ZEL_DECLARE_SERIAL()
public:
    static constexpr int32_t kCurrentVersion = 80428;
    static constexpr int32_t kLastOldVersion = 80427;  // up to this version: no extra text
    static constexpr int kDraftParts = 3;

    int32_t Study1 = -1;    // check-up score; -1 not taken
    int32_t Study2 = 0;     // WS stage 0..4
    int32_t Study3 = -1;    // the teacher's feedback score; -1 none
    int32_t Recording = 0;  // recording stored
    std::string m_strDraft;
    std::array<std::string, kDraftParts> m_strDraftPart;
    CKsStringArray m_checkupAnswers;
    CWsRevision m_teacherChecks;
    CWsRevision m_corrections;
    std::string m_strFeedback;
    CZeDataFile m_recording;  // not stored in the result file
    std::string m_strWsExtra;
    // The version the result file was read with (the writer always writes 80428).
    int32_t m_nFileVersion = kCurrentVersion;

    // Study1 -1, Study2 0, Study3 -1, m_bLoaded 0, the draft parts empty.
    void Reset();
    // "%s\r\n\r\n%s\r\n\r\n%s" of the three draft parts.
    void ComposeDraft(std::string& out) const;
    std::string ComposeDraft() const {
        std::string s;
        ComposeDraft(s);
        return s;
    }

    void Serialize(CArchive& ar) override;
    // Reads into a fresh record and moves the stored fields over only when the whole file
    // was read: the lesson identifiers, m_bLoaded and the recording keep their values.
    bool LoadArchiveBuffer(const void* bytes, size_t length) override;
};
