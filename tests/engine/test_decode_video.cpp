// The sound tracks of video files: each container made at run time with a test picture and a tone.
#include "FormatCheck.h"

using namespace enginetest;

namespace {

using DecodeVideo = FormatFixture;

TEST_F(DecodeVideo, SoundTrackOfEachVideoContainerDecodes)
{
    checkCases(*this, {
        {"movie.wmv", {"-c:v", "wmv2", "-c:a", "wmav2", "-shortest"}, 44100, 2, false, true},
        {"movie.asf", {"-c:v", "wmv1", "-c:a", "wmav2", "-shortest"}, 22050, 2, false, true},
        {"movie.avi", {"-c:v", "mpeg4", "-c:a", "libmp3lame", "-shortest"}, 44100, 2, false, true},
        {"movie.mpg", {"-c:v", "mpeg1video", "-c:a", "mp2", "-shortest", "-f", "mpeg"}, 44100, 2, false, true},
        {"movie.mpeg", {"-c:v", "mpeg2video", "-c:a", "mp2", "-shortest", "-f", "vob"}, 48000, 2, false, true},
        {"movie.mp4", {"-c:v", "mpeg4", "-c:a", "aac", "-shortest"}, 44100, 2, false, true},
        {"movie.mov", {"-c:v", "mpeg4", "-c:a", "aac", "-shortest"}, 48000, 1, false, true},
        {"vcd.dat", {"-target", "pal-vcd", "-s", "352x288"}, 44100, 2, false, true},
    });
}

} // namespace
