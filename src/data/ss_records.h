// Sentence & Speaking: the lesson (CZeSsFile, a list of CSsSentence) and the learner's
// results held in memory (CZeSsUFile).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "data/data_file.h"
#include "data/typed_arrays.h"
#include "data/ze_file.h"

class CSsSentence : public CObject {
    ZEL_DECLARE_SERIAL()
public:
    static constexpr int kMaxItems = 4;

    std::string m_strText;     // the sentence; one stretch enclosed in "<B>" and "</B>"
    std::string m_strMeaning;  // the Korean meaning of the marked part
    CZeDataFile m_audio;       // MP3 of the whole sentence
    CZeDataFile m_partAudio;   // MP3 of the marked part
    std::array<CKsStringArray, kMaxItems> m_choices;  // per test item 1..4: extra words offered
    CKsStringArray m_items;    // the test items, each with one blank in "<B>" and "</B>"

    // Stored order: text, meaning, the four choice lists, audio, part audio, items.
    void Serialize(CArchive& ar) override;

    // The number of test items the pages use: the stored items, at most four.
    int GetItemCount() const { return m_items.GetSize() < kMaxItems ? m_items.GetSize() : kMaxItems; }
    // Item k (0..3), or an empty text.
    const std::string& GetItem(int k) const;
    // The choice list of item k (0..3); an empty list outside.
    const CKsStringArray& GetChoices(int k) const;
};

class CSsSentenceArray : public CKsSafeTypedPtrArray<CSsSentence> {};

class CZeSsFile : public CZeFile {
    ZEL_DECLARE_SERIAL()
public:
    static constexpr int32_t kCurrentVersion = 80428;
    static constexpr int32_t kLastOldVersion = 80427;  // up to this version: no param, no title

    int32_t m_nSsValue = 0;
    CZeDataFile m_lessonData;
    CSsSentenceArray m_sentences;

    // Empties the data block, the sentences and the title; the integers stay.
    void Reset() override;
    int LoadFromBuffer(const void* bytes, size_t length) override;
    int HasContent() const override { return m_sentences.GetSize() > 0 ? 1 : 0; }
    int GetFileKind() const override { return kFileKindSs; }
    void Serialize(CArchive& ar) override;

    // The sentence at index i, or nullptr when out of range (or null).
    CSsSentence* GetSentence(int i) const;
    int GetSentenceCount() const { return m_sentences.GetSize(); }
};

class CZeSsUFile : public CZeUFile {
public:
    // The study-download values of the same names.
    int32_t Study1 = 0;
    int32_t Study2 = 0;
    int32_t test = 0;
    int32_t Recording = 0;
    CZeDataFile m_recording;  // the learner's recording (MP3)
};
