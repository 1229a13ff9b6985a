// The terminal's status line: a note when the screen is smaller than the program suggests, and
// the diskette hot key: the medium in the first removable drive (and the one the program asks
// for in it), and putting the next one in.
#include <algorithm>

#include "platform/kernel/machine.h"
#include "platform/window/display/display.h"
#include "platform/window/display/framebuffer.h"

namespace gx::detail {

std::string StatusLine(std::string_view diskette, int cols, int rows, std::int32_t suggestedW,
                       std::int32_t suggestedH) {
    const int bestCols = (suggestedW + kCellW - 1) / kCellW, bestRows = (suggestedH + kCellH - 1) / kCellH;
    std::string line;
    if (cols < bestCols || rows < bestRows)
        line = "best seen at " + std::to_string(std::max(cols, bestCols)) + " \u00d7 " +
               std::to_string(std::max(rows, bestRows)) + " or larger";
    if (!line.empty() && !diskette.empty()) line += "  ";
    line += diskette;
    return line;
}

std::string DisketteStatus(char requestDrive, std::string_view request) {
    const krn::MachineConfig& m = krn::Machine();
    for (const krn::DriveConfig& d : m.drives) {
        if (!d.removable) continue;
        std::string in = krn::InsertedMedium(d.letter);
        std::string s = std::string(1, d.letter) + ": ";
        const krn::MediumConfig* med = in.empty() ? nullptr : m.Medium(in);
        s += in.empty() ? "no diskette" : med && !med->label.empty() ? med->label : in;
        if (requestDrive == d.letter && !request.empty()) s += " \u2014 " + std::string(request) + " is asked for";
        return s + (in.empty() ? "  Ctrl+F4 inserts" : "  Ctrl+F4 changes");
    }
    return "";
}

std::string NextDiskette() {
    const krn::MachineConfig& m = krn::Machine();
    for (const krn::DriveConfig& d : m.drives) {
        if (!d.removable) continue;
        std::vector<std::string> media = d.media;
        if (media.empty())
            for (const krn::MediumConfig& med : m.media) media.push_back(med.name);
        if (media.empty()) return DisketteStatus();
        std::string in = krn::InsertedMedium(d.letter);
        // Cycle through the media, then an empty drive, then the first medium again.
        std::size_t i = 0;
        for (; i < media.size(); ++i)
            if (!in.empty() && m.Medium(media[i]) && m.Medium(media[i]) == m.Medium(in)) break;
        std::string next;
        if (in.empty() || i == media.size())
            next = media[0];
        else if (i + 1 < media.size())
            next = media[i + 1];
        krn::InsertMedium(d.letter, next);
        return DisketteStatus();
    }
    return "";
}

}  // namespace gx::detail
