// The machine's user database and each thread's kept connection to it.
#include "platform/window/userdb.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/machine.h"

namespace gx {

namespace {

constexpr int kBusyMs = 5000;   // for a connection the caller owns

// A thread's kept connection, with what it was opened for.
struct KeptConnection {
    sqlite3* db = nullptr;
    pid_t owner = 0;          // a forked child must not use (or close) its parent's
    std::string path;
    dev_t device = 0;         // the database file it has open
    ino_t inode = 0;
    int uses = 0;             // ThreadUserDatabase objects alive on the thread

    ~KeptConnection() { Drop(); }
    void Drop() {
        if (db && owner == ::getpid()) sqlite3_close(db);
        db = nullptr;
    }
    // Whether the connection is still the one for `p`, a file with status `st`.
    bool Fits(const std::string& p, const struct stat& st) const {
        return db && owner == ::getpid() && path == p && device == st.st_dev && inode == st.st_ino;
    }
};

thread_local KeptConnection t_kept;

}  // namespace

std::string UserDatabasePath() {
    std::string error;
    if (!krn::OpenMachine(error)) return "";
    return krn::Machine().dir + "/vyr.db";
}

sqlite3* OpenUserDatabase(std::string& error) {
    std::string path = UserDatabasePath();
    if (path.empty()) {
        error = "no machine (VYR_MACHINE)";
        return nullptr;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        error = path + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyMs);
    char* msg = nullptr;
    // WAL with NORMAL synchronization: a commit is never torn, and a crash of the host (not of
    // a program) may take back only the last ones.
    rc = sqlite3_exec(db,
                      "PRAGMA journal_mode=WAL;"
                      "PRAGMA synchronous=NORMAL;"
                      "CREATE TABLE IF NOT EXISTS profile ("
                      " app TEXT NOT NULL, key TEXT NOT NULL, data BLOB NOT NULL,"
                      " PRIMARY KEY (app, key));",
                      nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        error = path + ": " + (msg ? msg : "cannot prepare the profile");
        sqlite3_free(msg);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

ThreadUserDatabase::ThreadUserDatabase(int busyMs) {
    KeptConnection& k = t_kept;
    if (k.uses > 0 && k.db && k.owner == ::getpid()) {
        // Nested: the outer use's connection and wait, whatever happened to the file since.
        db_ = k.db;
        ++k.uses;
        return;
    }
    const std::string path = UserDatabasePath();
    struct stat st {};
    if (path.empty()) return;
    if (::stat(path.c_str(), &st) != 0 || !k.Fits(path, st)) {
        k.Drop();   // a forked child leaves its parent's alone
        std::string error;
        k.db = OpenUserDatabase(error);
        if (!k.db) return;
        k.owner = ::getpid();
        k.path = path;
        if (::stat(path.c_str(), &st) != 0) {
            k.Drop();
            return;
        }
        k.device = st.st_dev;
        k.inode = st.st_ino;
    }
    // A transaction a failed use left open is not carried into this one.
    if (!sqlite3_get_autocommit(k.db)) sqlite3_exec(k.db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(k.db, busyMs);
    db_ = k.db;
    k.uses = 1;
}

ThreadUserDatabase::~ThreadUserDatabase() {
    if (db_ && t_kept.uses > 0) --t_kept.uses;
}

}  // namespace gx
