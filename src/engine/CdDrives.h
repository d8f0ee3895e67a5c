#pragma once
// What the optical drives hold, and what a CD image holds: the only place outside the CD track
// reader that asks libcdio anything.
#include <string>
#include <vector>

namespace sw::engine {

// The optical drives of the machine, by device path (/dev/sr0, ...), as libcdio finds them.
std::vector<std::string> listCdDrives();

struct CdDisc {
    enum class State {
        Ready,       // a disc with a table of contents
        NoDisc,      // the drive answered but holds no readable disc
        Unreadable,  // the drive or image could not be opened
    };
    State state = State::Unreadable;
    int tracks = 0;                 // every track of the disc, data tracks too
    std::vector<int> audioTracks;   // the numbers of its audio tracks, in order
};

// The disc in a drive (a device path) or in a CD image (.cue, .toc, .nrg).
CdDisc readCdDisc(const std::string& deviceOrImage);

} // namespace sw::engine
