/*
 * Keeps unsent study-server requests as numbered folders on disk, so they outlast the process.
 * Open picks the folder and sets m_folder, which the other members check first and treat as closed
 * when empty. Adding builds an entry under a temporary name, syncs it and renames it into place. A
 * sender can then walk List, Read an entry and finish it with Remove or MoveAside. Both of those
 * begin with a rename, so an entry leaves the list in one step.
 */
#include "net/outbox.h"

#include "net/study_api.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Names with this prefix fail IsEntryName, so List skips them, and Open deletes whatever still
// carries it.
const char* const kTmpPrefix = ".tmp-";
constexpr size_t kNameDigits = 12;

// Accepts exactly twelve digits. This also guards the paths built from a caller's name: without
// slashes or dots it cannot point outside m_folder.
bool IsEntryName(const std::string& name) {
    return name.size() == kNameDigits && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Writes bytes to path and syncs it; the fault seam may stop it part of the way.
bool WriteSynced(const fs::path& path, const char* data, size_t size, size_t& written) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    size_t pos = 0;
    while (ok && pos < size) {
        const size_t block = std::min<size_t>(size - pos, 4096);
        // written runs on across both files of an entry. With a 60-byte request and a 5000-byte
        // body written in full blocks, the seam sees 0, 60 and 4156.
        if (COutbox::WriteFault() && !COutbox::WriteFault()(written)) {
            ok = false;
            break;
        }
        const ssize_t n = ::write(fd, data + pos, block);
        if (n < 0) {
            // A signal before any byte was written is no failure; the same block is tried again.
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // write may take fewer bytes than asked for, so pos advances by what was taken and the
        // loop sends the rest.
        pos += static_cast<size_t>(n);
        written += static_cast<size_t>(n);
    }
    // Data must reach the disk before the caller renames the folder, or a power loss could leave a
    // listed entry with empty files.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    return ok;
}

// Syncs the directory itself, since fsync on a file does not cover the name that leads to it. This
// is best effort: failure is not reported.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool ReadWhole(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

// One function shared by every outbox in the process; while it is empty, writes run unhindered.
std::function<bool(size_t)>& COutbox::WriteFault() {
    static std::function<bool(size_t)> fault;
    return fault;
}

fs::path DefaultOutboxRoot() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and HOME is used instead.
    if (data && *data == '/') return fs::path(data) / "zelstudy" / "outbox";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "zelstudy" / "outbox";
}

bool COutbox::Open(const fs::path& root, const std::string& server, const std::string& id) {
    // Cleared first and set only at the end, so a failed Open leaves the outbox closed even if it
    // was open before.
    m_folder.clear();
    if (server.empty() || id.empty()) return false;
    const fs::path folder = root / (UrlEncode(server) + "_" + UrlEncode(id));
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) return false;
    // What a crash left half written is not an entry.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kTmpPrefix, 0) == 0) {
            // A separate error code, so one folder that cannot be deleted does not end the scan.
            std::error_code ec2;
            fs::remove_all(it->path(), ec2);
        }
    }
    m_folder = folder;
    return true;
}

std::vector<std::string> COutbox::List() const {
    std::vector<std::string> names;
    if (m_folder.empty()) return names;
    std::error_code ec;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code ec2;
        if (IsEntryName(name) && it->is_directory(ec2)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string COutbox::Add(const COutboxEntry& entry) {
    if (m_folder.empty()) return std::string();
    // The request file holds one key=value per line, so a line break inside a value would be read
    // back as a further key.
    if (HasLineBreak(entry.m_strUrl) || HasLineBreak(entry.m_strFileName) || HasLineBreak(entry.m_strAfter))
        return std::string();
    // The next number after every entry here, moved aside or not.
    unsigned long long next = 1;
    std::error_code ec;
    // Counting "aside" too keeps a moved entry's number from being reused, so a later report's
    // "after" still names the right upload. Until something is moved aside that folder is missing
    // and its loop simply does not run.
    for (const fs::path& dir : {m_folder, m_folder / "aside"}) {
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (IsEntryName(name)) next = std::max(next, std::stoull(name) + 1);
        }
        ec.clear();
    }
    std::string name = std::to_string(next);
    // Zero padding makes text order equal number order: 42 becomes 000000000042 and sorts after
    // 000000000007.
    name.insert(0, kNameDigits - std::min(kNameDigits, name.size()), '0');

    const fs::path tmp = m_folder / (kTmpPrefix + name);
    // create_directory returns false for a folder that already exists, so a leftover of the same
    // name has to go first.
    fs::remove_all(tmp, ec);
    if (!fs::create_directory(tmp, ec) || ec) return std::string();
    std::string request = "kind=" + entry.m_strKind + "\nurl=" + entry.m_strUrl + "\n";
    if (!entry.m_strFileName.empty()) request += "file=" + entry.m_strFileName + "\n";
    if (!entry.m_strAfter.empty()) request += "after=" + entry.m_strAfter + "\n";
    size_t written = 0;
    bool ok = WriteSynced(tmp / "request", request.data(), request.size(), written);
    if (ok && entry.m_strKind == "upload")
        ok = WriteSynced(tmp / "body", entry.m_body.data(), entry.m_body.size(), written);
    if (ok) {
        // The names of the files inside must be on disk before the rename makes the entry visible.
        SyncFolder(tmp);
        ok = ::rename(tmp.c_str(), (m_folder / name).c_str()) == 0;
    }
    if (!ok) {
        fs::remove_all(tmp, ec);
        return std::string();
    }
    // Makes the rename itself last through a power loss.
    SyncFolder(m_folder);
    return name;
}

std::string COutbox::AddReport(const std::string& url, const std::string& after) {
    COutboxEntry e;
    e.m_strKind = "report";
    e.m_strUrl = url;
    e.m_strAfter = after;
    return Add(e);
}

std::string COutbox::AddUpload(const std::string& url, const std::string& fileName, const void* data, size_t size) {
    COutboxEntry e;
    e.m_strKind = "upload";
    e.m_strUrl = url;
    e.m_strFileName = fileName;
    // Null data or size 0 gives an empty body; the entry is still stored, with an empty "body"
    // file that Read expects.
    if (size > 0 && data) e.m_body.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    return Add(e);
}

// Resets entry first, so nothing of its old content survives. After a false return it may be
// partly filled and should not be used.
bool COutbox::Read(const std::string& name, COutboxEntry& entry) const {
    entry = COutboxEntry();
    if (m_folder.empty() || !IsEntryName(name)) return false;
    std::string request;
    if (!ReadWhole(m_folder / name / "request", request)) return false;
    entry.m_strName = name;
    size_t pos = 0;
    while (pos < request.size()) {
        size_t end = request.find('\n', pos);
        if (end == std::string::npos) end = request.size();
        const std::string line = request.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "kind") entry.m_strKind = value;
        else if (key == "url") entry.m_strUrl = value;
        else if (key == "file") entry.m_strFileName = value;
        else if (key == "after") entry.m_strAfter = value;
    }
    if (entry.m_strUrl.empty() || (entry.m_strKind != "report" && entry.m_strKind != "upload")) return false;
    if (entry.m_strKind == "upload") {
        std::string body;
        if (!ReadWhole(m_folder / name / "body", body)) return false;
        entry.m_body.assign(body.begin(), body.end());
    }
    return true;
}

bool COutbox::Remove(const std::string& name) {
    if (m_folder.empty() || !IsEntryName(name)) return false;
    std::error_code ec;
    // Renamed out of the list first, so a crash while deleting never leaves a half entry.
    const fs::path gone = m_folder / (kTmpPrefix + name + "-sent");
    // Once renamed the entry counts as removed, even if deleting fails below; the next Open clears
    // the remains.
    if (::rename((m_folder / name).c_str(), gone.c_str()) != 0) return false;
    fs::remove_all(gone, ec);
    return true;
}

bool COutbox::MoveAside(const std::string& name, const std::string& reason) {
    if (m_folder.empty() || !IsEntryName(name)) return false;
    std::error_code ec;
    fs::create_directories(m_folder / "aside", ec);
    if (::rename((m_folder / name).c_str(), (m_folder / "aside" / name).c_str()) != 0) return false;
    std::string url;
    std::string request;
    if (ReadWhole(m_folder / "aside" / name / "request", request)) {
        const size_t u = request.find("url=");
        if (u != std::string::npos) url = request.substr(u + 4, request.find('\n', u) - u - 4);
    }
    const std::time_t now = std::time(nullptr);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    std::string line = std::string(stamp) + " moved aside " + name + " (" + reason + "): " + url;
    // Keeps the log at one line per moved entry, whatever reason contains.
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::ofstream log(m_folder / "outbox.log", std::ios::app | std::ios::binary);
    log << line << "\n";
    // The result depends on the rename alone; an unreadable request or a failed log write does not
    // change it.
    return true;
}

bool COutbox::IsAside(const std::string& name) const {
    std::error_code ec;
    return !m_folder.empty() && IsEntryName(name) && fs::is_directory(m_folder / "aside" / name, ec);
}

bool COutbox::IsWaiting(const std::string& name) const {
    std::error_code ec;
    return !m_folder.empty() && IsEntryName(name) && fs::is_directory(m_folder / name, ec);
}
