// The user profile in the machine's SQLite database.
#include "platform/window/profile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>


namespace gx {

namespace {

// The limit is exclusive: the longest accepted name has 1023 bytes.
constexpr std::size_t kMaxName = 1024;          // application and key names
constexpr std::uint32_t kMaxData = 64u << 20;   // one entry's data

// Finalizing also ends a SELECT that was left after its first row, as Entry does; otherwise it
// would keep its read open on the thread's connection.
struct StmtCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtCloser>;

bool ValidProfile(Profile h) { return h == Profile::User || h == Profile::System; }

bool ValidName(const char* s) { return s && *s && std::strlen(s) < kMaxName; }

// Answers an empty Stmt on failure, so callers test it before binding.
Stmt Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return nullptr;
    return Stmt(s);
}

// The names of a list query, each followed by a NUL, then one more NUL.
bool NameList(sqlite3* db, const char* app, std::string& out) {
    // Rewriting a key updates its row in place, so it keeps its position in this order.
    // Application names need DISTINCT because an application has one row per key.
    Stmt st = app ? Prepare(db, "SELECT key FROM profile WHERE app = ?1 ORDER BY rowid")
                  : Prepare(db, "SELECT DISTINCT app FROM profile ORDER BY app");
    if (!st) return false;
    if (app) sqlite3_bind_text(st.get(), 1, app, -1, SQLITE_TRANSIENT);
    out.clear();
    bool any = false;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st.get(), 0);
        out += t ? reinterpret_cast<const char*>(t) : "";
        out += '\0';
        any = true;
    }
    out += '\0';
    // Keys "A" and "BC" give A, NUL, B, C, NUL, NUL: 6 bytes. No applications at all is a valid
    // list of one NUL, but an application without keys counts as missing. An error partway fails
    // the call, so a partial list is not taken for a full one.
    return rc == SQLITE_DONE && (any || !app);
}

bool Entry(sqlite3* db, const char* app, const char* key, std::string& out) {
    Stmt st = Prepare(db, "SELECT data FROM profile WHERE app = ?1 AND key = ?2");
    if (!st) return false;
    sqlite3_bind_text(st.get(), 1, app, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st.get(), 2, key, -1, SQLITE_TRANSIENT);
    // A missing entry and a database error give the same answer.
    if (sqlite3_step(st.get()) != SQLITE_ROW) return false;
    // SQLite owns this memory until the statement is stepped or finalized, so it is copied out
    // below. An empty blob comes back as nullptr and is still a found entry.
    const void* p = sqlite3_column_blob(st.get(), 0);
    int n = sqlite3_column_bytes(st.get(), 0);
    out.assign(p ? static_cast<const char*>(p) : "", p ? static_cast<std::size_t>(n) : 0);
    return true;
}

bool Lookup(Profile profile, const char* app, const char* key, std::string& out) {
    if (!ValidProfile(profile)) return false;
    if (app && !ValidName(app)) return false;
    if (key && !ValidName(key)) return false;
    // A key without an application names nothing. The remaining cases are both names for one
    // entry, app alone for its keys, and neither for the applications.
    if (!app && key) return false;
    ThreadUserDatabase db;
    if (!db) return false;
    if (!app || !key) return NameList(db.get(), app, out);
    return Entry(db.get(), app, key, out);
}

}  // namespace

bool WriteProfileEntry(Profile profile, const char* app, const char* key, const void* data, std::uint32_t size) {
    if (!ValidProfile(profile) || !ValidName(app) || (key && !ValidName(key))) return false;
    if (data && size > kMaxData) return false;
    // Declared before the statement, so that the statement is finalized first on every return.
    ThreadUserDatabase db;
    if (!db) return false;
    Stmt st;
    // The key is tested before the data: without a key the whole application goes, even if data
    // was passed.
    if (!key) {
        st = Prepare(db.get(), "DELETE FROM profile WHERE app = ?1");
        if (!st) return false;
        sqlite3_bind_text(st.get(), 1, app, -1, SQLITE_TRANSIENT);
    } else if (!data) {
        st = Prepare(db.get(), "DELETE FROM profile WHERE app = ?1 AND key = ?2");
        if (!st) return false;
        sqlite3_bind_text(st.get(), 1, app, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st.get(), 2, key, -1, SQLITE_TRANSIENT);
    } else {
        st = Prepare(db.get(), "INSERT INTO profile (app, key, data) VALUES (?1, ?2, ?3)"
                               " ON CONFLICT (app, key) DO UPDATE SET data = excluded.data");
        if (!st) return false;
        sqlite3_bind_text(st.get(), 1, app, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st.get(), 2, key, -1, SQLITE_TRANSIENT);
        // Size 0 with non-null data stores an empty entry; it does not delete the key.
        sqlite3_bind_blob(st.get(), 3, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
    }
    // One step runs the whole statement. A delete that matches no row also ends in SQLITE_DONE, so
    // removing a missing entry succeeds.
    return sqlite3_step(st.get()) == SQLITE_DONE;
}

bool WriteProfileText(Profile profile, const char* app, const char* key, const char* text) {
    if (!text) return WriteProfileEntry(profile, app, key, nullptr, 0);
    std::size_t n = std::strlen(text);
    // Leaves room for the terminator, which is stored too: "abc" takes 4 bytes, and
    // ProfileEntrySize reports 4.
    if (n >= kMaxData) return false;
    return WriteProfileEntry(profile, app, key, text, static_cast<std::uint32_t>(n + 1));
}

bool ProfileEntrySize(Profile profile, const char* app, const char* key, std::uint32_t* size) {
    if (!size) return false;
    std::string data;
    if (!Lookup(profile, app, key, data)) return false;
    *size = static_cast<std::uint32_t>(data.size());
    return true;
}

bool ReadProfileEntry(Profile profile, const char* app, const char* key, void* buffer, std::uint32_t* size) {
    // A null buffer is accepted only with *size 0.
    if (!size || (!buffer && *size)) return false;
    std::string data;
    if (!Lookup(profile, app, key, data)) return false;
    // A short buffer gets a cut copy and the answer is still true, so ask ProfileEntrySize first.
    // A cut name list can lose its closing NULs. On failure *size keeps its old value.
    std::uint32_t n = std::min<std::uint32_t>(*size, static_cast<std::uint32_t>(data.size()));
    if (n) std::memcpy(buffer, data.data(), n);
    *size = n;
    return true;
}

std::uint32_t ReadProfileText(Profile profile, const char* app, const char* key, const char* def, char* buffer,
                                 std::uint32_t size) {
    if (!buffer || size == 0) return 0;
    std::string data;
    // Name lists are not offered as text: without app or key the default is used, as it is after a
    // failed lookup. A null default reads as empty.
    if (!app || !key || !Lookup(profile, app, key, data)) data = def ? def : "";
    // Text ends at the first NUL. This drops the stored terminator and also handles data written
    // without one.
    auto nul = data.find('\0');
    if (nul != std::string::npos) data.resize(nul);
    // One byte is kept for the terminator: "window" with size 5 copies "wind" and answers 4.
    std::uint32_t n = std::min<std::uint32_t>(size - 1, static_cast<std::uint32_t>(data.size()));
    std::memcpy(buffer, data.data(), n);
    buffer[n] = 0;
    return n;
}

}  // namespace gx
