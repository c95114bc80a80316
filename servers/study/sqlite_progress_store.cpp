/*
 * Keeps lessons, progress values and RC results in a single SQLite connection that the calling
 * threads share. Open must succeed first; until then the operations report failure or return
 * nothing. Each operation takes m_mutex for its whole length, so a transaction begun by one thread
 * cannot pick up statements of another. Exec and FindLessonIndex rely on their caller holding that
 * lock, and since a std::mutex cannot be locked twice by one thread, the public methods must not
 * call each other. SQL with parameters goes through Stmt, which lets callers check just the result
 * of Step.
 */
#include "sqlite_progress_store.h"

#include <sqlite3.h>

#include <ctime>
#include <random>

namespace {

// A prepared statement that finalises itself.
class Stmt {
public:
    // A statement that fails to prepare leaves m_s null; Bind then does nothing and Step returns
    // SQLITE_ERROR, so the failure shows up where the caller already checks.
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_s, nullptr) != SQLITE_OK) m_s = nullptr;
    }
    // Finalising null does nothing. A Stmt must be gone before the connection is closed, as
    // sqlite3_close refuses while statements remain.
    ~Stmt() { sqlite3_finalize(m_s); }
    // A copy would finalise the same statement a second time.
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool ok() const { return m_s != nullptr; }
    // Parameters count from 1, columns from 0. Strings are bound as blobs for writing and for
    // searching alike, because SQLite does not treat a blob and a text of the same bytes as equal.
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not live until Step. An
    // empty string becomes an empty blob, not NULL, and so passes the NOT NULL columns.
    Stmt& Bind(int i, const std::string& text) {
        if (m_s) sqlite3_bind_blob(m_s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& Bind(int i, int value) {
        if (m_s) sqlite3_bind_int(m_s, i, value);
        return *this;
    }
    int Step() { return m_s ? sqlite3_step(m_s) : SQLITE_ERROR; }
    // The column readers are valid only after Step has returned SQLITE_ROW. A NULL reads as 0
    // here, so where the difference matters IsNull has to be asked first.
    int Int(int col) { return sqlite3_column_int(m_s, col); }
    bool IsNull(int col) { return sqlite3_column_type(m_s, col) == SQLITE_NULL; }
    std::string Text(int col) {
        // SQLite returns a null pointer for an empty blob as well as for NULL, and both become an
        // empty string. The length is asked after the pointer, since fetching the blob may convert
        // the value and change its size.
        const void* p = sqlite3_column_blob(m_s, col);
        int n = sqlite3_column_bytes(m_s, col);
        return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }

private:
    sqlite3_stmt* m_s = nullptr;
};

}  // namespace

// Takes no lock, so other threads must have stopped using the store by now.
CSqliteProgressStore::~CSqliteProgressStore() {
    if (m_db) sqlite3_close(m_db);
}

// Runs all the statements in the string, stops at the first error and drops any rows. Needs an
// open m_db and a caller that holds m_mutex.
bool CSqliteProgressStore::Exec(const char* sql) {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// May be called again: the old connection is closed first. On each failure m_db ends up null, the
// state that the other methods test for.
bool CSqliteProgressStore::Open(const std::filesystem::path& file, std::string& error) {
    std::lock_guard lock(m_mutex);
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open normally still yields a handle, which carries the message and has to be
        // closed; it is null only when SQLite could not allocate one. The text is copied before
        // closing because it belongs to the connection.
        error = m_db ? sqlite3_errmsg(m_db) : "cannot open the database";
        if (m_db) sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // When another connection holds the write lock, statements wait up to 5 seconds before they
    // fail as busy.
    sqlite3_busy_timeout(m_db, 5000);
    // FULL: a commit reaches the disk (the write-ahead log is synced) before it returns.
    const char* schema = "PRAGMA journal_mode=WAL;"
                         "PRAGMA synchronous=FULL;"
                         "CREATE TABLE IF NOT EXISTS lesson("
                         "  pidx INTEGER PRIMARY KEY AUTOINCREMENT,"
                         "  semester BLOB NOT NULL, volume BLOB NOT NULL, date BLOB NOT NULL,"
                         "  id BLOB NOT NULL, module BLOB NOT NULL,"
                         "  UNIQUE(semester, volume, date, id, module));"
                         "CREATE TABLE IF NOT EXISTS progress("
                         "  pidx INTEGER NOT NULL REFERENCES lesson(pidx), name BLOB NOT NULL,"
                         "  ivalue INTEGER, tvalue BLOB, PRIMARY KEY(pidx, name));"
                         "CREATE TABLE IF NOT EXISTS rc_result("
                         "  semester BLOB NOT NULL, date BLOB NOT NULL, id BLOB NOT NULL,"
                         "  score INTEGER NOT NULL, total INTEGER NOT NULL, answers BLOB NOT NULL,"
                         "  PRIMARY KEY(semester, date, id));"
                         "CREATE TABLE IF NOT EXISTS new_learner("
                         "  id BLOB PRIMARY KEY, day INTEGER NOT NULL);"
                         "CREATE INDEX IF NOT EXISTS new_learner_day ON new_learner(day);";
    if (!Exec(schema)) {
        error = sqlite3_errmsg(m_db);
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    return true;
}

// Returns -1 when no database is open or the query fails.
int CSqliteProgressStore::SynchronousLevel() {
    std::lock_guard lock(m_mutex);
    if (!m_db) return -1;
    Stmt st(m_db, "PRAGMA synchronous");
    return st.Step() == SQLITE_ROW ? st.Int(0) : -1;
}

// Returns 0 both for no row and for a failed step, which cannot be mistaken for a lesson since
// pIdx values are drawn from 1 up.
int CSqliteProgressStore::FindLessonIndex(const std::string& semester, const std::string& volume,
                                    const std::string& date, const std::string& id,
                                    const std::string& module) {
    Stmt sel(m_db,
             "SELECT pidx FROM lesson WHERE semester=? AND volume=? AND date=? AND id=? AND module=?");
    sel.Bind(1, semester).Bind(2, volume).Bind(3, date).Bind(4, id).Bind(5, module);
    return sel.Step() == SQLITE_ROW ? sel.Int(0) : 0;
}

// Looks the lesson up without a transaction, then does the rest in one: checks whether the id is
// known, applies the quota, and inserts under a random pIdx. Each exit after BEGIN goes through
// either COMMIT or rollback.
int CSqliteProgressStore::LessonIndex(const std::string& semester, const std::string& volume,
                                const std::string& date, const std::string& id, const std::string& module,
                                LessonError* error) {
    std::lock_guard lock(m_mutex);
    auto fail = [&](LessonError e) {
        if (error) *error = e;
        return 0;
    };
    if (error) *error = LessonError::None;
    if (!m_db) return fail(LessonError::StoreFailed);
    // A known lesson is only read.
    if (int p = FindLessonIndex(semester, volume, date, id, module); p > 0) return p;

    // IMMEDIATE takes the write lock at once, so no other connection can add a learner between the
    // count below and the insert that depends on it.
    if (!Exec("BEGIN IMMEDIATE")) return fail(LessonError::StoreFailed);
    // The connection outlives this call, and SQLite does not nest transactions: one left open
    // would make the next BEGIN fail.
    auto rollback = [&](LessonError e) {
        Exec("ROLLBACK");
        return fail(e);
    };
    bool known = false;
    {
        Stmt any(m_db, "SELECT 1 FROM lesson WHERE id=? LIMIT 1");
        any.Bind(1, id);
        int rc = any.Step();
        // A row means the id already has a lesson and SQLITE_DONE means it has none; any other
        // code is an error and must not pass for a new learner.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rollback(LessonError::StoreFailed);
        known = rc == SQLITE_ROW;
    }
    if (!known) {
        // Whole days since 1970, so the count starts afresh at midnight UTC: 1,700,000,000 seconds
        // give day 19675.
        const int today = static_cast<int>(std::time(nullptr) / 86400);
        if (m_nNewLearnersPerDay > 0) {
            Stmt count(m_db, "SELECT COUNT(*) FROM new_learner WHERE day=?");
            count.Bind(1, today);
            if (count.Step() != SQLITE_ROW) return rollback(LessonError::StoreFailed);
            // With a bound of 3, a count of 2 admits this learner as the third and a count of 3
            // refuses.
            if (count.Int(0) >= m_nNewLearnersPerDay) return rollback(LessonError::TooManyNewLearners);
        }
        // Done even without a bound, so the day's count is right if one is set later. A rollback
        // further down removes the row again, and the place in the quota is not lost.
        Stmt add(m_db, "INSERT OR REPLACE INTO new_learner(id, day) VALUES(?,?)");
        add.Bind(1, id).Bind(2, today);
        if (add.Step() != SQLITE_DONE) return rollback(LessonError::StoreFailed);
    }
    // A random pIdx straight from the system's random source; another draw when it is taken.
    std::random_device rng;
    std::uniform_int_distribution<int> draw(1, 0x7FFFFFFF);
    int pIdx = 0;
    for (int attempt = 0; attempt < 16 && pIdx == 0; ++attempt) {
        int candidate = draw(rng);
        Stmt ins(
            m_db,
            "INSERT OR IGNORE INTO lesson(pidx, semester, volume, date, id, module) VALUES(?,?,?,?,?,?)");
        ins.Bind(1, candidate).Bind(2, semester).Bind(3, volume).Bind(4, date).Bind(5, id).Bind(6, module);
        if (ins.Step() != SQLITE_DONE) return rollback(LessonError::StoreFailed);
        // An ignored insert also ends with SQLITE_DONE, so the number of changed rows is what
        // tells. If the candidate 500 is already in use, the count is 0, pIdx stays 0 and the loop
        // draws again, up to 16 times.
        if (sqlite3_changes(m_db) == 1) pIdx = candidate;
    }
    // A COMMIT that fails, for instance as busy, can leave the transaction open, hence the
    // rollback here too.
    if (pIdx == 0 || !Exec("COMMIT")) return rollback(LessonError::StoreFailed);
    return pIdx;
}

std::optional<LearnerLesson> CSqliteProgressStore::FindLesson(int pIdx) {
    std::lock_guard lock(m_mutex);
    if (!m_db) return std::nullopt;
    Stmt sel(m_db, "SELECT semester, volume, date, id, module FROM lesson WHERE pidx=?");
    sel.Bind(1, pIdx);
    if (sel.Step() != SQLITE_ROW) return std::nullopt;
    LearnerLesson l;
    l.pIdx = pIdx;
    l.semester = sel.Text(0);
    l.volume = sel.Text(1);
    l.date = sel.Text(2);
    l.id = sel.Text(3);
    l.module = sel.Text(4);
    return l;
}

ProgressValues CSqliteProgressStore::Values(int pIdx) {
    std::lock_guard lock(m_mutex);
    ProgressValues values;
    if (!m_db) return values;
    Stmt st(m_db, "SELECT name, ivalue, tvalue FROM progress WHERE pidx=?");
    st.Bind(1, pIdx);
    while (st.Step() == SQLITE_ROW) {
        ProgressValue& v = values[st.Text(0)];
        // The member is set only for a non-NULL column, so a name that holds just a text does not
        // appear to have the number 0.
        if (!st.IsNull(1)) v.number = st.Int(1);
        if (!st.IsNull(2)) v.text = st.Text(2);
    }
    return values;
}

// Applies the list in order within one transaction: the first failing change undoes those before
// it. An empty list commits nothing and returns true.
bool CSqliteProgressStore::Apply(int pIdx, const std::vector<ProgressChange>& changes) {
    std::lock_guard lock(m_mutex);
    if (!m_db || !Exec("BEGIN IMMEDIATE")) return false;
    for (const ProgressChange& c : changes) {
        const char* sql = nullptr;
        switch (c.op) {
        case ProgressChange::Op::SetInt:
            sql = "INSERT INTO progress(pidx, name, ivalue) VALUES(?,?,?) "
                  "ON CONFLICT(pidx, name) DO UPDATE SET ivalue=excluded.ivalue";
            break;
        case ProgressChange::Op::RaiseInt:
            // SQLite's two-argument MAX is NULL when either side is, so without COALESCE a row
            // that holds only text could never get a number. With 7 stored, 5 leaves 7 and 9 gives
            // 9.
            sql = "INSERT INTO progress(pidx, name, ivalue) VALUES(?,?,?) "
                  "ON CONFLICT(pidx, name) DO UPDATE SET ivalue=MAX(COALESCE(ivalue, excluded.ivalue), excluded.ivalue)";
            break;
        case ProgressChange::Op::SetText:
            sql = "INSERT INTO progress(pidx, name, tvalue) VALUES(?,?,?) "
                  "ON CONFLICT(pidx, name) DO UPDATE SET tvalue=excluded.tvalue";
            break;
        }
        Stmt st(m_db, sql);
        st.Bind(1, pIdx).Bind(2, c.name);
        // The third parameter is the text for SetText and the number for the other two, matching
        // the column named in the SQL chosen above.
        if (c.op == ProgressChange::Op::SetText)
            st.Bind(3, c.text);
        else
            st.Bind(3, c.number);
        if (st.Step() != SQLITE_DONE) {
            Exec("ROLLBACK");
            return false;
        }
    }
    if (Exec("COMMIT")) return true;
    Exec("ROLLBACK");
    return false;
}

// Shows that the connection can still prepare and run a statement; the query touches no table.
bool CSqliteProgressStore::Healthy() {
    std::lock_guard lock(m_mutex);
    if (!m_db) return false;
    Stmt st(m_db, "SELECT 1");
    return st.Step() == SQLITE_ROW;
}

// Outside a transaction SQLite commits each statement by itself, so the result is stored once Step
// returns SQLITE_DONE. REPLACE drops the earlier row for the same semester, date and id, which
// loses nothing since all six columns are given.
bool CSqliteProgressStore::SaveRc(const std::string& semester, const std::string& date,
                            const std::string& id, const RcResult& r) {
    std::lock_guard lock(m_mutex);
    if (!m_db) return false;
    Stmt st(m_db, "INSERT OR REPLACE INTO rc_result(semester, date, id, score, total, answers) "
                  "VALUES(?,?,?,?,?,?)");
    st.Bind(1, semester).Bind(2, date).Bind(3, id).Bind(4, r.score).Bind(5, r.total).Bind(6, r.answers);
    return st.Step() == SQLITE_DONE;
}

// Gives nothing when the store is closed, the query fails or no result was saved, so a score of 0
// in the answer is a real one.
std::optional<RcResult> CSqliteProgressStore::GetRc(const std::string& semester, const std::string& date,
                                              const std::string& id) {
    std::lock_guard lock(m_mutex);
    if (!m_db) return std::nullopt;
    Stmt st(m_db, "SELECT score, total, answers FROM rc_result WHERE semester=? AND date=? AND id=?");
    st.Bind(1, semester).Bind(2, date).Bind(3, id);
    if (st.Step() != SQLITE_ROW) return std::nullopt;
    RcResult r;
    r.score = st.Int(0);
    r.total = st.Int(1);
    r.answers = st.Text(2);
    return r;
}
