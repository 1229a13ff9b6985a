// The desktop shell: objects, folders and classes in the machine's database, and the shell's
// user-profile entries that mirror the folders' contents.
//
// Every change runs as one IMMEDIATE transaction on the objects. The profile entries of the
// folders and objects it touched are noted in the same transaction (qz_pending) and written
// after the commit; the whole change, notes and entries, is done under the shell's lock file
// so that two processes never interleave their entries. A process that dies between the
// commit and the entries leaves the notes behind, and the next change writes them first.
#include "platform/desktop/qz.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/setup.h"
#include "platform/desktop/store.h"
#include "platform/kernel/files.h"
#include "platform/window/profile.h"

namespace qz {

namespace {

// One value for each thread, so a failure on one thread does not hide the reason on another.
// Successful calls set it back to Ok.
thread_local std::uint32_t tLastError = error::Ok;

// A handle is the kind in the upper 16 bits and a number from 1 to 0xFFFF in the lower: this is
// folder number 1. Zero is no object.
constexpr Object kDesktopHandle{0x00030001};
constexpr std::uint32_t kKindAbstract = 1;
constexpr std::uint32_t kKindFolder = 3;
constexpr const char* kFolderContentApp = "GX_Abstract:FldrContent";
constexpr const char* kObjectsApp = "GX_Abstract:Objects";
constexpr int kBusyMs = 30000;

// Returns false so that a bool function can fail in one statement; functions with another result
// use it with the comma operator, as in "return Fail(code), Object{}".
bool Fail(std::uint32_t code) {
    tLastError = code;
    return false;
}

bool IsBuiltinClass(std::string_view name) {
    return name == kFolderClass || name == kProgramClass || name == kShadowClass;
}

// The limit counts bytes, not characters. Null and empty are refused, as are control characters
// and 0x7F; bytes from 0x80 up pass, so UTF-8 names are allowed.
bool ValidName(const char* s, std::size_t max) {
    if (!s || !*s) return false;
    std::size_t n = std::strlen(s);
    if (n > max) return false;
    for (std::size_t i = 0; i < n; ++i) {
        auto u = static_cast<unsigned char>(s[i]);
        if (u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

// Cuts the text to size - 1 bytes and always terminates it. A null buffer or a size of 0 is
// skipped, so a caller may ask without wanting the text.
void CopyOut(char* buffer, std::size_t size, std::string_view text) {
    if (!buffer || size == 0) return;
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Upper case without leading zeros: 0x001A gives "1A". These are the keys of the profile entries,
// so the form must stay the same or old entries would no longer be found.
std::string Hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", v);
    return buf;
}

// --- Database -------------------------------------------------------------------------------

class Statement {
public:
    // A failed prepare leaves st_ null. Step then answers SQLITE_ERROR, so callers may chain Bind
    // and Step and test just the last result.
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return ok_; }
    // Parameters count from 1, result columns from 0, as SQLite has it.
    Statement& Bind(int i, std::int64_t v) {
        sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    Statement& Bind(int i, Object v) { return Bind(i, static_cast<std::int64_t>(v.value)); }
    Statement& Bind(int i, std::string_view v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary such as the result of
        // FormatSetup may be bound.
        sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& BindNull(int i) {
        sqlite3_bind_null(st_, i);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return ok_ ? sqlite3_step(st_) : SQLITE_ERROR; }
    // For statements that give no rows; a row counts as failure here.
    bool Run() { return Step() == SQLITE_DONE; }
    std::int64_t Int(int col) { return sqlite3_column_int64(st_, col); }
    std::string Text(int col) {
        // The text is fetched before its length, because sqlite3_column_bytes gives the size of
        // the form the column was last converted to. NULL comes back as an empty string.
        const unsigned char* t = sqlite3_column_text(st_, col);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st_, col)))
                 : std::string();
    }
    bool IsNull(int col) { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

private:
    sqlite3_stmt* st_ = nullptr;
    bool ok_ = false;
};

// object_id is UNIQUE, yet many objects may go without one, since SQLite lets NULL repeat in a
// unique column. That is why a missing id is stored as NULL and not as an empty string. seq gives
// the order within a folder.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS qz_objects ("
    "  handle INTEGER PRIMARY KEY, class TEXT NOT NULL, title TEXT NOT NULL,"
    "  object_id TEXT UNIQUE, folder INTEGER NOT NULL, setup TEXT NOT NULL, seq INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS qz_objects_folder ON qz_objects(folder, seq);"
    "CREATE TABLE IF NOT EXISTS qz_classes (name TEXT PRIMARY KEY, module TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS qz_meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS qz_pending (kind INTEGER NOT NULL, number INTEGER NOT NULL,"
    "  PRIMARY KEY (kind, number));";

// The machine's database, through the calling thread's kept connection.
class Db {
public:
    // db_ is taken from kept_, so kept_ has to be declared first.
    Db() : kept_(kBusyMs), db_(kept_.get()) {}
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* Handle() const { return db_; }
    bool Ok() const { return db_ != nullptr; }
    bool Exec(const char* sql) { return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // IMMEDIATE takes the write lock at the start. A plain BEGIN would take it at the first write
    // and could fail there, after the rows had already been read.
    bool Begin() { return Exec("BEGIN IMMEDIATE"); }
    bool Commit() { return Exec("COMMIT"); }
    void Rollback() { Exec("ROLLBACK"); }

    // Whether the shell's tables and the desktop are there (without writing).
    bool Ready() {
        // On a new machine the table does not exist and the prepare itself fails, which counts as
        // not ready.
        Statement s(db_, "SELECT 1 FROM qz_objects WHERE handle = ?");
        return s.Ok() && s.Bind(1, kDesktopHandle).Step() == SQLITE_ROW;
    }
    // Creates the tables and the desktop folder when missing.
    bool Prepare() {
        // Looks again although the caller may have looked before: another process can have made
        // the tables while this one waited for the shell's lock.
        if (Ready()) return true;
        if (!Begin()) return false;
        bool ok = Exec(kSchema);
        if (ok) {
            Statement ins(db_,
                          "INSERT OR IGNORE INTO qz_objects (handle, class, title, object_id, folder, setup, seq)"
                          " VALUES (?, 'QZFolder', 'Desktop', '<QZ_DESKTOP>', 0, 'OBJECTID=<QZ_DESKTOP>;', 0)");
            // OR IGNORE keeps a desktop row that is already there, with whatever setup it has by
            // now.
            ok = ins.Bind(1, kDesktopHandle).Run();
        }
        if (ok && Commit()) return true;
        // A COMMIT that fails can leave the transaction open, and the connection is kept for later
        // use, so it has to be ended here.
        Rollback();
        return false;
    }

private:
    gx::ThreadUserDatabase kept_;
    sqlite3* db_ = nullptr;
};

// The shell's lock: an exclusive lock on a file beside the database, held for a whole change.
class ShellLock {
public:
    ShellLock() {
        std::string path = gx::UserDatabasePath() + ".qzlock";
        // O_CLOEXEC keeps the descriptor out of programs started meanwhile; an inherited copy
        // would hold the lock after this process had closed its own.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) return;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMs);
        // Tries every 2 ms, for up to 30 seconds, instead of blocking without limit. The lock
        // belongs to this one open of the file, so a second ShellLock in the same thread would
        // wait for the first until the time is up: never nest them.
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        held_ = true;
    }
    ~ShellLock() {
        if (fd_ >= 0) ::close(fd_);   // closing the file releases the lock
    }
    ShellLock(const ShellLock&) = delete;
    ShellLock& operator=(const ShellLock&) = delete;
    bool Held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

struct Row {
    Object handle = {};
    std::string cls, title, objectId, setup;
    Object folder = {};
    std::int64_t seq = 0;
};

// On failure row is left as it was. A stored NULL id becomes an empty string, which stands for "no
// id" in a Row.
bool LoadRow(Db& db, Object handle, Row& row) {
    Statement s(db.Handle(), "SELECT handle, class, title, object_id, folder, setup, seq FROM qz_objects WHERE handle = ?");
    if (s.Bind(1, handle).Step() != SQLITE_ROW) return false;
    row.handle = Object{static_cast<std::uint32_t>(s.Int(0))};
    row.cls = s.Text(1);
    row.title = s.Text(2);
    row.objectId = s.IsNull(3) ? std::string() : s.Text(3);
    row.folder = Object{static_cast<std::uint32_t>(s.Int(4))};
    row.setup = s.Text(5);
    row.seq = s.Int(6);
    return true;
}

// Answers the empty handle when no row matches.
Object FindById(Db& db, std::string_view objectId) {
    Statement s(db.Handle(), "SELECT handle FROM qz_objects WHERE object_id = ?");
    return s.Bind(1, objectId).Step() == SQLITE_ROW ? Object{static_cast<std::uint32_t>(s.Int(0))} : Object{};
}

// Reads the whole list before returning, so callers can move or delete the rows while they go
// through it.
std::vector<Object> Children(Db& db, Object folder) {
    std::vector<Object> out;
    Statement s(db.Handle(), "SELECT handle FROM qz_objects WHERE folder = ? ORDER BY seq");
    s.Bind(1, folder);
    while (s.Step() == SQLITE_ROW) out.push_back(Object{static_cast<std::uint32_t>(s.Int(0))});
    return out;
}

// Goes by the handle alone, without a database read. It holds because AllocateHandle is asked for
// the folder kind exactly when the class is the folder class.
bool IsFolderHandle(Object h) { return (h.value >> 16) == kKindFolder; }

// Only reads the counter, or gives first when there is none yet; the caller stores the next value
// with SetMeta in the same transaction.
std::int64_t NextMeta(Db& db, const char* key, std::int64_t first) {
    std::int64_t v = first;
    {
        Statement s(db.Handle(), "SELECT value FROM qz_meta WHERE key = ?");
        if (s.Bind(1, key).Step() == SQLITE_ROW) v = s.Int(0);
    }
    return v;
}
bool SetMeta(Db& db, const char* key, std::int64_t value) {
    Statement s(db.Handle(), "INSERT OR REPLACE INTO qz_meta (key, value) VALUES (?, ?)");
    return s.Bind(1, key).Bind(2, value).Run();
}

// A free handle of a kind: the numbers are handed out in turn and wrap after 0xFFFF, so a
// handle is not given again soon after its object was destroyed.
Object AllocateHandle(Db& db, std::uint32_t kind) {
    const char* key = kind == kKindFolder ? "next_folder" : "next_abstract";
    // Folder numbers start at 2 because 1 is the desktop.
    std::int64_t n = NextMeta(db, key, kind == kKindFolder ? 2 : 1);
    for (int tries = 0; tries < 0xFFFF; ++tries, ++n) {
        // After 0xFFFF has been given out the counter holds 0x10000, which starts again at 1. The
        // loop makes 0xFFFF tries, so it meets each number once before it gives up.
        if (n < 1 || n > 0xFFFF) n = 1;
        Object h{(kind << 16) | static_cast<std::uint32_t>(n)};
        Statement probe(db.Handle(), "SELECT 1 FROM qz_objects WHERE handle = ?");
        if (probe.Bind(1, h).Step() == SQLITE_ROW) continue;
        // Stores the number after the one found, so the next search begins there. The handle is
        // taken only once its row is inserted, so the search and the insert have to share one
        // transaction.
        if (!SetMeta(db, key, n + 1)) return {};
        return h;
    }
    return {};
}

bool NotePending(Db& db, std::uint32_t kind, std::uint32_t number) {
    // The pair is the primary key and duplicates are ignored, so an entry touched many times in
    // one change is written once.
    Statement s(db.Handle(), "INSERT OR IGNORE INTO qz_pending (kind, number) VALUES (?, ?)");
    return s.Bind(1, kind).Bind(2, number).Run();
}
// Notes the entries an object's change touches: its folder's contents, and its own record.
bool NoteObject(Db& db, Object handle, Object folder) {
    bool ok = true;
    // A folder has no record of its own in the profile, so only the list of the folder it stands
    // in is noted.
    if (!IsFolderHandle(handle)) ok = NotePending(db, kKindAbstract, handle.value & 0xFFFF);
    if (folder) ok = ok && NotePending(db, kKindFolder, folder.value & 0xFFFF);
    return ok;
}

// The stored record of an abstract object, as the profile keeps it.
std::string ObjectRecord(const Row& row) {
    std::string body = std::string("QZAbstract", 10) + '\0';
    // The number takes two bytes, low byte first; the folder's full handle follows in four, so
    // 0x00030001 is written as 01 00 03 00. Title, class and setup come next, each ended by a zero
    // byte.
    std::uint32_t number = row.handle.value & 0xFFFF;
    body.push_back(static_cast<char>(number & 0xFF));
    body.push_back(static_cast<char>((number >> 8) & 0xFF));
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<char>((row.folder.value >> (8 * i)) & 0xFF));
    body += row.title;
    body.push_back('\0');
    body += row.cls;
    body.push_back('\0');
    body += row.setup;
    body.push_back('\0');
    // The length counts its own four bytes. Title "A", class QZProgram and an empty setup make a
    // body of 11 + 2 + 4 + 2 + 10 + 1 = 30 bytes, so the record begins with 34, written 22 00 00
    // 00.
    std::uint32_t len = static_cast<std::uint32_t>(body.size() + 4);
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((len >> (8 * i)) & 0xFF));
    return out + body;
}

// Writes the profile entries noted as pending, then clears the notes that were written.
void WritePending(Db& db) {
    // The notes are read in full first, so that this query is finished before the profile is
    // written.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> notes;
    {
        Statement s(db.Handle(), "SELECT kind, number FROM qz_pending ORDER BY kind, number");
        while (s.Step() == SQLITE_ROW)
            notes.emplace_back(static_cast<std::uint32_t>(s.Int(0)), static_cast<std::uint32_t>(s.Int(1)));
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> done;
    for (auto [kind, number] : notes) {
        std::string key = Hex(number);
        bool ok;
        if (kind == kKindFolder) {
            Object folder{(kKindFolder << 16) | number};
            std::string values;
            Row f;
            if (LoadRow(db, folder, f)) {
                for (Object child : Children(db, folder)) {
                    // The list holds abstract objects only; folders inside the folder are left
                    // out.
                    if (IsFolderHandle(child)) continue;
                    // Each object adds its number in four bytes, low byte first: handle 0x00010002
                    // gives 02 00 00 00.
                    std::uint32_t v = child.value & 0xFFFF;
                    for (int i = 0; i < 4; ++i) values.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
                }
            }
            // No values means that the folder is gone, empty or holds only folders. The entry is
            // then removed, and the note counts as done whether or not there was one.
            ok = values.empty()
                     ? (gx::WriteProfileEntry(gx::Profile::User, kFolderContentApp, key.c_str(), nullptr, 0) || true)
                     : gx::WriteProfileEntry(gx::Profile::User, kFolderContentApp, key.c_str(), values.data(),
                                            static_cast<std::uint32_t>(values.size()));
        } else {
            Row r;
            // The row is missing when the object was destroyed, and its record is then removed.
            if (LoadRow(db, Object{(kKindAbstract << 16) | number}, r)) {
                std::string rec = ObjectRecord(r);
                ok = gx::WriteProfileEntry(gx::Profile::User, kObjectsApp, key.c_str(), rec.data(),
                                          static_cast<std::uint32_t>(rec.size()));
            } else {
                // Deleting an entry that is not there is no fault.
                gx::WriteProfileEntry(gx::Profile::User, kObjectsApp, key.c_str(), nullptr, 0);
                ok = true;
            }
        }
        // An entry that could not be written keeps its note and is tried again with the next
        // change.
        if (ok) done.emplace_back(kind, number);
    }
    // The notes are cleared after the entries are written. Ending in between costs a repeated
    // write; the other order could lose an entry.
    if (done.empty() || !db.Begin()) return;
    for (auto [kind, number] : done) {
        Statement d(db.Handle(), "DELETE FROM qz_pending WHERE kind = ? AND number = ?");
        d.Bind(1, kind).Bind(2, number).Run();
    }
    if (!db.Commit()) db.Rollback();
}

// A change: the shell's lock, an open and prepared database with earlier notes written, and an
// IMMEDIATE transaction. Finish() commits and writes the entries.
class Change {
public:
    Change() {
        // Leaves open_ false when a step fails, and callers see one answer from Ok() for all of
        // them.
        if (!lock_.Held() || !db_.Ok() || !db_.Prepare()) return;
        // Has to come before Begin, because SQLite does not nest transactions and WritePending
        // opens one.
        WritePending(db_);
        open_ = db_.Begin();
    }
    ~Change() {
        // Any early return before Finish undoes the whole change, counters and notes included.
        // This runs before the members are destroyed, so the lock is still held.
        if (open_) db_.Rollback();
    }
    bool Ok() const { return open_; }
    Db& Database() { return db_; }
    bool Finish() {
        if (!open_) return false;
        // Cleared first, because Finish ends the transaction on both paths and the destructor must
        // not roll back after it.
        open_ = false;
        if (!db_.Commit()) {
            db_.Rollback();
            return false;
        }
        // The change is committed by now, so an entry that fails here does not turn the answer
        // into false; its note stays for the next change.
        WritePending(db_);
        return true;
    }

private:
    // Members are destroyed in reverse order, so the lock declared first is released last, after
    // the database is done with.
    ShellLock lock_;
    Db db_;
    bool open_ = false;
};

// A database for reading; prepares it (under the lock) the first time on a machine.
bool OpenForReading(Db& db) {
    if (!db.Ok()) return false;
    // The usual case needs no lock, so readers do not wait for a change in progress in another
    // process.
    if (db.Ready()) return true;
    ShellLock lock;
    return lock.Held() && db.Prepare();
}

bool ClassKnown(Db& db, std::string_view name) {
    if (IsBuiltinClass(name)) return true;
    Statement s(db.Handle(), "SELECT 1 FROM qz_classes WHERE name = ?");
    return s.Bind(1, name).Step() == SQLITE_ROW;
}

bool InsideOf(Db& db, Object object, Object ancestor) {
    // Folders nest at most as deep as there are folders; the walk stops at the desktop.
    for (int depth = 0; object && depth <= 0x10000; ++depth) {
        // The object itself counts as inside: a folder cannot be replaced by an object placed
        // directly in it either. The limit on depth ends the walk even if the stored folders
        // formed a ring.
        if (object == ancestor) return true;
        Row r;
        if (!LoadRow(db, object, r)) return false;
        object = r.folder;
    }
    return false;
}

bool MoveChildren(Db& db, Object from, Object to) {
    for (Object child : Children(db, from)) {
        // Only the folder changes. The children keep their seq and so their order among
        // themselves.
        Statement s(db.Handle(), "UPDATE qz_objects SET folder = ? WHERE handle = ?");
        if (!s.Bind(1, to).Bind(2, child).Run()) return false;
        // The child's record contains its folder's handle, so it must be written again as well as
        // the new folder's list.
        if (!NoteObject(db, child, to)) return false;
    }
    return NotePending(db, kKindFolder, from.value & 0xFFFF);
}

// Works through a list instead of calling itself, so deep nesting does not use up the stack. A
// handle without a row is skipped and is no failure.
bool DeleteTree(Db& db, Object root) {
    std::vector<Object> todo{root};
    while (!todo.empty()) {
        Object h = todo.back();
        todo.pop_back();
        // The row is read before it is deleted, because its folder is needed for the note.
        Row r;
        if (!LoadRow(db, h, r)) continue;
        if (IsFolderHandle(h))
            for (Object c : Children(db, h)) todo.push_back(c);
        Statement d(db.Handle(), "DELETE FROM qz_objects WHERE handle = ?");
        if (!d.Bind(1, h).Run()) return false;
        if (!NoteObject(db, h, r.folder)) return false;
        // The folder's own list has to go from the profile too; with the row gone, WritePending
        // removes it.
        if (IsFolderHandle(h) && !NotePending(db, kKindFolder, h.value & 0xFFFF)) return false;
    }
    return true;
}

}  // namespace

// --- Interface --------------------------------------------------------------------------------

std::uint32_t LastError() { return tLastError; }

Object FindObject(const char* objectId) {
    if (!objectId || !IsValidObjectId(objectId)) return Fail(error::InvalidObjectId), Object{};
    Db db;
    if (!OpenForReading(db)) return Fail(error::Database), Object{};
    Object h = FindById(db, objectId);
    // Not found is reported through LastError and the empty handle together.
    tLastError = h ? error::Ok : error::ObjectNotFound;
    return h;
}

Object CreateObject(const char* className, const char* title, const char* setup, const char* location,
                     std::uint32_t flags) {
    // What can be judged without the database is checked before the Change is made, so a bad
    // argument neither waits for the lock nor writes old notes.
    if (!className || !*className || !location || !*location || flags > ifexists::Update)
        return Fail(error::InvalidArgument), Object{};
    if (!ValidName(className, kMaxClassName)) return Fail(error::ClassNotRegistered), Object{};
    if (!ValidName(title, kMaxTitle)) return Fail(error::InvalidTitle), Object{};
    std::string setupText = setup ? setup : "";
    std::vector<SetupItem> items;
    std::string error;
    if (setupText.size() > kMaxSetup || !ParseSetup(setupText, items, error)) return Fail(error::InvalidSetup), Object{};
    // The formatted text is what gets stored, and it may differ in length from the text passed in,
    // so both have to keep the limit.
    if (FormatSetup(items).size() > kMaxSetup) return Fail(error::InvalidSetup), Object{};
    std::string objectId;
    if (const SetupItem* id = FindSetupItem(items, "OBJECTID")) {
        if (!IsValidObjectId(id->value)) return Fail(error::InvalidObjectId), Object{};
        objectId = id->value;
    }
    if (!IsValidObjectId(location)) return Fail(error::LocationNotFound), Object{};

    Change change;
    if (!change.Ok()) return Fail(error::Database), Object{};
    Db& db = change.Database();
    if (!ClassKnown(db, className)) return Fail(error::ClassNotRegistered), Object{};
    Object folder = FindById(db, location);
    if (!folder || !IsFolderHandle(folder)) return Fail(error::LocationNotFound), Object{};

    // An object without an id never meets an existing one: each call makes a new object, even with
    // the same title.
    Object existing = objectId.empty() ? Object{} : FindById(db, objectId);
    if (existing) {
        if (flags == ifexists::Fail) return Fail(error::ObjectExists), Object{};
        Row old;
        if (!LoadRow(db, existing, old)) return Fail(error::Database), Object{};
        // Update merges the new items into the stored setup and writes nothing else: the title,
        // class and folder of the old object stay, though the arguments for them must still be
        // valid.
        if (flags == ifexists::Update) {
            std::vector<SetupItem> merged;
            ParseSetup(old.setup, merged, error);
            MergeSetup(merged, items);
            std::string text = FormatSetup(merged);
            if (text.size() > kMaxSetup) return Fail(error::InvalidSetup), Object{};
            Statement u(db.Handle(), "UPDATE qz_objects SET setup = ? WHERE handle = ?");
            if (!u.Bind(1, text).Bind(2, existing).Run() || !NoteObject(db, existing, old.folder) || !change.Finish())
                return Fail(error::Database), Object{};
            tLastError = error::Ok;
            return existing;
        }
        // Replace: the desktop stays, and an object cannot be replaced by one inside itself.
        if (existing == kDesktopHandle) return Fail(error::NotDestroyable), Object{};
        // Deleting the old object would take away the folder the new one is to stand in.
        if (InsideOf(db, folder, existing)) return Fail(error::InvalidArgument), Object{};
    }

    const bool isFolder = std::string_view(className) == kFolderClass;
    // Done while the old row still exists, so the new object cannot get the handle of the one it
    // replaces, and moved contents have a distinct folder to go to.
    Object handle = AllocateHandle(db, isFolder ? kKindFolder : kKindAbstract);
    if (!handle) return Fail(error::DesktopFull), Object{};
    // Numbers count up from 1 over the whole desktop, and the desktop itself has 0. A replacing
    // object takes a new number and so comes last in its folder.
    std::int64_t seq = NextMeta(db, "seq", 1);
    if (!SetMeta(db, "seq", seq + 1)) return Fail(error::Database), Object{};

    if (existing) {
        Row old;
        LoadRow(db, existing, old);
        // The contents of a replaced folder are kept: in the new folder, or where the old
        // folder stood when the new object is not a folder.
        if (IsFolderHandle(existing) && !MoveChildren(db, existing, isFolder ? handle : old.folder))
            return Fail(error::Database), Object{};
        // The old row has to go before the insert, since both carry the same object id and the
        // column is UNIQUE. The contents were moved out above, so only the old object is deleted.
        if (!DeleteTree(db, existing)) return Fail(error::Database), Object{};
    }

    Statement ins(db.Handle(),
                  "INSERT INTO qz_objects (handle, class, title, object_id, folder, setup, seq) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Parameter 4, the object id, is bound below, as text or as NULL.
    ins.Bind(1, handle).Bind(2, className).Bind(3, title).Bind(5, folder).Bind(6, FormatSetup(items)).Bind(7, seq);
    if (objectId.empty())
        ins.BindNull(4);
    else
        ins.Bind(4, objectId);
    if (!ins.Run() || !NoteObject(db, handle, folder)) return Fail(error::Database), Object{};
    if (!change.Finish()) return Fail(error::Database), Object{};
    tLastError = error::Ok;
    return handle;
}

// Takes a folder's contents with it, in one transaction: either all of it goes or nothing does.
bool DestroyObject(Object object) {
    if (object == kDesktopHandle) return Fail(error::NotDestroyable);
    Change change;
    if (!change.Ok()) return Fail(error::Database);
    Db& db = change.Database();
    Row r;
    if (!LoadRow(db, object, r)) return Fail(error::ObjectNotFound);
    if (!DeleteTree(db, object) || !change.Finish()) return Fail(error::Database);
    tLastError = error::Ok;
    return true;
}

bool RegisterObjectClass(const char* className, const char* modulePath) {
    if (!ValidName(className, kMaxClassName)) return Fail(error::InvalidArgument);
    // A class every desktop knows succeeds without a look at the module path, and nothing is
    // stored.
    if (IsBuiltinClass(className)) {
        tLastError = error::Ok;
        return true;
    }
    if (!modulePath || !*modulePath) return Fail(error::ModuleNotFound);
    krn::FileStatus st;
    // Only checks that the path names a file; the module is not loaded here.
    if (krn::QueryPathInfo(modulePath, st) != krn::err::Ok || (st.attributes & krn::attr::Directory))
        return Fail(error::ModuleNotFound);
    Change change;
    if (!change.Ok()) return Fail(error::Database);
    // Registering a known name again replaces its module.
    Statement s(change.Database().Handle(), "INSERT OR REPLACE INTO qz_classes (name, module) VALUES (?, ?)");
    if (!s.Bind(1, className).Bind(2, modulePath).Run() || !change.Finish()) return Fail(error::Database);
    tLastError = error::Ok;
    return true;
}

// Removes the name only. Objects of the class stay on the desktop, but new ones are refused until
// it is registered again.
bool DeregisterObjectClass(const char* className) {
    if (!ValidName(className, kMaxClassName) || IsBuiltinClass(className)) return Fail(error::ClassNotRegistered);
    Change change;
    if (!change.Ok()) return Fail(error::Database);
    Statement s(change.Database().Handle(), "DELETE FROM qz_classes WHERE name = ?");
    if (!s.Bind(1, className).Run()) return Fail(error::Database);
    // Has to be read before Finish, whose own statements would change the count. Zero rows means
    // that the name was not registered, and the change is rolled back.
    if (sqlite3_changes(change.Database().Handle()) == 0) return Fail(error::ClassNotRegistered);
    if (!change.Finish()) return Fail(error::Database);
    tLastError = error::Ok;
    return true;
}

bool IsClassKnown(const char* className) {
    if (!ValidName(className, kMaxClassName)) return Fail(error::ClassNotRegistered);
    if (IsBuiltinClass(className)) return (tLastError = error::Ok), true;
    Db db;
    if (!OpenForReading(db)) return Fail(error::Database);
    if (!ClassKnown(db, className)) return Fail(error::ClassNotRegistered);
    tLastError = error::Ok;
    return true;
}

bool ClassModule(const char* className, char* buffer, std::uint32_t size) {
    if (!ValidName(className, kMaxClassName)) return Fail(error::ClassNotRegistered);
    // A built-in class has no module, so the answer is success with an empty text.
    if (IsBuiltinClass(className)) {
        CopyOut(buffer, size, "");
        tLastError = error::Ok;
        return true;
    }
    Db db;
    if (!OpenForReading(db)) return Fail(error::Database);
    Statement s(db.Handle(), "SELECT module FROM qz_classes WHERE name = ?");
    if (s.Bind(1, className).Step() != SQLITE_ROW) return Fail(error::ClassNotRegistered);
    CopyOut(buffer, size, s.Text(0));
    tLastError = error::Ok;
    return true;
}

bool GetObjectInfo(Object object, ObjectInfo* info) {
    if (!info) return Fail(error::InvalidArgument);
    Db db;
    if (!OpenForReading(db)) return Fail(error::Database);
    Row r;
    if (!LoadRow(db, object, r)) return Fail(error::ObjectNotFound);
    Row f;
    // The desktop has no folder; f then stays empty and so does the location.
    if (r.folder) LoadRow(db, r.folder, f);
    info->handle = r.handle;
    info->folder = r.folder;
    CopyOut(info->className, sizeof info->className, r.cls);
    CopyOut(info->title, sizeof info->title, r.title);
    CopyOut(info->objectId, sizeof info->objectId, r.objectId);
    CopyOut(info->location, sizeof info->location, f.objectId);
    CopyOut(info->setup, sizeof info->setup, r.setup);
    tLastError = error::Ok;
    return true;
}

// A missing key and a missing object both give ObjectNotFound. The buffer is written only on
// success.
bool GetSetupValue(Object object, const char* key, char* buffer, std::uint32_t size) {
    if (!key || !*key) return Fail(error::InvalidArgument);
    Db db;
    if (!OpenForReading(db)) return Fail(error::Database);
    Row r;
    if (!LoadRow(db, object, r)) return Fail(error::ObjectNotFound);
    std::vector<SetupItem> items;
    std::string error;
    ParseSetup(r.setup, items, error);
    const SetupItem* item = FindSetupItem(items, key);
    if (!item) return Fail(error::ObjectNotFound);
    CopyOut(buffer, size, item->value);
    tLastError = error::Ok;
    return true;
}

// Answers the full number of objects, which can exceed max: call with a null out to learn the
// size, then again with room for them. 0 stands for an empty folder and for a failure alike;
// LastError tells them apart.
std::uint32_t FolderContents(Object folder, Object* out, std::uint32_t max) {
    Db db;
    if (!OpenForReading(db)) return Fail(error::Database), 0u;
    std::vector<Object> kids = Children(db, folder);
    for (std::uint32_t i = 0; i < kids.size() && i < max && out; ++i) out[i] = kids[i];
    tLastError = error::Ok;
    return static_cast<std::uint32_t>(kids.size());
}

// --- The whole desktop, for tools ------------------------------------------------------------

bool ReadDesktop(DesktopImage& image, std::string& error) {
    image = {};
    Db db;
    if (!OpenForReading(db)) {
        error = "cannot open the desktop database " + gx::UserDatabasePath();
        return false;
    }
    // One read transaction, so that the picture is consistent.
    db.Exec("BEGIN");
    {
        // Sorted by seq over the whole desktop, so a tool that groups the objects by folder gets
        // each folder in its proper order without sorting. The braces finish each query before the
        // COMMIT.
        Statement s(db.Handle(), "SELECT handle, class, title, object_id, folder, setup FROM qz_objects ORDER BY seq");
        while (s.Step() == SQLITE_ROW) {
            StoredObject o;
            o.handle = Object{static_cast<std::uint32_t>(s.Int(0))};
            o.className = s.Text(1);
            o.title = s.Text(2);
            o.objectId = s.IsNull(3) ? std::string() : s.Text(3);
            o.folder = Object{static_cast<std::uint32_t>(s.Int(4))};
            o.setup = s.Text(5);
            image.objects.push_back(std::move(o));
        }
    }
    {
        Statement s(db.Handle(), "SELECT name, module FROM qz_classes ORDER BY name");
        while (s.Step() == SQLITE_ROW) image.classes.push_back({s.Text(0), s.Text(1)});
    }
    db.Exec("COMMIT");
    return true;
}

}  // namespace qz
