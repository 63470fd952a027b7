// SPDX-License-Identifier: MIT
// Against another user of the machine: one who swaps a file and a link to a root-only file in a
// shared sticky directory while root codes into it, and the program's own user, who must not
// read the password from its memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include "coding_e2e.h"
#include "other_user.h"

namespace {

using namespace e2e;

// fs.protected_symlinks on for the test (as Debian has it), as it was afterwards.
class ProtectedSymlinks {
 public:
  ProtectedSymlinks() {
    std::ifstream("/proc/sys/fs/protected_symlinks") >> before_;
    std::ofstream("/proc/sys/fs/protected_symlinks") << 1;
    int now = 0;
    std::ifstream("/proc/sys/fs/protected_symlinks") >> now;
    On = now == 1;
  }
  ~ProtectedSymlinks() {
    if (before_ >= 0) std::ofstream("/proc/sys/fs/protected_symlinks") << before_;
  }
  bool On = false;

 private:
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
  ProtectedSymlinks guard;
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
