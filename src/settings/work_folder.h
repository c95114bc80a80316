// The program folder, the working folder ("temp" beside the program, or the user's cache
// folder when the program folder is not writable) and their clean-up.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

// The executable's folder as the system reports it (/proc/self/exe).
std::filesystem::path GetProgramFolder();
// Tests and tools may point the program folder elsewhere.
void SetProgramFolder(const std::filesystem::path& folder);

// An installed program: "share/zelstudy" sits beside the program's folder
// (<prefix>/bin and <prefix>/share/zelstudy). An installed program never writes into its
// own folder; it uses the user's folders below.
bool IsInstalledLayout(const std::filesystem::path& programFolder);
bool IsInstalled(); // of GetProgramFolder()
// <program folder>/../share/zelstudy: the default settings and GCheck.ini it ships.
std::filesystem::path InstalledDataFolder(const std::filesystem::path& programFolder);

// The folders of a $XDG_CONFIG_DIRS value, most important first; relative entries are
// skipped and an unset or empty value means /etc/xdg.
std::vector<std::filesystem::path> SplitConfigDirs(const char* value);
// SplitConfigDirs of the environment's $XDG_CONFIG_DIRS.
std::vector<std::filesystem::path> SystemConfigFolders();

// $XDG_CONFIG_HOME/zelstudy (or ~/.config/zelstudy).
std::filesystem::path UserConfigFolder();
// $XDG_CACHE_HOME/zelstudy/temp (or ~/.cache/zelstudy/temp).
std::filesystem::path UserCacheWorkFolder();

// Chooses and creates the working folder: "temp" beside the program when the program is
// not installed and that folder can be created and written, else the user's cache folder. False (and the folder that failed
// in `failed`) when neither can be used.
bool InitWorkFolder(std::string* failed = nullptr);
// The working folder chosen by InitWorkFolder (or set by SetWorkFolder).
const std::filesystem::path& GetWorkFolder();
void SetWorkFolder(const std::filesystem::path& folder);
// The module index is not used: every module shares the working folder.
void GetWorkFolder(int moduleIndex, std::string& path);

// When network and autoDelete are both on, deletes the regular files and symbolic links
// (the links themselves, never their targets) directly inside the working folder;
// folders are left alone and nothing outside it is touched. Failures are ignored.
void CleanTempFolder(int network, int autoDelete);
