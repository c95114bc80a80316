#pragma once
#include "modules/ws/ws_page.h"

class CWsCheckupPage : public CWsPage {
    Q_OBJECT
  public:
    int GetTemplateId() override { return 229; }
};
