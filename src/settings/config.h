// The program's settings, read from "ZelStudy.ini" (section "Settings") in the program
// folder. The session argument may later override Network, AutoDelete, ShowArgs and
// NoStudy.
#pragma once
#include <filesystem>
#include <string>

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

    // Reads every key; a missing file or key keeps the default. Then reads the four
    // keys Save writes from the user's settings file, when there is one. Always true.
    bool Load();
    // Writes MoveTime, FirstTwinkleTime, SecondTwinkleTime and TwinkleRepeatCount, to the
    // program folder's file, or to the user's settings file when that one cannot be
    // written. Always true (a write failure is not reported).
    bool Save();

    // The files used; empty paths fall back to the defaults (program folder, and
    // $XDG_CONFIG_HOME/zelstudy/ZelStudy.ini).
    void SetFiles(const std::filesystem::path& programIni, const std::filesystem::path& userIni);
    std::filesystem::path ProgramIniPath() const;
    std::filesystem::path UserIniPath() const;

private:
    std::filesystem::path m_programIni;
    std::filesystem::path m_userIni;
};
