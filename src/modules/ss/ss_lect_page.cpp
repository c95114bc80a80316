/*
 * Loads the current lesson's lecture into an embedded browser and blanks it on leaving. InitPage
 * takes the result holder from the sheet, so it must run before ActivatePage, which builds the
 * address from the holder's m_nSIdx, and before QueryStop, which reads its Study2 flag.
 */
#include "modules/ss/ss_lect_page.h"

#include "settings/study_info.h"
#include "data/ss_records.h"
#include "modules/ss/ss_sheet.h"
#include "modules/ss/ss_rules.h"
#include "net/study_api.h"
#include "resources/skin_bitmaps.h"
#include "text/strutil.h"
#include "ui/services.h"
#include "ui/web_browser.h"

const QRect CSsLectPage::kBrowserRect(10, 8, 856 - 10, 723 - 8);

CSsLectPage::CSsLectPage() = default;
CSsLectPage::~CSsLectPage() = default;

bool CSsLectPage::OnInitDialog() {
    if (!m_bmpSkin.Load(kSkinId)) return false;
    m_pBrowser = new CWebBrowser2(this);
    if (!m_pBrowser->CreateBrowser(kBrowserRect, this, kBrowserId)) return false;
    // The site's page must not resize the control.
    m_pBrowser->m_onDownloadComplete = [this] { PlaceBrowser(); };
    return true;
}

CSsSheet* CSsLectPage::Sheet() const {
    return dynamic_cast<CSsSheet*>(m_pSheet);
}

void CSsLectPage::InitPage() {
    CSsSheet* sheet = Sheet();
    m_pFile = sheet ? sheet->m_pFile : nullptr;
    m_pUFile = sheet ? sheet->m_pUFile : nullptr;
}

void CSsLectPage::PlaceBrowser() {
    if (m_pBrowser) m_pBrowser->setGeometry(kBrowserRect);
}

std::string CSsLectPage::LectureAddress() const {
    CSsSheet* sheet = Sheet();
    CZeServices* main = sheet ? sheet->Window() : nullptr;
    if (!main) return std::string();
    // Without a result holder the address is still built, with sIdx 0.
    return SsLectureUrl(WebHost(*main), main->StudyInfo(), m_pUFile ? m_pUFile->m_nSIdx : 0);
}

void CSsLectPage::ActivatePage(int flag) {
    if (!m_pBrowser) return;
    if (!flag) {
        m_pBrowser->Navigate("about:blank");
        return;
    }
    PlaceBrowser();
    const std::string address = LectureAddress();
    if (address.empty()) return;
    // The browser reports its location in its own spelling of the address.
    const std::string wanted = ToBrowserUrl(address).toEncoded().toStdString();
    // Letter case is ignored here, and activating the page again without leaving it does not
    // reload the lecture.
    if (!EqualsNoCase(m_pBrowser->GetLocationURL(), wanted)) m_pBrowser->Navigate(address);
    PlaceBrowser();
}

// 1 lets the move go ahead and 0 blocks it. Without a result holder, only the study page and other
// modules can be reached.
int CSsLectPage::QueryStop(int module, int page) {
    if (module != MODULE_SS || page == CSsSheet::kPageStudy) return 1;
    return m_pUFile && m_pUFile->Study2 ? 1 : 0;
}
