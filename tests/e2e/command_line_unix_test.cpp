// SPDX-License-Identifier: MIT
// The command line as Unix tools behave: --help and --version, an exit code for every end, a
// terminal that cannot show the screen (TERM=dumb), the final screen as plain text and the
// line on standard error that says why a run failed.
#include <chrono>
#include <csignal>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "coding_e2e.h"

namespace {

using namespace e2e;

// What --help must tell about this program, not the DOS one: the four words, the dash for the
// standard streams and the password, the options, the exit codes and the manual.
constexpr char UsageStart[] = "Usage: velmo {+c|-c} INPUT OUTPUT PASSWORD\n";
constexpr const char* UsageNames[] = {
    "- is standard input, or standard output",
    "PASSWORD           - reads it instead",
    "--reset-terminal",
    "--version",
    "\n  0  ",
    "\n  1  ",
    "\n  2  ",
    "\n  255  ",
    "man velmo\n",
};
constexpr char WrongCommandLine[] =
    "velmo: expected 4 words (+c|-c INPUT OUTPUT PASSWORD); see velmo --help\n";
constexpr char VersionText[] = "velmo 0.1\n";
constexpr char MouseError[] = "Error: Can't load Mouse Driver !!!";

// What a pty's output processing makes of the program's line ends.
std::string OnTerminal(const std::string& text) {
  std::string shown;
  for (char c : text)
    shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
}

bool HasEscape(const std::string& bytes) {
  return bytes.find('\x1b') != std::string::npos;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// "Runtime error 101 at XXXX:XXXX." with upper-case hexadecimal digits, "" when there is none.
std::string RuntimeErrorIn(const std::string& text) {
  const std::string head = "Runtime error 101 at ";
  size_t start = text.find(head);
  if (start == std::string::npos || text.size() < start + head.size() + 10) return "";
  std::string location = text.substr(start + head.size(), 10);
  for (size_t i = 0; i < location.size(); ++i) {
    char c = location[i];
    bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (i == 4 ? c != ':' : i == 9 ? c != '.' : !hex) return "";
  }
  return head + location;
}

// The usage as --help prints it, line ends as "\n": Velmo's own, not the exit screen's.
testing::AssertionResult IsUsage(const std::string& text) {
  if (text.rfind(UsageStart, 0) != 0) return testing::AssertionFailure() << text;
  for (const char* name : UsageNames)
    if (text.find(name) == std::string::npos)
      return testing::AssertionFailure() << "no '" << name << "' in\n" << text;
  if (text.find("velmo.exe") != std::string::npos) return testing::AssertionFailure() << text;
  return testing::AssertionSuccess();
}

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

struct Answer {
  std::vector<std::string> Args;
  const char* Text;  // nullptr: the usage
};
const Answer Answers[] = {{{"--help"}, nullptr}, {{"-h"}, nullptr}, {{"--version"}, VersionText}};

TEST(CommandLineUnix, HelpAndVersionPrintPlainTextWithoutATerminal) {
  for (const Answer& answer : Answers)
    for (Redirect in : {Redirect::Pipe, Redirect::DevNull, Redirect::Terminal}) {
      SCOPED_TRACE(answer.Args[0] + ", stdin " + std::to_string(static_cast<int>(in)));
      RunOptions options;
      options.Args = answer.Args;
      Redirection how;
      how.In = in;
      RedirectedRun run = RunRedirected(options, how);
      ASSERT_TRUE(run.Status.Exited) << Describe(run.Status);
      EXPECT_EQ(run.Status.Code, 0);
      if (answer.Text) {
        EXPECT_EQ(run.Stdout, answer.Text);
      } else {
        EXPECT_TRUE(IsUsage(run.Stdout));
      }
      EXPECT_EQ(run.Stderr, "");
      EXPECT_EQ(run.Terminal, "");
    }
}

// In a terminal too: no alternate screen, no mode, no colour, only the text.
TEST(CommandLineUnix, HelpAndVersionPrintPlainTextInATerminal) {
  for (const Answer& answer : Answers) {
    SCOPED_TRACE(answer.Args[0]);
    RunOptions options;
    options.Args = answer.Args;
    PtySession session(options);
    ExitStatus status = session.WaitForExit();
    ASSERT_TRUE(status.Exited) << Describe(status) << session.Diagnostics();
    EXPECT_EQ(status.Code, 0);
    if (answer.Text) {
      EXPECT_EQ(session.Output(), OnTerminal(answer.Text));
    } else {
      EXPECT_TRUE(IsUsage(WithoutCarriageReturns(session.Output())));
    }
    EXPECT_FALSE(session.Mode(1049).EverSet);
  }
}

// Only alone: beside another word it is a wrong command line like any other.
TEST(CommandLineUnix, HelpBesideAnotherWordIsAWrongCommandLine) {
  PtySession session(Velmo({"--help", "me"}));
  ExitStatus status = session.WaitForExit();
  ASSERT_TRUE(status.Exited) << Describe(status) << session.Diagnostics();
  EXPECT_EQ(status.Code, 2);
  EXPECT_TRUE(ShowsExitScreen(session.Screen())) << session.Diagnostics();
}

// Whatever else a wrong command line shows (the mouse error without a terminal, the exit screen
// with one), standard error says what was expected.
TEST(CommandLineUnix, AWrongCommandLineSaysSoOnStandardError) {
  struct Case {
    std::vector<std::string> Args;
    Redirect Streams;
    int Code;
    const char* Stderr;
  };
  const Case cases[] = {
      {{"one"}, Redirect::Pipe, 1, WrongCommandLine},
      {{"+c", "a", "b", "pw", "more"}, Redirect::Pipe, 1, WrongCommandLine},
      {{"+c", "a", "b"}, Redirect::Terminal, 2, WrongCommandLine},
      {{"--help", "me"}, Redirect::Terminal, 2, WrongCommandLine},
      {{"+c", "a", "b", std::string(256, 'p')},
       Redirect::Pipe,
       2,
       "velmo: a word is longer than 255 characters; see velmo --help\n"},
      {{}, Redirect::Pipe, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Args.size()) + " words, terminal " +
                 std::to_string(c.Streams == Redirect::Terminal));
    RunOptions options;
    options.Args = c.Args;
    Redirection how;
    how.In = how.Out = c.Streams;
    RedirectedRun run = RunRedirected(options, how);
    ASSERT_TRUE(run.Status.Exited) << Describe(run.Status);
    EXPECT_EQ(run.Status.Code, c.Code);
    EXPECT_EQ(run.Stderr, c.Stderr);
    std::string shown = c.Streams == Redirect::Terminal ? run.Terminal : run.Stdout;
    EXPECT_NE(shown.find(c.Code == 1 ? MouseError : "Switches:"), std::string::npos) << shown;
  }
}

// The main screen is sent, and stays for its moment, before the exit screen replaces it.
TEST(CommandLineUnix, AWrongCommandLineShowsTheMainScreenFirst) {
  for (int count : {1, 3, 5}) {
    SCOPED_TRACE(std::to_string(count) + " parameters");
    RunOptions options;
    for (int i = 1; i <= count; ++i)
      options.Args.push_back("p" + std::to_string(i));
    auto started = std::chrono::steady_clock::now();
    PtySession session(options);
    ExitStatus status = session.WaitForExit();
    auto lived = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(status.Exited) << Describe(status) << session.Diagnostics();
    EXPECT_EQ(status.Code, 2);
    const std::string& output = session.Output();
    size_t mainScreen = output.find("oduj / Dekoduj");
    size_t exitScreen = output.find("Switches:");
    ASSERT_NE(mainScreen, std::string::npos) << "the main screen never reached the terminal";
    ASSERT_NE(exitScreen, std::string::npos);
    EXPECT_LT(mainScreen, exitScreen);
    EXPECT_GE(lived, std::chrono::milliseconds(300));
  }
}

// TERM=dumb: the program runs as with no terminal at all, and not one escape sequence reaches
// the terminal, whatever the parameters.
TEST(CommandLineUnix, TermDumbGetsNoEscapeSequence) {
  TempDir dir;
  WriteFile(dir / "in", Pattern(5000));
  struct Case {
    std::vector<std::string> Args;
    int Code;
    std::string Shows;
  };
  const std::vector<Case> cases = {
      {{}, 1, std::string(MouseError) + "\r\n"},
      {{"one"}, 1, std::string(MouseError) + "\r\n"},
      {{"+c", dir / "in", dir / "coded", "pw"}, 0, "Switches:"},
      {{"+c", dir / "in", dir / "out", ""}, 1, "velmo: the password is empty\r\n"},
      {{"+c", dir / "in", dir / std::string(260, 'n'), "pw"}, 2, "Switches:"},
      {{"--help"}, 0, OnTerminal(UsageStart)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Args.size()) + " parameters, ending with " +
                 std::to_string(c.Code));
    RunOptions options;
    options.Args = c.Args;
    options.Term = "dumb";
    PtySession session(options);
    ExitStatus status = session.WaitForExit(60000);
    ASSERT_TRUE(status.Exited) << Describe(status) << session.Diagnostics();
    EXPECT_EQ(status.Code, c.Code);
    EXPECT_FALSE(HasEscape(session.Output())) << session.Output();
    EXPECT_NE(session.Output().find(c.Shows), std::string::npos) << session.Output();
  }
  std::string coded = ReadFile(dir / "coded");
  EXPECT_EQ(coded.size(), 5003u);
  EXPECT_EQ(coded.substr(0, 3), "ZRB");
}

// Each end and its exit code, in one table.
TEST(CommandLineUnix, EveryEndHasItsExitCode) {
  TempDir dir;
  WriteFile(dir / "in", Pattern(100));
  WriteFile(dir / "coded", "ZRB1");
  auto withoutTerminal = [](std::vector<std::string> args) {
    return [args] {
      RunOptions options;
      options.Args = args;
      return RunRedirected(options).Status;
    };
  };
  auto inTerminal = [](std::vector<std::string> args, std::string keys, int signal) {
    return [args, keys, signal] {
      RunOptions options;
      options.Args = args;
      PtySession session(options);
      if (!keys.empty() || signal != 0) {
        EXPECT_TRUE(session.WaitForText(31, 10, "Nazwa: "));
        if (!keys.empty()) session.SendKeys(keys);
        if (signal != 0) session.Signal(signal);
      }
      return session.WaitForExit();
    };
  };
  struct Case {
    const char* End;
    std::function<ExitStatus()> Run;
    int Code;
  };
  const Case cases[] = {
      {"Esc on the main screen", inTerminal({}, "\x1b", 0), 0},
      {"a command-line run", withoutTerminal({"+c", dir / "in", dir / "out", "pw"}), 0},
      {"a command-line run in a terminal", inTerminal({"+c", dir / "in", dir / "out", "pw"}, "", 0),
       0},
      {"--help", withoutTerminal({"--help"}), 0},
      {"--version", inTerminal({"--version"}, "", 0), 0},
      {"a refused run", withoutTerminal({"+c", dir / "coded", dir / "out", "pw"}), 1},
      {"the mouse error", withoutTerminal({}), 1},
      {"the mouse error, one parameter", withoutTerminal({"+c"}), 1},
      {"three parameters", inTerminal({"+c", "a", "b"}, "", 0), 2},
      {"a word over 255 characters", inTerminal({"+c", "a", "b", std::string(256, 'p')}, "", 0), 2},
      {"a word over 255 characters, no terminal",
       withoutTerminal({"+c", "a", "b", std::string(256, 'p')}), 2},
      {"a runtime error", withoutTerminal({"+c", dir / "in", "/dev/full", "pw"}), 101},
      {"a break signal", inTerminal({}, "", SIGTERM), 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.End);
    ExitStatus status = c.Run();
    ASSERT_TRUE(status.Exited) << Describe(status);
    EXPECT_EQ(status.Code, c.Code);
  }
}

// Printed as text, the screen shows what the eye sees: a glyph in its own paper's colour (the
// grey strips behind the status line and the Info lines) is a blank, and no line ends in one.
TEST(CommandLineUnix, ThePlainFinalScreenHasNoHiddenGlyphsNorTrailingBlanks) {
  TempDir dir;
  WriteFile(dir / "in", "plain");
  RedirectedRun run = RunRedirected(Velmo({"+c", dir / "in", dir / "out", ""}));
  ASSERT_TRUE(run.Status.Exited) << Describe(run.Status);
  EXPECT_EQ(run.Status.Code, 1);
  std::vector<std::string> lines = Lines(run.Stdout);
  ASSERT_EQ(lines.size(), 50u) << run.Stdout;
  for (const std::string& line : lines)
    EXPECT_TRUE(line.empty() || line.back() != ' ') << "'" << line << "'";
  const std::string border = "\u2551";  // the group boxes' right edge
  const std::string block = "\u2588";
  auto after = [&](int row, const std::string& text) {
    const std::string& line = lines[static_cast<size_t>(row - 1)];
    size_t start = line.find(text);
    if (start == std::string::npos) return std::string("(missing) ") + line;
    start += text.size();
    return line.substr(start, line.find(border, start) - start);
  };
  for (auto [row, text] : {std::pair<int, std::string>{42, "Nie wpisano hasla."},
                           {10, "Nazwa: in"},
                           {12, "Rozmiar: 0,5 kB"}}) {
    std::string rest = after(row, text);
    EXPECT_EQ(rest, std::string(rest.size(), ' ')) << "row " << row << ": " << rest;
  }
  // A strip in another colour than its paper still shows: the white path fields.
  EXPECT_NE(after(29, dir / "in").find(block), std::string::npos) << lines[28];
}

// The fatal path's line goes to standard error as well, once the screen is printed (or, in a
// terminal, once the terminal is handed back, so that it stays on the normal screen).
TEST(CommandLineUnix, ARuntimeErrorIsNamedOnStandardError) {
  TempDir dir;
  WriteFile(dir / "in", Pattern(100));
  RedirectedRun run = RunRedirected(Velmo({"+c", dir / "in", "/dev/full", "pw"}));
  ASSERT_TRUE(run.Status.Exited) << Describe(run.Status);
  EXPECT_EQ(run.Status.Code, 101);
  // Written at the cursor, the line may wrap at the screen's edge.
  std::string unwrapped = run.Stdout;
  std::erase(unwrapped, '\n');
  std::string shown = RuntimeErrorIn(unwrapped);
  ASSERT_NE(shown, "") << run.Stdout;
  std::string reason = "velmo: cannot write '/dev/full': No space left on device (";
  EXPECT_EQ(run.Stderr, reason + shown.substr(0, shown.size() - 1) + ")\n");

  PtySession session(Velmo({"+c", dir / "in", "/dev/full", "pw"}));
  ExitStatus status = session.WaitForExit();
  ASSERT_TRUE(status.Exited) << Describe(status) << session.Diagnostics();
  EXPECT_EQ(status.Code, 101);
  const std::string& output = session.Output();
  size_t line = output.rfind(reason);
  ASSERT_NE(line, std::string::npos) << output;
  EXPECT_GT(line, output.rfind("\x1b[?1049l"));
  EXPECT_EQ(output.substr(line), reason + shown.substr(0, shown.size() - 1) + ")\r\n");
}

// An empty input ends the run before it says anything on the screen; the line says it.
TEST(CommandLineUnix, AnEmptyInputIsARefusalWithItsOwnLine) {
  TempDir dir;
  WriteFile(dir / "empty", "");
  RedirectedRun run = RunRedirected(Velmo({"+c", dir / "empty", dir / "out", "pw"}));
  ASSERT_TRUE(run.Status.Exited) << Describe(run.Status);
  EXPECT_EQ(run.Status.Code, 1);
  EXPECT_EQ(run.Stderr, "velmo: '" + dir / "empty" + "' is empty; nothing was written\n");
  EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace

namespace {

constexpr char HandBack[] =
    "\x1b[?1004l\x1b[?1006l\x1b[?1003l\x1b[?1036;1039r\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";

bool HasWord(const std::string& text, const std::string& word) {
  return std::regex_search(text, std::regex("(^|\\s)" + word + "(\\s|$)"));
}

}  // namespace

// A Velmo killed with SIGKILL leaves the terminal as it took it; --reset-terminal sends the
// bytes every ending sends, and then nothing of it is left.
TEST(CommandLineUnix, ResetTerminalGivesBackWhatAKilledVelmoLeft) {
  PtySession killed(Velmo({}));
  ASSERT_TRUE(killed.WaitForText(31, 10, "Nazwa: "));
  killed.Signal(SIGKILL);
  ExitStatus status = killed.WaitForExit();
  ASSERT_TRUE(status.Signaled) << Describe(status);
  for (int mode : {1003, 1006, 1004, 1049})
    ASSERT_TRUE(killed.Mode(mode).On) << "mode " << mode << " left on";

  RedirectedRun reset = RunRedirected(Velmo({"--reset-terminal"}));
  ASSERT_TRUE(reset.Status.Exited) << Describe(reset.Status);
  EXPECT_EQ(reset.Status.Code, 0);
  EXPECT_EQ(reset.Stderr, "");
  EXPECT_EQ(reset.Stdout, HandBack);
  std::string after = killed.Output() + reset.Stdout;
  for (int mode : {1003, 1006, 1004, 1049})
    EXPECT_FALSE(PrivateModeIn(after, mode).On) << "mode " << mode;
  EXPECT_TRUE(PrivateModeIn(after, 25).On) << "the cursor shown";
  EXPECT_TRUE(PrivateModeIn(after, 7).On) << "lines wrap again";

  // The very bytes an ordinary end sends.
  PtySession ended(Velmo({}));
  ASSERT_TRUE(ended.WaitForText(31, 10, "Nazwa: "));
  ended.SendKeys("\x1b");
  ASSERT_TRUE(ended.WaitForExit().Exited);
  EXPECT_NE(ended.Output().find(HandBack), std::string::npos) << ended.Diagnostics();
}

// The raw mode a killed Velmo left: line editing, echo and the signal keys come back, and what
// raw mode never changed stays as the user had it (IXANY on, BRKINT off here).
TEST(CommandLineUnix, ResetTerminalGivesTheLineDisciplineBack) {
  RunOptions options;
  options.Program = "/bin/sh";
  options.Args = {
      "-c",
      "stty ixany -brkint; \"$0\" </dev/tty & i=0;"
      " until stty -a | grep -q -- -icanon || [ $i -gt 400 ]; do i=$((i+1)); sleep 0.05;"
      " done; kill -9 $!; wait; \"$0\" --reset-terminal >/dev/null; stty -a",
      ProgramPath()};
  PtySession session(options);
  ExitStatus status = session.WaitForExit();
  ASSERT_TRUE(status.Exited) << Describe(status) << session.Diagnostics();
  const std::string& shown = session.Output();
  for (const char* mode :
       {"icanon", "echo", "isig", "iexten", "icrnl", "ixon", "opost", "ixany", "-brkint"})
    EXPECT_TRUE(HasWord(shown, mode)) << mode << " in\n" << shown;
}
