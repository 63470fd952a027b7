// SPDX-License-Identifier: MIT
// Faults from outside: every file call of a coding run made to fail in turn (through the
// preloaded shim), a full disk, a file size limit, named pipes without a reader or with one that
// stalls, and break signals in the middle of a run. Each run must end in one of three ways: the
// complete, byte-exact output and exit 0; a refusal with its message; or the runtime error with
// the user's file of the output's name as it was and no stray file. Never a wrong output shown
// as a success, never a hang.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "device/files.h"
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
  std::vector<std::string> Calls;  // "N name", as the shim logged them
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
              const std::string& screen, bool refusedOnScreen) {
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
  std::string why = UntouchedOrWhy(scene, setup.OldOutput);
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
  Outcome outcome = Judge(scene, setup, status, screen, refused);
  outcome.Calls = Lines(ReadFile(log));
  std::remove(log.c_str());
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
  return space == std::string::npos ? line : line.substr(space + 1);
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
  size_t calls = Lines(ReadFile(log)).size();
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

}  // namespace
