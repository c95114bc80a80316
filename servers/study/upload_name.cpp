/*
 * Turns an upload's file name into checked fields and builds the place where the file is kept.
 * ParseUploadName cuts the name at underscores, and the helpers refuse a piece with a wrong
 * length, character or number before module, kind and number are matched. UploadPath joins such
 * fields without checking them again, so parsing has to come first; the id goes in as hex from
 * IdFolderName, not as the bytes the name carried.
 */
#include "upload_name.h"

#include <vector>

namespace {

// Letters, digits and "-" only: without dots or slashes the part cannot lead out of its folder
// when UploadPath uses it.
bool IsNamePart(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (unsigned char c : s) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Accepts 1 to 99 without a leading zero, so one number has one spelling: "12" gives 1, then 12,
// while "0" and "05" fail. value may already be changed when this returns false.
bool IsSmallNumber(const std::string& s, int& value) {
    if (s.empty() || s.size() > 2 || s[0] == '0') return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// A learner id: 1 to 64 bytes, no control bytes, no path separators, not "." or "..".
bool IsAcceptableId(const std::string& id) {
    if (id.empty() || id.size() > 64 || id == "." || id == "..") return false;
    for (unsigned char c : id) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    }
    return true;
}

const char* KindText(UploadKind kind) {
    switch (kind) {
        case UploadKind::Recording: return "REC";
        case UploadKind::LsAnswers: return "ANS";
        case UploadKind::WsResult: return "TEST";
    }
    return "REC";
}

}  // namespace

std::optional<UploadName> ParseUploadName(const std::string& name) {
    if (name.size() > 256) return std::nullopt;
    // Six separators split off the fixed parts; the id is the rest and may hold "_".
    std::vector<std::string> parts;
    size_t pos = 0;
    // For "S_V_D_LS_ANS_3_a_b" pos ends after "3_", so the id is "a_b". Two separators in a row
    // give an empty part, which the checks below refuse.
    for (int i = 0; i < 6; ++i) {
        size_t us = name.find('_', pos);
        if (us == std::string::npos) return std::nullopt;
        parts.push_back(name.substr(pos, us - pos));
        pos = us + 1;
    }
    UploadName u;
    u.semester = parts[0];
    u.volume = parts[1];
    u.date = parts[2];
    u.module = parts[3];
    u.id = name.substr(pos);
    if (!IsNamePart(u.semester) || !IsNamePart(u.volume) || !IsNamePart(u.date)) return std::nullopt;
    if (!IsSmallNumber(parts[5], u.number) || !IsAcceptableId(u.id)) return std::nullopt;
    const std::string& kind = parts[4];
    if (kind == "REC") {
        u.kind = UploadKind::Recording;
        if (u.module == "LS") {
            // IsSmallNumber has already ruled out 0, so only the upper bound is left to test.
            if (u.number > 5) return std::nullopt;
        } else if (u.module == "VS" || u.module == "SS" || u.module == "WS") {
            if (u.number != 1) return std::nullopt;
        } else {
            return std::nullopt;
        }
    } else if (kind == "ANS") {
        u.kind = UploadKind::LsAnswers;
        if (u.module != "LS" || u.number > 5) return std::nullopt;
    } else if (kind == "TEST") {
        u.kind = UploadKind::WsResult;
        if (u.module != "WS" || u.number > 5) return std::nullopt;
    } else {
        return std::nullopt;
    }
    return u;
}

// "kim" becomes "6b696d": two digits a byte, so different ids cannot share a folder and no byte
// keeps a special meaning in a path.
std::string IdFolderName(const std::string& id) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(id.size() * 2);
    for (unsigned char c : id) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::filesystem::path UploadPath(const std::filesystem::path& dataRoot, const std::string& semester,
                                 const std::string& volume, const std::string& date,
                                 const std::string& id, const std::string& module, UploadKind kind,
                                 int number) {
    return dataRoot / "uploads" / semester / volume / date / IdFolderName(id) /
           (module + "_" + KindText(kind) + "_" + std::to_string(number));
}
