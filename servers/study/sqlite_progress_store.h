// The learners' progress, kept in one SQLite database in the server's data folder: the
// default store of one server process.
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
#include <mutex>
#include <optional>
#include <string>

#include "stores.h"

struct sqlite3;

class CSqliteProgressStore : public IProgressStore {
public:
    CSqliteProgressStore() = default;
    ~CSqliteProgressStore() override;
    CSqliteProgressStore(const CSqliteProgressStore&) = delete;
    CSqliteProgressStore& operator=(const CSqliteProgressStore&) = delete;

    // Opens or creates the database file; false with a reason when it cannot.
    bool Open(const std::filesystem::path& file, std::string& error);

    // New learners (ids never seen before) accepted per day (UTC); 0 or less: no bound.
    void SetNewLearnersPerDay(int limit) { m_nNewLearnersPerDay = limit; }
    // SQLite's synchronous setting of the open database (2 = FULL).
    int SynchronousLevel();

    int LessonIndex(const std::string& semester, const std::string& volume, const std::string& date,
                    const std::string& id, const std::string& module, LessonError* error = nullptr) override;
    std::optional<LearnerLesson> FindLesson(int pIdx) override;
    ProgressValues Values(int pIdx) override;
    bool Apply(int pIdx, const std::vector<ProgressChange>& changes) override;
    bool SaveRc(const std::string& semester, const std::string& date, const std::string& id,
                const RcResult& result) override;
    std::optional<RcResult> GetRc(const std::string& semester, const std::string& date,
                                  const std::string& id) override;
    bool Healthy() override;

private:
    bool Exec(const char* sql);
    int FindLessonIndex(const std::string& semester, const std::string& volume, const std::string& date,
                        const std::string& id, const std::string& module);
    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    int m_nNewLearnersPerDay = 0;
};
