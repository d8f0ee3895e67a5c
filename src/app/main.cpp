// Sonwright's entry point: the window, or one of the headless faces (--probe, --convert).
#include "app/AppMain.h"

int main(int argc, char** argv)
{
    return sw::app::appMain(argc, argv);
}
