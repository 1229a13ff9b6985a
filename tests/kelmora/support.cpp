/*
 * Lets a test drive console code by swapping the process's own standard input and output. A
 * KeyFeed puts a pipe in place of standard input until it is destroyed, while StartCapture and
 * EndCapture bracket the call whose text Lines then splits. These streams and the run's global
 * variables belong to the whole process, so a capture has to be ended before the next one starts.
 */
#include "tests/kelmora/support.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "kelmora/kelmora.h"

namespace kelmtest {

KeyFeed::KeyFeed(const std::string& keys) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    // The keys of one test fit a pipe's buffer, so the write never blocks.
    if (::write(fds[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) ADD_FAILURE() << "key feed";
    ::close(fds[1]);
    // The write end is closed by now, so a reader meets end of input after the last key instead of
    // waiting.
    saved_ = ::dup(STDIN_FILENO);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
}

KeyFeed::~KeyFeed() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
}

void ResetRun() {
    CloseLogFile();
    uc_Driveletter = '\0';
    fDisketteSource = TRUE;
    sz_SourceDirectory[0] = '\0';
    b_VerboseOutput = FALSE;
    for (std::uint32_t i = 0; i < ul_NMenuEntries; ++i) MasterMenu[i].ulStatus = KELM_NONE;
}

void StartCapture() {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
}

std::string EndCapture() {
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::vector<std::string> Lines(const std::string& output) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string tag = "[KELMORA]  ";
        if (line.compare(0, tag.size(), tag) == 0) line.erase(0, tag.size());
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// An empty expected list is found unless lines is empty too.
bool HasSequence(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    return std::search(lines.begin(), lines.end(), expected.begin(), expected.end()) != lines.end();
}

}  // namespace kelmtest
