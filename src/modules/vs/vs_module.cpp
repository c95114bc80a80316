/*
 * Describes the vocabulary module to the program and fills its sheet with a lesson and results.
 * With the network on, the load step fetches the study answer, then the lesson file, and applies
 * the answer last, since checking it needs the lesson's word and test counts. With the network off
 * it reads the lesson from the folder and starts with reset results. The loaded flag is set at the
 * very end, so a load that failed is tried again at the next call.
 */
#include "modules/vs/vs_module.h"

#include "data/vs_records.h"
#include "modules/module_load.h"
#include "modules/study_answer_rules.h"
#include "modules/vs/vs_rules.h"
#include "modules/vs/vs_sheet.h"
#include "settings/config.h"
#include "settings/study_info.h"
#include "text/arg_parse.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "ui/services.h"

namespace {

class CVsModule : public CZeModule {
  public:
    int Index() const override { return MODULE_VS; }
    std::string Code() const override { return "VS"; }
    int ButtonId() const override { return 1008; }
    int ButtonBitmap() const override { return 139; }

    std::string PageTitle(int page) const override {
        static const char* const titles[] = {"Vocabulary & Speaking - Study", "Vocabulary & Speaking - Test",
                                             "Vocabulary & Speaking - Recording"};
        return page >= 0 && page < 3 ? titles[page] : std::string();
    }

    std::array<int, kPageButtons> PageBitmaps() const override { return {142, 140, 141, 0}; }

    CZeSheet* CreateSheet(CZeServices& services) const override { return new CVsSheet(services); }

    int LoadFiles(CZeServices& s, CZeSheet& sheet, const std::filesystem::path& folder) const override {
        auto* own = dynamic_cast<CVsSheet*>(&sheet);
        // A sheet of another type makes the load fail instead of being written to as a CVsSheet.
        if (!own) return 0;
        CVsSheet& sh = *own;
        // A repeated call keeps the results already held; going on would reset them.
        if (sh.m_vsUFile.m_bLoaded) return 1;
        if (NetworkOn(s)) {
            CArgParse parse;
            if (!FetchStudyDownload(s, MODULE_VS, parse, sh.m_vsUFile)) return 0;
            if (!FetchLessonFile(s, folder, MODULE_VS, sh.m_vsUFile, sh.m_vsFile)) return 0;
            if (!ApplyVsStudyAnswer(parse, sh.m_vsFile.GetWordCount(), sh.m_vsFile.GetTestCount(),
                                    s.Config().m_bNoStudy != 0, sh.m_vsUFile)) {
                MessageBox(Utf8ToCp949("서버에 등록된 정답 개수가 잘못되었습니다."), MB_OK);
                return 0;
            }
        } else {
            sh.m_vsFile.Reset();
            if (!sh.m_vsFile.LoadFile(folder / LessonFileName(MODULE_VS))) return 0;
            const int words = sh.m_vsFile.GetWordCount();
            sh.m_vsUFile.Reset();
            // The count is capped at what the result holder has room for: a lesson of 250 words is
            // kept as 200.
            sh.m_vsUFile.m_nWordCount = words < CZeVsUFile::kMaxWords ? words : CZeVsUFile::kMaxWords;
        }
        sh.m_vsUFile.m_bLoaded = 1;
        return 1;
    }
};

} // namespace

const CZeModule& VsModule() {
    static const CVsModule module;
    return module;
}
