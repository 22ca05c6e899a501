/*
 * Keeps accepted reports in one SQLite table keyed by rid. Open must succeed before Store is
 * called, and m_lock serialises both calls on the single connection. A rid that is stored again is
 * ignored rather than treated as an error.
 */
#include "ReportStore.h"

#include <sqlite3.h>

namespace svservice {

ReportStore::~ReportStore()
{
    if (m_db)
        sqlite3_close(m_db);
}

bool ReportStore::Open(const std::string& path, std::string* reason)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // When the open fails, the handle may still be set, and its error message gives the reason. A
    // null handle means SQLite could not allocate one.
    if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
        *reason = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        return false;
    }
    // With a busy timeout, a locked database is retried for up to 5000 ms before a statement
    // fails.
    sqlite3_busy_timeout(m_db, 5000);
    const char* schema = "CREATE TABLE IF NOT EXISTS reports ("
                         " rid TEXT PRIMARY KEY,"
                         " cmdid INTEGER,"
                         " body TEXT NOT NULL,"
                         " received TEXT NOT NULL DEFAULT (datetime('now')))";
    char* error = nullptr;
    if (sqlite3_exec(m_db, schema, nullptr, nullptr, &error) != SQLITE_OK) {
        *reason = error ? error : "cannot create the reports table";
        sqlite3_free(error);
        return false;
    }
    return true;
}

bool ReportStore::Store(const std::string& rid, long long cmdid, const std::string& json, bool* wasNew)
{
    std::lock_guard<std::mutex> lock(m_lock);
    sqlite3_stmt* stmt = nullptr;
    // With OR IGNORE, a duplicate rid is not an error: the step still returns SQLITE_DONE but
    // changes no row.
    const char* sql = "INSERT OR IGNORE INTO reports (rid, cmdid, body) VALUES (?1, ?2, ?3)";
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(stmt, 1, rid.data(), static_cast<int>(rid.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, cmdid);
    sqlite3_bind_text(stmt, 3, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    // sqlite3_changes counts the rows changed by the last statement on this connection. Reading it
    // under the same lock makes it refer to this insert, so it is 0 for a rid that was already
    // there.
    if (ok && wasNew)
        *wasNew = sqlite3_changes(m_db) > 0;
    return ok;
}

} // namespace svservice
