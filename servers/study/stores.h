// Where the study server keeps what learners send: progress (lessons and their pIdx,
// named values, RC results, the quota of new learners) and uploads (recordings, LS
// answer blocks, WS result files). Each sits behind an interface of its own, so the
// request handlers never know which implementation serves them:
//   - SQLite and an upload folder in the data folder (sqlite_progress_store.h,
//     folder_upload_store.h): the default, one process on one machine;
//   - PostgreSQL (pg_store.h): several server processes on one database.
//
// A store that cannot reach its database throws CStoreUnavailable; the server answers
// such a request with 503, never "TRUE". Any other failure is a false or empty result.
#pragma once
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "upload_name.h"

// The database is away (not reachable, connection lost, no free connection in time).
class CStoreUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LearnerLesson {
    int pIdx = 0;
    std::string semester, volume, date, id, module;
};

struct RcResult {
    int score = 0;
    int total = 0;
    std::string answers;  // one digit per question, the chosen choice (0 = none)
};

// One named value of a lesson: an integer, a text (CP949 bytes), or both.
struct ProgressValue {
    std::optional<int> number;
    std::optional<std::string> text;
};
using ProgressValues = std::map<std::string, ProgressValue>;

// One change to a lesson's named values.
struct ProgressChange {
    enum class Op { SetInt, SetText, RaiseInt };  // RaiseInt: only when larger than the stored value
    Op op = Op::SetInt;
    std::string name;
    int number = 0;
    std::string text;

    static ProgressChange Int(std::string n, int v) { return {Op::SetInt, std::move(n), v, {}}; }
    static ProgressChange Raise(std::string n, int v) { return {Op::RaiseInt, std::move(n), v, {}}; }
    static ProgressChange Text(std::string n, std::string t) { return {Op::SetText, std::move(n), 0, std::move(t)}; }
};

class IProgressStore {
public:
    virtual ~IProgressStore() = default;

    enum class LessonError { None, TooManyNewLearners, StoreFailed };

    // The pIdx of the learner's lesson (semester, volume, date, id, module), created when
    // new: a random number in 1..2^31-1. 0 on failure, with the reason in *error: the store
    // failed, or the id is new and today's (UTC) quota of new learners is used up. A known
    // lesson is only read.
    virtual int LessonIndex(const std::string& semester, const std::string& volume, const std::string& date,
                            const std::string& id, const std::string& module, LessonError* error = nullptr) = 0;
    // The lesson of pIdx, or nothing when there is none.
    virtual std::optional<LearnerLesson> FindLesson(int pIdx) = 0;
    // Every named value of the lesson.
    virtual ProgressValues Values(int pIdx) = 0;
    // Applies the changes in one transaction; true once committed.
    virtual bool Apply(int pIdx, const std::vector<ProgressChange>& changes) = 0;

    virtual bool SaveRc(const std::string& semester, const std::string& date, const std::string& id,
                        const RcResult& result) = 0;
    virtual std::optional<RcResult> GetRc(const std::string& semester, const std::string& date,
                                          const std::string& id) = 0;

    // True when the store answers now (the health check of a load balancer).
    virtual bool Healthy() = 0;
};

// The stored file of an upload: the learner's lesson and the item within it.
struct UploadKey {
    LearnerLesson lesson;  // semester, volume, date, id, module and pIdx
    UploadKind kind = UploadKind::Recording;
    int number = 0;
    // "REC_1", "ANS_2", "TEST_3": the item within the lesson.
    std::string Item() const;
};

class IUploadStore {
public:
    virtual ~IUploadStore() = default;
    // Stores bytes under key, replacing the previous upload of that name whole, and applies
    // the progress changes of the upload to key.lesson; true only once both are durable.
    // A failure leaves the previous upload in place.
    virtual bool Save(const UploadKey& key, const std::string& bytes, const std::vector<ProgressChange>& changes) = 0;
    // The stored bytes, or nothing when none are stored.
    virtual std::optional<std::string> Load(const UploadKey& key) = 0;
};
