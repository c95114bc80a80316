/*
 * Reads and writes listening lessons in an older and a newer file form, and keeps a learner's
 * per-topic results in memory. The first integer of a lesson tells the forms apart. The version is
 * then handed to the archive, where each topic consults it for its font size, so it must be set
 * before the topics are serialized. Results live in fixed arrays of five topics, and the accessors
 * check the index before touching them.
 */
#include "data/ls_records.h"

#include <cstdint>

#include "text/token_splitter.h"

ZEL_IMPLEMENT_SERIAL(CZeExam, 1)
ZEL_IMPLEMENT_SERIAL(CLsSentence, 1)
ZEL_IMPLEMENT_SERIAL(CLsTopic, 1)
ZEL_IMPLEMENT_SERIAL(CZeLsFile, 2)

namespace {
bool TopicOk(int t) { return t >= 0 && t < CZeLsUFile::kMaxTopics; }
// Call only after TopicOk has passed: a negative index would turn into a huge size_t.
size_t T(int t) { return static_cast<size_t>(t); }
}  // namespace

// Exactly four choices are stored with no count before them, so the length of m_strChoice is part
// of the file format.
void CZeExam::Serialize(CArchive& ar) {
    ar.String(m_strQuestion);
    for (std::string& c : m_strChoice) ar.String(c);
    ar.Int(m_nAnswer);
}

void CLsSentence::Serialize(CArchive& ar) {
    ar.String(m_strText);
    ar.Int(m_nStartMs);
    ar.Int(m_nEndMs);
}

// ---------------------------------------------------------------- CLsTopic

void CLsTopic::Reset() {
    m_mp3.Reset();
    m_picture.Reset();
    m_audio.Reset();
    m_exams.RemoveAll();
    m_sentences.RemoveAll();
    m_strVocabulary.clear();
    m_nTopicValue = -1;
    m_nFontSize = kDefaultFontSize;
}

void CLsTopic::Serialize(CArchive& ar) {
    // Clearing first matters for version 0, which has no font size field: the default of 14 set by
    // Reset then stands.
    if (ar.IsLoading()) Reset();
    ar.Int(m_nTopicValue);
    ar.String(m_strVocabulary);
    if (ar.IsStoring()) ar.WriteInt(m_nFontSize);
    else if (ar.GetFormatVersion() >= 1) m_nFontSize = ar.ReadInt();
    m_mp3.Serialize(ar);
    m_picture.Serialize(ar);
    m_audio.Serialize(ar);
    m_exams.Serialize(ar);
    m_sentences.Serialize(ar);
}

// ---------------------------------------------------------------- CZeLsFile

void CZeLsFile::Reset() {
    m_nVersion = 0;
    m_strTitle.clear();
    m_nShowBlanks = 0;
    m_topics.RemoveAll();
}

void CZeLsFile::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        m_nVersion = kCurrentVersion;
        // The flag is written as flag + 100, so it must stay within 0..INT32_MAX - 100 for
        // the reader to see the new form (an old-form file may have held any value).
        int32_t flag = m_nShowBlanks < 0 ? 0 : m_nShowBlanks;
        // A flag of 1 is written as 101. Without this cap, a flag near INT32_MAX would overflow
        // the addition below.
        if (flag > INT32_MAX - kNewFormBase) flag = INT32_MAX - kNewFormBase;
        ar.WriteInt(flag + kNewFormBase);
        ar.WriteInt(m_nVersion);
        ar.WriteString(m_strTitle);
        ar.SetFormatVersion(m_nVersion);
        m_topics.Serialize(ar);
        return;
    }
    Reset();
    int32_t v = ar.ReadInt();
    // A first integer of 101 means flag 1, with version and title following. A first integer of 1
    // is itself the flag; the topics come next and the version stays 0 from Reset.
    if (v >= kNewFormBase) {
        m_nShowBlanks = v - kNewFormBase;
        m_nVersion = ar.ReadInt();
        m_strTitle = ar.ReadString();
    } else {
        m_nShowBlanks = v;  // the old form: no version, no title
    }
    ar.SetFormatVersion(m_nVersion);
    m_topics.Serialize(ar);
}

int CZeLsFile::Save(const std::filesystem::path& path) {
    for (CLsTopic* t : m_topics) {
        if (!t) continue;
        for (CZeDataFile* block : {&t->m_picture, &t->m_audio}) {
            if (!block->m_strPath.empty() && block->IsEmpty()) {
                // LoadFromPath clears m_strPath, so the path is kept aside and put back on
                // failure, which lets a later save try again. After a successful load the path
                // stays empty.
                std::string from = block->m_strPath;
                if (!block->LoadFromPath(from)) {
                    block->m_strPath = from;
                    return 0;
                }
            }
        }
    }
    return CZeFile::Save(path);
}

CLsTopic* CZeLsFile::GetTopic(int t) const {
    if (t < 0 || t >= m_topics.GetSize()) return nullptr;
    return m_topics.GetAt(t);
}

// ---------------------------------------------------------------- CZeLsUFile

void CZeLsUFile::Reset(int topicCount) {
    m_nTopicCount = topicCount;
    m_strEmpty.clear();
    m_nStudy.fill(-1);
    m_nTest.fill(-1);
    for (auto& q : m_nFirstChoice) q.fill(-1);
    m_bRecorded.fill(0);
    for (auto& a : m_answers) a.RemoveAll();
    m_recordings.RemoveAll();
    // Each of the five slots gets its own block whatever topicCount is, so after a reset
    // GetRecording has a block to return for topics 0 to 4.
    for (int i = 0; i < kMaxTopics; ++i) m_recordings.Add(std::make_unique<CZeDataFile>());
}

int CZeLsUFile::BuildAnswerBlock(int t, CZeDataFile& block) const {
    block.Reset();
    if (!TopicOk(t)) return 0;
    std::string joined;
    const CKsStringArray& a = m_answers[T(t)];
    for (int i = 0; i < a.GetSize(); ++i) {
        // Separators go only between texts: "a" and "b" become three bytes, with 0x08 in the
        // middle. No answers and a single empty answer both give an empty block.
        if (i) joined += kAnswerSeparator;
        joined += a.GetAt(i);
    }
    return block.SetText(joined);
}

void CZeLsUFile::ReadAnswerBlock(int t, const CZeDataFile& block) {
    if (!TopicOk(t)) return;
    CKsStringArray& a = m_answers[T(t)];
    a.RemoveAll();
    CTokenSplitter splitter;
    int n = splitter.Split(std::string(block.View()), kAnswerSeparator);
    for (int i = 0; i < n; ++i) a.Add(splitter.GetToken(i));
}

void CZeLsUFile::SetAnswers(int t, const std::vector<std::string>& texts) {
    if (!TopicOk(t)) return;
    CKsStringArray& a = m_answers[T(t)];
    a.RemoveAll();
    for (const std::string& s : texts) a.Add(s);
}

// The result refers to the stored text, so a caller that needs it after the answers are replaced
// or reset must copy it.
const std::string& CZeLsUFile::GetAnswer(int t, int i) const {
    if (!TopicOk(t) || i < 0 || i >= m_answers[T(t)].GetSize()) return m_strEmpty;
    return m_answers[T(t)].GetAt(i);
}

int CZeLsUFile::GetAnswerCount(int t) const { return TopicOk(t) ? m_answers[T(t)].GetSize() : 0; }

// The limit here and in the accessors below is kMaxTopics, not m_nTopicCount, so topics beyond the
// current count can still be read and written.
int32_t CZeLsUFile::GetStudy(int t) const { return TopicOk(t) ? m_nStudy[T(t)] : -1; }
void CZeLsUFile::SetStudy(int t, int32_t v) {
    if (TopicOk(t)) m_nStudy[T(t)] = v;
}
int32_t CZeLsUFile::GetTest(int t) const { return TopicOk(t) ? m_nTest[T(t)] : -1; }
void CZeLsUFile::SetTest(int t, int32_t v) {
    if (TopicOk(t)) m_nTest[T(t)] = v;
}
int32_t CZeLsUFile::GetFirstChoice(int t, int q) const {
    return TopicOk(t) && q >= 0 && q < kMaxQuestions ? m_nFirstChoice[T(t)][static_cast<size_t>(q)] : -1;
}
void CZeLsUFile::SetFirstChoice(int t, int q, int32_t v) {
    if (TopicOk(t) && q >= 0 && q < kMaxQuestions) m_nFirstChoice[T(t)][static_cast<size_t>(q)] = v;
}
int32_t CZeLsUFile::GetRecorded(int t) const { return TopicOk(t) ? m_bRecorded[T(t)] : 0; }
void CZeLsUFile::SetRecorded(int t, int32_t v) {
    if (TopicOk(t)) m_bRecorded[T(t)] = v;
}
CZeDataFile* CZeLsUFile::GetRecording(int t) const {
    if (!TopicOk(t) || t >= m_recordings.GetSize()) return nullptr;
    return m_recordings.GetAt(t);
}
