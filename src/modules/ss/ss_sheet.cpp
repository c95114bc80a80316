#include "modules/ss/ss_sheet.h"

#include "app/settings/config.h"
#include "data/ss_records.h"
#include "modules/ss/ss_lect_page.h"
#include "modules/ss/ss_rec_page.h"
#include "modules/ss/ss_study_page.h"
#include "modules/ss/ss_test_page.h"
#include "net/data_transfer.h"
#include "net/study_api.h"
#include "text/tag.h"
#include "ui/main_window.h"

CSsSheet::CSsSheet() {
    AddPage(new CSsLectPage);
    AddPage(new CSsStudyPage);
    AddPage(new CSsTestPage);
    AddPage(new CSsRecPage);
}

int CSsSheet::Load() {
    CZeMainWindow* main = Window();
    if (!main) return 0;
    m_pFile = &main->m_ssFile;
    m_pUFile = &main->m_ssUFile;
    for (int i = 0; i < GetPageCount(); ++i)
        if (CZePage* page = GetPage(i)) page->InitPage();
    if (m_pFile->GetSentenceCount() > 0) SelectSentence(0, 0);
    return 1;
}

CSsSentence* CSsSheet::GetSentence(int index) const {
    return m_pFile ? m_pFile->GetSentence(index) : nullptr;
}

CSsSentence* CSsSheet::GetCurrentSentence() const {
    return m_nCurSentence < 0 ? nullptr : GetSentence(m_nCurSentence);
}

int CSsSheet::GetSentenceCount() const {
    return m_pFile ? m_pFile->GetSentenceCount() : 0;
}

bool CSsSheet::IsLastSentence() const {
    return m_nCurSentence >= 0 && m_nCurSentence == GetSentenceCount() - 1;
}

void CSsSheet::SelectSentence(int index, int force) {
    if (!force && index == m_nCurSentence) return;
    m_nCurSentence = index;
    if (const CSsSentence* sentence = GetSentence(index)) {
        if (auto* study = dynamic_cast<CSsStudyPage*>(GetPage(kPageStudy))) {
            std::string plain;
            StripTag(sentence->m_strText, "B", plain);
            study->SetSentenceText(plain);
        }
    }
    m_nMark = 0;
    m_nStep = (m_pUFile && m_pUFile->Study2) ? 3 : 0;
}

int CSsSheet::UploadResult(int kind) {
    CZeMainWindow* main = Window();
    if (!main || !m_pUFile || !MayReport()) return 1;
    const std::string index = m_pUFile->BuildIndexQuery();
    const bool study = kind == kResultStudy;
    const std::string url =
        study ? SsStudyDoneUrl(main->m_studyInfo, index) : SsTestDoneUrl(main->m_studyInfo, index);
    return SendReport(url, study ? StudyMsg::StudyResultFailed : StudyMsg::TestResultFailed) ? 1 : 0;
}

void CSsSheet::ReportStudyComplete() {
    CZeMainWindow* main = Window();
    if (!main || !m_pUFile) return;
    if (!m_pUFile->Study2 || !m_pUFile->Recording) return;
    if (!MayReport()) return;
    SendReport(StudyCompleteUrl(main->m_studyInfo, MODULE_SS, m_pUFile->BuildIndexQuery()),
               StudyMsg::CompleteFailed);
}

CZeMainWindow* CSsSheet::Window() const {
    return CZeMainWindow::Get();
}

bool CSsSheet::Synthesise(const std::string& textCp949, SpeechBuffer& buffer) {
    buffer.FreeSpeechBuffer();
    CZeMainWindow* main = Window();
    if (!main) return false;
    if (!main->GetTts().Speak(textCp949, buffer)) {
        buffer.FreeSpeechBuffer();
        return false;
    }
    return buffer.HasData();
}

bool CSsSheet::FetchRecording(CZeDataFile& dataFile) {
    CZeMainWindow* main = Window();
    if (!main || !m_pUFile) return false;
    return DownloadDataFile(RecDownloadUrl(main->m_studyInfo, MODULE_SS, m_pUFile->BuildIndexQuery(), 1),
                            dataFile);
}

bool CSsSheet::UploadRecording(const CZeDataFile& dataFile) {
    CZeMainWindow* main = Window();
    if (!main) return false;
    return UploadDataFile(RecUploadUrl(), RecUploadName(main->m_studyInfo, MODULE_SS, 1), dataFile);
}

bool CSsSheet::MayReport() const {
    CZeMainWindow* main = Window();
    return main && ::MayReport(main->m_studyInfo);
}

bool CSsSheet::NetworkOn() const {
    return AppConfig().m_bNetwork != 0;
}
