// The module table: one line per module. A new module adds its object here.
#include "modules/module.h"

#include "modules/lc/lc_module.h"
#include "modules/ls/ls_module.h"
#include "modules/rc/rc_module.h"
#include "modules/ss/ss_module.h"
#include "modules/vs/vs_module.h"
#include "modules/ws/ws_module.h"

// The table is built on the first call and stores only addresses, so each module object must stay
// alive as long as the table is used.
const std::vector<const CZeModule*>& RegisteredModules() {
    static const std::vector<const CZeModule*> modules = {
        &VsModule(), &LsModule(), &SsModule(), &WsModule(), &RcModule(), &LcModule(),
    };
    return modules;
}

// Returns the first entry whose index matches, so indexes must be unique, and null when there is
// none.
const CZeModule* FindModule(int index) {
    for (const CZeModule* m : RegisteredModules())
        if (m->Index() == index) return m;
    return nullptr;
}

int CZeModule::StartPage(CZeServices&, CZeSheet&, int requested, bool& firstDisabled) const {
    firstDisabled = false;
    return requested;
}
