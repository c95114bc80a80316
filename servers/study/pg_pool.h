// A bounded pool of PostgreSQL connections (libpq) for one server process, and the small
// helpers its stores use: parameters and results in binary form (so CP949 bytes travel as
// bytea, byte for byte), statements prepared once per connection, and a transaction guard.
//
// A connection that is lost is dropped and made again at the next request; while the
// database cannot be reached every request throws CStoreUnavailable. A connection found
// dead at the first statement of a request (the database restarted while it sat idle) is
// replaced and the request runs again once, since nothing of it reached the database.
#pragma once
#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stores.h"

// The parameters of one statement, all sent in binary form.
class PgParams {
public:
    PgParams& Int(int value);
    PgParams& Bytes(const std::string& bytes);  // bytea
    PgParams& Text(const std::string& text);    // text (ASCII names only)

    int Count() const { return static_cast<int>(m_values.size()); }
    const Oid* Types() const { return m_types.data(); }
    std::vector<const char*> Values() const;
    const int* Lengths() const { return m_lengths.data(); }
    const int* Formats() const { return m_formats.data(); }

private:
    PgParams& Add(std::string value, Oid type);
    std::vector<std::string> m_values;
    std::vector<Oid> m_types;
    std::vector<int> m_lengths, m_formats;
};

// The result of one statement, columns in binary form.
class PgResult {
public:
    explicit PgResult(PGresult* r = nullptr) : m_r(r, PQclear) {}
    bool Ok() const;  // the statement succeeded
    int Rows() const { return m_r ? PQntuples(m_r.get()) : 0; }
    bool IsNull(int row, int col) const { return PQgetisnull(m_r.get(), row, col) != 0; }
    int Int(int row, int col) const;  // int4
    std::string Bytes(int row, int col) const;
    std::string Error() const;

private:
    std::shared_ptr<PGresult> m_r;
};

// One connection of the pool.
class CPgConnection {
public:
    CPgConnection(PGconn* conn) : m_conn(conn) {}
    ~CPgConnection();
    CPgConnection(const CPgConnection&) = delete;
    CPgConnection& operator=(const CPgConnection&) = delete;

    // Runs sql (prepared once on this connection, keyed by the text's address, so pass
    // string literals). Throws CStoreUnavailable when the connection is lost.
    PgResult Exec(const char* sql, const PgParams& params = {});
    // Runs sql without parameters (BEGIN, COMMIT, schema); true on success.
    bool Command(const std::string& sql);

    bool Usable();  // open, idle and not closed by the server meanwhile
    int Succeeded() const { return m_nSucceeded; }
    void ResetCount() { m_nSucceeded = 0; }

private:
    void CheckLost(const PgResult& r);
    PGconn* m_conn;
    std::map<const char*, std::string> m_prepared;
    int m_nSucceeded = 0;
};

// BEGIN on creation; ROLLBACK on destruction unless Commit succeeded.
class CPgTransaction {
public:
    explicit CPgTransaction(CPgConnection& c);
    ~CPgTransaction();
    bool Begun() const { return m_bBegun; }
    bool Commit();

private:
    CPgConnection& m_c;
    bool m_bBegun = false, m_bDone = false;
};

class CPgPool {
public:
    // conninfo: a libpq connection string or URI; size: most connections at once; waitMs:
    // how long a request waits for a free connection before it is answered 503.
    CPgPool(std::string conninfo, int size, int waitMs = 5000);
    ~CPgPool();

    // Checks that the connection string carries no password and that the database can be
    // reached; false with a reason that never repeats the connection string.
    bool Check(std::string& error);

    // Runs fn on a connection of the pool. Throws CStoreUnavailable when the database
    // cannot be reached or no connection is free within the wait.
    template <class F>
    auto Run(F&& fn) -> decltype(fn(std::declval<CPgConnection&>())) {
        for (int attempt = 0;; ++attempt) {
            bool reused = false;
            std::unique_ptr<CPgConnection> c = Acquire(reused);
            try {
                auto result = fn(*c);
                Release(std::move(c));
                return result;
            } catch (const CStoreUnavailable&) {
                const bool untouched = c->Succeeded() == 0;
                Drop(std::move(c));
                if (!(reused && untouched && attempt == 0)) throw;
            } catch (...) {
                Drop(std::move(c));
                throw;
            }
        }
    }

    // One "SELECT 1" on a connection of its own (never waits for the pool).
    bool Ping();

    // A new connection, or nullptr with the reason in error.
    std::unique_ptr<CPgConnection> Connect(std::string& error) const;

private:
    std::unique_ptr<CPgConnection> Acquire(bool& reused);
    void Release(std::unique_ptr<CPgConnection> c);
    void Drop(std::unique_ptr<CPgConnection> c);

    std::string m_conninfo;
    int m_nSize, m_nWaitMs;
    std::mutex m_mutex;
    std::condition_variable m_free;
    std::vector<std::unique_ptr<CPgConnection>> m_idle;
    int m_nOpen = 0;  // connections made and not dropped (idle or in use)
    std::mutex m_pingMutex;
    std::unique_ptr<CPgConnection> m_ping;
};

// Whether a connection string (key=value or URI) carries a password; false with a reason
// in error when it cannot be read at all.
bool ConnInfoHasPassword(const std::string& conninfo, bool& hasPassword, std::string& error);
