/*
 * Keeps the state that the pages share and carries out their network and speech requests. Load
 * binds the records, readies the pages and picks the first sentence; after that, moves between
 * sentences go through SelectSentence, which resets the step and the mark along with the index.
 * The transfer methods take the window's services, build the address from the study settings and
 * hand the work to the transfer runner.
 */
#include "modules/ss/ss_sheet.h"

#include "data/ss_records.h"
#include "modules/ss/ss_lect_page.h"
#include "modules/ss/ss_rec_page.h"
#include "modules/ss/ss_study_page.h"
#include "modules/ss/ss_test_page.h"
#include "modules/ss/ss_rules.h"
#include "net/study_api.h"
#include "text/tag.h"
#include "settings/study_info.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "ui/services.h"

CSsSheet::CSsSheet(CZeServices& services) : CZeSheet(services) {
    // The order has to match kPageLecture to kPageRecording: SelectSentence looks the study page
    // up by that index, and on another page its cast would give null and the sentence box would
    // keep its old text.
    AddPage(new CSsLectPage);
    AddPage(new CSsStudyPage);
    AddPage(new CSsTestPage);
    AddPage(new CSsRecPage);
}

int CSsSheet::Load() {
    CZeServices* main = Window();
    if (!main) return 0;
    // The pages copy these two pointers in InitPage, so they have to be set before the loop.
    m_pFile = &m_ssFile;
    m_pUFile = &m_ssUFile;
    for (int i = 0; i < GetPageCount(); ++i)
        if (CZePage* page = GetPage(i)) page->InitPage();
    // The index starts at -1, so the first load gets past the "already current" test without
    // force.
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
    // The first test matters for an empty lesson: with no current sentence and a count of 0, both
    // sides of the comparison would be -1.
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
    // With Study2 set, each newly selected sentence opens at step 3, so the counted plays and the
    // drag are not asked for again.
    m_nStep = (m_pUFile && m_pUFile->Study2) ? 3 : 0;
}

// Returns 1 when the server agreed and also when nothing was to be sent; 0 means that a report was
// tried and failed.
int CSsSheet::UploadResult(int kind) {
    CZeServices* main = Window();
    if (!main || !m_pUFile || !::MayReport(*main)) return 1;
    const std::string index = m_pUFile->BuildIndexQuery();
    const bool study = kind == kResultStudy;
    const std::string url = study ? SsStudyDoneUrl(StudyServer(*main), main->StudyInfo(), index)
                                  : SsTestDoneUrl(StudyServer(*main), main->StudyInfo(), index);
    const CNetResult r =
        main->Transfers().Report(Utf8ToCp949(study ? "학습결과" : "테스트결과"), url,
                                 study ? StudyMsg::StudyResultFailed : StudyMsg::TestResultFailed);
    if (r) return 1;
    if (r.m_failure) MessageBox(StudyMessage(*r.m_failure), MB_OK);
    return 0;
}

void CSsSheet::ReportStudyComplete(const std::string& behind) {
    CZeServices* main = Window();
    if (!main || !m_pUFile) return;
    if (!m_pUFile->Study2 || !m_pUFile->Recording) return;
    if (!::MayReport(*main)) return;
    const CNetResult r = main->Transfers().Report(
        Utf8ToCp949("학습완료"),
        StudyCompleteUrl(StudyServer(*main), main->StudyInfo(), MODULE_SS, m_pUFile->BuildIndexQuery()),
        StudyMsg::CompleteFailed, behind);
    if (!r && r.m_failure) MessageBox(StudyMessage(*r.m_failure), MB_OK);
}

bool CSsSheet::Synthesise(const std::string& textCp949, SpeechBuffer& buffer) {
    buffer.FreeSpeechBuffer();
    CZeServices* main = Window();
    if (!main) return false;
    if (!main->Transfers().Speak(main->GetTts(), textCp949, buffer)) {
        // A failed Speak may leave part of its data behind, and callers rely on an empty buffer
        // after false.
        buffer.FreeSpeechBuffer();
        return false;
    }
    return buffer.HasData();
}

bool CSsSheet::FetchRecording(CZeDataFile& dataFile) {
    CZeServices* main = Window();
    if (!main || !m_pUFile) return false;
    return main->Transfers().DownloadData(
        Utf8ToCp949("녹음파일"),
        RecDownloadUrl(StudyServer(*main), main->StudyInfo(), MODULE_SS, m_pUFile->BuildIndexQuery(), 1),
        dataFile);
}

CNetResult CSsSheet::UploadRecording(const CZeDataFile& dataFile) {
    CZeServices* main = Window();
    if (!main) return CNetResult();
    return main->Transfers().Upload(Utf8ToCp949("녹음파일"), RecUploadUrl(StudyServer(*main)),
                                    RecUploadName(main->StudyInfo(), MODULE_SS, 1), dataFile,
                                    StudyMsg::RecUploadFailed);
}

bool CSsSheet::MayReport() const {
    CZeServices* main = Window();
    // The :: is needed, as the plain name would find this member, which takes no argument.
    return main && ::MayReport(*main);
}

bool CSsSheet::NetworkOn() const {
    CZeServices* main = Window();
    return main && ::NetworkOn(*main);
}
