// The Writing & Speaking module: the check-up, 1st Draft, Revision and Recording pages over
// the day's WS lesson and the learner's WS result record, which travels between learner
// and teacher as numbered result files. The sheet makes the module's uploads and reports
// and is where its pages reach the window's services (players, session, transfers).
#pragma once
#include "data/ws_records.h"
#include "ui/sheet.h"

#include <filesystem>
#include <string>
#include <vector>

class CZeDataFile;
class CZeMCIPlayer;
class CZeRecorder;
class CZeServices;
class CStudyInfo;
enum class StudyMsg;

class CWsSheet : public CZeSheet {
  public:
    explicit CWsSheet(CZeServices& services);

    // Binds the sheet's own WS lesson and result holder, then InitPage on pages 0..3.
    int Load() override;
    int HasData() override { return 1; }

    // Writes the result record to "ws" in the working folder and uploads it as result file
    // n, when Network is on and the role fits the stage (read now). 0 when refused
    // (silently) or failed (with its message). thenReports: the reports the page sends
    // next, one after the other, only when the upload went through; when the upload is
    // kept in the outbox they are kept behind it (the page must not send them).
    int UploadResultFile(int n, const std::vector<std::string>& thenReports = std::vector<std::string>());
    // Whether UploadResultFile would upload now (Network, role and stage).
    bool MayUploadResult() const;
    // Uploads result file 1, then reports the check-up score. 0 when either failed.
    int ReportCheckup(int score);
    // Reports the unit complete once the recording is stored and the feedback given.
    void ReportStudyComplete();
    // The unit-complete notice's address when ReportStudyComplete would send it now, else
    // empty.
    std::string StudyCompleteUrlIfDue() const;
    // Reports the teacher's feedback score; shows its message and returns 0 on failure.
    int ReportFeedback(int score);
    // The address of that report.
    std::string FeedbackUrl(int score) const;

    // The check-up is scored, or the day has none.
    bool CheckupDone() const;
    // Whether a move to WS page `page` is allowed by the stage (the page locks).
    bool PageReachable(int page) const;

    // ---- The window, as the WS pages see it.
    CZeMCIPlayer* Player() const;
    CZeMCIPlayer* Player2() const;
    CZeRecorder* Recorder() const;
    // The session (a default one without a window).
    const CStudyInfo& Info() const;
    bool IsReviewer() const;
    bool NetworkOn() const;
    // Fetches the stored WS recording into the result record (Network on).
    bool DownloadRecording();
    // Uploads the result record's recording as "..._WS_REC_1_..."; false when it failed.
    // When it is kept in the outbox, the unit-complete notice the page would send next
    // (when due) is kept behind it.
    bool UploadRecording();
    // Opens the explanation page of a grammar-check code in the desktop's browser.
    void OpenGCheckPage(const std::string& code);
    // The folders of the grammar-check code list.
    std::filesystem::path ProgramFolder() const;
    std::filesystem::path UserConfigFolder() const;

    // The module's lesson record and result holder, filled by the module's load step;
    // Load points m_pFile and m_pUFile (the pages' way in) at them.
    CZeWsFile m_wsFile;
    CZeWsUFile m_wsUFile;
    CZeWsFile* m_pFile = nullptr;
    CZeWsUFile* m_pUFile = nullptr;

  private:
    std::filesystem::path WorkFolder() const;
};
