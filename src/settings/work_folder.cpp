/*
 * Finds the folders the program reads from and writes to, and clears the working one. The program
 * and working folders are kept in function-local statics that start empty; the getters fill them
 * on first use and the setters replace them. InitWorkFolder proves a candidate by a real write
 * before storing it. Until it or SetWorkFolder has stored a folder, GetWorkFolder answers with the
 * program's "temp" without any check, so the choice belongs before the first use.
 */
#include "settings/work_folder.h"

#include <cstdlib>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
fs::path& ProgramFolderSlot() {
    static fs::path p;
    return p;
}
fs::path& WorkFolderSlot() {
    static fs::path p;
    return p;
}

fs::path HomeBased(const char* xdgVar, const char* fallback) {
    const char* x = std::getenv(xdgVar);
    // Only an absolute value counts; a relative one falls through to HOME as if the variable were
    // unset.
    if (x && *x == '/') return fs::path(x);
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / fallback;
    return fs::temp_directory_path() / fallback;
}

// Creates the folder and proves that a file can be written in it.
bool UsableFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return false;
    // The process id in the name keeps two running copies from using the same probe file.
    fs::path probe = folder / (".probe." + std::to_string(::getpid()));
    {
        std::ofstream f(probe, std::ios::binary);
        if (!f) return false;
        f << "x";
        // Pushes the byte out of the stream's buffer, so that a write error shows in the test
        // below. The enclosing block then closes the file before it is removed.
        f.flush();
        if (!f) return false;
    }
    fs::remove(probe, ec);
    return true;
}
} // namespace

fs::path GetProgramFolder() {
    fs::path& p = ProgramFolderSlot();
    // An empty slot means not looked up yet. The answer is kept, so a later change of the current
    // folder does not alter the fallback.
    if (p.empty()) {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        p = ec ? fs::current_path(ec) : exe.parent_path();
    }
    return p;
}

void SetProgramFolder(const fs::path& folder) { ProgramFolderSlot() = folder; }

bool IsInstalledLayout(const fs::path& programFolder) {
    std::error_code ec;
    return !programFolder.empty() && fs::is_directory(InstalledDataFolder(programFolder), ec);
}

bool IsInstalled() { return IsInstalledLayout(GetProgramFolder()); }

fs::path InstalledDataFolder(const fs::path& programFolder) {
    // Works on the path's text alone: "/opt/x/bin" gives "/opt/x/share/zelstudy". A trailing slash
    // would make parent_path drop only the slash, so pass the folder without one.
    return programFolder.parent_path() / "share" / "zelstudy";
}

std::vector<fs::path> SplitConfigDirs(const char* value) {
    std::vector<fs::path> out;
    const std::string text = value ? value : "";
    size_t from = 0;
    // Each round moves past one colon, and the last sets from to size + 1, which ends the loop.
    // "/a:b:/c" yields "/a" and "/c".
    while (from <= text.size()) {
        size_t colon = text.find(':', from);
        if (colon == std::string::npos) colon = text.size();
        const std::string part = text.substr(from, colon - from);
        if (!part.empty() && part[0] == '/') out.emplace_back(part);
        from = colon + 1;
    }
    if (out.empty()) out.emplace_back("/etc/xdg");
    return out;
}

std::vector<fs::path> SystemConfigFolders() { return SplitConfigDirs(std::getenv("XDG_CONFIG_DIRS")); }

fs::path UserConfigFolder() { return HomeBased("XDG_CONFIG_HOME", ".config") / "zelstudy"; }
fs::path UserCacheWorkFolder() { return HomeBased("XDG_CACHE_HOME", ".cache") / "zelstudy" / "temp"; }

bool InitWorkFolder(std::string* failed) {
    fs::path beside = GetProgramFolder() / "temp";
    // The installed test must come first, because UsableFolder creates the folder it checks.
    if (!IsInstalled() && UsableFolder(beside)) {
        WorkFolderSlot() = beside;
        return true;
    }
    fs::path cache = UserCacheWorkFolder();
    if (UsableFolder(cache)) {
        WorkFolderSlot() = cache;
        return true;
    }
    if (failed) *failed = cache.string();
    return false;
}

const fs::path& GetWorkFolder() {
    fs::path& p = WorkFolderSlot();
    if (p.empty()) p = GetProgramFolder() / "temp";
    return p;
}

void SetWorkFolder(const fs::path& folder) { WorkFolderSlot() = folder; }

void GetWorkFolder(int, std::string& path) { path = GetWorkFolder().string(); }

void CleanTempFolder(int network, int autoDelete) {
    if (!network || !autoDelete) return;
    std::error_code ec;
    const fs::path& folder = GetWorkFolder();
    // The error_code forms keep this from throwing; an error while opening or advancing ends the
    // loop.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        // Does not follow links, so a link to a folder counts as a link and is removed, while a
        // real folder is kept.
        fs::file_status st = it->symlink_status(ec2);
        if (ec2) continue;
        if (fs::is_regular_file(st) || fs::is_symlink(st)) fs::remove(it->path(), ec2); // a link itself
    }
}
