/*
 * Runs each store operation as SQL on a connection lent by CPgPool::Run, turning result rows into
 * plain values and failed statements into false, 0 or an empty optional. PreparePgDatabase has to
 * succeed first, because the stores' queries assume the tables it creates and the daily limit it
 * puts in the setting table. The store objects hold only a reference to the pool, so what requests
 * share lives in the database, and unique keys, transactions and advisory locks settle races
 * between them. LessonIndex hands out the pIdx under which progress and uploads are later filed.
 * Apply and Save both write progress through ApplyChanges, inside a transaction that they open and
 * commit.
 */
#include "pg_store.h"

#include <random>

namespace {

// Advisory locks of this server: the pair (0x5A454C "ZEL", n).
const char* const kSchemaLock = "SELECT pg_advisory_lock(5915980, 1)";
// A session lock outlives commits and rollbacks, so it has to be released explicitly, with the
// same pair of numbers and on the same connection that took it.
const char* const kSchemaUnlock = "SELECT pg_advisory_unlock(5915980, 1)";
// The xact form has no unlock statement: PostgreSQL drops it when the transaction commits or rolls
// back. Its second number differs from the schema lock's, so the two do not block each other.
const char* const kNewLearnerLock = "SELECT pg_advisory_xact_lock(5915980, 2)";

// The migrations, in order: migration i brings the schema from version i to i + 1.
const char* const kMigrations[] = {
    "CREATE TABLE lesson("
    "  pidx integer PRIMARY KEY CHECK (pidx > 0),"
    "  semester bytea NOT NULL, volume bytea NOT NULL, date bytea NOT NULL,"
    "  id bytea NOT NULL, module bytea NOT NULL,"
    "  UNIQUE(semester, volume, date, id, module));"
    "CREATE INDEX lesson_id ON lesson(id);"
    "CREATE TABLE progress("
    "  pidx integer NOT NULL REFERENCES lesson(pidx), name bytea NOT NULL,"
    "  ivalue integer, tvalue bytea, PRIMARY KEY(pidx, name));"
    "CREATE TABLE rc_result("
    "  semester bytea NOT NULL, date bytea NOT NULL, id bytea NOT NULL,"
    "  score integer NOT NULL, total integer NOT NULL, answers bytea NOT NULL,"
    "  PRIMARY KEY(semester, date, id));"
    "CREATE TABLE new_learner(id bytea PRIMARY KEY, day integer NOT NULL);"
    "CREATE INDEX new_learner_day ON new_learner(day);"
    "CREATE TABLE setting(name text PRIMARY KEY, value integer NOT NULL);"
    "CREATE TABLE upload("
    "  pidx integer NOT NULL REFERENCES lesson(pidx), item text NOT NULL,"
    "  data bytea NOT NULL, PRIMARY KEY(pidx, item));"
    // Recordings are MP3: compressing them again only costs time.
    "ALTER TABLE upload ALTER COLUMN data SET STORAGE EXTERNAL;",
};
// Adding a migration means raising kPgSchemaVersion too, or the build stops here. Append new
// entries and leave applied ones alone: a database already at version 1 starts at index 1 and
// would not see an edit to entry 0.
static_assert(sizeof kMigrations / sizeof kMigrations[0] == kPgSchemaVersion);

// Runs the changes in order and stops at the first failure, with the earlier ones already
// executed. The caller must therefore have a transaction open and must not commit it on false.
// When a list sets the same name twice, the later entry wins.
bool ApplyChanges(CPgConnection& c, int pIdx, const std::vector<ProgressChange>& changes) {
    for (const ProgressChange& ch : changes) {
        PgResult r;
        switch (ch.op) {
        // Number and text are separate columns of one row, and each upsert names just its own, so
        // setting the number of an existing name leaves its text as it was.
        case ProgressChange::Op::SetInt:
            r = c.Exec("INSERT INTO progress(pidx, name, ivalue) VALUES($1, $2, $3) "
                       "ON CONFLICT (pidx, name) DO UPDATE SET ivalue = excluded.ivalue",
                       PgParams().Int(pIdx).Bytes(ch.name).Int(ch.number));
            break;
        // The comparison happens inside the statement, so two requests raising the same value
        // cannot overwrite the larger with the smaller. With 7 stored, an offered 5 leaves 7 and
        // an offered 9 gives 9. A row that so far holds only text has a NULL number, for which
        // COALESCE puts in the offered value.
        case ProgressChange::Op::RaiseInt:
            r = c.Exec("INSERT INTO progress(pidx, name, ivalue) VALUES($1, $2, $3) "
                       "ON CONFLICT (pidx, name) DO UPDATE SET "
                       "ivalue = GREATEST(COALESCE(progress.ivalue, excluded.ivalue), excluded.ivalue)",
                       PgParams().Int(pIdx).Bytes(ch.name).Int(ch.number));
            break;
        case ProgressChange::Op::SetText:
            r = c.Exec("INSERT INTO progress(pidx, name, tvalue) VALUES($1, $2, $3) "
                       "ON CONFLICT (pidx, name) DO UPDATE SET tvalue = excluded.tvalue",
                       PgParams().Int(pIdx).Bytes(ch.name).Bytes(ch.text));
            break;
        }
        if (!r.Ok()) return false;
    }
    return true;
}

// The unique constraint on these five columns means at most one row comes back. LessonIndex runs
// this twice, before its transaction and after an insert that hit a conflict, with the parameters
// in this order.
const char* const kFindLessonIndex =
    "SELECT pidx FROM lesson WHERE semester = $1 AND volume = $2 AND date = $3 AND id = $4 AND module = $5";

}  // namespace

bool PreparePgDatabase(CPgPool& pool, int newLearnersPerDay, bool setLimit, std::string& error) {
    try {
        return pool.Run([&](CPgConnection& c) {
            // A session lock: held across the migrations' own transactions.
            if (!c.Command(kSchemaLock)) {
                error = "cannot lock the schema";
                return false;
            }
            // Releases the lock on every way out of the callback, the early error returns
            // included. The exception is swallowed because one that leaves a destructor ends the
            // program, and when the session is gone PostgreSQL has already dropped its locks.
            struct Unlock {
                CPgConnection& c;
                ~Unlock() {
                    try {
                        c.Command(kSchemaUnlock);
                    } catch (const CStoreUnavailable&) {
                    }
                }
            } unlock{c};
            // This table stands outside the numbered migrations because it must exist before the
            // version can be read.
            if (!c.Command("CREATE TABLE IF NOT EXISTS zelstudy_schema(version integer NOT NULL)")) {
                error = "cannot create the schema version table";
                return false;
            }
            // Each migration adds a row, so the highest one is the current version. On a new
            // database max() over no rows is NULL, which becomes 0 and makes every migration run.
            PgResult v = c.Exec("SELECT COALESCE(max(version), 0) FROM zelstudy_schema");
            if (!v.Ok() || v.Rows() != 1) {
                error = "cannot read the schema version: " + v.Error();
                return false;
            }
            const int version = v.Int(0, 0);
            if (version > kPgSchemaVersion) {
                error = "the database's schema is version " + std::to_string(version) +
                        ", newer than this server knows (" + std::to_string(kPgSchemaVersion) +
                        "); run a newer zelstudy-server";
                return false;
            }
            // From version 0 with kPgSchemaVersion 1, the loop runs entry 0 and records version 1;
            // the next start reads 1 and skips the loop.
            for (int i = version; i < kPgSchemaVersion; ++i) {
                // PostgreSQL can roll back CREATE TABLE like any other write, so the schema change
                // and its version row take effect together. A failed migration leaves the version
                // before it, and the next start tries the same one again.
                CPgTransaction tx(c);
                if (!tx.Begun() || !c.Command(kMigrations[i]) ||
                    !c.Exec("INSERT INTO zelstudy_schema(version) VALUES($1)", PgParams().Int(i + 1)).Ok() ||
                    !tx.Commit()) {
                    error = "cannot migrate the schema to version " + std::to_string(i + 1);
                    return false;
                }
            }
            // If 50 is stored and 20 is passed, setLimit replaces it with 20, and without setLimit
            // the 50 stays. The value passed then matters only for a database that has no such row
            // yet.
            PgResult limit = c.Exec(setLimit ? "INSERT INTO setting(name, value) VALUES('new_learners_per_day', $1) "
                                               "ON CONFLICT (name) DO UPDATE SET value = excluded.value"
                                             : "INSERT INTO setting(name, value) VALUES('new_learners_per_day', $1) "
                                               "ON CONFLICT (name) DO NOTHING",
                                    PgParams().Int(newLearnersPerDay));
            if (!limit.Ok()) {
                error = "cannot store the daily limit of new learners: " + limit.Error();
                return false;
            }
            return true;
        });
    } catch (const CStoreUnavailable& e) {
        error = e.what();
        return false;
    }
}

// --- progress -----------------------------------------------------------------------

int CPgProgressStore::LessonIndex(const std::string& semester, const std::string& volume,
                                  const std::string& date, const std::string& id, const std::string& module,
                                  LessonError* error) {
    // Works in three stages: look the lesson up, check the quota if the id has no lesson at all,
    // then insert under a random pIdx. The result is above 0 on success and 0 on failure, with the
    // reason in *error when the caller passed a pointer.
    if (error) *error = LessonError::None;
    const PgParams key = PgParams().Bytes(semester).Bytes(volume).Bytes(date).Bytes(id).Bytes(module);
    LessonError e = LessonError::None;
    int pIdx = m_pool.Run([&](CPgConnection& c) -> int {
        // Set to failure first, so that each plain "return 0" below reports StoreFailed; just the
        // success paths and the quota refusal change it.
        e = LessonError::StoreFailed;
        // A known lesson is only read.
        PgResult found = c.Exec(kFindLessonIndex, key);
        if (!found.Ok()) return 0;
        if (found.Rows() == 1) {
            e = LessonError::None;
            return found.Int(0, 0);
        }
        // Holds the new_learner row and the lesson row together: if no lesson can be made, the
        // learner does not use up a place in the quota either.
        CPgTransaction tx(c);
        if (!tx.Begun()) return 0;
        // Asks for any lesson of this id, not this one, so a learner who opens a further module
        // skips both the lock and the quota.
        const char* knownSql = "SELECT 1 FROM lesson WHERE id = $1 LIMIT 1";
        PgResult known = c.Exec(knownSql, PgParams().Bytes(id));
        if (!known.Ok()) return 0;
        if (known.Rows() == 0) {
            // A new id: decided one at a time across every process, then looked at again.
            if (!c.Exec(kNewLearnerLock).Ok()) return 0;
            // The answer can differ now: while this process waited for the lock, another may have
            // committed the id's first lesson, which a new statement sees at PostgreSQL's default
            // isolation level. Without this second look, that id could be refused by a quota its
            // own first lesson had just filled.
            known = c.Exec(knownSql, PgParams().Bytes(id));
            if (!known.Ok()) return 0;
        }
        if (known.Rows() == 0) {
            // The day number comes from the database's clock, so processes on machines with
            // different clocks count the same day. It is whole days since 1970 in UTC:
            // 1,700,000,000 seconds give 19675. A missing setting row reads as 0, which means no
            // limit.
            PgResult quota = c.Exec(
                "WITH today AS (SELECT floor(extract(epoch FROM now()) / 86400)::int4 AS day) "
                "SELECT today.day, COALESCE((SELECT value FROM setting WHERE name = 'new_learners_per_day'), 0), "
                "(SELECT count(*)::int4 FROM new_learner WHERE new_learner.day = today.day) FROM today");
            if (!quota.Ok() || quota.Rows() != 1) return 0;
            const int today = quota.Int(0, 0), limit = quota.Int(0, 1), count = quota.Int(0, 2);
            // With a limit of 3, a count of 2 lets this learner in as the third, and a count of 3
            // refuses. The advisory lock, held until the commit, keeps another process from acting
            // on the same count.
            if (limit > 0 && count >= limit) {
                e = LessonError::TooManyNewLearners;
                return 0;
            }
            // Recorded even when there is no limit, so a limit set later the same day finds the
            // count already right.
            if (!c.Exec("INSERT INTO new_learner(id, day) VALUES($1, $2) "
                        "ON CONFLICT (id) DO UPDATE SET day = excluded.day",
                        PgParams().Bytes(id).Int(today))
                     .Ok())
                return 0;
        }
        // A random pIdx from the system's random source; another draw when another lesson
        // has it; the lesson another process made meanwhile when it exists.
        std::random_device rng;
        // Starting at 1 keeps 0 free to mean "no lesson" and satisfies the table's check that pidx
        // is above 0.
        std::uniform_int_distribution<int> draw(1, 0x7FFFFFFF);
        int made = 0;
        for (int attempt = 0; attempt < 16 && made == 0; ++attempt) {
            PgParams ins = PgParams().Int(draw(rng)).Bytes(semester).Bytes(volume).Bytes(date).Bytes(id).Bytes(module);
            // RETURNING gives a row only when the insert took place; a clash on either the pIdx or
            // the lesson's five columns gives none and leaves the transaction usable.
            PgResult r = c.Exec("INSERT INTO lesson(pidx, semester, volume, date, id, module) "
                                "VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING RETURNING pidx",
                                ins);
            if (!r.Ok()) return 0;
            if (r.Rows() == 1) {
                made = r.Int(0, 0);
                break;
            }
            // Tells the two clashes apart. If the lesson is found, say as 812, another request
            // created it and 812 is the answer; if not, the drawn number belongs to a different
            // lesson and the loop draws again.
            PgResult other = c.Exec(kFindLessonIndex, key);
            if (!other.Ok()) return 0;
            if (other.Rows() == 1) made = other.Int(0, 0);
        }
        // Sixteen draws without a result count as a store failure. The pIdx is handed out only
        // after the commit, so a caller does not get a number that was rolled back.
        if (made == 0 || !tx.Commit()) return 0;
        e = LessonError::None;
        return made;
    });
    if (error) *error = e;
    return pIdx;
}

// An empty result covers both an unknown pIdx and a failed query.
std::optional<LearnerLesson> CPgProgressStore::FindLesson(int pIdx) {
    return m_pool.Run([&](CPgConnection& c) -> std::optional<LearnerLesson> {
        PgResult r = c.Exec("SELECT semester, volume, date, id, module FROM lesson WHERE pidx = $1",
                            PgParams().Int(pIdx));
        if (!r.Ok() || r.Rows() != 1) return std::nullopt;
        return LearnerLesson{pIdx, r.Bytes(0, 0), r.Bytes(0, 1), r.Bytes(0, 2), r.Bytes(0, 3), r.Bytes(0, 4)};
    });
}

ProgressValues CPgProgressStore::Values(int pIdx) {
    return m_pool.Run([&](CPgConnection& c) {
        ProgressValues values;
        PgResult r = c.Exec("SELECT name, ivalue, tvalue FROM progress WHERE pidx = $1", PgParams().Int(pIdx));
        for (int i = 0; r.Ok() && i < r.Rows(); ++i) {
            // Names are unique within a lesson, so each row fills its own entry. A NULL column
            // leaves that member untouched, which keeps "no number stored" apart from a stored 0.
            ProgressValue& v = values[r.Bytes(i, 0)];
            if (!r.IsNull(i, 1)) v.number = r.Int(i, 1);
            if (!r.IsNull(i, 2)) v.text = r.Bytes(i, 2);
        }
        return values;
    });
}

// Any failed step short-circuits past Commit, so either all the changes are kept or none. An empty
// list still opens and commits a transaction and returns true, while a pIdx without a lesson is
// refused by the foreign key.
bool CPgProgressStore::Apply(int pIdx, const std::vector<ProgressChange>& changes) {
    return m_pool.Run([&](CPgConnection& c) {
        CPgTransaction tx(c);
        return tx.Begun() && ApplyChanges(c, pIdx, changes) && tx.Commit();
    });
}

// A single statement is its own transaction in PostgreSQL, so none is opened here. Sending the
// same test again replaces score, total and answers together, never a mix of two attempts.
bool CPgProgressStore::SaveRc(const std::string& semester, const std::string& date, const std::string& id,
                              const RcResult& result) {
    return m_pool.Run([&](CPgConnection& c) {
        return c
            .Exec("INSERT INTO rc_result(semester, date, id, score, total, answers) VALUES($1, $2, $3, $4, $5, $6) "
                  "ON CONFLICT (semester, date, id) DO UPDATE SET score = excluded.score, "
                  "total = excluded.total, answers = excluded.answers",
                  PgParams().Bytes(semester).Bytes(date).Bytes(id).Int(result.score).Int(result.total).Bytes(
                      result.answers))
            .Ok();
    });
}

std::optional<RcResult> CPgProgressStore::GetRc(const std::string& semester, const std::string& date,
                                                const std::string& id) {
    return m_pool.Run([&](CPgConnection& c) -> std::optional<RcResult> {
        PgResult r = c.Exec("SELECT score, total, answers FROM rc_result WHERE semester = $1 AND date = $2 AND id = $3",
                            PgParams().Bytes(semester).Bytes(date).Bytes(id));
        if (!r.Ok() || r.Rows() != 1) return std::nullopt;
        return RcResult{r.Int(0, 0), r.Int(0, 1), r.Bytes(0, 2)};
    });
}

bool CPgProgressStore::Healthy() { return m_pool.Ping(); }

// --- uploads ------------------------------------------------------------------------

bool CPgUploadStore::Save(const UploadKey& key, const std::string& bytes,
                          const std::vector<ProgressChange>& changes) {
    // The upload comes first, then the progress that refers to it, and neither is visible to other
    // connections until the commit. Saving the same item again replaces its data.
    return m_pool.Run([&](CPgConnection& c) {
        CPgTransaction tx(c);
        return tx.Begun() &&
               c.Exec("INSERT INTO upload(pidx, item, data) VALUES($1, $2, $3) "
                      "ON CONFLICT (pidx, item) DO UPDATE SET data = excluded.data",
                      PgParams().Int(key.lesson.pIdx).Text(key.Item()).Bytes(bytes))
                   .Ok() &&
               ApplyChanges(c, key.lesson.pIdx, changes) && tx.Commit();
    });
}

// Finds the row by the same pIdx and Item() text that Save used. An upload stored with no bytes is
// still a row, so it comes back as an empty string rather than as nothing.
std::optional<std::string> CPgUploadStore::Load(const UploadKey& key) {
    return m_pool.Run([&](CPgConnection& c) -> std::optional<std::string> {
        PgResult r = c.Exec("SELECT data FROM upload WHERE pidx = $1 AND item = $2",
                            PgParams().Int(key.lesson.pIdx).Text(key.Item()));
        if (!r.Ok() || r.Rows() != 1) return std::nullopt;
        return r.Bytes(0, 0);
    });
}
