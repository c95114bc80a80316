/*
 * Fills a CConfig from a chain of ini files and writes four of its numbers back. Load walks
 * ReadOrder and ReadKeys touches only fields whose keys a file holds, so the defaults in the class
 * and the values of earlier files survive where a later file is silent. Save picks one file to
 * write. Paths given through SetFiles replace the standard chain, so they must be set before Load
 * or Save.
 */
#include "settings/config.h"

#include "settings/ini_file.h"
#include "settings/work_folder.h"
#include "text/strutil.h"

namespace fs = std::filesystem;

namespace {
const char* const kSection = "Settings";
const char* const kFileName = "ZelStudy.ini";

void ReadKeys(CKsIniFile& ini, CConfig& c) {
    ini.GetInt(c.m_nFirstTwinkleTime, kSection, "FirstTwinkleTime");
    ini.GetInt(c.m_nSecondTwinkleTime, kSection, "SecondTwinkleTime");
    ini.GetInt(c.m_nTwinkleRepeatCount, kSection, "TwinkleRepeatCount");
    ini.GetInt(c.m_nMoveTime, kSection, "MoveTime");

    // The last file that has a flag's key decides it: "NO" turns Network, AutoDelete and
    // ResendUnsent off and any other text leaves them on; "YES" turns the others on and
    // any other text leaves them off.
    struct {
        const char* key;
        int* flag;
        const char* word;
        int onWord;
    } flags[] = {{"Network", &c.m_bNetwork, "NO", 0},      {"AutoDelete", &c.m_bAutoDelete, "NO", 0},
                 {"KestoHome", &c.m_bKestoHome, "YES", 1}, {"ShowArgs", &c.m_bShowArgs, "YES", 1},
                 {"NoStudy", &c.m_bNoStudy, "YES", 1},     {"ResendUnsent", &c.m_bResendUnsent, "NO", 0}};
    std::string text;
    // A key with nothing after its "=" still counts as found: "KestoHome=" stores 0 over an
    // earlier YES.
    for (const auto& f : flags)
        if (ini.GetString(text, kSection, f.key)) *f.flag = EqualsNoCase(text, f.word) ? f.onWord : !f.onWord;

    // An empty host is skipped, so a later file cannot blank out one set earlier.
    if (ini.GetString(text, kSection, "StudyServer") && !text.empty()) c.m_strStudyServer = text;
    if (ini.GetString(text, kSection, "WebHost") && !text.empty()) c.m_strWebHost = text;
    if (ini.GetString(text, kSection, "TtsServer") && !text.empty()) c.m_strTtsServer = text;
    if (ini.GetString(text, kSection, "DictionaryHost") && !text.empty()) c.m_strDictionaryHost = text;
    int v = 0;
    // The three reads share v, but each looks at it only after its own GetInt succeeded, so a
    // number left from the key before is not taken.
    if (ini.GetInt(v, kSection, "ConnectTimeout") && v > 0) c.m_nConnectTimeout = v;
    if (ini.GetInt(v, kSection, "StallTimeout") && v > 0) c.m_nStallTimeout = v;
    if (ini.GetInt(v, kSection, "TtsTimeout") && v > 0) c.m_nTtsTimeout = v;
}
} // namespace

// Installed, with system folders {A, B}, the order is the installed data folder, B, A, the user's
// folder: A overrides B and the user overrides both.
std::vector<fs::path> SettingsReadOrder(const fs::path& programFolder, bool installed,
                                        const std::vector<fs::path>& systemConfigFolders,
                                        const fs::path& userConfigFolder) {
    std::vector<fs::path> files;
    if (installed) files.push_back(InstalledDataFolder(programFolder) / kFileName);
    // $XDG_CONFIG_DIRS lists the most important folder first: it is read last.
    for (auto it = systemConfigFolders.rbegin(); it != systemConfigFolders.rend(); ++it)
        files.push_back(*it / "zelstudy" / kFileName);
    if (!installed) files.push_back(programFolder / kFileName);
    files.push_back(userConfigFolder / kFileName);
    return files;
}

void CConfig::SetFiles(const fs::path& programIni, const fs::path& userIni) {
    m_programIni = programIni;
    m_userIni = userIni;
}

// A program file named through SetFiles makes this false whatever IsInstalled says, which lets
// Save write to that file.
bool CConfig::Installed() const { return m_programIni.empty() && IsInstalled(); }

std::vector<fs::path> CConfig::ReadOrder() const {
    if (!m_programIni.empty()) return {m_programIni, UserIniPath()};
    return SettingsReadOrder(GetProgramFolder(), IsInstalled(), SystemConfigFolders(), UserConfigFolder());
}

fs::path CConfig::ProgramIniPath() const {
    if (!m_programIni.empty()) return m_programIni;
    return GetProgramFolder() / kFileName;
}

fs::path CConfig::UserIniPath() const {
    if (!m_userIni.empty()) return m_userIni;
    return UserConfigFolder() / kFileName;
}

bool CConfig::Load() {
    for (const fs::path& path : ReadOrder()) {
        CKsIniFile ini;
        ini.SetFile(path.string());
        ini.Snapshot(); // each file is read once, not once per key
        ReadKeys(ini, *this);
    }
    return true;
}

bool CConfig::Save() {
    auto writeAll = [this](const fs::path& path) {
        CKsIniFile ini;
        ini.SetFile(path.string());
        return ini.WriteInt(m_nMoveTime, kSection, "MoveTime") &&
               ini.WriteInt(m_nFirstTwinkleTime, kSection, "FirstTwinkleTime") &&
               ini.WriteInt(m_nSecondTwinkleTime, kSection, "SecondTwinkleTime") &&
               ini.WriteInt(m_nTwinkleRepeatCount, kSection, "TwinkleRepeatCount");
    };
    const fs::path user = UserIniPath();
    std::error_code ec;
    // With ec passed, exists gives false on an error instead of throwing. A failed write to the
    // program's file falls through to the user's file below.
    if (!Installed() && !fs::exists(user, ec) && writeAll(ProgramIniPath())) return true;
    fs::create_directories(user.parent_path(), ec);
    writeAll(user);
    return true;
}
