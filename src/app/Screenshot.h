#pragma once
// A hidden aid for documentation and checking the look: after start-up, put the window into a
// named state, save a picture of it and quit. States: "main", "about", "formats:N" (N = format
// 0..6), "lang:NAME" (a language of the list), "cd" (the CD tracks dialog), "max" (maximised),
// "min" (the minimum size), "size:WxH", "names[:PATTERN]", "library[:update]", "select:ROW",
// "replaygain:N" (the ReplayGain entry N, after "formats"), combinable with "+", e.g.
// "lang:Arabic+size:1000x700+formats:2+replaygain:3".
#include <QString>

namespace sw::app {

class MainWindow;

void applyScreenshotState(MainWindow& window, const QString& state);
void scheduleScreenshot(MainWindow& window, const QString& path, const QString& state);

} // namespace sw::app
