// SPDX-License-Identifier: MIT
// Velmo: codes and decodes one file with a password, on a full-screen text display.
#include "device/program/break.h"
#include "device/program/program.h"
#include "shell/command_words.h"
#include "shell/start.h"

int main(int argc, char** argv) {
  SetParameters(argc, argv);
  AnswerInformationOptions();
  TakeCommandWords();
  StartDevices();
  StartProgram();
}
