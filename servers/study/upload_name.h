// The file names the player gives its uploads:
//   SEMESTER_VOLUME_DATE_VS_REC_1_ID     the VS, SS and WS recordings (number always 1)
//   SEMESTER_VOLUME_DATE_LS_REC_n_ID     the LS recording of topic n (1..5)
//   SEMESTER_VOLUME_DATE_LS_ANS_n_ID     the fill-in answers of LS topic n (1..5)
//   SEMESTER_VOLUME_DATE_WS_TEST_n_ID    the WS result file n (1..5)
// The name is only parsed, never used as a path: the stored file's path is built from the
// checked parts (see UploadPath).
#pragma once
#include <filesystem>
#include <optional>
#include <string>

enum class UploadKind { Recording, LsAnswers, WsResult };

struct UploadName {
    std::string semester, volume, date;
    std::string module;  // VS, LS, SS, WS
    UploadKind kind = UploadKind::Recording;
    int number = 0;
    std::string id;      // the learner's id, CP949 bytes
};

// Parses and checks a name; nothing when it does not match one of the patterns.
std::optional<UploadName> ParseUploadName(const std::string& name);

// The learner's id as a safe folder name (lower-case hex of its bytes).
std::string IdFolderName(const std::string& id);

// Where the file of (semester, volume, date, id, module, kind, number) is kept, below
// dataRoot/uploads. Every part must already be checked (ParseUploadName, IsSafeComponent).
std::filesystem::path UploadPath(const std::filesystem::path& dataRoot, const std::string& semester,
                                 const std::string& volume, const std::string& date,
                                 const std::string& id, const std::string& module, UploadKind kind,
                                 int number);
