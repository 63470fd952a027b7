// SPDX-License-Identifier: MIT
// Every end of a session and what a script reads from it: the exit code and the one line on
// standard error. A session started with the four words ends with 0 only when its last run
// completed; one started without words ends with 0.
#include <functional>
#include <string>

#include "coding_e2e.h"

namespace {

using namespace e2e;

struct Ended {
  ExitStatus Status;
  std::string Line;  // the last line on standard error, "" for none
};

// In a terminal standard error is the terminal: the line is the last one written.
std::string LastLineOf(const std::string& output) {
  std::string text = output;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  size_t start = text.rfind('\n');
  std::string line = start == std::string::npos ? text : text.substr(start + 1);
  return line.rfind("velmo: ", 0) == 0 ? line : "";
}

std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

// The line, or (with a tail) a line that starts with it, ends with the tail and holds one word
// between them: a number that differs from run to run.
bool LineIs(const std::string& line, const std::string& expected, const std::string& tail) {
  if (tail.empty()) return line == expected;
  if (line.size() < expected.size() + tail.size()) return false;
  std::string middle = line.substr(expected.size(), line.size() - expected.size() - tail.size());
  return line.rfind(expected, 0) == 0 && line.substr(line.size() - tail.size()) == tail &&
         !middle.empty() && middle.find(' ') == std::string::npos;
}

// Keys or a click once the run (or the loop) is under way, then the end.
Ended InTerminal(const RunOptions& options, const std::function<void(PtySession&)>& act) {
  PtySession session(options);
  act(session);
  Ended ended;
  ended.Status = session.WaitForExit(60000);
  ended.Line = LastLineOf(session.Output());
  return ended;
}

Ended WithoutTerminal(const RunOptions& options) {
  RedirectedRun run = RunRedirected(options, Redirection{}, 60000);
  return {run.Status, WithoutLineEnd(run.Stderr)};
}

void Nothing(PtySession&) {}

void EscDuringTheRun(PtySession& session) {
  ASSERT_TRUE(WaitForProgress(session));
  session.SendKeys("\x1b");
}

void CloseDuringTheRun(PtySession& session) {
  ASSERT_TRUE(WaitForProgress(session));
  session.SendMouse(MouseAction::Press, MouseButton::Left, 79, 7);
}

void EscOnTheMainScreen(PtySession& session) {
  ASSERT_TRUE(session.WaitForText(31, 10, "Nazwa: "));
  session.SendKeys("\x1b");
}

// Refused (already coded), then turned to decoding with Alt+K and started again with Alt+S.
void DecodeAfterTheRefusal(PtySession& session) {
  ASSERT_TRUE(WaitForStatus(session, AlreadyCoded));
  session.SendKeys("\x1bk");
  ASSERT_TRUE(session.WaitForInputRead());
  session.Pause(400);  // the toggle's wait
  session.SendKeys("\x1bs");
}

// A run refused in an interactive session (the default input is no file here), then Esc.
void RefusedThenEsc(PtySession& session) {
  ASSERT_TRUE(session.WaitForText(7, 29, "C:\\Autoexec.bat"));
  session.SendKeys("\x1bs");
  ASSERT_TRUE(WaitForStatus(session, CannotRead));
  session.SendKeys("\x1b");
}

TEST(CommandLineEnds, EveryEndHasItsExitCodeAndLine) {
  TempDir dir;
  WriteFile(dir / "in", Pattern(1000));
  WriteFile(dir / "coded", "ZRB" + Pattern(50));
  SparseFile(dir / "big", 1LL << 30);
  const std::string big = dir / "big";
  const std::string out = dir / "out";
  struct Case {
    const char* End;
    std::function<Ended()> Run;
    int Code;
    std::string Line;
    std::string Tail = "";  // after a number that differs from run to run
  };
  const Case cases[] = {
      {"completed in a terminal",
       [&] {
         return InTerminal(Velmo({"+c", dir / "in", out, "pw"}), Nothing);
       },
       0, ""},
      {"completed without a terminal",
       [&] {
         return WithoutTerminal(Velmo({"+c", dir / "in", out, "pw"}));
       },
       0, ""},
      {"cancelled with Esc",
       [&] {
         return InTerminal(Velmo({"+c", big, out, "pw"}), EscDuringTheRun);
       },
       1, "velmo: cancelled with Esc; '" + out + "' was not written"},
      {"stopped with Close",
       [&] {
         return InTerminal(Velmo({"+c", big, out, "pw"}), CloseDuringTheRun);
       },
       1, "velmo: stopped with Close; '" + out + "' holds ",
       " of " + std::to_string((1LL << 30) + 3) + " bytes"},
      {"refused in a terminal, then Esc",
       [&] {
         return InTerminal(Velmo({"+c", dir / "coded", out, "pw"}), EscOnTheMainScreen);
       },
       1, "velmo: '" + dir / "coded" + "' is already coded"},
      {"refused, then a run that completed",
       [&] {
         return InTerminal(Velmo({"+c", dir / "coded", dir / "decoded", "pw"}),
                           DecodeAfterTheRefusal);
       },
       0, ""},
      {"refused without a terminal",
       [&] {
         return WithoutTerminal(Velmo({"+c", dir / "missing", out, "pw"}));
       },
       1, "velmo: cannot read '" + dir / "missing" + "': No such file or directory"},
      {"interactive, Esc", [&] { return InTerminal(Velmo({}), EscOnTheMainScreen); }, 0, ""},
      {"interactive, a refused run, then Esc",
       [&] { return InTerminal(Velmo({}), RefusedThenEsc); }, 0, ""},
      {"a runtime error",
       [&] {
         return WithoutTerminal(Velmo({"+c", dir / "in", "/dev/full", "pw"}));
       },
       101, "velmo: cannot write '/dev/full': No space left on device (Runtime error 101 at ", ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.End);
    fs::remove(out);
    Ended ended = c.Run();
    ASSERT_TRUE(ended.Status.Exited) << Describe(ended.Status);
    EXPECT_EQ(ended.Status.Code, c.Code);
    EXPECT_TRUE(LineIs(ended.Line, c.Line, c.Tail)) << "'" << ended.Line << "'";
  }
  // The run after the refusal decoded the whole input.
  EXPECT_TRUE(fs::exists(dir / "decoded"));
  EXPECT_EQ(ReadFile(dir / "decoded").size(), 50u);
}

}  // namespace
