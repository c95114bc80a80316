// The reading-comprehension module: one page that shows the study site's reading page
// for the session in the embedded browser, and unloads it when the learner leaves.
#pragma once
#include "ui/page.h"
#include "ui/sheet.h"

#include <QRect>

class CWebBrowser2;

class CRcTestPage : public CZePage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 233;
    static constexpr int kBrowserId = 1019;
    static constexpr int kSkinId = 307;

    CRcTestPage();
    ~CRcTestPage() override;

    int GetTemplateId() override { return kTemplateId; }
    // Places the browser at (12, 10), 841 x 710.
    void InitPage() override;
    // 1: opens the session's reading page; 0: navigates to "about:blank".
    void ActivatePage(int flag) override;

    // The address ActivatePage(1) opens for the current session (empty without a window).
    std::string PageAddress() const;

    CWebBrowser2* m_pBrowser = nullptr;
    QRect m_rcBrowser{QPoint(12, 10), QPoint(852, 719)};

protected:
    bool OnInitDialog() override;
};

class CRcSheet : public CZeSheet {
public:
    explicit CRcSheet(CZeServices& services);
    // Readies the page; the module has no lesson file.
    int Load() override;
    int HasData() override { return 1; }
};
