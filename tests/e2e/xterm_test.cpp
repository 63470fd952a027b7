// SPDX-License-Identifier: MIT
// The program in a real xterm: Xvfb on a free display, xterm with its stock settings (no X
// resources, a home of its own), keys typed through the X server with xdotool. xterm logs
// what the program writes, which shows when each key has acted; the run's output file shows
// the rest.
//
// A stock xterm sends Alt with a letter as the letter with its eighth bit set, unless the
// program asks for Esc and the letter; both must reach the program as Alt.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "coding_e2e.h"

extern char** environ;

namespace {

using namespace e2e;

constexpr int XtermTimeoutMs = 20000;

// The variables that could bring X resources or a locale of the test's own.
const char* const DroppedVariables[] = {"DISPLAY",
                                        "HOME",
                                        "LANG",
                                        "LC_ALL",
                                        "LC_CTYPE",
                                        "XENVIRONMENT",
                                        "XAPPLRESDIR",
                                        "XFILESEARCHPATH",
                                        "XUSERFILESEARCHPATH",
                                        "COLORTERM",
                                        "TERM"};

std::vector<std::string> XEnvironment(const std::string& display, const std::string& home) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    std::string name = text.substr(0, text.find('='));
    bool dropped = false;
    for (const char* variable : DroppedVariables)
      dropped = dropped || name == variable;
    if (!dropped) env.push_back(text);
  }
  env.push_back("DISPLAY=" + display);
  env.push_back("HOME=" + home);
  env.push_back("LANG=C.UTF-8");
  return env;
}

// Starts a program with its output in logPath; keepFd stays open in the child.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& logPath, int keepFd = -1) {
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : env)
    envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDONLY);
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(log, 1);
    dup2(log, 2);
    for (int fd = 3; fd < 256; ++fd)
      if (fd != keepFd) close(fd);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The output of a short command, such as an xdotool call.
std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    output += buffer;
  pclose(pipe);
  return output;
}

// An X server of its own: Xvfb picks a free display and names it on a pipe.
class XServer {
 public:
  explicit XServer(const std::string& logPath) : log_(logPath) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                  "1024x768x24", "-nolisten", "tcp"},
                 {"PATH=/usr/bin:/bin"}, logPath, fds[1]);
    close(fds[1]);
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd fd{fds[0], POLLIN, 0};
      if (poll(&fd, 1, 100) <= 0) continue;
      char c;
      if (read(fds[0], &c, 1) != 1) break;
      number += c;
    }
    close(fds[0]);
    if (number.find('\n') != std::string::npos) Display = ":" + number.substr(0, number.find('\n'));
  }
  ~XServer() { Stop(pid_); }
  std::string Display;  // empty when the server did not start
  std::string Log() const { return ReadFile(log_); }

 private:
  std::string log_;
  pid_t pid_ = -1;
};

class Xterm : public testing::Test {
 protected:
  TempDir Dir;

  testing::AssertionResult WaitForLog(const std::string& text, size_t from, const char* what) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(XtermTimeoutMs);
    for (;;) {
      std::string log = ReadFile(Dir / "xterm.log");
      if (log.size() > from && log.find(text, from) != std::string::npos) {
        return testing::AssertionSuccess();
      }
      if (std::chrono::steady_clock::now() > deadline) {
        return testing::AssertionFailure()
               << what << ": \"" << text << "\" never came in xterm's log (" << log.size()
               << " bytes, looked from " << from << ")\n"
               << ReadFile(Dir / "xterm.out");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  size_t LogSize() { return ReadFile(Dir / "xterm.log").size(); }
};

// Alt+O closes Help, Alt+U shows the password, Alt+K turns the direction over to decoding and
// Alt+S starts the run that decodes the input.
TEST_F(Xterm, AltKeysActInAStockXterm) {
  const std::string password = "tajne7";
  const std::string source = "Velmo in a real xterm.\n" + Pattern(3000);
  WriteFile(Dir / "plain", source);
  RedirectedRun coding = RunRedirected(Velmo({"+c", Dir / "plain", Dir / "coded", password}));
  ASSERT_TRUE(coding.Status.Exited && coding.Status.Code == 0) << Describe(coding.Status);

  XServer server(Dir / "xvfb.log");
  ASSERT_FALSE(server.Display.empty()) << "Xvfb did not start:\n" << server.Log();
  std::vector<std::string> env = XEnvironment(server.Display, Dir.Path.string());

  // Coding an input that is already coded is refused, and the main screen stays with the
  // fields filled in: the keys do the rest.
  std::string script = "'" + ProgramPath() + "' +c '" + (Dir / "coded") + "' '" + (Dir / "out") +
                       "' " + password + "; echo $? > '" + (Dir / "status") + "'";
  pid_t xterm = Spawn({"/usr/bin/xterm", "-geometry", "80x50", "-l", "-lf", Dir / "xterm.log", "-e",
                       "/bin/sh", "-c", script},
                      env, Dir / "xterm.out");
  struct Cleanup {
    pid_t Pid;
    ~Cleanup() { Stop(Pid); }
  } cleanup{xterm};

  // The harness: xterm starts, the program draws, and keys typed on the X server arrive.
  ASSERT_TRUE(WaitForLog("\"INPUT FILE IS ALREADY CODED\"", 0, "the main screen"));
  std::string xdotool = "DISPLAY=" + server.Display + " xdotool ";
  std::string window = RunCommand(xdotool + "search --class xterm");
  ASSERT_FALSE(window.empty()) << "no xterm window";
  window = window.substr(0, window.find('\n'));
  RunCommand(xdotool + "windowfocus --sync " + window);
  size_t before = LogSize();
  RunCommand(xdotool + "key ctrl+h");
  ASSERT_TRUE(WaitForLog("klawisze:", before, "Ctrl+H opening Help"));

  // Alt in a stock xterm. The main screen comes back where the dialog stood, the path
  // caption with it.
  before = LogSize();
  RunCommand(xdotool + "key alt+o");
  ASSERT_TRUE(WaitForLog("zakodowania:", before, "Alt+O closing Help"));
  before = LogSize();
  RunCommand(xdotool + "key alt+u");
  ASSERT_TRUE(WaitForLog(password, before, "Alt+U showing the password"));
  before = LogSize();
  RunCommand(xdotool + "key alt+k");
  ASSERT_TRUE(WaitForLog("\x1b[9;6H", before, "Alt+K redrawing the direction box"));
  RunCommand(xdotool + "key alt+s");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(XtermTimeoutMs);
  while (ReadFile(Dir / "status").empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(ReadFile(Dir / "status"), "0\n") << "Alt+S: the run did not end the program";
  EXPECT_TRUE(ReadFile(Dir / "out") == source) << "Alt+K and Alt+S: the input was not decoded";
}

}  // namespace
