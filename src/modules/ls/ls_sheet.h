// CLsSheet: the Listening & Speaking module. Three pages over the day's LS lesson and the
// learner's LS results: the study page (listening with blanks to fill in), the test page
// (multiple-choice questions per topic) and the recording page (the passage recorded
// sentence by sentence). The sheet remembers the topic last chosen, reaches the window's
// services for its pages and tells the study server when the unit is complete.
#pragma once
#include "net/study_api.h"
#include "ui/sheet.h"

#include <string>
#include <string_view>

class CZeDataFile;
class CZeLsFile;
class CZeLsUFile;
class CZeMainWindow;
struct SpeechBuffer;

class CLsSheet : public CZeSheet {
  public:
    CLsSheet();

    // Binds the main window's LS lesson and result holder, then InitPage on pages 0..2.
    int Load() override;

    // Sends the unit-complete notice when every offered topic is filled out, tested and
    // recorded, the session may store results and the network is on.
    void ReportCompletion();

    // ---- The window's services for the pages: the one place the LS module reaches them.
    CZeMainWindow* Main() const;
    // Reports and uploads go out: Network on and a session that may store results.
    bool MayReport() const;
    // Network on.
    bool NetworkOn() const;
    // The result holder's "tIdx=..&sIdx=..&pIdx=.." (empty without one).
    std::string IndexQuery() const;
    // A report: "TRUE" counts; failure's message otherwise.
    bool Report(const std::string& url, StudyMsg failure);
    // An upload of data under fileName; failure's message when it did not go through whole.
    bool Upload(const std::string& url, const std::string& fileName, const CZeDataFile& data,
                StudyMsg failure);
    // A data block fetched from url; data keeps its content when the fetch fails.
    bool DownloadData(const std::string& url, CZeDataFile& data);
    // One text-to-speech request; on failure the error code is in the client's m_nLastError.
    bool Speak(std::string_view textCp949, SpeechBuffer& buffer, int* errorCode);

    CZeLsFile* m_pFile = nullptr;
    CZeLsUFile* m_pUFile = nullptr;
    // The topic last chosen on the study or test page; -1 reads as topic 0.
    int m_nLastTopic = -1;
};
