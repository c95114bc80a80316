// Listening & Speaking: the lesson (CZeLsFile: topics with sentences, audio and questions)
// and the learner's results held in memory (CZeLsUFile), with the answer block exchanged
// with the server.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "data/typed_arrays.h"
#include "data/ze_file.h"

class CZeExam : public CObject {
    ZEL_DECLARE_SERIAL()
public:
    std::string m_strQuestion;
    std::array<std::string, 4> m_strChoice;  // choices 1 to 4 (index 0 = choice 1)
    int32_t m_nAnswer = -1;                  // the right choice, 1 to 4

    void Serialize(CArchive& ar) override;
};

class CLsSentence : public CObject {
    ZEL_DECLARE_SERIAL()
public:
    std::string m_strText;  // blanks enclosed in "<B>" and "</B>"
    int32_t m_nStartMs = 0;
    int32_t m_nEndMs = 0;

    void Serialize(CArchive& ar) override;
};

class CZeExamArray : public CKsSafeTypedPtrArray<CZeExam> {};
class CLsSentenceArray : public CKsSafeTypedPtrArray<CLsSentence> {};

class CLsTopic : public CObject {
    ZEL_DECLARE_SERIAL()
public:
    static constexpr int32_t kDefaultFontSize = 14;

    int32_t m_nTopicValue = -1;
    int32_t m_nRuntime = 0;  // not stored
    std::string m_strVocabulary;
    CZeDataFile m_mp3;
    CZeDataFile m_picture;
    CZeDataFile m_audio;
    CZeExamArray m_exams;
    CLsSentenceArray m_sentences;
    int32_t m_nFontSize = kDefaultFontSize;

    void Reset();
    // Reads the font size only when the archive's format version is 1 or more.
    void Serialize(CArchive& ar) override;
};

class CLsTopicArray : public CKsSafeTypedPtrArray<CLsTopic> {};

class CZeLsFile : public CZeFile {
    ZEL_DECLARE_SERIAL()
public:
    static constexpr int32_t kNewFormBase = 100;  // the first integer of the new form is flag + 100
    static constexpr int32_t kCurrentVersion = 1;

    int32_t m_nShowBlanks = 0;
    CLsTopicArray m_topics;

    void Reset() override;
    void Serialize(CArchive& ar) override;
    // Before the base save, loads every topic picture or audio block that has a path but
    // no content; when one of them cannot be loaded, returns 0 and writes nothing.
    int Save(const std::filesystem::path& path) override;
    int GetFileKind() const override { return kFileKindLs; }

    // The topic at index t, or nullptr when out of range (or null).
    CLsTopic* GetTopic(int t) const;
    int GetTopicCount() const { return m_topics.GetSize(); }
};

class CZeLsUFile : public CZeUFile {
public:
    static constexpr int kMaxTopics = 5;
    static constexpr int kMaxQuestions = 30;
    static constexpr char kAnswerSeparator = 0x08;

    CZeLsUFile() { Reset(0); }

    int32_t m_nTopicCount = 0;
    std::string m_strEmpty;
    // Per topic index 0..4 (topic 1..5).
    std::array<int32_t, kMaxTopics> m_nStudy{};  // fill-in score; -1 not done
    std::array<int32_t, kMaxTopics> m_nTest{};   // test score; -1 not done
    std::array<std::array<int32_t, kMaxQuestions>, kMaxTopics> m_nFirstChoice{};  // 1..4; -1 none
    std::array<int32_t, kMaxTopics> m_bRecorded{};
    std::array<CKsStringArray, kMaxTopics> m_answers;
    CZeDataFileArray m_recordings;  // five blocks

    // Topic count n, every per-topic value back to its start value.
    void Reset(int topicCount);

    // The answer texts of topic t joined by 0x08 into block. Returns 0 for a bad topic.
    int BuildAnswerBlock(int t, CZeDataFile& block) const;
    // Replaces the answers of topic t with the texts of block (split at 0x08; more than
    // 1024 texts give none).
    void ReadAnswerBlock(int t, const CZeDataFile& block);
    void SetAnswers(int t, const std::vector<std::string>& texts);
    // Answer i of topic t, or m_strEmpty when there is none.
    const std::string& GetAnswer(int t, int i) const;
    int GetAnswerCount(int t) const;

    // Checked access to the per-topic values (t 0..4, q 0..29): reads outside give the
    // start value, writes outside are ignored.
    int32_t GetStudy(int t) const;
    void SetStudy(int t, int32_t v);
    int32_t GetTest(int t) const;
    void SetTest(int t, int32_t v);
    int32_t GetFirstChoice(int t, int q) const;
    void SetFirstChoice(int t, int q, int32_t v);
    int32_t GetRecorded(int t) const;
    void SetRecorded(int t, int32_t v);
    // The recording block of topic t, or nullptr outside 0..4.
    CZeDataFile* GetRecording(int t) const;
};
