#include "modules/ws/ws_sheet.h"

#include "app/settings/config.h"
#include "app/settings/work_folder.h"
#include "data/ws_records.h"
#include "modules/ws/ws_1st_draft_page.h"
#include "modules/ws/ws_checkup_page.h"
#include "modules/ws/ws_rec_page.h"
#include "modules/ws/ws_revision_page.h"
#include "modules/ws/ws_rules.h"
#include "net/data_transfer.h"
#include "net/study_api.h"
#include "text/message_box.h"
#include "ui/main_window.h"
#include "ui/page.h"

namespace fs = std::filesystem;

CWsSheet::CWsSheet() {
    AddPage(new CWsCheckupPage);
    AddPage(new CWs1StDraftPage);
    AddPage(new CWsRevisionPage);
    AddPage(new CWsRecPage);
}

int CWsSheet::Load() {
    CZeMainWindow* main = Window();
    if (!main) return 0;
    m_pFile = &main->m_wsFile;
    m_pUFile = &main->m_wsUFile;
    for (int i = 0; i < GetPageCount(); ++i)
        if (CZePage* page = GetPage(i)) page->InitPage();
    return 1;
}

bool CWsSheet::CheckupDone() const {
    return m_pUFile && WsCheckupDone(m_pUFile->Study1, m_pFile ? m_pFile->m_bCheckup : 1);
}

bool CWsSheet::PageReachable(int page) const {
    if (!m_pUFile) return page == kWsCheckupPage;
    return WsPageReachable(page, m_pUFile->Study1, m_pUFile->Study2, m_pFile ? m_pFile->m_bCheckup : 1);
}

bool CWsSheet::MayUploadResult() const {
    const CStudyInfo& info = Info();
    return Window() && m_pUFile &&
           WsMayUploadResult(NetworkOn(), info.m_nEditable, info.m_bReviewer, m_pUFile->Study2);
}

int CWsSheet::UploadResultFile(int n) {
    CZeMainWindow* main = Window();
    if (!main || !m_pUFile || !MayUploadResult()) return 0;
    const CStudyInfo& info = main->m_studyInfo;
    const fs::path path = WorkFolder() / "ws";
    if (!m_pUFile->StoreArchiveFile(path)) {
        MessageBox(StudyMessage(StudyMsg::WsFileNotWritten), MB_OK);
        return 0;
    }
    CZeDataFile file;
    if (!file.LoadFromPath(path) || !UploadDataFile(WnsUploadUrl(), WsTestUploadName(info, n), file)) {
        MessageBox(StudyMessage(StudyMsg::WsUploadFailed), MB_OK);
        return 0;
    }
    return 1;
}

int CWsSheet::ReportCheckup(int score) {
    CZeMainWindow* main = Window();
    if (!main || !m_pUFile) return 0;
    const std::string url = WsCheckupResultUrl(main->m_studyInfo, m_pUFile->BuildIndexQuery(), score);
    if (!UploadResultFile(1)) return 0;
    return SendReport(url, StudyMsg::CheckupFailed) ? 1 : 0;
}

void CWsSheet::ReportStudyComplete() {
    CZeMainWindow* main = Window();
    if (!main || !m_pUFile) return;
    if (!WsMayReportComplete(m_pUFile->Recording, m_pUFile->Study2, NetworkOn())) return;
    SendReport(StudyCompleteUrl(main->m_studyInfo, 4, m_pUFile->BuildIndexQuery()), StudyMsg::CompleteFailed);
}

int CWsSheet::ReportFeedback(int score) {
    CZeMainWindow* main = Window();
    if (!main || !m_pUFile) return 0;
    return SendReport(WsFeedbackUrl(main->m_studyInfo, m_pUFile->BuildIndexQuery(), score),
                      StudyMsg::StudyResultFailed)
               ? 1
               : 0;
}

// ---- The window

CZeMainWindow* CWsSheet::Window() const {
    return CZeMainWindow::Get();
}

CZeMCIPlayer* CWsSheet::Player() const {
    return Window() ? &Window()->m_player : nullptr;
}
CZeMCIPlayer* CWsSheet::Player2() const {
    return Window() ? &Window()->m_player2 : nullptr;
}
CZeRecorder* CWsSheet::Recorder() const {
    return Window() ? &Window()->m_recorder : nullptr;
}

const CStudyInfo& CWsSheet::Info() const {
    static const CStudyInfo none;
    return Window() ? Window()->m_studyInfo : none;
}

bool CWsSheet::IsReviewer() const {
    return Info().m_bReviewer != 0;
}
bool CWsSheet::NetworkOn() const {
    return AppConfig().m_bNetwork != 0;
}

bool CWsSheet::DownloadRecording() {
    if (!Window() || !m_pUFile || !NetworkOn()) return false;
    return DownloadDataFile(RecDownloadUrl(Info(), 4, m_pUFile->BuildIndexQuery(), 1), m_pUFile->m_recording);
}

bool CWsSheet::UploadRecording() {
    if (!Window() || !m_pUFile) return false;
    return UploadDataFile(RecUploadUrl(), RecUploadName(Info(), 4, 1), m_pUFile->m_recording);
}

void CWsSheet::OpenGCheckPage(const std::string& code) {
    OpenInBrowser(GCheckPopupUrl(code));
}

fs::path CWsSheet::ProgramFolder() const {
    return GetProgramFolder();
}
fs::path CWsSheet::UserConfigFolder() const {
    return ::UserConfigFolder();
}

fs::path CWsSheet::WorkFolder() const {
    return Window() ? Window()->m_player.WorkFolder() : fs::path(".");
}
