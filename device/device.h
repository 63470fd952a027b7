// Starting the device layer: the command line is taken and the terminal, when there is one,
// is prepared (signal handlers are installed in every case).
#pragma once

void StartDevices(int argc, char** argv);
