#include "modules/lc/lc_module.h"

#include "settings/study_info.h"

namespace {

// LC has a button and a day-study flag but no sheet, no titles and nothing to load.
class CLcModule : public CZeModule {
  public:
    int Index() const override { return MODULE_LC; }
    std::string Code() const override { return "LC"; }
    int ButtonId() const override { return 1013; }
    int ButtonBitmap() const override { return 135; }
    std::string PageTitle(int) const override { return std::string(); }
    std::array<int, kPageButtons> PageBitmaps() const override { return {0, 0, 0, 0}; }
    CZeSheet* CreateSheet(CZeServices&) const override { return nullptr; }
    int LoadFiles(CZeServices&, CZeSheet&, const std::filesystem::path&) const override { return 0; }
};

} // namespace

const CZeModule& LcModule() {
    static const CLcModule module;
    return module;
}
