// Entry of the desktop program; the command line is not read.
#include "ui/startup.h"

int main(int argc, char** argv) { return quarnel::RunProgram(argc, argv); }
