// Progress and uploads in PostgreSQL, for several server processes on one database.
//
// Every key and text value is CP949 bytes, kept as bytea (never text: a UTF-8 database
// would refuse them) and sent as binary parameters, so a Korean id round-trips byte for
// byte. Uploads are bytea rows too, one per upload name, replaced whole.
//
// Each request's writes are one transaction (an upload and its progress flag, an answer
// and its score); a call returns true only after the commit. New lessons and the daily
// quota of new learners are race-free across processes: a lesson is inserted with
// ON CONFLICT DO NOTHING and read back when another process made it first (a pIdx taken
// by another lesson draws again), and new ids are counted under a transaction-level
// advisory lock against a limit stored in the database, so every process uses the same.
//
// The schema is created and migrated at start under a session advisory lock, so
// processes that start together do not race; a schema newer than this server knows
// stops it with a message.
#pragma once
#include <memory>
#include <string>

#include "pg_pool.h"
#include "stores.h"

class CPgProgressStore : public IProgressStore {
public:
    explicit CPgProgressStore(CPgPool& pool) : m_pool(pool) {}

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
    CPgPool& m_pool;
};

class CPgUploadStore : public IUploadStore {
public:
    explicit CPgUploadStore(CPgPool& pool) : m_pool(pool) {}
    bool Save(const UploadKey& key, const std::string& bytes, const std::vector<ProgressChange>& changes) override;
    std::optional<std::string> Load(const UploadKey& key) override;

private:
    CPgPool& m_pool;
};

// The schema version this server creates and understands.
constexpr int kPgSchemaVersion = 1;

// Creates or migrates the schema (under an advisory lock) and stores the daily limit of
// new learners: always when setLimit, otherwise only when none is stored yet. False with
// a reason, among them a schema newer than this server knows.
bool PreparePgDatabase(CPgPool& pool, int newLearnersPerDay, bool setLimit, std::string& error);
