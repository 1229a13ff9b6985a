// The scenario player: a thread that plays a scenario's steps against the running program, each
// step when the window threads are idle. A failed expectation or a time-out ends the program with
// a message, the screen as text, and exit code 3. The headless and the pixel display both play
// scenarios through it.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/window/display/scenario.h"

namespace gx::detail {

// Writes the screen as a picture to a PNG file; answers "" or what went wrong.
using PictureWriter = std::function<std::string(const std::string& path)>;

// Where snapshot steps write relative file names: VYR_SNAPSHOT_DIR, else the current
// directory, as an absolute path (the programs a driven program starts run elsewhere, and
// write their snapshots there too).
std::string SnapshotDirectory();

// Reads and checks a scenario file with the scenarios it names for the programs it starts
// (LoadScenarioTree, snapshots in SnapshotDirectory); "" loads no scenario. Answers false
// with `error` set when it cannot.
bool LoadScenario(const std::string& file, Scenario& out, std::string& error);

class ScenarioPlayer {
public:
    // Starts playing at once when the scenario has a file. `picture` writes `snapshot NAME.png`;
    // without one such a snapshot fails its step.
    ScenarioPlayer(Scenario sc, PictureWriter picture);
    // The program is ending: a step not yet played fails the scenario.
    void Stop();
    // The same when a signal ends the process: not counted as the program ending early.
    void StopForSignal();
    bool Playing() const { return playing_; }

private:
    struct Run;
    std::shared_ptr<Run> run_;
    bool playing_ = false;
};

}  // namespace gx::detail
