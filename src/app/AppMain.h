#pragma once
namespace sw::app {
// Runs Sonwright: "--probe FILE..." and "--convert ..." run headless without a window;
// anything else starts the window. Returns the process exit status.
int appMain(int argc, char** argv);
} // namespace sw::app
