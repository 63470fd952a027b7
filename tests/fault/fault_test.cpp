// SPDX-License-Identifier: MIT
// Faults from outside: every file call of a coding run made to fail in turn (through the
// preloaded shim), a full disk, a file size limit, named pipes without a reader or with one that
// stalls, and break signals in the middle of a run. Each run must end in one of three ways: the
// complete, byte-exact output and exit 0; a refusal with its message; or the runtime error with
// the user's file of the output's name as it was and no stray file (or, for a failure once the
// output has its name, the new output whole under it). Never a wrong output shown as a success,
// never a hang. And the order of a run's file calls against a power loss at any of them.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "coding/password_key.h"
#include "device/files/files.h"
#include "tests/e2e/coding_e2e.h"
#include "tests/e2e/immutable.h"

namespace {

using namespace e2e;

constexpr char Password[] = "fault";
constexpr char OldBytes[] = "the user's older file\n";
// Two windows the device is sent while the run goes, and a bit: reads, writes and write-backs
// in the middle of the run, and the last at its end.
constexpr size_t InputSize = 2 * WriteBackWindow + 1000;
constexpr int RunTimeoutMs = 30000;

std::string Coded(const std::string& source) {
  uint8_t mask = MaskByte(PasswordKey(StrOf(Password)));
  std::string coded = "ZRB" + source;
  for (size_t i = 3; i < coded.size(); ++i)
    coded[i] = static_cast<char>(static_cast<uint8_t>(coded[i]) ^ mask);
  return coded;
}

// The sanitizers' runtime wants to come first among the loaded libraries; the shim comes
// before it.
std::string SanitizerOptions() {
  const char* inherited = std::getenv("ASAN_OPTIONS");
  std::string options = inherited != nullptr ? inherited : "";
  return "ASAN_OPTIONS=" + options + (options.empty() ? "" : ":") + "verify_asan_link_order=0";
}

// ---- One run under the shim ---------------------------------------------------------------

enum class Ending { Success, Refusal, RuntimeError, Wrong };

const char* NameOf(Ending ending) {
  switch (ending) {
    case Ending::Success:
      return "success";
    case Ending::Refusal:
      return "refusal";
    case Ending::RuntimeError:
      return "runtime error";
    case Ending::Wrong:
      return "WRONG";
  }
  return "?";
}

struct RunSetup {
  bool Terminal = false;
  bool NoTmpfile = false;  // the file system has no unnamed files: the hidden name is used
  bool OldOutput = false;  // the output's name holds a file of the user's
  long FailAt = 0;         // 0: count the calls, fail none
  int Error = EIO;
};

struct Outcome {
  Ending End = Ending::Wrong;
  int Code = -1;  // the exit code
  std::string Detail;
  std::vector<std::string> Calls;   // "N name", as the shim counted them
  std::vector<std::string> Events;  // every line of the shim's log, the calls among them
  unsigned long OldInode = 0;       // the older output's, when there is one
  unsigned long DirectoryInode = 0;
};

// A directory with the input (and the older output), removed afterwards.
struct Scene {
  TempDir Dir;
  std::string Source = Pattern(InputSize);
  explicit Scene(bool oldOutput) {
    WriteFile(Dir / "in", Source);
    if (oldOutput) WriteFile(Dir / "out", OldBytes);
  }
};

RunOptions UnderShim(const Scene& scene, const RunSetup& setup, const std::string& log) {
  RunOptions options = Velmo({"+c", scene.Dir / "in", scene.Dir / "out", Password});
  options.Env = {"LD_PRELOAD=" VELMO_FAULT_SHIM,
                 "VELMO_FAULT_DIR=" + scene.Dir.Path.string(),
                 "VELMO_FAULT_AT=" + std::to_string(setup.FailAt),
                 "VELMO_FAULT_ERRNO=" + std::to_string(setup.Error),
                 "VELMO_FAULT_LOG=" + log,
                 SanitizerOptions()};
  if (setup.NoTmpfile) options.Env.push_back("VELMO_FAULT_NO_TMPFILE=1");
  return options;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string RuntimeErrorLine(int code) {
  char line[32];
  std::snprintf(line, sizeof line, "Runtime error %03d at ", code);
  return line;
}

// The line is written at the cursor, wherever the screen left it, and may run on to the next
// row.
std::string Unwrapped(const std::string& screen) {
  std::string text;
  for (char c : screen)
    if (c != '\n' && c != '\r') text += c;
  return text;
}

// What the directory holds after a run that failed once its output had its name: the input
// and the new output whole.
std::string PlacedOrWhy(const Scene& scene) {
  if (ReadFile(scene.Dir / "in") != scene.Source) return "the input changed";
  if (NamesIn(scene.Dir.Path) != std::vector<std::string>{"in", "out"}) return "a stray file";
  if (ReadFile(scene.Dir / "out") != Coded(scene.Source)) return "the placed output is not whole";
  return "";
}

// What the directory holds after a run that did not succeed: the input and the user's file as
// they were, nothing else.
std::string UntouchedOrWhy(const Scene& scene, bool oldOutput) {
  if (ReadFile(scene.Dir / "in") != scene.Source) return "the input changed";
  std::vector<std::string> expected = {"in"};
  if (oldOutput) expected.push_back("out");
  std::vector<std::string> names = NamesIn(scene.Dir.Path);
  if (names != expected) {
    std::string listing;
    for (const std::string& name : names)
      listing += " " + name;
    return "the directory holds" + listing;
  }
  if (oldOutput && ReadFile(scene.Dir / "out") != OldBytes) return "the older file changed";
  return "";
}

// The ending a program's exit, its screen and its files make.
Outcome Judge(const Scene& scene, const RunSetup& setup, const ExitStatus& status,
              const std::string& screen, bool refusedOnScreen, bool placed) {
  Outcome outcome;
  if (status.TimedOut || !status.Exited) {
    outcome.Detail = "no exit by itself: " + Describe(status);
    return outcome;
  }
  int code = status.Code;
  outcome.Code = code;
  bool refusal =
      refusedOnScreen || (code == 1 && (Has(screen, CannotWrite) || Has(screen, CannotRead)));
  if (code == 0 && !refusal) {
    if (ReadFile(scene.Dir / "out") != Coded(scene.Source)) {
      outcome.Detail = "exit 0 with a wrong output";
    } else if (NamesIn(scene.Dir.Path) != std::vector<std::string>{"in", "out"}) {
      outcome.Detail = "exit 0 with a stray file";
    } else {
      outcome.End = Ending::Success;
    }
    return outcome;
  }
  // Once the output has its name a failure may leave it there, whole, or take it away again.
  std::string why = UntouchedOrWhy(scene, setup.OldOutput);
  if (placed && !why.empty() && PlacedOrWhy(scene).empty()) why = "";
  if (!why.empty()) {
    outcome.Detail = why + " (exit " + std::to_string(code) + ")";
  } else if (refusal) {
    outcome.End = Ending::Refusal;
  } else if (Has(Unwrapped(screen), RuntimeErrorLine(code)) && !Has(screen, "Zakonczono")) {
    outcome.End = Ending::RuntimeError;
  } else {
    outcome.Detail = "exit " + std::to_string(code) + " without its runtime error";
  }
  return outcome;
}

// Whole rows, blanks kept, so that a line running on to the next row reads on.
std::string GridText(const ScreenGrid& grid) {
  std::string text;
  for (int row = 1; row <= grid.Rows; ++row)
    text += grid.TextAt(1, row, grid.Columns) + "\n";
  return text;
}

// The last frame the program showed and the final screen it left behind.
std::string EverythingShown(const PtySession& session) {
  return GridText(session.LeftAltScreen()) + GridText(session.Screen());
}

// In a terminal a refused run falls through to the interactive loop; Esc ends it.
ExitStatus RunInPty(const RunOptions& options, std::string& screen, bool& refused) {
  PtySession session(options);
  auto shows = [&](int column, int row, const char* text) {
    return session.TextAt(column, row, static_cast<int>(std::strlen(text))) == text;
  };
  // The wait fails as soon as the program has ended; the exit status tells the rest.
  static_cast<void>(
      session.WaitFor([&] { return shows(7, 33, CannotWrite) || shows(7, 42, CannotRead); },
                      "a refusal", RunTimeoutMs));
  refused = !session.Ended() && (shows(7, 33, CannotWrite) || shows(7, 42, CannotRead));
  if (refused) session.SendKeys("\x1b");
  ExitStatus status = session.WaitForExit(RunTimeoutMs);
  if (status.TimedOut) {
    session.Signal(SIGKILL);
    session.WaitForExit();
  }
  screen = EverythingShown(session);
  return status;
}

bool IsCall(const std::string& line) {
  return !line.empty() && line[0] >= '0' && line[0] <= '9';
}

// The output took its name ("= link INODE out", "= rename FROM out") before the failed call.
bool PlacedBeforeFailure(const std::vector<std::string>& events) {
  bool placed = false;
  for (const std::string& line : events) {
    if (IsCall(line) && line.find(" failed") != std::string::npos) return placed;
    bool naming = line.rfind("= link ", 0) == 0 || line.rfind("= rename ", 0) == 0;
    if (naming && line.size() > 4 && line.compare(line.size() - 4, 4, " out") == 0) placed = true;
  }
  return false;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

Outcome RunOnce(const RunSetup& setup) {
  Scene scene(setup.OldOutput);
  std::string log = scene.Dir.Path.string() + ".log";  // beside the directory, not watched
  std::remove(log.c_str());
  RunOptions options = UnderShim(scene, setup, log);
  struct stat old {};
  struct stat directory {};
  bool hadOld = stat((scene.Dir / "out").c_str(), &old) == 0;
  stat(scene.Dir.Path.c_str(), &directory);
  ExitStatus status;
  std::string screen;
  bool refused = false;
  if (setup.Terminal) {
    status = RunInPty(options, screen, refused);
  } else {
    RedirectedRun run = RunRedirected(options, Redirection{}, RunTimeoutMs);
    status = run.Status;
    screen = run.Stdout;
  }
  std::vector<std::string> events = Lines(ReadFile(log));
  std::remove(log.c_str());
  Outcome outcome = Judge(scene, setup, status, screen, refused, PlacedBeforeFailure(events));
  for (const std::string& line : events)
    if (IsCall(line)) outcome.Calls.push_back(line);
  outcome.Events = events;
  outcome.OldInode = hadOld ? old.st_ino : 0;
  outcome.DirectoryInode = directory.st_ino;
  if (outcome.End == Ending::Wrong) outcome.Detail += "\n" + screen;
  return outcome;
}

// ---- The sweep: every call failed in turn -------------------------------------------------

struct SweepCase {
  bool Terminal;
  bool NoTmpfile;
  int Shard;
};
constexpr int Shards = 4;

std::string SweepName(const testing::TestParamInfo<SweepCase>& info) {
  const SweepCase& c = info.param;
  return std::string(c.Terminal ? "Pty" : "NoTerminal") + (c.NoTmpfile ? "HiddenName" : "Unnamed") +
         "Shard" + std::to_string(c.Shard);
}

class Sweep : public testing::TestWithParam<SweepCase> {};

// The calls of an undisturbed run, which must itself succeed.
std::vector<std::string> CountCalls(RunSetup setup) {
  setup.FailAt = 0;
  Outcome outcome = RunOnce(setup);
  EXPECT_EQ(outcome.End, Ending::Success) << outcome.Detail;
  return outcome.Calls;
}

std::string CallName(const std::string& line) {
  size_t space = line.find(' ');
  return space == std::string::npos ? line
                                    : line.substr(space + 1, line.find(' ', space + 1) - space - 1);
}

TEST_P(Sweep, EveryFileCallFailedInTurnEndsInOneOfThreeWays) {
  const SweepCase& c = GetParam();
  std::map<std::string, std::map<std::string, int>> tally;  // failed call -> ending -> runs
  int runs = 0;
  for (bool oldOutput : {false, true}) {
    RunSetup setup;
    setup.Terminal = c.Terminal;
    setup.NoTmpfile = c.NoTmpfile;
    setup.OldOutput = oldOutput;
    std::vector<std::string> calls = CountCalls(setup);
    ASSERT_GE(calls.size(), 20u);
    // The output is put in place by a link or a rename, both of which the sweep reaches.
    std::string all;
    for (const std::string& call : calls)
      all += CallName(call) + " ";
    EXPECT_TRUE(Has(all, c.NoTmpfile || oldOutput ? "rename" : "linkat")) << all;
    for (size_t n = 1; n <= calls.size(); ++n) {
      if (static_cast<int>(n % Shards) != c.Shard) continue;
      for (int error : {EIO, ENOSPC, EINTR}) {
        setup.FailAt = static_cast<long>(n);
        setup.Error = error;
        Outcome outcome = RunOnce(setup);
        runs++;
        std::string call = CallName(calls[n - 1]);
        tally[call][NameOf(outcome.End)]++;
        std::string what = "call " + calls[n - 1] + " failed with " + strerrorname_np(error) +
                           (oldOutput ? ", older output: " : ", new output: ") + outcome.Detail;
        EXPECT_NE(outcome.End, Ending::Wrong) << what;
        // An interrupted call is made again; a device error is never a refused access.
        if (error == EINTR) {
          EXPECT_EQ(outcome.End, Ending::Success) << what;
        }
        if (error == EIO && outcome.End == Ending::RuntimeError) {
          EXPECT_NE(outcome.Code, 5) << what;
        }
      }
    }
  }
  std::string summary = std::to_string(runs) + " runs;";
  for (const auto& [call, endings] : tally) {
    summary += " " + call + ":";
    for (const auto& [ending, count] : endings)
      summary += " " + std::to_string(count) + " " + ending;
    summary += ";";
  }
  std::printf("[ faults   ] %s\n", summary.c_str());
  RecordProperty("Summary", summary);
}

std::vector<SweepCase> SweepCases() {
  std::vector<SweepCase> cases;
  for (bool terminal : {false, true})
    for (bool noTmpfile : {false, true})
      for (int shard = 0; shard < Shards; ++shard)
        cases.push_back({terminal, noTmpfile, shard});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, Sweep, testing::ValuesIn(SweepCases()), SweepName);

// ---- Runs the test can signal ------------------------------------------------------------

// A run without a terminal: standard input /dev/null, standard output and error into a file.
struct Background {
  pid_t Pid = -1;
  std::string Log;
};

Background Launch(const RunOptions& options, const std::string& log) {
  return Background{StartDetached(options, log), log};
}

// Polls for the end; a program still running after timeoutMs is killed and counts as hung.
ExitStatus WaitEnd(pid_t pid, int timeoutMs) {
  ExitStatus status;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int raw = 0;
  while (waitpid(pid, &raw, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &raw, 0);
      status.TimedOut = true;
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return StatusOf(raw);
}

// Polls a condition every few milliseconds.
bool Within(int timeoutMs, const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Bytes the process has written so far, by its own count in /proc.
long long BytesWritten(pid_t pid) {
  std::string io = ReadFile("/proc/" + std::to_string(pid) + "/io");
  size_t at = io.find("wchar: ");
  return at == std::string::npos ? 0 : std::atoll(io.c_str() + at + 7);
}

bool HiddenNameIn(const fs::path& directory) {
  for (const std::string& name : NamesIn(directory))
    if (name.rfind(".velmo-", 0) == 0) return true;
  return false;
}

// A break ends the program at once with 255: "at once" is generous here, the box is loaded.
constexpr int BreakTimeoutMs = 5000;

void ExpectBreakEnd(PtySession& session) {
  ExitStatus status = session.WaitForExit(BreakTimeoutMs);
  ASSERT_TRUE(status.Exited) << Describe(status) << session.Diagnostics();
  EXPECT_EQ(status.Code, 255);
  EXPECT_FALSE(session.AltScreenShown());
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_FALSE(session.Mode(1003).On);
  EXPECT_TRUE(Has(GridText(session.Screen()), "^C")) << session.Diagnostics();
}

void ExpectBreakEnd(const Background& child) {
  ExitStatus status = WaitEnd(child.Pid, BreakTimeoutMs);
  ASSERT_TRUE(status.Exited) << Describe(status);
  EXPECT_EQ(status.Code, 255);
  EXPECT_TRUE(Has(ReadFile(child.Log), "^C"));
}

constexpr int BreakSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// ---- A full disk and a size limit ---------------------------------------------------------

// The bytes that do not fit fail when they are sent, at the latest when the output is closed,
// and that is before the outcome is drawn: the run's message stays, with the runtime error.
TEST(FaultsDisk, AFullDiskIsARuntimeErrorWithTheRunStillShowing) {
  for (size_t size : {1000u, 200000u})
    for (bool terminal : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + (terminal ? " bytes in the pty" : " bytes, no terminal"));
      TempDir dir;
      WriteFile(dir / "in", Pattern(size));
      RunOptions options = Velmo({"+c", dir / "in", "/dev/full", Password});
      std::string screen;
      ExitStatus status;
      if (terminal) {
        PtySession session(options);
        status = session.WaitForExit(RunTimeoutMs);
        // Written once, after the hand-back: the final screen left on the normal screen.
        screen = GridText(session.Screen());
        EXPECT_TRUE(Has(screen, "Kodowanie...         ")) << screen;
      } else {
        RedirectedRun run = RunRedirected(options, Redirection{}, RunTimeoutMs);
        status = run.Status;
        screen = run.Stdout;
        EXPECT_TRUE(Has(screen, "Kodowanie..."));
      }
      ASSERT_TRUE(status.Exited) << Describe(status);
      EXPECT_EQ(status.Code, 101);
      EXPECT_TRUE(Has(Unwrapped(screen), RuntimeErrorLine(101))) << screen;
      EXPECT_FALSE(Has(screen, "Zakonczono"));
    }
}

// A limit on the size of the program's files (ulimit -f) fails the write like a full disk; the
// older file stays and the unfinished output goes, under either kind of name.
TEST(FaultsDisk, AFileSizeLimitLeavesTheOlderFileAndNoStrayFile) {
  for (bool noTmpfile : {false, true})
    for (bool terminal : {false, true}) {
      SCOPED_TRACE(std::string(noTmpfile ? "hidden name" : "unnamed") +
                   (terminal ? ", pty" : ", no terminal"));
      RunSetup setup;
      setup.NoTmpfile = noTmpfile;
      setup.OldOutput = true;
      Scene scene(true);
      std::string log = scene.Dir.Path.string() + ".log";
      RunOptions options = UnderShim(scene, setup, log);
      options.Program = "/bin/sh";
      options.Args.insert(options.Args.begin(),
                          {"-c", "ulimit -f 1 && exec \"$0\" \"$@\"", ProgramPath()});
      ExitStatus status;
      std::string screen;
      if (terminal) {
        PtySession session(options);
        status = session.WaitForExit(RunTimeoutMs);
        screen = GridText(session.LeftAltScreen());
      } else {
        RedirectedRun run = RunRedirected(options, Redirection{}, RunTimeoutMs);
        status = run.Status;
        screen = run.Stdout;
      }
      std::remove(log.c_str());
      ASSERT_TRUE(status.Exited) << Describe(status);
      EXPECT_EQ(status.Code, 101);
      EXPECT_TRUE(Has(Unwrapped(screen), RuntimeErrorLine(101))) << screen;
      EXPECT_EQ(UntouchedOrWhy(scene, true), "");
    }
}

// ---- Named pipes --------------------------------------------------------------------------

// Without a reader the pipe is refused like any output that cannot be created, at once.
TEST(FaultsPipe, AnOutputPipeWithoutAReaderIsRefused) {
  TempDir dir;
  WriteFile(dir / "in", Pattern(1000));
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  RunOptions options = Velmo({"+c", dir / "in", dir / "pipe", Password});
  RedirectedRun run = RunRedirected(options, Redirection{}, RunTimeoutMs);
  ASSERT_TRUE(run.Status.Exited) << Describe(run.Status);
  EXPECT_EQ(run.Status.Code, 1);
  EXPECT_TRUE(Has(run.Stdout, CannotWrite)) << run.Stdout;

  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(7, 33, CannotWrite));
  EXPECT_EQ(session.TextAt(7, 42, 21), "Kodowanie...         ");
  session.SendKeys("\x1b");
  ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.Exited && status.Code == 1) << Describe(status);
}

// A reader that takes nothing: the run waits in write() once the pipe is full, and the first
// break signal ends it there at once.
TEST(FaultsPipe, ABreakEndsARunStalledOnAPipeAtOnce) {
  for (bool terminal : {false, true})
    for (int signal : BreakSignals) {
      SCOPED_TRACE(std::to_string(signal) + (terminal ? " in the pty" : " without a terminal"));
      TempDir dir;
      WriteFile(dir / "in", Pattern(1 << 20));
      std::string pipe = dir / "pipe";
      ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
      int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
      int capacity = fcntl(reader, F_GETPIPE_SZ);
      auto full = [&] {
        int waiting = 0;
        return ioctl(reader, FIONREAD, &waiting) == 0 && waiting >= capacity;
      };
      RunOptions options = Velmo({"+c", dir / "in", pipe, Password});
      if (terminal) {
        PtySession session(options);
        ASSERT_TRUE(session.WaitFor(full, "the pipe full"));
        session.Signal(signal);
        ExpectBreakEnd(session);
      } else {
        Background child = Launch(options, dir.Path.string() + ".log");
        ASSERT_GT(child.Pid, 0);
        EXPECT_TRUE(Within(RunTimeoutMs, full));
        kill(child.Pid, signal);
        ExpectBreakEnd(child);
        std::remove(child.Log.c_str());
      }
      close(reader);
    }
}

// ---- Breaks in the middle of a run --------------------------------------------------------

// Every break signal, another signal that ends the program, a kill and (in the terminal) Esc,
// while a huge run writes over an older file: that file keeps its bytes and nothing else is
// left, under either kind of name (the kill aside, which only an unnamed output survives
// without a trace).
TEST(FaultsBreak, AnEndMidRunLeavesTheOlderFileAndNoStrayFile) {
  constexpr int Esc = 0;
  std::vector<int> ends(std::begin(BreakSignals), std::end(BreakSignals));
  ends.push_back(SIGKILL);
  ends.push_back(SIGUSR1);  // one of the other signals that end a program
  ends.push_back(Esc);
  for (bool noTmpfile : {false, true})
    for (bool terminal : {false, true})
      for (int end : ends) {
        if ((end == SIGKILL && noTmpfile) || (end == Esc && !terminal)) continue;
        SCOPED_TRACE(std::string(noTmpfile ? "hidden name, " : "unnamed, ") +
                     (terminal ? "pty, " : "no terminal, ") +
                     (end == Esc ? "Esc" : "signal " + std::to_string(end)));
        TempDir dir;
        SparseFile(dir / "big", 5LL << 30);
        WriteFile(dir / "out", OldBytes);
        RunOptions options = Velmo({"+c", dir / "big", dir / "out", Password});
        if (noTmpfile) {
          options.Env = {"LD_PRELOAD=" VELMO_FAULT_SHIM, "VELMO_FAULT_DIR=" + dir.Path.string(),
                         "VELMO_FAULT_NO_TMPFILE=1", SanitizerOptions()};
        }
        if (terminal) {
          PtySession session(options);
          ASSERT_TRUE(WaitForProgress(session));
          EXPECT_EQ(HiddenNameIn(dir.Path), noTmpfile);
          if (end == Esc) {
            session.SendKeys("\x1b");
            ExitStatus status = session.WaitForExit();
            EXPECT_TRUE(status.Exited && status.Code == 1) << Describe(status);
          } else if (end == SIGKILL || end == SIGUSR1) {
            session.Signal(end);
            ExitStatus status = session.WaitForExit();
            EXPECT_TRUE(status.Signaled && status.Signal == end) << Describe(status);
          } else {
            session.Signal(end);
            ExpectBreakEnd(session);
          }
        } else {
          Background child = Launch(options, dir.Path.string() + ".log");
          ASSERT_GT(child.Pid, 0);
          EXPECT_TRUE(Within(RunTimeoutMs, [&] { return BytesWritten(child.Pid) > (4 << 20); }));
          EXPECT_EQ(HiddenNameIn(dir.Path), noTmpfile);
          kill(child.Pid, end);
          if (end == SIGKILL || end == SIGUSR1) {
            ExitStatus status = WaitEnd(child.Pid, BreakTimeoutMs);
            EXPECT_TRUE(status.Signaled && status.Signal == end) << Describe(status);
          } else {
            ExpectBreakEnd(child);
          }
          std::remove(child.Log.c_str());
        }
        EXPECT_EQ(ReadFile(dir / "out"), OldBytes);
        EXPECT_EQ(NamesIn(dir.Path), (std::vector<std::string>{"big", "out"}));
      }
}

// ---- Where the older file cannot be kept safe --------------------------------------------

// A directory that takes no new file, with a writable older file in it: that file could only
// be emptied and written in place, so the run is refused before anything is written, with the
// reason on standard error. Esc, a break signal and a full disk at any of the run's file calls
// all leave it byte for byte.
TEST(FaultsReadOnlyDirectory, TheOlderFileKeepsEveryByteWhateverEndsTheRun) {
  Scene scene(true);
  Immutable directory(scene.Dir.Path.string());
  if (!directory.Held()) GTEST_SKIP() << "no immutable flag here";
  RunOptions options = Velmo({"+c", scene.Dir / "in", scene.Dir / "out", Password});
  for (int end : {0, SIGTERM}) {
    SCOPED_TRACE(end == 0 ? "Esc" : "SIGTERM");
    PtySession session(options);
    ASSERT_TRUE(session.WaitForText(7, 33, CannotWrite));
    if (end == 0) {
      session.SendKeys("\x1b");
      ExitStatus status = session.WaitForExit();
      // A refused command-line run ended by the user is no success.
      EXPECT_TRUE(status.Exited && status.Code == 1) << Describe(status);
    } else {
      session.Signal(end);
      ExpectBreakEnd(session);
    }
    EXPECT_EQ(UntouchedOrWhy(scene, true), "");
  }
  RunSetup setup;
  setup.OldOutput = true;
  std::string log = scene.Dir.Path.string() + ".log";
  RedirectedRun counted = RunRedirected(UnderShim(scene, setup, log), Redirection{}, RunTimeoutMs);
  EXPECT_EQ(counted.Status.Code, 1);
  EXPECT_TRUE(Has(counted.Stderr, "no file can be created in its directory")) << counted.Stderr;
  size_t calls = 0;
  for (const std::string& line : Lines(ReadFile(log)))
    calls += IsCall(line) ? 1 : 0;
  std::remove(log.c_str());
  ASSERT_GE(calls, 10u);
  setup.Error = ENOSPC;
  for (size_t n = 1; n <= calls; ++n) {
    setup.FailAt = static_cast<long>(n);
    RedirectedRun run = RunRedirected(UnderShim(scene, setup, log), Redirection{}, RunTimeoutMs);
    std::remove(log.c_str());
    ASSERT_TRUE(run.Status.Exited) << Describe(run.Status);
    EXPECT_NE(run.Status.Code, 0) << "call " << n;
    EXPECT_EQ(UntouchedOrWhy(scene, true), "") << "call " << n;
  }
}

// A dangling link as the output: its target is written unnamed in the target's directory and
// named only at the end, so a break leaves the link dangling and nothing else; a complete run
// creates the target and keeps the link.
TEST(FaultsBreak, ABreakLeavesADanglingLinkDangling) {
  TempDir dir;
  SparseFile(dir / "big", 5LL << 30);
  std::filesystem::create_symlink("target", dir / "out");
  Background child =
      Launch(Velmo({"+c", dir / "big", dir / "out", Password}), dir.Path.string() + ".log");
  ASSERT_GT(child.Pid, 0);
  EXPECT_TRUE(Within(RunTimeoutMs, [&] { return BytesWritten(child.Pid) > (4 << 20); }));
  kill(child.Pid, SIGTERM);
  ExpectBreakEnd(child);
  std::remove(child.Log.c_str());
  EXPECT_EQ(NamesIn(dir.Path), (std::vector<std::string>{"big", "out"}));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "out"));

  WriteFile(dir / "in", Pattern(1000));
  RedirectedRun run =
      RunRedirected(Velmo({"+c", dir / "in", dir / "out", Password}), Redirection{}, RunTimeoutMs);
  EXPECT_EQ(run.Status.Code, 0) << run.Stderr;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "out"));
  EXPECT_EQ(ReadFile(dir / "target"), Coded(Pattern(1000)));
}

// ---- Durable before done ------------------------------------------------------------------

// The disk as the shim's log tells it, to be cut off by a power loss after any line. A file
// keeps on the disk the bytes written before its latest sync; the names are either all those
// made so far or only those made before the directory's latest sync (a file system may keep
// either).
struct DiskFile {
  long long Size = 0;
  long long Synced = 0;
  bool Written = false;
};

struct Disk {
  unsigned long Directory = 0;
  std::map<unsigned long, DiskFile> Files;
  std::map<std::string, unsigned long> Made;
  std::map<std::string, unsigned long> Lasting;
  bool Said = false;  // the run said it was done: its message shown, or exit code 0
};

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

void Sync(Disk& disk, unsigned long inode) {
  if (inode == disk.Directory) {
    disk.Lasting = disk.Made;
    return;
  }
  disk.Files[inode].Synced = disk.Files[inode].Size;
}

void Apply(Disk& disk, const std::string& line) {
  std::vector<std::string> w = Words(line);
  if (w.size() < 2 || w[0] != "=") return;
  auto inode = [&](size_t i) { return std::stoul(w.at(i)); };
  if (w[1] == "open") {
    disk.Files[inode(3)] = DiskFile{};
    if (w[2] != ".") disk.Made[w[2]] = inode(3);
  } else if (w[1] == "write") {
    disk.Files[inode(2)].Size += std::stoll(w.at(3));
    disk.Files[inode(2)].Written = true;
  } else if (w[1] == "truncate") {
    DiskFile& file = disk.Files[inode(2)];
    file.Size = std::stoll(w.at(3));
    file.Synced = std::min(file.Synced, file.Size);
    file.Written = true;
  } else if (w[1] == "sync") {
    Sync(disk, inode(2));
  } else if (w[1] == "syncfs") {
    for (auto& [number, file] : disk.Files)
      file.Synced = file.Size;
    disk.Lasting = disk.Made;
  } else if (w[1] == "link") {
    disk.Made[w.at(3)] = inode(2);
  } else if (w[1] == "rename") {
    disk.Made[w.at(3)] = disk.Made[w[2]];
    disk.Made.erase(w[2]);
  } else if (w[1] == "unlink") {
    disk.Made.erase(w[2]);
  } else if (w[1] == "say" || (w[1] == "exit" && w.at(2) == "0")) {
    disk.Said = true;
  }
}

// What a power loss now leaves under the output's name, by one view of the names: "" when it is
// the older file whole (before the run said it was done) or the new output whole.
std::string AfterPowerLoss(const Disk& disk, const std::map<std::string, unsigned long>& names,
                           unsigned long old, long long newSize) {
  auto entry = names.find("out");
  if (entry == names.end()) {
    if (disk.Said) return "no output, though the run said it was done";
    return old != 0 ? "the older file lost" : "";
  }
  auto file = disk.Files.find(entry->second);
  if (entry->second == old) {
    if (disk.Said) return "the older file, though the run said it was done";
    return file != disk.Files.end() && file->second.Written ? "the older file written in place"
                                                            : "";
  }
  if (file == disk.Files.end() || file->second.Synced != newSize || file->second.Size != newSize)
    return "the new output under the name, not whole on the disk";
  return "";
}

struct DurableCase {
  const char* What;
  RunSetup Setup;
};

std::vector<DurableCase> DurableCases() {
  std::vector<DurableCase> cases;
  for (bool terminal : {false, true})
    for (bool noTmpfile : {false, true})
      for (bool oldOutput : {false, true}) {
        RunSetup setup;
        setup.Terminal = terminal;
        setup.NoTmpfile = noTmpfile;
        setup.OldOutput = oldOutput;
        const char* names[] = {"unnamed, new", "unnamed, older", "hidden name, new",
                               "hidden name, older"};
        cases.push_back({names[noTmpfile * 2 + oldOutput], setup});
      }
  return cases;
}

long long CodedSize() {
  return static_cast<long long>(InputSize) + 3;
}

// The lines of the log at which the run named its output, synced what, and said it was done.
struct Order {
  size_t LastWrite = 0, DataSync = 0, Naming = 0, NameSync = 0, Said = 0;
};

Order OrderOf(const Outcome& run) {
  Disk disk;
  disk.Directory = run.DirectoryInode;
  for (const std::string& line : run.Events)
    Apply(disk, line);
  unsigned long output = disk.Made.at("out");
  std::string inode = std::to_string(output);
  std::string directory = std::to_string(run.DirectoryInode);
  Order order;
  for (size_t i = 1; i <= run.Events.size(); ++i) {
    std::vector<std::string> w = Words(run.Events[i - 1]);
    if (w.size() < 2 || w[0] != "=") continue;
    bool named = (w[1] == "link" || w[1] == "rename") && w.back() == "out";
    if (w[1] == "write" && w[2] == inode) order.LastWrite = i;
    if (w[1] == "sync" && w[2] == inode) order.DataSync = i;
    if (named) order.Naming = i;
    if (w[1] == "sync" && w[2] == directory && order.Naming != 0) order.NameSync = i;
    if ((w[1] == "say" || w[1] == "exit") && order.Said == 0) order.Said = i;
  }
  return order;
}

std::string Listing(const Outcome& run) {
  std::string text;
  for (const std::string& line : run.Events)
    text += line + "\n";
  return text;
}

// The output's every byte is synced before the call that names it, its directory after that,
// and only then does the run say it is done.
TEST(Durable, TheBytesReachTheDiskBeforeTheNameAndTheNameBeforeDone) {
  for (const DurableCase& c : DurableCases()) {
    SCOPED_TRACE(std::string(c.What) + (c.Setup.Terminal ? ", pty" : ", no terminal"));
    Outcome run = RunOnce(c.Setup);
    ASSERT_EQ(run.End, Ending::Success) << run.Detail;
    Order order = OrderOf(run);
    EXPECT_GT(order.LastWrite, 0u) << Listing(run);
    EXPECT_GT(order.DataSync, order.LastWrite) << Listing(run);
    EXPECT_GT(order.Naming, order.DataSync) << Listing(run);
    EXPECT_GT(order.NameSync, order.Naming) << Listing(run);
    EXPECT_GT(order.Said, order.NameSync) << Listing(run);
  }
}

// A power loss after any line of a recorded run leaves the older file whole or the new output
// whole under the name, and the new one once the run has said it is done.
TEST(Durable, APowerLossAtAnyStepLeavesOneWholeFile) {
  for (const DurableCase& c : DurableCases()) {
    SCOPED_TRACE(std::string(c.What) + (c.Setup.Terminal ? ", pty" : ", no terminal"));
    Outcome run = RunOnce(c.Setup);
    ASSERT_EQ(run.End, Ending::Success) << run.Detail;
    Disk disk;
    disk.Directory = run.DirectoryInode;
    if (run.OldInode != 0) disk.Made["out"] = disk.Lasting["out"] = run.OldInode;
    for (size_t i = 0; i < run.Events.size(); ++i) {
      Apply(disk, run.Events[i]);
      for (const auto* names : {&disk.Made, &disk.Lasting}) {
        std::string why = AfterPowerLoss(disk, *names, run.OldInode, CodedSize());
        ASSERT_EQ(why, "") << "after line " << i + 1 << " (" << run.Events[i] << "), names "
                           << (names == &disk.Made ? "as made" : "as last synced") << "\n"
                           << Listing(run);
      }
    }
    EXPECT_TRUE(disk.Said) << Listing(run);
  }
}

// Standard output as "-" that is a regular file: its every byte is synced before the run ends
// with exit code 0.
TEST(Durable, StandardOutputAsARegularFileIsSyncedBeforeDone) {
  Scene scene(false);
  std::string log = scene.Dir.Path.string() + ".log";
  RunOptions options = UnderShim(scene, RunSetup{}, log);
  options.Args[2] = "-";
  options.Program = "/bin/sh";
  options.Args.insert(options.Args.begin(),
                      {"-c", "exec \"$0\" \"$@\" > \"$VELMO_OUT\"", ProgramPath()});
  options.Env.push_back("VELMO_OUT=" + scene.Dir / "out");
  RedirectedRun run = RunRedirected(options, Redirection{}, RunTimeoutMs);
  std::vector<std::string> events = Lines(ReadFile(log));
  std::remove(log.c_str());
  ASSERT_EQ(run.Status.Code, 0) << run.Stderr;
  EXPECT_EQ(ReadFile(scene.Dir / "out"), Coded(scene.Source));
  struct stat info {};
  ASSERT_EQ(stat((scene.Dir / "out").c_str(), &info), 0);
  std::string inode = std::to_string(info.st_ino);
  size_t lastWrite = 0, sync = 0, exit = 0;
  for (size_t i = 1; i <= events.size(); ++i) {
    std::vector<std::string> w = Words(events[i - 1]);
    if (w.size() < 3 || w[0] != "=") continue;
    if (w[1] == "write" && w[2] == inode) lastWrite = i;
    if (w[1] == "sync" && w[2] == inode) sync = i;
    if (w[1] == "exit") exit = i;
  }
  std::string listing;
  for (const std::string& line : events)
    listing += line + "\n";
  EXPECT_GT(lastWrite, 0u) << listing;
  EXPECT_GT(sync, lastWrite) << listing;
  EXPECT_GT(exit, sync) << listing;
}

// A sync that fails is a write fault: the runtime error of a write, the older file kept.
TEST(Durable, AFailingSyncIsAWriteFaultThatKeepsTheOlderFile) {
  for (bool noTmpfile : {false, true}) {
    SCOPED_TRACE(noTmpfile ? "hidden name" : "unnamed");
    RunSetup setup;
    setup.NoTmpfile = noTmpfile;
    setup.OldOutput = true;
    std::vector<std::string> calls = CountCalls(setup);
    for (size_t n = 1; n <= calls.size() && setup.FailAt == 0; ++n)
      if (CallName(calls[n - 1]) == "fsync") setup.FailAt = static_cast<long>(n);
    ASSERT_NE(setup.FailAt, 0) << "no sync";
    Outcome outcome = RunOnce(setup);
    EXPECT_EQ(outcome.End, Ending::RuntimeError) << outcome.Detail;
    EXPECT_EQ(outcome.Code, ErrorWriteFault);
  }
}

// ---- Around the files ----------------------------------------------------------------------

// A break that comes once the output has its name leaves it there, whole, and the line on
// standard error says so; the exit code stays the break's.
TEST(AroundTheFiles, ABreakAfterTheNameSaysTheOutputWasWrittenWhole) {
  int n = 0;
  for (bool noTmpfile : {false, true})
    for (bool oldOutput : {false, true}) {
      int signal = BreakSignals[n++ % 4];
      SCOPED_TRACE(std::string(noTmpfile ? "hidden name" : "unnamed") +
                   (oldOutput ? ", older output, signal " : ", new output, signal ") +
                   std::to_string(signal));
      RunSetup setup;
      setup.NoTmpfile = noTmpfile;
      Scene scene(oldOutput);
      std::string log = scene.Dir.Path.string() + ".log";
      RunOptions options = UnderShim(scene, setup, log);
      options.Env.push_back("VELMO_FAULT_SIGNAL_ON_NAME=out:" + std::to_string(signal));
      RedirectedRun run = RunRedirected(options, Redirection{}, RunTimeoutMs);
      std::remove(log.c_str());
      ASSERT_TRUE(run.Status.Exited) << Describe(run.Status);
      EXPECT_EQ(run.Status.Code, 255);
      EXPECT_EQ(run.Stderr,
                "velmo: '" + scene.Dir / "out" + "' was written whole before the break\n");
      EXPECT_EQ(ReadFile(scene.Dir / "out"), Coded(scene.Source));
      EXPECT_EQ(NamesIn(scene.Dir.Path), (std::vector<std::string>{"in", "out"}));
    }
}

// An unnamed output gets its name only at the end: a directory with no room for one more name
// (the probe of that room fails with ENOSPC) refuses the run before a byte is coded, the older
// file untouched and nothing left behind. On tmpfs a name takes no room and nothing is probed.
TEST(AroundTheFiles, NoRoomForANewNameIsRefusedBeforeTheRun) {
  for (bool oldOutput : {false, true}) {
    SCOPED_TRACE(oldOutput ? "older output" : "new output");
    RunSetup setup;
    setup.OldOutput = oldOutput;
    std::vector<std::string> calls = CountCalls(setup);
    auto probe = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
      return CallName(call) == "symlinkat";
    });
    if (probe == calls.end()) GTEST_SKIP() << "names take no room here (tmpfs)";
    setup.FailAt = std::atol(probe->c_str());
    setup.Error = ENOSPC;
    Outcome outcome = RunOnce(setup);
    EXPECT_EQ(outcome.End, Ending::Refusal) << outcome.Detail;
    for (const std::string& line : outcome.Events)
      EXPECT_EQ(line.rfind("= write", 0), std::string::npos) << Listing(outcome);
  }
}

// Where the file system has no unnamed files, the unfinished output under its hidden name is
// readable by its owner alone, whatever the older file allows; the older file's bits come with
// the name.
TEST(AroundTheFiles, TheUnfinishedOutputIsReadableByItsOwnerAlone) {
  TempDir dir;
  SparseFile(dir / "big", 5LL << 30);
  WriteFile(dir / "out", OldBytes);
  chmod((dir / "out").c_str(), 0644);
  RunOptions options = Velmo({"+c", dir / "big", dir / "out", Password});
  options.Env = {"LD_PRELOAD=" VELMO_FAULT_SHIM, "VELMO_FAULT_DIR=" + dir.Path.string(),
                 "VELMO_FAULT_NO_TMPFILE=1", SanitizerOptions()};
  Background child = Launch(options, dir.Path.string() + ".log");
  ASSERT_GT(child.Pid, 0);
  EXPECT_TRUE(Within(RunTimeoutMs, [&] { return BytesWritten(child.Pid) > (4 << 20); }));
  std::string hidden;
  for (const std::string& name : NamesIn(dir.Path))
    if (name.rfind(".velmo-", 0) == 0) hidden = name;
  struct stat info {};
  ASSERT_EQ(stat((dir / hidden).c_str(), &info), 0) << "no hidden output";
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  kill(child.Pid, SIGTERM);
  ExpectBreakEnd(child);
  std::remove(child.Log.c_str());

  WriteFile(dir / "in", Pattern(1000));
  chmod((dir / "out").c_str(), 0604);
  RedirectedRun run =
      RunRedirected(Velmo({"+c", dir / "in", dir / "out", Password}), Redirection{}, RunTimeoutMs);
  EXPECT_EQ(run.Status.Code, 0) << run.Stderr;
  ASSERT_EQ(stat((dir / "out").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
}

}  // namespace
