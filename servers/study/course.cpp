/*
 * Answers questions about a course by reading its folders on each call. The object keeps only the
 * root path, so edited files show up at the next call. LoadDay builds a day from day.json and the
 * lesson sources, FindDay checks the names before calling it, and the searches, AllDays and Check
 * go through FindDay over sorted folder lists, which keeps their order stable. Files that are
 * missing or do not parse come back as empty optionals.
 */
#include "course.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

// Dots and slashes are refused, so a name such as ".." cannot lead out of the course folder. The
// ranges are spelled out so that the result does not depend on the locale.
bool IsSafeComponent(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    for (unsigned char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Changes out only on success, so a caller's earlier text survives a failure.
bool ReadWholeFile(const fs::path& path, std::string& out) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    // For an empty file this sets the fail state of ss, not of in, so the function still returns
    // true with an empty string.
    ss << in.rdbuf();
    if (in.bad()) return false;
    out = ss.str();
    return true;
}

namespace {

// Accepts any valid JSON value, so callers that need an object must test for it.
std::optional<json> ReadJson(const fs::path& path) {
    std::string text;
    if (!ReadWholeFile(path, text)) return std::nullopt;
    json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

// true and false count as 1 and 0. Other types give the fallback, so "3" in quotes or 2.5 is not
// read as a number.
int IntOf(const json& j, const char* key, int fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (it->is_number_integer()) return it->get<int>();
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    return fallback;
}

// Returns the first key that holds a string, even an empty one: with "word" empty and "english"
// set to "sea", the result is empty.
std::string TextOf(const json& j, std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
        auto it = j.find(k);
        if (it != j.end() && it->is_string()) return it->get<std::string>();
    }
    return {};
}

std::vector<std::string> SortedSubfolders(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that does not exist sets ec and gives an empty list; an error midway keeps the
    // names found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (!it->is_directory(ec2)) continue;
        std::string name = it->path().filename().string();
        // Folders whose names FindDay would refuse are left out here, for example ".git".
        if (IsSafeComponent(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

CCourse::CCourse(fs::path root) : m_root(std::move(root)) {}

std::optional<CourseDay> CCourse::LoadDay(const fs::path& folder, const std::string& s,
                                          const std::string& v, const std::string& d) const {
    auto meta = ReadJson(folder / "day.json");
    if (!meta || !meta->is_object()) return std::nullopt;
    CourseDay day;
    day.semester = s;
    day.volume = v;
    day.date = d;
    day.folder = folder;
    auto mods = meta->find("modules");
    auto idx = meta->find("tIdx");
    for (int i = 0; i < 6; ++i) {
        // Codes missing from day.json stay 0. Only the first four modules have an index, hence the
        // smaller limit on the next line.
        if (mods != meta->end() && mods->is_object()) day.flags[i] = IntOf(*mods, kModuleCodes[i], 0);
        if (i < 4 && idx != meta->end() && idx->is_object()) day.tIdx[i] = IntOf(*idx, kModuleCodes[i], 0);
    }
    day.sIdx = IntOf(*meta, "sIdx", 0);
    day.lecture = IntOf(*meta, "lecture", 0) != 0;
    // The LS topic count comes from the lesson source; day.json may state it for a day
    // whose source is not in the folder.
    day.lsTopics = IntOf(*meta, "lsTopics", 0);
    if (auto ls = ReadJson(folder / "LS.json"); ls && ls->is_object()) {
        // A topics array in LS.json replaces the number from day.json, even when the array is
        // empty.
        auto t = ls->find("topics");
        if (t != ls->end() && t->is_array()) day.lsTopics = static_cast<int>(t->size());
    }
    // Applies to both sources of the count: 7 becomes 5 and -1 becomes 0.
    day.lsTopics = std::clamp(day.lsTopics, 0, 5);
    if (auto vs = ReadJson(folder / "VS.json"); vs && vs->is_object()) {
        auto w = vs->find("words");
        if (w != vs->end() && w->is_array()) day.vsWords = static_cast<int>(std::min<size_t>(w->size(), 200));
    }
    return day;
}

std::optional<CourseDay> CCourse::FindDay(const std::string& semester, const std::string& volume,
                                          const std::string& date) const {
    // The names are checked before they become part of a path.
    if (!IsSafeComponent(semester) || !IsSafeComponent(volume) || !IsSafeComponent(date))
        return std::nullopt;
    return LoadDay(m_root / semester / volume / date, semester, volume, date);
}

std::optional<CourseDay> CCourse::FindDayByDate(const std::string& semester,
                                                const std::string& date) const {
    if (!IsSafeComponent(semester) || !IsSafeComponent(date)) return std::nullopt;
    // When several volumes have this date, the first volume by name that loads wins.
    for (const std::string& v : SortedSubfolders(m_root / semester)) {
        if (auto day = FindDay(semester, v, date)) return day;
    }
    return std::nullopt;
}

std::optional<CourseDay> CCourse::FindDayBySIdx(const std::string& semester, int sIdx) const {
    // A day without an sIdx loads as 0, so 0 must not match. Such days would otherwise be found by
    // a request for 0.
    if (!IsSafeComponent(semester) || sIdx <= 0) return std::nullopt;
    for (const std::string& v : SortedSubfolders(m_root / semester)) {
        for (const std::string& d : SortedSubfolders(m_root / semester / v)) {
            auto day = FindDay(semester, v, d);
            // Loads days one by one until the first match. If a number is used twice, the later
            // day cannot be reached this way; Check reports that case.
            if (day && day->sIdx == sIdx) return day;
        }
    }
    return std::nullopt;
}

// Folders without a usable day.json are skipped silently here, while Check names them.
std::vector<CourseDay> CCourse::AllDays() const {
    std::vector<CourseDay> days;
    for (const std::string& s : SortedSubfolders(m_root))
        for (const std::string& v : SortedSubfolders(m_root / s))
            for (const std::string& d : SortedSubfolders(m_root / s / v))
                if (auto day = FindDay(s, v, d)) days.push_back(*day);
    return days;
}

// Only builds the path and does not look whether the file exists.
fs::path CCourse::LessonFile(const CourseDay& day, const std::string& code) const {
    return day.folder / (code + ".zel");
}

std::optional<json> CCourse::DayJson(const CourseDay& day, const std::string& name) const {
    return ReadJson(day.folder / name);
}

std::vector<DictEntry> CCourse::Words() const {
    std::vector<DictEntry> words;
    std::set<std::pair<std::string, std::string>> seen;
    for (const CourseDay& day : AllDays()) {
        auto vs = ReadJson(day.folder / "VS.json");
        if (!vs || !vs->is_object()) continue;
        auto list = vs->find("words");
        if (list == vs->end() || !list->is_array()) continue;
        for (const json& w : *list) {
            if (!w.is_object()) continue;
            DictEntry e;
            // The keys are tried from left to right, so sources with different field names can be
            // read alike.
            e.english = TextOf(w, {"word", "english", "field1"});
            e.korean = TextOf(w, {"meaning", "korean", "field3"});
            e.example = TextOf(w, {"example", "question", "field2"});
            if (e.english.empty() || e.korean.empty()) continue;
            // Repeats are judged by the pair of word and meaning. The same pair in a later lesson
            // is dropped, so the first example stays, while a word with another meaning gets its
            // own entry.
            if (!seen.insert({e.english, e.korean}).second) continue;
            words.push_back(std::move(e));
        }
    }
    return words;
}

std::optional<json> CCourse::GCheck() const { return ReadJson(m_root / "gcheck.json"); }

// Walks the folders itself instead of using AllDays, because it must also name the days that do
// not load.
std::vector<std::string> CCourse::Check() const {
    std::vector<std::string> problems;
    std::map<std::pair<std::string, int>, std::string> bySIdx;
    for (const std::string& s : SortedSubfolders(m_root))
        for (const std::string& v : SortedSubfolders(m_root / s))
            for (const std::string& d : SortedSubfolders(m_root / s / v)) {
                auto day = FindDay(s, v, d);
                std::string where = s + "/" + v + "/" + d;
                if (!day) {
                    problems.push_back(where + ": day.json is missing or unreadable");
                    continue;
                }
                if (day->sIdx <= 0) {
                    problems.push_back(where + ": sIdx is not a positive number");
                    continue;
                }
                // The semester is part of the key, so two semesters may use the same number.
                // emplace keeps the first holder: if three days of a semester use 4, the second
                // and the third are both reported against the first.
                auto [it, fresh] = bySIdx.emplace(std::make_pair(s, day->sIdx), where);
                if (!fresh)
                    problems.push_back(where + ": sIdx " + std::to_string(day->sIdx) +
                                       " is already used by " + it->second);
            }
    return problems;
}
