/*
 * Builds the module's three pages, hands them the lesson and the result holder, and carries their
 * requests to the window's transfer runner. Pages reach the lesson and results through m_pFile and
 * m_pUFile, which Load sets. Reports and uploads pass through Shown, which puts up the message of
 * a failure. The completion notice is worked out afresh from the result holder, so results must be
 * stored there before it is asked for.
 */
#include "modules/ls/ls_sheet.h"

#include "audio/tts_lib.h"
#include "data/ls_records.h"
#include "modules/ls/ls_rec_page.h"
#include "modules/ls/ls_rules.h"
#include "modules/ls/ls_study_page.h"
#include "modules/ls/ls_test_page.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "ui/page.h"
#include "ui/services.h"

namespace {
// Shows the message of a transfer that did not count.
bool Shown(const CNetResult& result) {
    if (!result && result.m_failure) MessageBox(StudyMessage(*result.m_failure), MB_OK);
    return static_cast<bool>(result);
}
} // namespace

CLsSheet::CLsSheet(CZeServices& services) : CZeSheet(services) {
    AddPage(new CLsStudyPage);
    AddPage(new CLsTestPage);
    AddPage(new CLsRecPage);
}

int CLsSheet::Load() {
    CZeServices* main = Services();
    if (!main) return 0;
    // Set before the loop below, because the study page's InitPage copies these two pointers from
    // the sheet.
    m_pFile = &m_lsFile;
    m_pUFile = &m_lsUFile;
    for (int i = 0; i < GetPageCount(); ++i)
        if (CZePage* page = GetPage(i)) page->InitPage();
    return 1;
}

std::string CLsSheet::CompletionUrlIfDue() const {
    // MayReport comes first: it is false without services, so main below is not null.
    if (!MayReport() || !LsUnitComplete(m_pFile, m_pUFile)) return std::string();
    CZeServices* main = Services();
    return StudyCompleteUrl(StudyServer(*main), main->StudyInfo(), 2, IndexQuery());
}

void CLsSheet::ReportCompletion(const std::string& behind) {
    const std::string url = CompletionUrlIfDue();
    if (url.empty()) return;
    CZeServices* main = Services();
    Shown(main->Transfers().Report(Utf8ToCp949("학습완료"), url, StudyMsg::CompleteFailed, behind));
}

bool CLsSheet::NetworkOn() const {
    // The :: picks the free function; unqualified, the name would find this member, which takes no
    // argument.
    return Services() && ::NetworkOn(*Services());
}

bool CLsSheet::MayReport() const {
    return Services() && ::MayReport(*Services());
}

std::string CLsSheet::IndexQuery() const {
    return m_pUFile ? m_pUFile->BuildIndexQuery() : std::string();
}

bool CLsSheet::Report(const std::string& what, const std::string& url, StudyMsg failure) {
    CZeServices* main = Services();
    return main && Shown(main->Transfers().Report(what, url, failure));
}

CNetResult CLsSheet::Upload(const std::string& what, const std::string& url, const std::string& fileName,
                            const CZeDataFile& data, StudyMsg failure, const std::vector<std::string>& thenReports) {
    CZeServices* main = Services();
    if (!main) return CNetResult();
    const CNetResult r = main->Transfers().Upload(what, url, fileName, data, failure, thenReports);
    Shown(r);
    return r;
}

bool CLsSheet::DownloadData(const std::string& what, const std::string& url, CZeDataFile& data) {
    CZeServices* main = Services();
    // Unlike Report and Upload, a failed fetch shows no message from here; the caller gets only
    // false.
    return main && main->Transfers().DownloadData(what, url, data);
}

bool CLsSheet::Speak(std::string_view textCp949, SpeechBuffer& buffer, int* errorCode) {
    CZeServices* main = Services();
    if (!main) return false;
    CTTSLib& tts = main->GetTts();
    const bool ok = main->Transfers().Speak(tts, textCp949, buffer);
    if (!ok && errorCode) *errorCode = tts.m_nLastError;
    return ok;
}
