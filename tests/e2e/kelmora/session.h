// A program run through `vyr run`, with its standard input and output on pipes, so that a test
// can wait for a prompt, change a diskette and type the next keys.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace kelme2e {

class Session {
public:
    explicit Session(const std::vector<std::string>& argv);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Waits until `text` appears in the output after everything waited for so far; answers
    // false after `seconds` or when the program has ended without printing it.
    bool WaitFor(const std::string& text, int seconds = 30);
    void Send(const std::string& keys);
    void CloseInput();
    // Ends the input, reads the rest of the output and answers the exit code (-1: no exit).
    int Finish(int seconds = 60);

    const std::string& Output() const { return output_; }

private:
    bool ReadSome(int milliseconds);   // false once the output has ended
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string output_;
    std::size_t seen_ = 0;
    bool ended_ = false;
};

// Runs a whole program with `keys` as its input; answers the exit code and sets `output`.
int RunWithKeys(const std::vector<std::string>& argv, const std::string& keys, std::string& output);

// Runs a command without input; answers the exit code and sets `output` (standard output and
// error together).
int RunCommand(const std::vector<std::string>& argv, std::string& output);

}  // namespace kelme2e
