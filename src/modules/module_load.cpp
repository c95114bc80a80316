/*
 * Fetches what a module needs for the day's study, in two steps. FetchStudyDownload must come
 * first, because it fills the holder whose index query FetchLessonFile puts into its request. Each
 * step shows its own message on failure and returns false.
 */
#include "modules/module_load.h"

#include "data/ze_file.h"
#include "modules/study_answer_rules.h"
#include "settings/config.h"
#include "settings/study_info.h"
#include "text/arg_parse.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "ui/services.h"

#include <system_error>

namespace fs = std::filesystem;

std::string LessonFileName(int module) {
    std::string code;
    if (module < MODULE_VS || module > MODULE_WS || !ModuleCodeFromIndex(module, code)) return std::string();
    return code + ".zel";
}

void RemoveQuietly(const fs::path& path) {
    // With an error code, remove reports failure there instead of throwing.
    std::error_code ec;
    fs::remove(path, ec);
}

void ShowStudyMessage(StudyMsg msg) {
    MessageBox(StudyMessage(msg), MB_OK);
}

bool FetchStudyDownload(CZeServices& services, int module, CArgParse& parse, CZeUFile& holder) {
    const CHttpResult answer = services.Transfers().DownloadText(
        Utf8ToCp949("학습정보"), StudyDownloadUrl(StudyServer(services), services.StudyInfo(), module));
    // On failure parse and holder are left as they were.
    if (!answer) {
        ShowStudyMessage(StudyMsg::StudyDownloadFailed);
        return false;
    }
    parse.Parse(answer.m_strBody, ';');
    ReadStudyIndexes(parse, holder);
    return true;
}

bool FetchLessonFile(CZeServices& services, const fs::path& folder, int module, const CZeUFile& holder,
                     CZeFile& lesson) {
    const fs::path path = folder / LessonFileName(module);
    const std::string url =
        LectFileUrl(StudyServer(services), services.StudyInfo(), module, holder.BuildIndexQuery());
    if (!services.Transfers().DownloadFile(Utf8ToCp949("강좌파일"), url, path)) {
        ShowStudyMessage(StudyMsg::LectFileFailed);
        return false;
    }
    if (!lesson.LoadFile(path)) {
        ShowStudyMessage(StudyMsg::LectFileBad);
        return false;
    }
    // Deleted only after a successful load, since LoadFile reads from this path; a file that fails
    // to load stays in the folder.
    if (services.Config().m_bAutoDelete) RemoveQuietly(path);
    return true;
}
