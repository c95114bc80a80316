// The test page of the VS module. This first form carries the page's identity and skin; its
// controls and logic come with the page's own change.
#pragma once
#include "ui/page.h"

class CVsTestPage : public CZePage {
    Q_OBJECT
public:
    int GetTemplateId() override { return 134; }

protected:
    bool OnInitDialog() override;
};
