/*
 * Describes the SS module and loads its lesson. With the network on, the study answer fills the
 * sheet's result holder and the lesson file is then fetched; otherwise the file is read from the
 * folder. StartPage goes by the same holder, so LoadFiles has to run before it.
 */
#include "modules/ss/ss_module.h"

#include "data/ss_records.h"
#include "modules/module_load.h"
#include "modules/ss/ss_sheet.h"
#include "modules/study_answer_rules.h"
#include "modules/ss/ss_rules.h"
#include "settings/config.h"
#include "settings/study_info.h"
#include "text/arg_parse.h"
#include "ui/services.h"

namespace {

class CSsModule : public CZeModule {
  public:
    int Index() const override { return MODULE_SS; }
    std::string Code() const override { return "SS"; }
    int ButtonId() const override { return 1010; }
    int ButtonBitmap() const override { return 138; }

    std::string PageTitle(int page) const override {
        static const char* const titles[] = {"Sentence & Speaking - Lecture", "Sentence & Speaking - Study",
                                             "Sentence & Speaking - Test", "Sentence & Speaking - Recording"};
        return page >= 0 && page < 4 ? titles[page] : std::string();
    }

    std::array<int, kPageButtons> PageBitmaps() const override { return {285, 142, 140, 141}; }

    CZeSheet* CreateSheet(CZeServices& services) const override { return new CSsSheet(services); }

    int StartPage(CZeServices& s, CZeSheet& sheet, int requested, bool& firstDisabled) const override {
        // The interface passes the base sheet; for one of another type the requested page is kept
        // and no page is disabled here.
        auto* own = dynamic_cast<CSsSheet*>(&sheet);
        if (!own) return requested;
        CSsSheet& sh = *own;
        return SsStartPage(sh.m_ssUFile, requested, firstDisabled);
    }

    int LoadFiles(CZeServices& s, CZeSheet& sheet, const std::filesystem::path& folder) const override {
        auto* own = dynamic_cast<CSsSheet*>(&sheet);
        if (!own) return 0;
        CSsSheet& sh = *own;
        // A lesson already in the sheet is kept, so a second call neither fetches again nor
        // overwrites the flags the learner has earned since.
        if (sh.m_ssFile.HasContent()) return 1;
        if (NetworkOn(s)) {
            CArgParse parse;
            if (!FetchStudyDownload(s, MODULE_SS, parse, sh.m_ssUFile)) return 0;
            ApplySsStudyAnswer(parse, s.Config().m_bNoStudy != 0, sh.m_ssUFile);
            // The holder's flags are already set at this point, so a failure here returns 0 but
            // leaves them filled.
            if (!FetchLessonFile(s, folder, MODULE_SS, sh.m_ssUFile, sh.m_ssFile)) return 0;
        } else {
            if (!sh.m_ssFile.LoadFile(folder / LessonFileName(MODULE_SS))) return 0;
        }
        return 1;
    }
};

} // namespace

const CZeModule& SsModule() {
    static const CSsModule module;
    return module;
}
