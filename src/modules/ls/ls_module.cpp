/*
 * Describes the LS module to the program and loads its data. With the network on, LoadFiles gets
 * the study answer, then the lesson file, checks the two against each other and fetches the answer
 * blocks of topics already studied. Otherwise the lesson is read from the given folder and the
 * results start blank. Lesson and results both live in the sheet, so LoadFiles needs a CLsSheet
 * and returns 0 for another kind.
 */
#include "modules/ls/ls_module.h"

#include "data/data_file.h"
#include "data/ls_records.h"
#include "modules/ls/ls_sheet.h"
#include "modules/module_load.h"
#include "modules/study_answer_rules.h"
#include "modules/ls/ls_rules.h"
#include "settings/config.h"
#include "settings/study_info.h"
#include "text/arg_parse.h"
#include "text/cp949.h"
#include "ui/services.h"

#include <vector>

namespace {

class CLsModule : public CZeModule {
  public:
    int Index() const override { return MODULE_LS; }
    std::string Code() const override { return "LS"; }
    int ButtonId() const override { return 1009; }
    int ButtonBitmap() const override { return 136; }

    std::string PageTitle(int page) const override {
        static const char* const titles[] = {"Listening & Speaking - Study", "Listening & Speaking - Test",
                                             "Listening & Speaking - Recording"};
        return page >= 0 && page < 3 ? titles[page] : std::string();
    }

    std::array<int, kPageButtons> PageBitmaps() const override { return {142, 140, 141, 0}; }

    CZeSheet* CreateSheet(CZeServices& services) const override { return new CLsSheet(services); }

    int LoadFiles(CZeServices& s, CZeSheet& sheet, const std::filesystem::path& folder) const override {
        auto* own = dynamic_cast<CLsSheet*>(&sheet);
        if (!own) return 0;
        CLsSheet& sh = *own;
        // A sheet already loaded is left as it is; going on would reset the results it holds.
        if (sh.m_lsUFile.m_bLoaded) return 1;
        if (NetworkOn(s)) {
            CArgParse parse;
            if (!FetchStudyDownload(s, MODULE_LS, parse, sh.m_lsUFile)) return 0;
            if (!FetchLessonFile(s, folder, MODULE_LS, sh.m_lsUFile, sh.m_lsFile)) return 0;
            std::vector<int> blocks;
            if (!ApplyLsStudyAnswer(parse, sh.m_lsFile.GetTopicCount(), s.Config().m_bNoStudy != 0,
                                    sh.m_lsUFile, blocks))
                return 0;
            // The answers of every topic already studied.
            for (int t : blocks) {
                CZeDataFile block;
                const std::string url =
                    LnsDownloadUrl(StudyServer(s), s.StudyInfo(), sh.m_lsUFile.BuildIndexQuery(), t);
                // The block numbers count from 1 and the holder's topics from 0. A failed download
                // is passed over: that topic's answers are not read, but the load still succeeds.
                if (s.Transfers().DownloadData(Utf8ToCp949("답안"), url, block))
                    sh.m_lsUFile.ReadAnswerBlock(t - 1, block);
            }
        } else {
            if (!sh.m_lsFile.LoadFile(folder / LessonFileName(MODULE_LS))) return 0;
            const int topics = sh.m_lsFile.GetTopicCount();
            sh.m_lsUFile.Reset(topics < CZeLsUFile::kMaxTopics ? topics : CZeLsUFile::kMaxTopics);
        }
        // Set only after the steps that can return 0, so the call after a failed load runs them
        // all again.
        sh.m_lsUFile.m_bLoaded = 1;
        return 1;
    }
};

} // namespace

const CZeModule& LsModule() {
    static const CLsModule module;
    return module;
}
