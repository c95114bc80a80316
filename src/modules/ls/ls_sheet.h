// CLsSheet: the Listening & Speaking module. Three pages over the day's LS lesson and the
// learner's LS results: the study page (listening with blanks to fill in), the test page
// (multiple-choice questions per topic) and the recording page (the passage recorded
// sentence by sentence). The sheet remembers the topic last chosen, makes the module's
// transfers for its pages and tells the study server when the unit is complete.
#pragma once
#include "net/study_api.h"
#include "data/ls_records.h"
#include "ui/sheet.h"

#include <string>
#include <string_view>
#include <vector>

class CZeDataFile;
struct SpeechBuffer;

class CLsSheet : public CZeSheet {
  public:
    explicit CLsSheet(CZeServices& services);

    // Binds the sheet's own LS lesson and result holder, then InitPage on pages 0..2.
    int Load() override;

    // Sends the unit-complete notice when every offered topic is filled out, tested and
    // recorded, the session may store results and the network is on. behind: the outbox
    // entry of a recording upload the notice must not overtake.
    void ReportCompletion(const std::string& behind = std::string());
    // The unit-complete notice's address when ReportCompletion would send it now, else
    // empty.
    std::string CompletionUrlIfDue() const;

    // ---- The module's transfers, all through the window's transfer runner. what names
    // the thing in the caption note (CP949).
    // Network on.
    bool NetworkOn() const;
    // Reports and uploads go out: Network on and a session that may store results.
    bool MayReport() const;
    // The result holder's "tIdx=..&sIdx=..&pIdx=.." (empty without one).
    std::string IndexQuery() const;
    // A report: "TRUE" counts; failure's message otherwise.
    bool Report(const std::string& what, const std::string& url, StudyMsg failure);
    // An upload of data under fileName; failure's message when it did not go through whole.
    // thenReports: the reports the page sends next, one after the other, only when this
    // upload went through; when the upload is kept in the outbox they are kept behind it
    // and the page must not send them (m_strKept names the upload's entry).
    CNetResult Upload(const std::string& what, const std::string& url, const std::string& fileName,
                      const CZeDataFile& data, StudyMsg failure,
                      const std::vector<std::string>& thenReports = std::vector<std::string>());
    // A data block fetched from url; data keeps its content when the fetch fails.
    bool DownloadData(const std::string& what, const std::string& url, CZeDataFile& data);
    // One text-to-speech request at the client's current speed; on failure errorCode holds
    // the client's code.
    bool Speak(std::string_view textCp949, SpeechBuffer& buffer, int* errorCode);

    // The module's lesson record and result holder, filled by the module's load step;
    // Load points m_pFile and m_pUFile (the pages' way in) at them.
    CZeLsFile m_lsFile;
    CZeLsUFile m_lsUFile;
    CZeLsFile* m_pFile = nullptr;
    CZeLsUFile* m_pUFile = nullptr;
    // The topic last chosen on the study or test page; -1 reads as topic 0.
    int m_nLastTopic = -1;
};
