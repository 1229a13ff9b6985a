// The headless display: no terminal and no window. With a scenario (VYR_SCENARIO) the scenario
// player plays its steps against the program (player.h).
#include <cstdlib>
#include <sstream>

#include "platform/window/display/display.h"
#include "platform/window/display/player.h"
#include "platform/window/internal.h"

namespace gx::detail {

namespace {

// Runs the program with no screen to draw on: the start function may set the screen size from the
// environment, loads the scenario and hands it to a display object, whose stop calls go straight
// on to the scenario player while change and bell notices are dropped.
class Headless final : public Display {
public:
    explicit Headless(Scenario sc) : player_(std::move(sc), nullptr) {}
    const char* Name() const override { return "headless"; }
    void Changed() override {}
    void Bell() override {}
    void Stop() override { player_.Stop(); }
    void StopForSignal() override { player_.StopForSignal(); }

private:
    ScenarioPlayer player_;
};

}  // namespace

std::unique_ptr<Display> StartHeadlessDisplay(const std::string& scenarioFile, std::string& error) {
    const char* size = std::getenv("VYR_SCREEN");
    if (size && *size) {
        int cols = 0, rows = 0;
        char x = 0;
        std::istringstream in(size);
        // Reads number, letter, number in that order, so 100x40 makes a screen of 800 by 640
        // pixels; a value out of range ends in the error below.
        if ((in >> cols >> x >> rows) && (x == 'x' || x == 'X') && cols >= 20 && rows >= 10 && cols <= 1000 && rows <= 1000) {
            std::lock_guard lk(S().mu);
            S().screenW = cols * kCellW;
            S().screenH = rows * kCellH;
            // The desktop's record takes the new size under the same lock, so that a holder of the
            // lock does not see the two differ.
            if (WindowRec* d = DesktopL()) {
                d->width = S().screenW;
                d->height = S().screenH;
            }
        } else {
            error = "VYR_SCREEN must read COLUMNSxROWS (20x10 to 1000x1000), not \"" + std::string(size) + "\"";
            return nullptr;
        }
    }
    Scenario sc;
    if (!LoadScenario(scenarioFile, sc, error)) return nullptr;
    return std::make_unique<Headless>(std::move(sc));
}

}  // namespace gx::detail
