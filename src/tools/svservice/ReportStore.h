#pragma once
// The reports svservice accepts, kept in SQLite, one row per "rid": a report
// that is sent again (the client retries until it sees an answer) is stored once.

#include <mutex>
#include <string>

struct sqlite3;

namespace svservice {

class ReportStore {
public:
    ReportStore() = default;
    ~ReportStore();
    ReportStore(const ReportStore&) = delete;
    ReportStore& operator=(const ReportStore&) = delete;

    // Opens (creating) the database and its table; false with a reason on failure.
    bool Open(const std::string& path, std::string* reason);
    // Stores the report unless its rid is already stored. True when the report
    // is held now (new or already there); false on a database error.
    bool Store(const std::string& rid, long long cmdid, const std::string& json, bool* wasNew);

private:
    std::mutex m_lock;
    sqlite3* m_db = nullptr;
};

} // namespace svservice
