#include "settings/config.h"

#include "settings/ini_file.h"
#include "settings/work_folder.h"
#include "text/strutil.h"

#include <cstdlib>

namespace {
const char* const kSection = "Settings";

void ReadBlinkKeys(CKsIniFile& ini, CConfig& c) {
    ini.GetInt(c.m_nFirstTwinkleTime, kSection, "FirstTwinkleTime");
    ini.GetInt(c.m_nSecondTwinkleTime, kSection, "SecondTwinkleTime");
    ini.GetInt(c.m_nTwinkleRepeatCount, kSection, "TwinkleRepeatCount");
    ini.GetInt(c.m_nMoveTime, kSection, "MoveTime");
}
} // namespace

void CConfig::SetFiles(const std::filesystem::path& programIni, const std::filesystem::path& userIni) {
    m_programIni = programIni;
    m_userIni = userIni;
}

std::filesystem::path CConfig::ProgramIniPath() const {
    if (!m_programIni.empty()) return m_programIni;
    return GetProgramFolder() / "ZelStudy.ini";
}

std::filesystem::path CConfig::UserIniPath() const {
    if (!m_userIni.empty()) return m_userIni;
    return UserConfigFolder() / "ZelStudy.ini";
}

bool CConfig::Load() {
    // Each file is read once, not once per key.
    CKsIniFile ini;
    ini.SetFile(ProgramIniPath().string());
    ini.Snapshot();
    ReadBlinkKeys(ini, *this);
    std::string text;
    if (ini.GetString(text, kSection, "Network") && EqualsNoCase(text, "NO")) m_bNetwork = 0;
    if (ini.GetString(text, kSection, "AutoDelete") && EqualsNoCase(text, "NO")) m_bAutoDelete = 0;
    if (ini.GetString(text, kSection, "KestoHome") && EqualsNoCase(text, "YES")) m_bKestoHome = 1;
    if (ini.GetString(text, kSection, "ShowArgs") && EqualsNoCase(text, "YES")) m_bShowArgs = 1;
    if (ini.GetString(text, kSection, "NoStudy") && EqualsNoCase(text, "YES")) m_bNoStudy = 1;
    if (ini.GetString(text, kSection, "ResendUnsent") && EqualsNoCase(text, "NO")) m_bResendUnsent = 0;

    if (ini.GetString(text, kSection, "StudyServer") && !text.empty()) m_strStudyServer = text;
    if (ini.GetString(text, kSection, "WebHost") && !text.empty()) m_strWebHost = text;
    if (ini.GetString(text, kSection, "TtsServer") && !text.empty()) m_strTtsServer = text;
    if (ini.GetString(text, kSection, "DictionaryHost") && !text.empty()) m_strDictionaryHost = text;
    int v = 0;
    if (ini.GetInt(v, kSection, "ConnectTimeout") && v > 0) m_nConnectTimeout = v;
    if (ini.GetInt(v, kSection, "StallTimeout") && v > 0) m_nStallTimeout = v;
    if (ini.GetInt(v, kSection, "TtsTimeout") && v > 0) m_nTtsTimeout = v;

    // The learner's own blink settings, saved where the program folder was not writable.
    std::filesystem::path user = UserIniPath();
    if (user != ProgramIniPath()) {
        CKsIniFile userIni;
        userIni.SetFile(user.string());
        userIni.Snapshot();
        ReadBlinkKeys(userIni, *this);
    }
    return true;
}

bool CConfig::Save() {
    auto writeAll = [this](const std::filesystem::path& path) {
        CKsIniFile ini;
        ini.SetFile(path.string());
        return ini.WriteInt(m_nMoveTime, kSection, "MoveTime") &&
               ini.WriteInt(m_nFirstTwinkleTime, kSection, "FirstTwinkleTime") &&
               ini.WriteInt(m_nSecondTwinkleTime, kSection, "SecondTwinkleTime") &&
               ini.WriteInt(m_nTwinkleRepeatCount, kSection, "TwinkleRepeatCount");
    };
    if (writeAll(ProgramIniPath())) return true;
    std::filesystem::path user = UserIniPath();
    std::error_code ec;
    std::filesystem::create_directories(user.parent_path(), ec);
    writeAll(user);
    return true;
}
