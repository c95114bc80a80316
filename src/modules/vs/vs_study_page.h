// The study page of the VS module. This first form carries the page's identity and skin; its
// controls and logic come with the page's own change.
#pragma once
#include "ui/page.h"

class CVsStudyPage : public CZePage {
    Q_OBJECT
public:
    int GetTemplateId() override { return 131; }

protected:
    bool OnInitDialog() override;
};
