/*
 * Presents the writing module to the program and fills the two records on its sheet, the lesson in
 * m_wsFile and the learner's work in m_wsUFile. The module object has no state of its own, so
 * everything that LoadFiles gathers and StartPage reads lives on the CWsSheet passed in. With a
 * network the study data, the lesson and an optional result file are fetched in that order;
 * without one only the lesson is read from the folder.
 */
#include "modules/ws/ws_module.h"

#include "data/ws_records.h"
#include "modules/module_load.h"
#include "modules/study_answer_rules.h"
#include "modules/ws/ws_rules.h"
#include "modules/ws/ws_sheet.h"
#include "settings/study_info.h"
#include "settings/config.h"
#include "text/arg_parse.h"
#include "text/cp949.h"
#include "ui/services.h"

namespace {

class CWsModule : public CZeModule {
  public:
    int Index() const override { return MODULE_WS; }
    std::string Code() const override { return "WS"; }
    int ButtonId() const override { return 1011; }
    int ButtonBitmap() const override { return 134; }

    std::string PageTitle(int page) const override {
        static const char* const titles[] = {
            "Writing & Speaking - Comprehension Check-up", "Writing & Speaking - 1st Draft",
            "Writing & Speaking - Revision", "Writing & Speaking - Recording"};
        return page >= 0 && page < 4 ? titles[page] : std::string();
    }

    std::array<int, kPageButtons> PageBitmaps() const override { return {288, 287, 286, 141}; }

    CZeSheet* CreateSheet(CZeServices& services) const override { return new CWsSheet(services); }

    // A sheet of another type gets its requested page back, and firstDisabled is then left as the
    // caller set it.
    int StartPage(CZeServices& s, CZeSheet& sheet, int requested, bool& firstDisabled) const override {
        auto* own = dynamic_cast<CWsSheet*>(&sheet);
        if (!own) return requested;
        CWsSheet& sh = *own;
        return WsStartPage(sh.m_wsFile, s.StudyInfo().m_bReviewer != 0, requested, firstDisabled);
    }

    int LoadFiles(CZeServices& s, CZeSheet& sheet, const std::filesystem::path& folder) const override {
        auto* own = dynamic_cast<CWsSheet*>(&sheet);
        if (!own) return 0;
        CWsSheet& sh = *own;
        // Loaded only when every step went through, so a failed lesson or result fetch is
        // tried again at the next attempt.
        if (sh.m_wsUFile.m_bLoaded && sh.m_wsFile.HasContent()) return 1;
        if (!NetworkOn(s)) {
            if (!sh.m_wsFile.LoadFile(folder / LessonFileName(MODULE_WS))) return 0;
            sh.m_wsUFile.m_bLoaded = 1;
            return 1;
        }
        CArgParse parse;
        if (!FetchStudyDownload(s, MODULE_WS, parse, sh.m_wsUFile)) return 0;
        // Parsed here but applied only after the result file is read, so where both set the same
        // field the study answer stands.
        const CWsStudyAnswer answer = ReadWsStudyAnswer(parse);
        if (!FetchLessonFile(s, folder, MODULE_WS, sh.m_wsUFile, sh.m_wsFile)) return 0;
        if (const int resultNo = WsResultFileNo(answer); resultNo > 0) {
            const std::filesystem::path path = folder / WsResultFileName();
            const std::string url =
                WnsDownloadUrl(StudyServer(s), s.StudyInfo(), sh.m_wsUFile.BuildIndexQuery(), resultNo);
            if (!s.Transfers().DownloadFile(Utf8ToCp949("W&S 결과파일"), url, path)) {
                ShowStudyMessage(StudyMsg::WsResultFailed);
                return 0;
            }
            // An unreadable file only brings up a message and the load still counts as done,
            // whereas a failed download returns 0 and is tried again.
            if (!sh.m_wsUFile.LoadArchiveFile(path)) ShowStudyMessage(StudyMsg::WsResultBad);
            if (s.Config().m_bAutoDelete) RemoveQuietly(path);
        }
        ApplyWsStudyAnswer(answer, sh.m_wsUFile);
        sh.m_wsUFile.m_bLoaded = 1;
        return 1;
    }
};

} // namespace

const CZeModule& WsModule() {
    static const CWsModule module;
    return module;
}
