// Starting the device layer, once the command line is taken (SetParameters): the terminal,
// when there is one, is prepared (signal handlers are installed in every case).
#pragma once

void StartDevices();
