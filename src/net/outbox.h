// COutbox: the requests to the study server that could not be sent (the server did not
// answer, or answered 5xx), kept on disk until the server takes them. One folder per
// learner and study server under the outbox root; one entry per request, a folder named
// by its sequence number (so names sort in the order the pages made them) holding
// "request" (kind, address, upload file name, the entry it waits for) and, for an upload,
// "body". An entry is written into a hidden temporary folder and renamed into place only
// when whole, so a crash leaves a whole entry or none. Entries the server refused for
// good are moved to "aside" with a line in "outbox.log". No Qt.
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct COutboxEntry {
    std::string m_strName;      // the entry's folder name
    std::string m_strKind;      // "report" or "upload"
    std::string m_strUrl;       // the address, as the page made it
    std::string m_strFileName;  // upload: the file name of its form part
    std::string m_strAfter;     // a report that follows an upload: that upload's entry name
    std::vector<char> m_body;   // upload: the bytes
};

// $XDG_DATA_HOME/zelstudy/outbox ($HOME/.local/share/zelstudy/outbox without it).
std::filesystem::path DefaultOutboxRoot();

class COutbox {
public:
    // Uses root/<server>_<id> (both percent-encoded). False when it cannot be made; the
    // outbox is then closed and keeps nothing. Leftover temporary folders are removed.
    bool Open(const std::filesystem::path& root, const std::string& server, const std::string& id);
    void Close() { m_folder.clear(); }
    bool IsOpen() const { return !m_folder.empty(); }
    const std::filesystem::path& Folder() const { return m_folder; }

    // Adds an entry; its name, or empty when it could not be written whole.
    std::string AddReport(const std::string& url, const std::string& after = std::string());
    std::string AddUpload(const std::string& url, const std::string& fileName, const void* data, size_t size);

    // The names of the whole entries, oldest first.
    std::vector<std::string> List() const;
    int Count() const { return static_cast<int>(List().size()); }
    bool Read(const std::string& name, COutboxEntry& entry) const;
    bool Remove(const std::string& name);
    // Moves the entry to "aside" and logs why; true when it left the outbox.
    bool MoveAside(const std::string& name, const std::string& reason);
    // Whether an entry of that name still waits to be sent.
    bool IsWaiting(const std::string& name) const;
    // Whether an entry of that name was moved aside.
    bool IsAside(const std::string& name) const;

    // A seam for tests: called before each block is written with the bytes of the entry
    // written so far; returning false fails the write there (as a crash would stop it).
    static std::function<bool(size_t)>& WriteFault();

private:
    std::string Add(const COutboxEntry& entry);
    std::filesystem::path m_folder;
};
