// The teacher's grammar-check codes: "GCheck.ini", one "code=description" line per code
// in CP949, no section. A copy in the user's configuration folder is read in preference
// to the one beside the program (or shipped in share/zelstudy when installed); the editor
// writes beside the program, or to the user's folder when that fails or when installed.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

struct CWsGCheckCode {
    std::string m_strCode;
    std::string m_strLabel;
};
using CWsGCheckCodeArray = std::vector<CWsGCheckCode>;

extern const char kGCheckFileName[]; // "GCheck.ini"

// The codes of a file's text, in order: each line trimmed of blanks and split at every
// "="; a line counts only when it gives exactly two parts (an empty last part is
// dropped) and both, trimmed, are non-empty.
void ParseCodes(const std::string& text, CWsGCheckCodeArray& codes);
// ParseCodes of the file; an unreadable file leaves the list empty.
void LoadCodes(const std::filesystem::path& path, CWsGCheckCodeArray& codes);

// The file to read: the user's copy when it exists, else the program folder's.
std::filesystem::path GCheckReadPath(const std::filesystem::path& programDir,
                                     const std::filesystem::path& userDir);

// Replaces the file whole with text (exactly as typed): beside the program, or in the
// user's folder when that cannot be written; an installed program's shipped copy
// (programDir is then <prefix>/share/zelstudy) is never written, the user's copy is.
// Returns the path written, empty when none could be.
std::filesystem::path SaveGCheckText(const std::string& text, const std::filesystem::path& programDir,
                                     const std::filesystem::path& userDir, bool installed = false);

// The lines of a GCheck.ini for codes (CP949 "code=label" lines, CR LF).
std::string FormatCodes(const CWsGCheckCodeArray& codes);
