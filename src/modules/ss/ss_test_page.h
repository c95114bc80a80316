// The test page of the SS module: fill-in items per sentence.
#pragma once
#include "ui/page.h"

class CSsSheet;

class CSsTestPage : public CZePage {
    Q_OBJECT
  public:
    enum { kTemplateId = 227, kSkinId = 263 };
    int GetTemplateId() override { return kTemplateId; }

  protected:
    bool OnInitDialog() override;
};
