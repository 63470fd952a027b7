// SPDX-License-Identifier: MIT
// Against another user of the machine: one who swaps a file and a link to a root-only file in a
// shared sticky directory while root codes into it, or plants a file there for root to write
// into; one who may not replace root's file there; and the program's own user, who must not
// read the password from its memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "coding_e2e.h"
#include "other_user.h"

namespace {

using namespace e2e;

// A kernel setting of /proc/sys/fs (protected_symlinks, protected_regular, protected_fifos)
// at a value for the test, as it was afterwards.
class KernelSetting {
 public:
  KernelSetting(const std::string& name, int value) : path_("/proc/sys/fs/" + name) {
    std::ifstream(path_) >> before_;
    std::ofstream(path_) << value;
    int now = -1;
    std::ifstream(path_) >> now;
    On = now == value;
  }
  ~KernelSetting() {
    if (before_ >= 0) std::ofstream(path_) << before_;
  }
  bool On = false;

 private:
  std::string path_;
  int before_ = -1;
};

// The other user's loop: the name "out" is its own file one moment and a link to the secret
// the next, swapped at one stroke.
[[noreturn]] void SwapForever(const OtherUser& user, const std::string& shared,
                              const std::string& secret) {
  if (setgid(user.Gid) != 0 || setuid(user.Uid) != 0) _exit(1);
  std::string out = shared + "/out";
  std::string swap = shared + "/swap";
  std::ofstream(out) << "the other user's file\n";
  if (symlink(secret.c_str(), swap.c_str()) != 0) _exit(1);
  for (;;)
    renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
}

// The attacker's process, ended however the test ends.
struct Attacker {
  pid_t Pid = -1;
  ~Attacker() {
    if (Pid <= 0) return;
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
  }
};

struct Identity {
  ino_t Inode = 0;
  std::string Bytes;
  bool operator==(const Identity& other) const {
    return Inode == other.Inode && Bytes == other.Bytes;
  }
};

Identity IdentityOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return Identity{info.st_ino, ReadFile(path)};
}

TEST(OtherUser, ALinkSwappedInAStickyDirectoryNeverRedirectsTheOutput) {
  OtherUser user = FindOtherUser();
  if (!user.Found) GTEST_SKIP() << "needs root and a second user (useradd) to play the attacker";
  KernelSetting guard("protected_symlinks", 1);
  if (!guard.On) GTEST_SKIP() << "fs.protected_symlinks cannot be turned on here";
  TempDir own;  // root's, mode 0700: the secret and the input
  std::string secret = own / "secret";
  WriteFile(secret, "root only\n");
  chmod(secret.c_str(), 0600);
  WriteFile(own / "in", Pattern(5000));
  TempDir shared;
  chmod(shared.Path.c_str(), 01777);
  Identity before = IdentityOf(secret);

  Attacker attacker;
  attacker.Pid = fork();
  ASSERT_GE(attacker.Pid, 0);
  if (attacker.Pid == 0) SwapForever(user, shared.Path.string(), secret);
  int placed = 0;
  int refused = 0;
  for (int run = 0; run < 100; ++run) {
    RedirectedRun result =
        RunRedirected(Velmo({"+c", own / "in", shared / "out", "pw"}), Redirection{}, 20000);
    ASSERT_TRUE(result.Status.Exited) << Describe(result.Status);
    (result.Status.Code == 0 ? placed : refused)++;
    ASSERT_EQ(IdentityOf(secret), before) << "run " << run << ": " << result.Stderr;
  }
  std::printf("[ race     ] 100 runs: %d placed in the shared directory, %d refused\n", placed,
              refused);
}

// Runs the program as the other user.
RunOptions AsOtherUser(const OtherUser& user, std::initializer_list<std::string> words) {
  RunOptions options;
  options.Program = "/usr/bin/setpriv";
  options.Args = {"--reuid=" + std::to_string(user.Uid), "--regid=" + std::to_string(user.Gid),
                  "--clear-groups", ProgramPath()};
  options.Args.insert(options.Args.end(), words);
  // A leak check needs to trace the process, which it can no longer do as that user.
  options.Env = {"ASAN_OPTIONS=detect_leaks=0"};
  return options;
}

struct Planted {
  uid_t Owner = 0;
  std::string Bytes;
  bool operator==(const Planted& other) const {
    return Owner == other.Owner && Bytes == other.Bytes;
  }
};

Planted PlantedAt(const std::string& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return Planted{info.st_uid, S_ISREG(info.st_mode) ? ReadFile(path) : "(not a file)"};
}

// Root codes into a file another user planted in a shared sticky directory only where the
// kernel would let the shell's ">" open it; elsewhere the run is refused before it reads its
// input, says why on standard error and leaves the planted file as it was.
TEST(OtherUser, AFilePlantedInAStickyDirectoryIsWrittenOnlyWhereTheShellsWouldBe) {
  OtherUser user = FindOtherUser();
  if (!user.Found) GTEST_SKIP() << "needs root and a second user (useradd) to plant the file";
  struct Case {
    const char* Setting;
    int Level;
    mode_t Directory;
    bool Pipe;
    bool Refused;
  };
  const Case cases[] = {
      {"protected_regular", 1, 01777, false, true}, {"protected_regular", 0, 01777, false, false},
      {"protected_regular", 2, 01770, false, true}, {"protected_regular", 1, 01770, false, false},
      {"protected_fifos", 1, 01777, true, true},
  };
  TempDir own;
  WriteFile(own / "in", Pattern(5000));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Setting) + "=" + std::to_string(c.Level) + ", directory " +
                 std::to_string(c.Directory));
    KernelSetting setting(c.Setting, c.Level);
    if (!setting.On) GTEST_SKIP() << "fs." << c.Setting << " cannot be set here";
    TempDir shared;
    chmod(shared.Path.c_str(), c.Directory);
    std::string out = shared / "out";
    if (c.Pipe) {
      ASSERT_EQ(mkfifo(out.c_str(), 0666), 0);
    } else {
      WriteFile(out, "the other user's file\n");
      chmod(out.c_str(), 0666);
      std::string probe = shared / "probe";
      WriteFile(probe, "");
      ASSERT_EQ(chown(probe.c_str(), user.Uid, user.Gid), 0);
      int shell = std::system(("sh -c ': > " + probe + "' 2>/dev/null").c_str());
      ASSERT_EQ(shell != 0, c.Refused) << "the shell's own answer";
    }
    ASSERT_EQ(chown(out.c_str(), user.Uid, user.Gid), 0);
    Planted before = PlantedAt(out);
    RedirectedRun run = RunRedirected(Velmo({"+c", own / "in", out, "pw"}), Redirection{}, 20000);
    ASSERT_TRUE(run.Status.Exited) << Describe(run.Status);
    if (!c.Refused) {
      EXPECT_EQ(run.Status.Code, 0) << run.Stderr;
      EXPECT_EQ(ReadFile(out).size(), 5003u);
      continue;
    }
    EXPECT_EQ(run.Status.Code, 1);
    EXPECT_NE(run.Stdout.find(CannotWrite), std::string::npos) << run.Stdout;
    EXPECT_EQ(run.Stderr, "velmo: cannot write '" + out + "': Permission denied; another user's " +
                              (c.Pipe ? "named pipe" : "file") +
                              " in a sticky directory is guarded (fs." + c.Setting + ")\n");
    EXPECT_EQ(PlantedAt(out), before);
  }
}

// A user who may not replace the file (root's, in root's sticky directory, though anyone may
// write it) is refused before the run, not after it with a runtime error.
TEST(OtherUser, AFileThatMayNotBeReplacedIsRefusedBeforeTheRun) {
  OtherUser user = FindOtherUser();
  if (!user.Found) GTEST_SKIP() << "needs root and a second user (useradd) to run the program";
  TempDir shared;
  chmod(shared.Path.c_str(), 01777);
  WriteFile(shared / "in", Pattern(5000));
  chmod((shared / "in").c_str(), 0644);
  std::string out = shared / "out";
  WriteFile(out, "root's file\n");
  chmod(out.c_str(), 0666);
  RedirectedRun run =
      RunRedirected(AsOtherUser(user, {"+c", shared / "in", out, "pw"}), Redirection{}, 20000);
  ASSERT_TRUE(run.Status.Exited) << Describe(run.Status);
  EXPECT_EQ(run.Status.Code, 1);
  EXPECT_NE(run.Stdout.find(CannotWrite), std::string::npos) << run.Stdout;
  EXPECT_EQ(run.Stderr, "velmo: cannot write '" + out +
                            "': Operation not permitted; in a sticky directory only its owner "
                            "may replace it\n");
  EXPECT_EQ(ReadFile(out), "root's file\n");
  EXPECT_EQ(NamesIn(shared.Path), (std::vector<std::string>{"in", "out"}));
}

// The program makes itself undumpable: its /proc entries (memory among them) become root's,
// though it runs as another user.
TEST(OtherUser, ThePasswordsMemoryIsNotOpenToTheProgramsOwnUser) {
  OtherUser user = FindOtherUser();
  if (!user.Found) GTEST_SKIP() << "needs root and a second user (useradd) to run the program";
  RunOptions options =
      Velmo({"/usr/bin/setpriv", "--reuid=" + std::to_string(user.Uid),
             "--regid=" + std::to_string(user.Gid), "--clear-groups", ProgramPath()});
  options.Program = "/usr/bin/setpriv";
  options.Args.erase(options.Args.begin());
  // A leak check needs to trace the process, which it can no longer do as that user.
  options.Env = {"ASAN_OPTIONS=detect_leaks=0"};
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(31, 10, "Nazwa: "));
  std::string proc = "/proc/" + std::to_string(session.Pid());
  struct stat status {};
  struct stat memory {};
  ASSERT_EQ(stat((proc + "/status").c_str(), &status), 0);
  ASSERT_EQ(stat((proc + "/mem").c_str(), &memory), 0);
  std::string uidLine = "Uid:\t" + std::to_string(user.Uid);
  EXPECT_NE(ReadFile(proc + "/status").find(uidLine), std::string::npos);
  EXPECT_EQ(memory.st_uid, 0u);
  session.SendKeys("\x1b");
  ExitStatus end = session.WaitForExit();
  EXPECT_TRUE(end.Exited && end.Code == 0) << Describe(end);
}

}  // namespace
