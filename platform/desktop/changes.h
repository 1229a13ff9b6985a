// Notice of changes to the desktop by any process of the machine, without polling.
//
// The desktop lives in the machine's database (vyr.db, in WAL mode); every change a process
// commits writes the database or its write-ahead log. A watch on the machine directory hears
// those writes from the host's file-change notices. A notice means "the database was written":
// the desktop may or may not have changed (the user profile shares the file), so the holder
// reads the desktop again and compares.
//
//   qz::DesktopWatch watch;
//   if (!watch.Start(error)) ...;
//   while (watch.WaitForWrite()) { ReadDesktop(...); ... }   // on a thread of its own
//   watch.Stop();                                            // from any thread: the wait ends
#pragma once
#include <atomic>
#include <string>

namespace qz {

class DesktopWatch {
public:
    DesktopWatch() = default;
    ~DesktopWatch();
    DesktopWatch(const DesktopWatch&) = delete;
    DesktopWatch& operator=(const DesktopWatch&) = delete;

    // Starts watching the current machine's database; answers false with `error` set.
    bool Start(std::string& error);
    // Blocks until the database has been written since the previous answer (several writes
    // give one answer) and answers true; answers false once Stop was called or the watch
    // failed.
    bool WaitForWrite();
    // Ends WaitForWrite on any thread; safe to call more than once.
    void Stop();

private:
    std::string base_;   // the database's file name
    int notify_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stopped_{false};
};

}  // namespace qz
