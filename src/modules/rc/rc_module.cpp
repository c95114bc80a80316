/*
 * Describes the reading module through one constant object that RcModule() hands out: fixed
 * numbers and strings, and a factory for its sheet. LoadFiles reports success without touching the
 * sheet or the folder, so opening the module cannot fail at the load step.
 */
#include "modules/rc/rc_module.h"

#include "modules/rc/rc_sheet.h"
#include "settings/study_info.h"

namespace {

// The reading page has no title of its own and no lesson file.
class CRcModule : public CZeModule {
  public:
    int Index() const override { return MODULE_RC; }
    std::string Code() const override { return "RC"; }
    int ButtonId() const override { return 1012; }
    int ButtonBitmap() const override { return 137; }
    std::string PageTitle(int) const override { return std::string(); }
    std::array<int, kPageButtons> PageBitmaps() const override { return {140, 0, 0, 0}; }
    CZeSheet* CreateSheet(CZeServices& services) const override { return new CRcSheet(services); }
    int LoadFiles(CZeServices&, CZeSheet&, const std::filesystem::path&) const override { return 1; }
};

} // namespace

const CZeModule& RcModule() {
    static const CRcModule module;
    return module;
}
