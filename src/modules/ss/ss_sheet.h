// CSsSheet: the Sentence & Speaking module. Four pages in order (lecture, study, test,
// recording) over the day's SS lesson and the learner's SS results. The sheet keeps what
// the study and test pages share (the current sentence, the study step, the right/wrong
// mark), so moving on one page moves the other, and sends the module's reports.
//
// The pages reach the window only through the sheet's services and the transfer methods
// here, which run through the transfer runner.
#pragma once
#include "net/study_api.h"
#include "data/ss_records.h"
#include "ui/sheet.h"

#include <string>

class CZeDataFile;
class CSsSentence;
struct SpeechBuffer;

class CSsSheet : public CZeSheet {
  public:
    enum { kPageLecture = 0, kPageStudy = 1, kPageTest = 2, kPageRecording = 3 };
    // What UploadResult reports.
    enum { kResultStudy = 2, kResultTest = 3 };

    explicit CSsSheet(CZeServices& services);

    // Binds the sheet's own SS lesson and result holder, readies the pages in order and
    // makes sentence 0 current when the lesson has sentences. Always 1 with a window.
    int Load() override;

    // The sentence at index, or nullptr outside the lesson.
    CSsSentence* GetSentence(int index) const;
    CSsSentence* GetCurrentSentence() const;
    int GetSentenceCount() const;
    // Whether the current sentence is the lesson's last one.
    bool IsLastSentence() const;
    // Makes index the current sentence (nothing when it already is and force is 0). The
    // study page's sentence box shows the sentence without its marks (it keeps its text
    // when index is past the end); the mark is cleared and the step starts again (at 3
    // once the study is finished).
    void SelectSentence(int index, int force);

    // Reports the finished study (kResultStudy, "upload=st") or test (kResultTest,
    // "upload=test"). Nothing is sent with Network off or a session that may not store
    // results. A reply other than TRUE shows the kind's message; 0 then. The step is not
    // touched: a finished sentence keeps showing as finished.
    int UploadResult(int kind);
    // Reports the module complete once the study and the recording are both done (the
    // test is not looked at); shows its message when the server does not agree. behind:
    // the outbox entry of a recording upload the notice must not overtake.
    void ReportStudyComplete(const std::string& behind = std::string());

    // The window's services (nullptr for a sheet without a window).
    CZeServices* Window() const { return Services(); }
    // Speaks textCp949 into buffer; false (buffer empty) when synthesis failed.
    bool Synthesise(const std::string& textCp949, SpeechBuffer& buffer);
    // Fetches the learner's stored SS recording into dataFile; false when it failed.
    bool FetchRecording(CZeDataFile& dataFile);
    // Uploads the learner's SS recording; fails when it did not arrive (m_strKept: its
    // outbox entry when it was kept to be sent later).
    CNetResult UploadRecording(const CZeDataFile& dataFile);
    // Whether uploads and reports go out (Network on, results may be stored).
    bool MayReport() const;
    // Whether the Network setting is on.
    bool NetworkOn() const;

    // The module's lesson record and result holder, filled by the module's load step;
    // Load points m_pFile and m_pUFile (the pages' way in) at them.
    CZeSsFile m_ssFile;
    CZeSsUFile m_ssUFile;
    CZeSsFile* m_pFile = nullptr;
    CZeSsUFile* m_pUFile = nullptr;
    int m_nStep = 0;
    int m_nCurSentence = -1;
    int m_nMark = 0;
};
