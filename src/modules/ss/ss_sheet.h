// CSsSheet: the Sentence & Speaking module. Its lecture, study, test and recording pages
// come later; until then the sheet binds the day's SS lesson and results, keeps the
// current sentence and study step the pages will share, and holds no page.
#pragma once
#include "ui/sheet.h"

class CZeSsFile;
class CZeSsUFile;
class CSsSentence;

class CSsSheet : public CZeSheet {
public:
    explicit CSsSheet(CZeServices& services) : CZeSheet(services) {}

    // Binds the main window's SS lesson and result holder, readies the pages and makes
    // sentence 0 current when the lesson has sentences.
    int Load() override;

    // The sentence at index, or nullptr outside the lesson.
    CSsSentence* GetSentence(int index) const;
    CSsSentence* GetCurrentSentence() const;
    // Makes index the current sentence (nothing when it already is and force is 0); the
    // mark is cleared and the step starts again (at 3 once the study is finished).
    void SelectSentence(int index, int force);

    CZeSsFile* m_pFile = nullptr;
    CZeSsUFile* m_pUFile = nullptr;
    int m_nStep = 0;
    int m_nCurSentence = -1;
    int m_nMark = 0;
};
