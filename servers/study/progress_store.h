// The learners' progress, kept in one SQLite database in the server's data folder.
//
// Each learner's lesson of a day and module (semester, volume, date, id, module) gets a
// pIdx of its own the first time the player asks for it: a random number in 1..2^31-1,
// so that one learner cannot guess another's; every later request of that module names
// the lesson by pIdx. Looking up a known lesson only reads (it works on a full disk).
// Every change is committed with full synchronisation before the call returns, so what
// the server acknowledged survives a power cut. Values of a lesson are named integers and texts
// ("test1", "answer1", "Study2", ...). RC results are kept per (semester, date, id).
// All operations are safe to call from the server's worker threads.
#pragma once
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

struct LearnerLesson {
    int pIdx = 0;
    std::string semester, volume, date, id, module;
};

struct RcResult {
    int score = 0;
    int total = 0;
    std::string answers;  // one digit per question, the chosen choice (0 = none)
};

class CProgressStore {
public:
    CProgressStore() = default;
    ~CProgressStore();
    CProgressStore(const CProgressStore&) = delete;
    CProgressStore& operator=(const CProgressStore&) = delete;

    // Opens or creates the database file; false with a reason when it cannot.
    bool Open(const std::filesystem::path& file, std::string& error);

    enum class LessonError { None, TooManyNewLearners, StoreFailed };

    // The pIdx of the learner's lesson, created when new; 0 on failure, with the reason in
    // *error: the store failed, or the id is new and today's quota of new learners is used up.
    int LessonIndex(const std::string& semester, const std::string& volume, const std::string& date,
                    const std::string& id, const std::string& module, LessonError* error = nullptr);
    // New learners (ids never seen before) accepted per day (UTC); 0 or less: no bound.
    void SetNewLearnersPerDay(int limit) { m_nNewLearnersPerDay = limit; }
    // SQLite's synchronous setting of the open database (2 = FULL).
    int SynchronousLevel();
    // The lesson of pIdx, or nothing when there is none.
    std::optional<LearnerLesson> FindLesson(int pIdx);

    bool SetInt(int pIdx, const std::string& name, int value);
    bool SetText(int pIdx, const std::string& name, const std::string& text);
    // Stores value only when it is larger than the stored one (or none is stored).
    bool RaiseInt(int pIdx, const std::string& name, int value);
    std::optional<int> GetInt(int pIdx, const std::string& name);
    std::optional<std::string> GetText(int pIdx, const std::string& name);

    bool SaveRc(const std::string& semester, const std::string& date, const std::string& id,
                const RcResult& result);
    std::optional<RcResult> GetRc(const std::string& semester, const std::string& date,
                                  const std::string& id);

private:
    bool Exec(const char* sql);
    int FindLessonIndex(const std::string& semester, const std::string& volume, const std::string& date,
                        const std::string& id, const std::string& module);
    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    int m_nNewLearnersPerDay = 0;
};
