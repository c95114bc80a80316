// The recording page of the SS module: one take per sentence.
#pragma once
#include "ui/rec_page.h"

class CSsRecPage : public CRecPage {
    Q_OBJECT
  public:
    enum { kTemplateId = 228, kSkinId = 261 };
    int GetTemplateId() override { return kTemplateId; }

  protected:
    bool OnInitDialog() override;
};
