// The program's settings, "ZelStudy.ini" (section "Settings"), read from several files in
// turn, a later file winning per key: built-in defaults, then the installed defaults
// (<prefix>/share/zelstudy), then zelstudy/ZelStudy.ini in each folder of
// $XDG_CONFIG_DIRS (the least important first), then the file beside the program (a
// checkout only), then the user's $XDG_CONFIG_HOME/zelstudy/ZelStudy.ini. The session
// argument may later override Network, AutoDelete, ShowArgs and NoStudy.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

// The settings files in the order they are read (a later one wins per key).
std::vector<std::filesystem::path> SettingsReadOrder(const std::filesystem::path& programFolder, bool installed,
                                                     const std::vector<std::filesystem::path>& systemConfigFolders,
                                                     const std::filesystem::path& userConfigFolder);

class CConfig {
public:
    virtual ~CConfig() = default;

    int m_nFirstTwinkleTime = 3;
    int m_nSecondTwinkleTime = 2;
    int m_nTwinkleRepeatCount = 4;
    int m_nMoveTime = 2000;
    int m_bNetwork = 1;
    int m_bAutoDelete = 1;
    int m_bKestoHome = 0;
    int m_bShowArgs = 0;
    int m_bNoStudy = 0;
    int m_bResendUnsent = 1;  // results the server did not get are kept and sent again

    // Hosts and time-outs of this build.
    std::string m_strStudyServer = "127.0.0.1:8080"; // host[:port] of the study server
    std::string m_strWebHost = "127.0.0.1:8080";     // study-site pages
    std::string m_strTtsServer = "127.0.0.1";        // text-to-speech server (port 7000)
    std::string m_strDictionaryHost = "127.0.0.1:8080";
    int m_nConnectTimeout = 10; // seconds to connect to the study server
    int m_nStallTimeout = 30;   // seconds without a byte before a transfer fails
    int m_nTtsTimeout = 10;     // seconds to connect to and hear from the TTS server

    // Reads every key of every settings file in turn; a missing file or key keeps what
    // came before. Always true.
    bool Load();
    // Writes MoveTime, FirstTwinkleTime, SecondTwinkleTime and TwinkleRepeatCount: to the
    // user's file when the program is installed or the user's file exists (it is read
    // last, so a write elsewhere would stay hidden behind it); otherwise to the program
    // folder's file, or to the user's file when that one cannot be written. Always true
    // (a write failure is not reported).
    bool Save();

    // Two files only, read in this order (tests, and a program that is not installed).
    void SetFiles(const std::filesystem::path& programIni, const std::filesystem::path& userIni);
    // The files Load reads, in order.
    std::vector<std::filesystem::path> ReadOrder() const;
    std::filesystem::path ProgramIniPath() const;
    std::filesystem::path UserIniPath() const;

private:
    bool Installed() const;

    std::filesystem::path m_programIni;
    std::filesystem::path m_userIni;
};
