// Vocabulary & Speaking: the lesson (CZeVsFile, a list of CVcWord) and the learner's
// results held in memory (CZeVsUFile).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "data/typed_arrays.h"
#include "data/ze_file.h"

class CVcWord : public CObject {
    ZEL_DECLARE_SERIAL()
public:
    static constexpr int kFieldCount = 5;

    // Fields 1 to 5: the English word, an English test sentence, the Korean meaning, a
    // further English test text, an extra text (index 0 holds field 1).
    std::array<std::string, kFieldCount> m_strFields;
    CZeDataFile m_picture;

    // Field n (1 to 5); an empty text for any other n.
    const std::string& GetField(int n) const;
    // Sets field n (1 to 5); other n are ignored.
    void SetField(int n, std::string text);

    void Serialize(CArchive& ar) override;
};

class CVcWordArray : public CKsSafeTypedPtrArray<CVcWord> {};

class CZeVsFile : public CZeFile {
    ZEL_DECLARE_SERIAL()
public:
    static constexpr int kMaxTests = 5;
    static constexpr int32_t kWhite = 0xFFFFFF;

    CZeVsFile() { Reset(); }

    CVcWordArray m_words;
    // The number of tests as stored; use GetTestCount for a value that indexes the tests.
    int32_t m_nTestCount = 0;
    std::array<int32_t, kMaxTests> m_crField{};    // colour of fields 1..5 (0x00BBGGRR)
    std::array<int32_t, kMaxTests> m_nTestKind{};  // kind of tests 1..5
    std::array<int32_t, kMaxTests> m_nTestTime{};  // seconds per question of tests 1..5

    void Reset() override;
    int LoadFromBuffer(const void* bytes, size_t length) override;
    int HasContent() const override { return m_words.GetSize() > 0 ? 1 : 0; }
    int GetFileKind() const override { return kFileKindVs; }
    void Serialize(CArchive& ar) override;

    // m_crField of field n (1 to 5), else white.
    int32_t GetFieldColour(int n) const;
    // The word at index i, or nullptr when i is out of range (or the element is null).
    CVcWord* GetWord(int i) const;
    int GetWordCount() const { return m_words.GetSize(); }
    // The test count clamped to 0..5.
    int GetTestCount() const;
    // Kind and time of test t (1 to 5); 0 outside.
    int32_t GetTestKind(int t) const;
    int32_t GetTestTime(int t) const;
};

class CZeVsUFile : public CZeUFile {
public:
    static constexpr int kMaxWords = 200;
    static constexpr int kMaxTests = 5;

    CZeVsUFile() { Reset(); }

    int32_t m_bStudyDone = 0;
    int32_t m_bRecordingDone = 0;
    int32_t m_nWordCount = 0;
    std::array<int32_t, kMaxWords> m_nKnownMark{};
    std::array<int32_t, kMaxTests> m_nScore{};
    // Per test (index 0 = test 1), per word index: 1 right, 2 wrong, 0 no answer.
    std::array<std::array<int32_t, kMaxWords>, kMaxTests> m_nAnswer{};
    CZeDataFile m_recording;

    // Everything but m_bLoaded and the lesson identifiers back to its start value.
    void Reset();

    // Score of test t (1 to 5); -1 when not finished or t is out of range.
    int32_t GetScore(int t) const;
    void SetScore(int t, int32_t score);

    // Stores the results of test t given in question order: the question at position i
    // asked about word order[i], so its result is kept for that word. Entries of order
    // that do not index a word below 200 are not kept.
    void SetAnswers(int t, const std::vector<int>& order, const std::vector<int>& results);
    // The stored results of test t in question order: m_nWordCount entries,
    // results[i] = the answer kept for word order[i] (0 when there is none).
    void GetAnswers(int t, const std::vector<int>& order, std::vector<int>& results) const;
    // The answer kept for word w of test t (0 when out of range).
    int32_t GetAnswer(int t, int w) const;
    void SetAnswer(int t, int w, int32_t value);

    // Known mark of word w (0 for w outside 0..199).
    int32_t GetKnownMark(int w) const;
    void SetKnownMark(int w, int32_t value);
    void ClearKnownMarks() { m_nKnownMark.fill(0); }
};
