// The lecture page of the SS module: the day's lecture, a page of the study site, in the
// embedded browser. The page only loads the lecture of the current lesson, keeps the
// browser in its place and unloads it when the learner leaves; nothing is reported.
#pragma once
#include "ui/page.h"

#include <QRect>

#include <string>

class CSsSheet;
class CWebBrowser2;
class CZeSsFile;
class CZeSsUFile;

class CSsLectPage : public CZePage {
    Q_OBJECT
  public:
    enum { kTemplateId = 226, kBrowserId = 1019, kSkinId = 316 };
    // The browser's place on the page: (10, 8)-(856, 723).
    static const QRect kBrowserRect;

    CSsLectPage();
    ~CSsLectPage() override;

    int GetTemplateId() override { return kTemplateId; }
    void InitPage() override;
    // 1: loads the lecture unless the browser already shows it; 0: "about:blank".
    void ActivatePage(int flag) override;
    // Leaving SS or going to the study page is free; the test and recording pages wait
    // until the study is finished (no question).
    int QueryStop(int module, int page) override;

    // The lecture address of the current lesson (empty without a window).
    std::string LectureAddress() const;

    CWebBrowser2* m_pBrowser = nullptr;
    CZeSsFile* m_pFile = nullptr;
    CZeSsUFile* m_pUFile = nullptr;

  protected:
    bool OnInitDialog() override;

  private:
    CSsSheet* Sheet() const;
    void PlaceBrowser();
};
