/*
 * Runs PostgreSQL statements over a bounded set of libpq connections shared by threads.
 * CPgPool::Run borrows a connection with Acquire, passes it to the caller's function and gives it
 * back with Release, or with Drop after an exception. A failed statement comes back as a result
 * whose Ok is false, while a lost connection is thrown, which lets Run decide about its single
 * retry. m_mutex guards the idle list and m_nOpen, which also counts connections in use or still
 * being made, so each one given up must lower it. Ping has its own connection and mutex and so
 * does not compete for the pool.
 */
#include "pg_pool.h"

#include <arpa/inet.h>
#include <poll.h>

#include <cstring>

namespace {

constexpr Oid kInt4 = 23;
constexpr Oid kBytea = 17;
constexpr Oid kText = 25;

// A connection lost under a statement.
class CPgConnectionLost : public CStoreUnavailable {
public:
    using CStoreUnavailable::CStoreUnavailable;
};

}  // namespace

// --- parameters and results ----------------------------------------------------------

PgParams& PgParams::Add(std::string value, Oid type) {
    // The length must be read before the value is moved away on the next line. Binary parameters
    // need it, as they may contain zero bytes.
    m_lengths.push_back(static_cast<int>(value.size()));
    m_values.push_back(std::move(value));
    m_types.push_back(type);
    m_formats.push_back(1);
    return *this;
}

// Binary int4 travels in network byte order: 1 is sent as the bytes 00 00 00 01. The cast to
// unsigned keeps the bit pattern of negative numbers.
PgParams& PgParams::Int(int value) {
    uint32_t n = htonl(static_cast<uint32_t>(value));
    return Add(std::string(reinterpret_cast<const char*>(&n), 4), kInt4);
}

PgParams& PgParams::Bytes(const std::string& bytes) { return Add(bytes, kBytea); }

PgParams& PgParams::Text(const std::string& text) { return Add(text, kText); }

// The pointers lead into m_values, so they hold until a parameter is added or the object goes. An
// empty string still gives a non-null pointer and is sent as an empty value, not as SQL NULL.
std::vector<const char*> PgParams::Values() const {
    std::vector<const char*> v;
    for (const std::string& s : m_values) v.push_back(s.data());
    return v;
}

bool PgResult::Ok() const {
    if (!m_r) return false;
    ExecStatusType s = PQresultStatus(m_r.get());
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// A column that is not four bytes long gives 0, and so does SQL NULL, whose length is 0; use
// IsNull to tell NULL from a stored 0.
int PgResult::Int(int row, int col) const {
    if (PQgetlength(m_r.get(), row, col) != 4) return 0;
    uint32_t n = 0;
    std::memcpy(&n, PQgetvalue(m_r.get(), row, col), 4);
    return static_cast<int>(ntohl(n));
}

std::string PgResult::Bytes(int row, int col) const {
    return std::string(PQgetvalue(m_r.get(), row, col), static_cast<size_t>(PQgetlength(m_r.get(), row, col)));
}

std::string PgResult::Error() const { return m_r ? PQresultErrorMessage(m_r.get()) : "no result"; }

// --- one connection -----------------------------------------------------------------

CPgConnection::~CPgConnection() { PQfinish(m_conn); }

// The loss is checked before the count is raised. Run reads the count after an exception: one
// success is enough to rule out a repeat, since running the request again could apply that
// statement twice.
void CPgConnection::CheckLost(const PgResult& r) {
    if (PQstatus(m_conn) == CONNECTION_BAD) throw CPgConnectionLost("the database connection was lost");
    if (r.Ok()) ++m_nSucceeded;
}

PgResult CPgConnection::Exec(const char* sql, const PgParams& params) {
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        // Names follow the size of the map: s0, s1 and so on. A failed prepare is not entered, so
        // its name remains free and the next call tries again.
        std::string name = "s" + std::to_string(m_prepared.size());
        PgResult prep(PQprepare(m_conn, name.c_str(), sql, params.Count(), params.Types()));
        if (PQstatus(m_conn) == CONNECTION_BAD) throw CPgConnectionLost("the database connection was lost");
        if (!prep.Ok()) return prep;
        it = m_prepared.emplace(sql, name).first;
    }
    std::vector<const char*> values = params.Values();
    // The final 1 asks for binary columns, the form PgResult::Int decodes.
    PgResult r(PQexecPrepared(m_conn, it->second.c_str(), params.Count(), values.data(), params.Lengths(),
                              params.Formats(), 1));
    CheckLost(r);
    return r;
}

bool CPgConnection::Command(const std::string& sql) {
    PgResult r(PQexec(m_conn, sql.c_str()));
    CheckLost(r);
    return r.Ok();
}

bool CPgConnection::Usable() {
    // A connection with a transaction still open is refused, so the next borrower cannot end up
    // inside somebody else's transaction.
    if (PQstatus(m_conn) != CONNECTION_OK || PQtransactionStatus(m_conn) != PQTRANS_IDLE) return false;
    // An idle connection has nothing to read; something readable is the server closing it
    // (a restart, an administrator's command).
    pollfd p{PQsocket(m_conn), POLLIN, 0};
    // A timeout of 0 makes poll look without waiting, which matters because the pool calls this
    // with its mutex held.
    if (poll(&p, 1, 0) > 0) {
        if (!PQconsumeInput(m_conn)) return false;
        return PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    }
    return true;
}

CPgTransaction::CPgTransaction(CPgConnection& c) : m_c(c) { m_bBegun = m_c.Command("BEGIN"); }

CPgTransaction::~CPgTransaction() {
    if (m_bBegun && !m_bDone) {
        // The destructor may run while another exception unwinds, and a second one escaping would
        // end the process. If the connection is gone, the server rolls the transaction back
        // itself.
        try {
            m_c.Command("ROLLBACK");
        } catch (const CStoreUnavailable&) {
        }
    }
}

bool CPgTransaction::Commit() {
    // Set before COMMIT is sent, so the destructor sends no ROLLBACK even when COMMIT fails or
    // throws.
    m_bDone = true;
    return m_bBegun && m_c.Command("COMMIT");
}

// --- the pool -----------------------------------------------------------------------

bool ConnInfoHasPassword(const std::string& conninfo, bool& hasPassword, std::string& error) {
    hasPassword = false;
    char* err = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &err);
    if (!options) {
        // libpq's message names the fault, never the value.
        error = "the --database value is not a valid libpq connection string";
        if (err) {
            error += std::string(": ") + err;
            PQfreemem(err);
        }
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        return false;
    }
    // The list ends with a null keyword. An empty password does not count as one.
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) hasPassword = true;
    PQconninfoFree(options);
    return true;
}

// A size below 1 is raised to 1, as Acquire could otherwise never open a connection. Nothing is
// connected yet.
CPgPool::CPgPool(std::string conninfo, int size, int waitMs)
    : m_conninfo(std::move(conninfo)), m_nSize(size > 0 ? size : 1), m_nWaitMs(waitMs) {}

CPgPool::~CPgPool() = default;

std::unique_ptr<CPgConnection> CPgPool::Connect(std::string& error) const {
    // Our defaults first: the connection string, expanded in place of dbname, overrides them.
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"2", "zelstudy-server", m_conninfo.c_str(), nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        error = conn ? PQerrorMessage(conn) : "out of memory";
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        // libpq requires PQfinish for a failed connection as well; the message is copied first
        // because it belongs to conn.
        if (conn) PQfinish(conn);
        return nullptr;
    }
    return std::make_unique<CPgConnection>(conn);
}

bool CPgPool::Check(std::string& error) {
    bool password = false;
    if (!ConnInfoHasPassword(m_conninfo, password, error)) return false;
    if (password) {
        error = "the --database value holds a password; give the password in a PGPASSFILE (mode 0600), "
                "a service file, or use peer authentication";
        return false;
    }
    auto c = Connect(error);
    if (!c) {
        error = "cannot connect to the database: " + error;
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        // Release expects a connection that is already counted: it either keeps it as idle or
        // lowers m_nOpen.
        ++m_nOpen;
    }
    Release(std::move(c));
    return true;
}

std::unique_ptr<CPgConnection> CPgPool::Acquire(bool& reused) {
    std::unique_lock lock(m_mutex);
    // Fixed once for the whole call, so being woken without getting a connection does not lengthen
    // the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nWaitMs);
    for (;;) {
        while (!m_idle.empty()) {
            std::unique_ptr<CPgConnection> c = std::move(m_idle.back());
            m_idle.pop_back();
            if (c->Usable()) {
                c->ResetCount();
                reused = true;
                return c;
            }
            --m_nOpen;  // closed by the server meanwhile: dropped
        }
        if (m_nOpen < m_nSize) {
            // The place is reserved before the lock is released. Connecting can take seconds, and
            // other threads must neither wait for it nor exceed m_nSize meanwhile.
            ++m_nOpen;
            lock.unlock();
            std::string error;
            std::unique_ptr<CPgConnection> c = Connect(error);
            if (!c) {
                lock.lock();
                --m_nOpen;
                // The reserved place is free again, so another waiter may try.
                m_free.notify_one();
                throw CStoreUnavailable("cannot connect to the database: " + error);
            }
            reused = false;
            return c;
        }
        // A timeout alone does not end the wait: a connection or a place may have come free at the
        // same moment, and then the loop goes round once more to take it.
        if (m_free.wait_until(lock, deadline) == std::cv_status::timeout && m_idle.empty() && m_nOpen >= m_nSize)
            throw CStoreUnavailable("no free database connection");
    }
}

void CPgPool::Release(std::unique_ptr<CPgConnection> c) {
    std::lock_guard lock(m_mutex);
    if (c->Usable()) {
        m_idle.push_back(std::move(c));
    } else {
        // The connection itself is closed when c goes out of scope; giving up its place lets a
        // waiter open a new one.
        --m_nOpen;
    }
    m_free.notify_one();
}

void CPgPool::Drop(std::unique_ptr<CPgConnection> c) {
    // Closed before the mutex is taken, so that other threads do not wait for the network.
    c.reset();
    std::lock_guard lock(m_mutex);
    --m_nOpen;
    m_free.notify_one();
}

bool CPgPool::Ping() {
    std::lock_guard lock(m_pingMutex);
    // The kept connection can break during the statement itself, so the second round tries once
    // with a fresh one. A failed connect returns false at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_ping || !m_ping->Usable()) {
            std::string error;
            m_ping = Connect(error);
            if (!m_ping) return false;
        }
        try {
            if (m_ping->Command("SELECT 1")) return true;
        } catch (const CStoreUnavailable&) {
        }
        m_ping.reset();
    }
    return false;
}
