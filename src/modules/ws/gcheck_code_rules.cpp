/*
 * Converts between text lines of the form code=label and a list of codes, and decides which of two
 * copies of the file is read and written. LoadCodes hands a file's whole text to ParseCodes, and
 * FormatCodes builds such text from a list. SaveGCheckText asks GCheckReadPath which copy is in
 * effect before it chooses where to write.
 */
#include "modules/ws/gcheck_code_rules.h"

#include "data/ze_file.h"
#include "text/strutil.h"

#include <system_error>

namespace fs = std::filesystem;

const char kGCheckFileName[] = "GCheck.ini";

void ParseCodes(const std::string& text, CWsGCheckCodeArray& codes) {
    codes.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        const std::string line = TrimWs(std::string_view(text).substr(pos, eol - pos));
        pos = eol + 1;
        if (line.empty()) continue;
        // Split at every "="; an empty last part does not count as a part.
        std::vector<std::string> parts;
        size_t from = 0;
        for (;;) {
            const size_t eq = line.find('=', from);
            if (eq == std::string::npos) {
                // So "a=b=" gives two parts and is kept, while "a=" gives one and "a=b=c" three,
                // and both are skipped.
                if (from < line.size()) parts.push_back(line.substr(from));
                break;
            }
            parts.push_back(line.substr(from, eq - from));
            from = eq + 1;
        }
        if (parts.size() != 2) continue;
        CWsGCheckCode code{TrimWs(parts[0]), TrimWs(parts[1])};
        if (code.m_strCode.empty() || code.m_strLabel.empty()) continue;
        codes.push_back(std::move(code));
    }
}

// The list is emptied before the read, so a failed read leaves no codes rather than the former
// ones.
void LoadCodes(const fs::path& path, CWsGCheckCodeArray& codes) {
    codes.clear();
    std::string text;
    if (!zel_file::ReadWhole(path, text)) return;
    ParseCodes(text, codes);
}

// The program folder's path is returned without a check that the file exists.
fs::path GCheckReadPath(const fs::path& programDir, const fs::path& userDir) {
    std::error_code ec;
    if (!userDir.empty()) {
        const fs::path user = userDir / kGCheckFileName;
        if (fs::is_regular_file(user, ec)) return user;
    }
    return programDir / kGCheckFileName;
}

// Returns the path written, or an empty path when no target could be written.
fs::path SaveGCheckText(const std::string& text, const fs::path& programDir, const fs::path& userDir,
                        bool installed) {
    std::vector<fs::path> targets;
    // The user's copy, once it exists, is the one read: it is written first so that an
    // edit is never hidden behind it.
    const fs::path read = GCheckReadPath(programDir, userDir);
    // An installed program writes only to the user folder; without one there is no target and the
    // save fails.
    if (installed) {
        if (!userDir.empty()) targets.push_back(userDir / kGCheckFileName);
    } else if (!userDir.empty() && read == userDir / kGCheckFileName)
        targets.push_back(read);
    else {
        // No user copy exists here, so the program's copy is the one read; the user folder is the
        // fallback, and a copy written there is read from then on.
        targets.push_back(programDir / kGCheckFileName);
        if (!userDir.empty()) targets.push_back(userDir / kGCheckFileName);
    }
    for (const fs::path& target : targets) {
        std::error_code ec;
        // An error here is ignored because the write below decides whether the target worked.
        fs::create_directories(target.parent_path(), ec);
        if (zel_file::WriteAtomic(target, {text}) == zel_file::kWritten) return target;
    }
    return fs::path();
}

std::string FormatCodes(const CWsGCheckCodeArray& codes) {
    std::string out;
    for (const CWsGCheckCode& c : codes)
        out += c.m_strCode + "=" + c.m_strLabel + "\r\n";
    return out;
}
