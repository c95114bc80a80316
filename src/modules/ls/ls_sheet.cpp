#include "modules/ls/ls_sheet.h"

#include "app/settings/config.h"
#include "audio/tts_lib.h"
#include "data/ls_records.h"
#include "modules/ls/ls_rules.h"
#include "modules/ls/ls_rec_page.h"
#include "modules/ls/ls_study_page.h"
#include "modules/ls/ls_test_page.h"
#include "net/data_transfer.h"
#include "text/message_box.h"
#include "ui/main_window.h"
#include "ui/page.h"

CLsSheet::CLsSheet() {
    AddPage(new CLsStudyPage);
    AddPage(new CLsTestPage);
    AddPage(new CLsRecPage);
}

int CLsSheet::Load() {
    CZeMainWindow* main = Main();
    if (!main) return 0;
    m_pFile = &main->m_lsFile;
    m_pUFile = &main->m_lsUFile;
    for (int i = 0; i < GetPageCount(); ++i)
        if (CZePage* page = GetPage(i)) page->InitPage();
    return 1;
}

void CLsSheet::ReportCompletion() {
    if (!MayReport()) return;
    if (!LsUnitComplete(m_pFile, m_pUFile)) return;
    CZeMainWindow* main = Main();
    Report(StudyCompleteUrl(main->m_studyInfo, 2, IndexQuery()), StudyMsg::CompleteFailed);
}

CZeMainWindow* CLsSheet::Main() const {
    return CZeMainWindow::Get();
}

bool CLsSheet::MayReport() const {
    CZeMainWindow* main = Main();
    return main && ::MayReport(main->m_studyInfo);
}

bool CLsSheet::NetworkOn() const {
    return AppConfig().m_bNetwork != 0;
}

std::string CLsSheet::IndexQuery() const {
    return m_pUFile ? m_pUFile->BuildIndexQuery() : std::string();
}

bool CLsSheet::Report(const std::string& url, StudyMsg failure) {
    return SendReport(url, failure);
}

bool CLsSheet::Upload(const std::string& url, const std::string& fileName, const CZeDataFile& data,
                      StudyMsg failure) {
    if (UploadDataFile(url, fileName, data)) return true;
    MessageBox(StudyMessage(failure), MB_OK);
    return false;
}

bool CLsSheet::DownloadData(const std::string& url, CZeDataFile& data) {
    return DownloadDataFile(url, data);
}

bool CLsSheet::Speak(std::string_view textCp949, SpeechBuffer& buffer, int* errorCode) {
    CZeMainWindow* main = Main();
    if (!main) return false;
    CTTSLib& tts = main->GetTts();
    const bool ok = tts.Speak(textCp949, buffer);
    if (!ok && errorCode) *errorCode = tts.m_nLastError;
    return ok;
}
