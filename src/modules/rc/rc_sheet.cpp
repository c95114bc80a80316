/*
 * Shows the session's reading page in an embedded browser. The sheet holds one page: Load puts the
 * browser in its place, and ActivatePage navigates to the address built from the current session,
 * or to a blank page on leaving.
 */
#include "modules/rc/rc_sheet.h"

#include "modules/rc/rc_rules.h"
#include "net/study_api.h"
#include "resources/skin_bitmaps.h"
#include "ui/services.h"
#include "ui/web_browser.h"

CRcTestPage::CRcTestPage() = default;
CRcTestPage::~CRcTestPage() = default;

bool CRcTestPage::OnInitDialog() {
    m_bmpSkin.Load(kSkinId);
    m_pBrowser = new CWebBrowser2(this);
    if (!m_pBrowser->CreateBrowser(m_rcBrowser, this, kBrowserId)) return false;
    return true;
}

void CRcTestPage::InitPage() {
    // The rectangle is stored even while there is no browser, since OnInitDialog creates the
    // browser from it.
    m_rcBrowser = QRect(12, 10, 841, 710);
    if (m_pBrowser) m_pBrowser->setGeometry(m_rcBrowser);
}

std::string CRcTestPage::PageAddress() const {
    CZeServices* main = Services();
    if (!main) return std::string();
    return RcPageUrl(WebHost(*main), main->StudyInfo());
}

void CRcTestPage::ActivatePage(int flag) {
    if (!m_pBrowser) return;
    if (flag) {
        const std::string address = PageAddress();
        if (!address.empty()) m_pBrowser->Navigate(address, 34);
    } else {
        m_pBrowser->Navigate("about:blank");
    }
}

CRcSheet::CRcSheet(CZeServices& services) : CZeSheet(services) { AddPage(new CRcTestPage); }

int CRcSheet::Load() {
    for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->InitPage();
    return 1;
}
