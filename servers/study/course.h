// The course folder the study server serves from.
//
//   COURSE/gcheck.json                       grammar-check code explanations (optional)
//   COURSE/SEMESTER/VOLUME/DATE/day.json     the day: module flags, lesson indices, lecture
//   COURSE/SEMESTER/VOLUME/DATE/VS.zel ...   the built lesson files (VS, LS, SS, WS)
//   COURSE/SEMESTER/VOLUME/DATE/VS.json ...  the lesson sources (words for the dictionary,
//                                            the LS topic count)
//   COURSE/SEMESTER/VOLUME/DATE/rc.json      the RC reading page: passage and questions
//   COURSE/SEMESTER/VOLUME/DATE/lecture.json the SS lecture page
//
// Every text in the JSON files is UTF-8; the server converts to CP949 where the player
// needs CP949 and serves its web pages in UTF-8.
#pragma once
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Module codes of the day, in module-index order (1 VS .. 6 LC).
inline constexpr const char* kModuleCodes[6] = {"VS", "LS", "SS", "WS", "RC", "LC"};

// True when text is a safe folder-name component: 1 to 64 letters, digits, "-" or "_".
bool IsSafeComponent(const std::string& text);

struct CourseDay {
    std::string semester, volume, date;
    std::filesystem::path folder;
    int flags[6] = {0, 0, 0, 0, 0, 0};  // VS LS SS WS RC LC
    int tIdx[4] = {0, 0, 0, 0};         // VS LS SS WS
    int sIdx = 0;                       // unique within the semester
    bool lecture = false;               // the SS lecture is offered today
    int lsTopics = 0;                   // topics of the LS lesson
    int vsWords = 0;                    // words of the VS lesson; 0 when its source is not here
};

struct DictEntry {
    std::string english;  // UTF-8
    std::string korean;   // UTF-8
    std::string example;  // UTF-8, may be empty
};

class CCourse {
public:
    explicit CCourse(std::filesystem::path root);

    const std::filesystem::path& Root() const { return m_root; }

    // The day of the course, or nothing when the folder or its day.json does not exist
    // or a component is not a safe name.
    std::optional<CourseDay> FindDay(const std::string& semester, const std::string& volume,
                                     const std::string& date) const;
    // The day with this date in any volume of the semester (the RC page has no volume).
    std::optional<CourseDay> FindDayByDate(const std::string& semester,
                                           const std::string& date) const;
    // The day whose sIdx is sIdx within the semester.
    std::optional<CourseDay> FindDayBySIdx(const std::string& semester, int sIdx) const;
    // Every day of the course, sorted by semester, volume and date.
    std::vector<CourseDay> AllDays() const;

    // The built lesson file of module code (VS, LS, SS, WS) of the day.
    std::filesystem::path LessonFile(const CourseDay& day, const std::string& code) const;

    // A JSON file of the day folder (rc.json, lecture.json); nothing when it is missing or
    // does not parse.
    std::optional<nlohmann::json> DayJson(const CourseDay& day, const std::string& name) const;

    // Words of every VS lesson of the course (for the dictionary).
    std::vector<DictEntry> Words() const;

    // The grammar-check explanations: code -> {label, text, example}.
    std::optional<nlohmann::json> GCheck() const;

    // Problems found in the course (unreadable day files, sIdx used twice in a semester).
    std::vector<std::string> Check() const;

private:
    std::optional<CourseDay> LoadDay(const std::filesystem::path& folder, const std::string& s,
                                     const std::string& v, const std::string& d) const;
    std::filesystem::path m_root;
};

// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);
