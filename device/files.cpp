// Placeholder file services: only the command line and the program's end.
#include "device/files.h"

#include <cstdlib>
#include <cstring>

static int Argc = 0;
static char** Argv = nullptr;

void SetParameters(int argc, char** argv) {
  Argc = argc;
  Argv = argv;
}
int ParameterCount() { return Argc > 0 ? Argc - 1 : 0; }
Str ParameterText(int n) { return StrOf(Argv[n]); }
int ParameterLength(int n) { return static_cast<int>(std::strlen(Argv[n])); }
void EndProgram(int exitCode) { std::exit(exitCode); }
void FatalIoError(int code) { std::exit(code); }
void BindFile(FileVar& file, const Str& path) { file.Path = path; }
int OpenRead(FileVar&) { return 2; }
int CreateFile(FileVar&) { return 5; }
uint8_t ReadByteRefill(FileVar&) { FatalIoError(100); }
void WriteByteFlush(FileVar&, uint8_t) { FatalIoError(101); }
bool AtEndOfFileRefill(FileVar&) { return true; }
int64_t FileLength(FileVar&) { return 0; }
void CloseFile(FileVar&) {}
void EraseFile(FileVar&) {}
uint16_t FileAttributes(FileVar&) { return 0; }
uint32_t FileStamp(FileVar&) { return 0; }
DateTime UnpackStamp(uint32_t) { return DateTime{}; }
uint32_t PackStamp(int, int, int, int, int, int) { return 0; }
uint32_t FileActivityCount() { return 0; }
