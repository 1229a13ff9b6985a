// Holds the renames of a started program (and of every process it starts) one at a time, so
// that a test can end a writer exactly between two replacements of a file, however loaded the
// machine is: the renaming thread waits in the host kernel while the gate decides.
//
//   RenameGate gate(hostFile, 3);                 // three replacements of hostFile pass
//   pid_t pid = StartSomething(.., [&] { gate.InChild(); });   // in the child, before exec
//   ASSERT_TRUE(gate.Attach(pid));
//   ... wait for pid ...
//   gate.Stop();
//   gate.Fired(), gate.Passed(), gate.FileAtKill()
//
// The fourth rename onto hostFile is not made: its process is killed (SIGKILL) while it waits,
// and the gate keeps what the file held at that moment. Every other rename goes on unchanged.
// The host's seccomp filter with a listener in user space does the holding; a host without
// one makes Attach fail.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace brv::test {

class RenameGate {
public:
    // `counts` (called while the renaming process waits) tells whether a rename onto the file
    // counts; by default every one does.
    RenameGate(std::string hostFile, int letThrough, std::function<bool()> counts = {});
    ~RenameGate();
    RenameGate(const RenameGate&) = delete;
    RenameGate& operator=(const RenameGate&) = delete;

    // In the forked child, before it executes the program: puts the filter in place and hands
    // its listener to the parent. Calls only what a child of a threaded parent may call.
    void InChild();
    // In the parent, once the child is forked: takes the listener and starts answering. False
    // when the child could not put the filter in place or hand it over within the wait limit.
    bool Attach(pid_t child);
    // Stops answering (after the processes under the gate have ended: a rename made after it
    // fails).
    void Stop();

    int Passed() const { return passed_; }
    bool Fired() const { return fired_; }
    std::string FileAtKill() const;

private:
    void Answer(int listener);
    bool Decide(pid_t pid, const std::string& target);

    std::string file_;
    int letThrough_;
    std::function<bool()> counts_;
    int channel_[2] = {-1, -1};   // child to parent: the listener
    int stop_[2] = {-1, -1};      // wakes the answering thread to stop
    std::thread answering_;
    std::atomic<int> passed_{0};
    std::atomic<bool> fired_{false};
    mutable std::mutex mu_;
    std::string atKill_;
};

}  // namespace brv::test
