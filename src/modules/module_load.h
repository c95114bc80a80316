// The steps the module load steps share: the study_download answer and the lesson file,
// each through the window's transfer runner, with the messages of a failed step.
#pragma once
#include "net/study_api.h"

#include <filesystem>
#include <string>

class CArgParse;
class CZeFile;
class CZeServices;
class CZeUFile;

// "VS.zel", "LS.zel", "SS.zel", "WS.zel" for modules 1..4; empty otherwise.
std::string LessonFileName(int module);

// The study_download answer of module into parse, and its lesson indexes into holder.
// Shows "서버에서 정보를 읽어오지 못했습니다." and returns false when it cannot be fetched.
bool FetchStudyDownload(CZeServices& services, int module, CArgParse& parse, CZeUFile& holder);
// The lesson file of module into folder and into lesson (deleted afterwards with
// AutoDelete on). Shows "강좌파일 수신에러" or "잘못된 강좌파일을 받았습니다." on failure.
bool FetchLessonFile(CZeServices& services, const std::filesystem::path& folder, int module,
                     const CZeUFile& holder, CZeFile& lesson);
// Deletes path, quietly.
void RemoveQuietly(const std::filesystem::path& path);
// Shows the message of msg (an OK box).
void ShowStudyMessage(StudyMsg msg);
