#include "folder_upload_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

#include "course.h"

namespace fs = std::filesystem;

namespace {

// fsync of a folder, so that a rename or a new entry in it survives a power cut.
bool SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A temporary name beside path that no other write uses ("NAME.part-" and random hex).
fs::path TemporaryName(const fs::path& path) {
    std::random_device rd;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".part-%08x%08x", rd(), rd());
    fs::path tmp = path;
    tmp += suffix;
    return tmp;
}

// Writes data to path durably: into a temporary file of its own, forced to disk, renamed
// over path, and the folder forced to disk; only then is the file stored. A failed write
// leaves the previous file untouched. Folders it creates are made durable too.
bool WriteFileDurably(const fs::path& path, const std::string& data) {
    std::error_code ec;
    // Missing folders are created from the top down, each entry synced in its parent.
    std::vector<fs::path> missing;
    for (fs::path f = path.parent_path(); !f.empty() && f != f.parent_path() && !fs::exists(f, ec);
         f = f.parent_path())
        missing.push_back(f);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        fs::create_directory(*it, ec);
        if (ec || !SyncFolder(it->parent_path())) return false;
    }
    fs::path tmp = TemporaryName(path);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t off = 0; ok && off < data.size();) {
        ssize_t n = ::write(fd, data.data() + off, data.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            off += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        fs::rename(tmp, path, ec);
        ok = !ec;
    }
    if (!ok) {
        fs::remove(tmp, ec);
        return false;
    }
    return SyncFolder(path.parent_path());
}

// Removes what writes cut off by a crash left behind: temporary ".part" files.
void RemoveStaleParts(const fs::path& uploads) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (auto it = fs::recursive_directory_iterator(uploads, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().filename().string().find(".part") != std::string::npos)
            stale.push_back(it->path());
    }
    for (const fs::path& p : stale)
        fs::remove(p, ec);
}

// True when path lies inside folder (both made absolute and normal).
bool IsInside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    fs::path f = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) continue;
        if (pi == p.end() || *pi != *fi) return false;
    }
    return pi != p.end();
}

}  // namespace

std::string UploadKey::Item() const {
    const char* kind = this->kind == UploadKind::Recording ? "REC" : this->kind == UploadKind::LsAnswers ? "ANS" : "TEST";
    return std::string(kind) + "_" + std::to_string(number);
}

CFolderUploadStore::CFolderUploadStore(fs::path dataRoot, IProgressStore& progress)
    : m_root(std::move(dataRoot)), m_progress(progress) {}

bool CFolderUploadStore::Init(std::string& error) {
    std::error_code ec;
    fs::create_directories(m_root / "uploads", ec);
    if (ec) {
        error = "cannot create " + (m_root / "uploads").string() + ": " + ec.message();
        return false;
    }
    m_uploads = fs::weakly_canonical(m_root / "uploads", ec);
    RemoveStaleParts(m_uploads);
    return true;
}

fs::path CFolderUploadStore::PathOf(const UploadKey& key) const {
    const LearnerLesson& l = key.lesson;
    return UploadPath(m_root, l.semester, l.volume, l.date, l.id, l.module, key.kind, key.number);
}

bool CFolderUploadStore::Save(const UploadKey& key, const std::string& bytes,
                              const std::vector<ProgressChange>& changes) {
    fs::path path = PathOf(key);
    if (!IsInside(path, m_uploads) || !WriteFileDurably(path, bytes)) return false;
    return changes.empty() || m_progress.Apply(key.lesson.pIdx, changes);
}

std::optional<std::string> CFolderUploadStore::Load(const UploadKey& key) {
    std::string data;
    if (!ReadWholeFile(PathOf(key), data)) return std::nullopt;
    return data;
}
