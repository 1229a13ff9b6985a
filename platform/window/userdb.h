// The machine's user database, "vyr.db" in the machine directory: the profile and the
// desktop shell's objects. Opened in WAL mode with a busy timeout, so that several processes
// read and change it at once.
#pragma once
#include <string>

struct sqlite3;

namespace gx {

// The path of the machine's database ("<machine dir>/vyr.db").
std::string UserDatabasePath();
// Opens the machine's database with WAL and a busy timeout, creating the profile table.
// Answers nullptr and sets `error` on failure; the caller closes it with sqlite3_close.
sqlite3* OpenUserDatabase(std::string& error);

// The calling thread's connection to the machine's database, while the object lives
// (nullptr when it cannot be opened). A thread opens it at its first use and keeps it open
// for the next ones, as long as its machine and the database file stay the same; it is
// closed when the thread ends. Uses nest: an inner one shares the outer one's transaction.
// `busyMs`: how long a statement waits for another process's lock on the database (an inner
// use keeps the outer one's).
class ThreadUserDatabase {
public:
    explicit ThreadUserDatabase(int busyMs = 5000);
    ~ThreadUserDatabase();
    ThreadUserDatabase(const ThreadUserDatabase&) = delete;
    ThreadUserDatabase& operator=(const ThreadUserDatabase&) = delete;
    sqlite3* get() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace gx
