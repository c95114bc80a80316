// The session record and the module codes.
#pragma once
#include <string>
#include <vector>

enum ModuleIndex { MODULE_NONE = 0, MODULE_VS = 1, MODULE_LS, MODULE_SS, MODULE_WS, MODULE_RC, MODULE_LC };

// "VS", "LS", "SS", "WS", "RC", "LC" (case ignored) -> 1..6; anything else 0.
int ModuleIndexFromCode(const std::string& code);
// 1..6 -> the code and 1; anything else an empty code and 0.
int ModuleCodeFromIndex(int index, std::string& code);

class CStudyInfo {
public:
    int m_bVS = 0, m_bLS = 0, m_bSS = 0, m_bWS = 0, m_bRC = 0, m_bLC = 0;
    std::string m_strSemester;
    std::string m_strVolume;
    std::string m_strDate;
    std::string m_strId;
    int m_nEditable = 0;
    int m_nLect = 1;
    int m_bReviewer = 0;

    // The module flag of index 1..6, or nullptr.
    int* ModuleFlag(int index);
    int IsModuleAvailable(int index) const;
};

// The session text the course's web site would pass, used when the program starts
// without an argument in the in-house test mode or with Network off.
std::string SampleSessionText();
// The learner id inside the sample text.
extern const char* const kSampleLearnerId;

class CConfig;

// The start-up steps before the study server is asked: picks the session text (the one
// argument, or the sample text when there is none and KestoHome is on or Network is
// off; a "zelstudy:" link is decoded, see session_link.h), shows it when ShowArgs is on,
// parses it into info, applies the argument's flag overrides (only "YES" turns a flag on;
// never from a link) and the editable rule (400 marks a reviewer).
// args are the arguments after the program name, in the locale's charset. On failure
// shows "잘못된 실행입니다." and returns false. LoadStudyInfo continues from here.
bool PrepareSession(const std::vector<std::string>& args, CStudyInfo& info, CConfig& config);
