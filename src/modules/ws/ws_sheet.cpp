/*
 * Decides when the module's result files, recordings and reports may go out, builds their
 * addresses and hands them to the window's transfer service. Load must run first: it sets m_pFile
 * and m_pUFile, and until then most methods answer with a refusal, an empty address or a default.
 * An upload that has to be followed by a report takes that report's address along, so that the
 * order survives when the upload is kept for later. The pages come here for players, session and
 * folders as well, and each of those getters copes with a missing window.
 */
#include "modules/ws/ws_sheet.h"

#include "settings/config.h"
#include "settings/work_folder.h"
#include "data/ws_records.h"
#include "modules/ws/ws_1st_draft_page.h"
#include "modules/ws/ws_checkup_page.h"
#include "modules/ws/ws_rec_page.h"
#include "modules/ws/ws_revision_page.h"
#include "modules/ws/ws_rules.h"
#include "net/study_api.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "ui/page.h"
#include "ui/services.h"

#include <map>

namespace fs = std::filesystem;

namespace {
// What the caption note names while a transfer runs.
const std::string& What(const char* utf8) {
    // Each label is converted once and then kept. A map never moves its entries, so the returned
    // references stay valid while others are added.
    static std::map<std::string, std::string> cache;
    auto it = cache.find(utf8);
    if (it == cache.end()) it = cache.emplace(utf8, Utf8ToCp949(utf8)).first;
    return it->second;
}
// Shows the failure's message, if any; true when the request succeeded.
bool Judge(const CNetResult& r) {
    if (r.m_bOk) return true;
    if (r.m_failure) MessageBox(StudyMessage(*r.m_failure), MB_OK);
    return false;
}
} // namespace

// The order of the AddPage calls gives the page numbers 0 to 3, so it has to agree with constants
// such as kWsCheckupPage.
CWsSheet::CWsSheet(CZeServices& services) : CZeSheet(services) {
    AddPage(new CWsCheckupPage);
    AddPage(new CWs1StDraftPage);
    AddPage(new CWsRevisionPage);
    AddPage(new CWsRecPage);
}

int CWsSheet::Load() {
    CZeServices* main = Services();
    if (!main) return 0;
    // Both pointers are set before any InitPage runs, because the pages reach the lesson and the
    // result through them.
    m_pFile = &m_wsFile;
    m_pUFile = &m_wsUFile;
    for (int i = 0; i < GetPageCount(); ++i)
        if (CZePage* page = GetPage(i)) page->InitPage();
    return 1;
}

bool CWsSheet::CheckupDone() const {
    // Without a lesson the day counts as one that has a check-up, so a missing lesson does not
    // unlock anything by itself.
    return m_pUFile && WsCheckupDone(m_pUFile->Study1, m_pFile ? m_pFile->m_bCheckup : 1);
}

bool CWsSheet::PageReachable(int page) const {
    // Before Load there is no stage to judge by, and only the check-up page is open.
    if (!m_pUFile) return page == kWsCheckupPage;
    return WsPageReachable(page, m_pUFile->Study1, m_pUFile->Study2, m_pFile ? m_pFile->m_bCheckup : 1);
}

bool CWsSheet::MayUploadResult() const {
    const CStudyInfo& info = Info();
    return Services() && m_pUFile &&
           WsMayUploadResult(NetworkOn(), info.m_nEditable, info.m_bReviewer, m_pUFile->Study2);
}

int CWsSheet::UploadResultFile(int n, const std::vector<std::string>& thenReports) {
    CZeServices* main = Services();
    // Asked before anything is written, so a refused upload leaves the "ws" file as it was.
    if (!main || !m_pUFile || !MayUploadResult()) return 0;
    const CStudyInfo& info = main->StudyInfo();
    const fs::path path = WorkFolder() / "ws";
    if (!m_pUFile->StoreArchiveFile(path)) {
        MessageBox(StudyMessage(StudyMsg::WsFileNotWritten), MB_OK);
        return 0;
    }
    CZeDataFile file;
    // What is sent is the file read back from the disk, not the record in memory.
    if (!file.LoadFromPath(path)) {
        MessageBox(StudyMessage(StudyMsg::WsUploadFailed), MB_OK);
        return 0;
    }
    return Judge(main->Transfers().Upload(What("결과파일"), WnsUploadUrl(StudyServer(*main)),
                                          WsTestUploadName(info, n), file, StudyMsg::WsUploadFailed, thenReports))
               ? 1
               : 0;
}

int CWsSheet::ReportCheckup(int score) {
    CZeServices* main = Services();
    if (!main || !m_pUFile) return 0;
    // The address is built before the upload because it travels with it as the follow-up report.
    const std::string url =
        WsCheckupResultUrl(StudyServer(*main), main->StudyInfo(), m_pUFile->BuildIndexQuery(), score);
    // The check-up report follows its result file: kept behind it when that waits.
    if (!UploadResultFile(1, {url})) return 0;
    // Reached only when the file has really gone out. An upload that was kept also returns 0
    // above, so the score is not reported twice.
    return Judge(main->Transfers().Report(What("결과"), url, StudyMsg::CheckupFailed)) ? 1 : 0;
}

std::string CWsSheet::StudyCompleteUrlIfDue() const {
    CZeServices* main = Services();
    if (!main || !m_pUFile) return std::string();
    // The rule looks at the recording, the second study stage and the network at this moment; an
    // empty string means "not due".
    if (!WsMayReportComplete(m_pUFile->Recording, m_pUFile->Study2, NetworkOn())) return std::string();
    return StudyCompleteUrl(StudyServer(*main), main->StudyInfo(), 4, m_pUFile->BuildIndexQuery());
}

void CWsSheet::ReportStudyComplete() {
    CZeServices* main = Services();
    const std::string url = StudyCompleteUrlIfDue();
    if (url.empty()) return;
    // A non-empty address proves that Services() was there, so main needs no check of its own.
    Judge(main->Transfers().Report(What("학습완료"), url, StudyMsg::CompleteFailed));
}

std::string CWsSheet::FeedbackUrl(int score) const {
    CZeServices* main = Services();
    if (!main || !m_pUFile) return std::string();
    return WsFeedbackUrl(StudyServer(*main), main->StudyInfo(), m_pUFile->BuildIndexQuery(), score);
}

int CWsSheet::ReportFeedback(int score) {
    CZeServices* main = Services();
    const std::string url = FeedbackUrl(score);
    if (url.empty()) return 0;
    return Judge(main->Transfers().Report(What("학습결과"), url, StudyMsg::StudyResultFailed)) ? 1 : 0;
}

// ---- The window

CZeMCIPlayer* CWsSheet::Player() const {
    return Services() ? &Services()->Player() : nullptr;
}
CZeMCIPlayer* CWsSheet::Player2() const {
    return Services() ? &Services()->Player2() : nullptr;
}
CZeRecorder* CWsSheet::Recorder() const {
    return Services() ? &Services()->Recorder() : nullptr;
}

const CStudyInfo& CWsSheet::Info() const {
    // A static default object lets the method return a reference even without a window.
    static const CStudyInfo none;
    return Services() ? Services()->StudyInfo() : none;
}

bool CWsSheet::IsReviewer() const {
    return Info().m_bReviewer != 0;
}
bool CWsSheet::NetworkOn() const {
    // The leading :: is needed: the plain name would find this member, which takes no argument.
    return Services() && ::NetworkOn(*Services());
}

bool CWsSheet::DownloadRecording() {
    CZeServices* main = Services();
    if (!main || !m_pUFile || !NetworkOn()) return false;
    // No message is shown from here on failure; the caller gets only the result.
    return main->Transfers().DownloadData(
        What("녹음파일"), RecDownloadUrl(StudyServer(*main), Info(), 4, m_pUFile->BuildIndexQuery(), 1),
        m_pUFile->m_recording);
}

bool CWsSheet::UploadRecording() {
    CZeServices* main = Services();
    if (!main || !m_pUFile) return false;
    // The page sends the unit-complete notice only after the recording arrived.
    std::vector<std::string> then;
    // The notice is worked out before the upload starts. When it is not due, the list stays empty
    // and nothing is kept behind the recording.
    if (const std::string complete = StudyCompleteUrlIfDue(); !complete.empty()) then.push_back(complete);
    return main->Transfers()
        .Upload(What("녹음파일"), RecUploadUrl(StudyServer(*main)), RecUploadName(Info(), 4, 1),
                m_pUFile->m_recording, StudyMsg::RecUploadFailed, then)
        .m_bOk;
}

void CWsSheet::OpenGCheckPage(const std::string& code) {
    if (CZeServices* main = Services()) OpenInBrowser(GCheckPopupUrl(StudyServer(*main), code));
}

fs::path CWsSheet::ProgramFolder() const {
    // An installed program ships its GCheck.ini in share/zelstudy.
    return IsInstalled() ? InstalledDataFolder(GetProgramFolder()) : GetProgramFolder();
}
fs::path CWsSheet::UserConfigFolder() const {
    // Without the :: the method would call itself without end.
    return ::UserConfigFolder();
}

fs::path CWsSheet::WorkFolder() const {
    // Without a window the current directory serves as the working folder.
    return Services() ? Services()->Player().WorkFolder() : fs::path(".");
}
