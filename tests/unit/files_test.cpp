// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "device/base/signal_flags.h"
#include "device/console/console.h"
#include "device/files/activity.h"
#include "device/files/failure.h"
#include "device/files/files.h"
#include "device/files/streams.h"
#include "device/program/break.h"
#include "device/program/program.h"
#include "device/program/runtime_error.h"
#include "device/terminal/input_wait.h"
#include "device/terminal/link.h"
#include "device/terminal/terminal.h"
#include "tests/e2e/immutable.h"

namespace {

FileVar Source;
FileVar Target;

// A fresh directory for each test, removed afterwards.
class Files : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velmo-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  std::string Make(const std::string& name, const std::string& content = "data") {
    std::string path = Dir + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::string Dir;
};

void Bind(FileVar& file, const std::string& path) {
  BindFile(file, StrOf(path.c_str()));
}

// The calls where they are to succeed.
uint8_t Byte(FileVar& file) {
  uint8_t byte = 0;
  EXPECT_EQ(ReadByte(file, byte), 0);
  return byte;
}

bool AtEnd(FileVar& file) {
  bool atEnd = true;
  EXPECT_EQ(AtEndOfFile(file, atEnd), 0);
  return atEnd;
}

int64_t Length(FileVar& file) {
  int64_t length = -1;
  EXPECT_EQ(FileLength(file, length), 0);
  return length;
}

int OpenAt(const std::string& path) {
  Bind(Source, path);
  int code = OpenRead(Source);
  if (code == 0) CloseFile(Source);
  return code;
}

int CreateAt(const std::string& path) {
  Bind(Target, path);
  int code = CreateFile(Target);
  if (code == 0) CloseFile(Target);
  return code;
}

TEST_F(Files, OpenAndCreateReportErrorCodes) {
  std::string plain = Make("plain.txt");
  struct Case {
    std::string Path;
    int Open, Create;
  };
  const Case cases[] = {
      {plain, 0, 0},
      {Dir + "/missing.txt", 2, 0},
      {Dir + "/no-such-dir/file.txt", 3, 3},
      {Dir + "/no/such/dirs/file.txt", 3, 3},
      {plain + "/file.txt", 3, 3},
      {Dir, 5, 5},
      {Dir + "/", 5, 5},
      {"", 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenAt(c.Path), c.Open) << c.Path;
    EXPECT_EQ(CreateAt(c.Path), c.Create) << c.Path;
  }
  EXPECT_EQ(OpenAt(Dir + "/missing.txt"), 0);  // created above

  // A named pipe without a writer opens at once; its first read waits for a writer, and one
  // that goes without writing leaves it empty.
  std::string pipe = Dir + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  Bind(Source, pipe);
  ASSERT_EQ(OpenRead(Source), 0);
  std::thread writer([&] {
    usleep(50000);
    close(open(pipe.c_str(), O_WRONLY));
  });
  EXPECT_TRUE(AtEnd(Source));
  writer.join();
  CloseFile(Source);

  // A file without write permission still opens for reading (and root could write it anyway).
  chmod(plain.c_str(), 0444);
  EXPECT_EQ(OpenAt(plain), 0);
}

// A pipe can be read only once: it stays open between the run's openings of it, each starting
// again at its first byte, however small the pieces its writer sends; bound to another name,
// the file lets it go.
TEST_F(Files, APipeIsReadAgainFromItsFirstByte) {
  std::string pipe = Dir + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  Bind(Source, pipe);
  ASSERT_EQ(OpenRead(Source), 0);
  EXPECT_TRUE(ReadAsStream(Source));
  std::thread writer([&] {
    int fd = open(pipe.c_str(), O_WRONLY);
    for (const char* piece : {"Z", "R", "B1", "23"}) {
      if (write(fd, piece, std::strlen(piece)) < 0) break;
      usleep(20000);
    }
    close(fd);
  });
  std::string head;
  for (int i = 0; i < 3; ++i)
    head += static_cast<char>(Byte(Source));
  CloseFile(Source);
  EXPECT_EQ(head, "ZRB");
  ASSERT_EQ(OpenRead(Source), 0);
  std::string all;
  while (!AtEnd(Source))
    all += static_cast<char>(Byte(Source));
  CloseFile(Source);
  writer.join();
  EXPECT_EQ(all, "ZRB123");
  Bind(Source, Make("plain.txt"));
  ASSERT_EQ(OpenRead(Source), 0);
  EXPECT_FALSE(ReadAsStream(Source));
  CloseFile(Source);
}

// The run reads the signature, then the input again from its first byte: from the buffer while
// it holds the start, from the file once the start is read over.
TEST_F(Files, ReadFromStartGivesEveryByteAgain) {
  std::string bytes(FileBufferSize + 100, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 13 + i / 509);
  std::string path = Make("in", bytes);
  for (int readFirst : {3, FileBufferSize + 50}) {
    Bind(Source, path);
    ASSERT_EQ(OpenRead(Source), 0);
    for (int i = 0; i < readFirst; ++i)
      Byte(Source);
    EXPECT_EQ(ReadFromStart(Source), 0);
    std::string again;
    while (!AtEnd(Source))
      again += static_cast<char>(Byte(Source));
    EXPECT_TRUE(again == bytes) << readFirst << ": " << again.size() << " bytes";
    CloseFile(Source);
  }
}

TEST_F(Files, BufferedRoundTripOfSeveralBuffers) {
  const int size = 5 * FileBufferSize + 1234;
  std::string path = Dir + "/big.bin";
  Bind(Target, path);
  ASSERT_EQ(CreateFile(Target), 0);
  uint32_t before = FileActivityCount();
  for (int i = 0; i < size; ++i)
    ASSERT_EQ(WriteByte(Target, static_cast<uint8_t>(i * 7 + i / 251)), 0);
  EXPECT_EQ(Length(Target), size);
  EXPECT_EQ(CloseFile(Target), 0);
  EXPECT_FALSE(Target.Open);
  EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(size));
  EXPECT_GE(FileActivityCount() - before, 6u);

  Bind(Source, path);
  ASSERT_EQ(OpenRead(Source), 0);
  EXPECT_EQ(Length(Source), size);
  int count = 0;
  int wrong = 0;
  while (!AtEnd(Source)) {
    if (Byte(Source) != static_cast<uint8_t>(count * 7 + count / 251)) wrong++;
    count++;
  }
  EXPECT_EQ(count, size);
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(AtEnd(Source));
  CloseFile(Source);

  // Creating an existing file empties it.
  ASSERT_EQ(CreateFile(Target), 0);
  CloseFile(Target);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(Files, ABigFileHasItsWholeLength) {
  std::string path = Dir + "/sparse.bin";
  int handle = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(handle, 0);
  const int64_t length = (int64_t{5} << 30) + 3;  // past 4 GiB, sparse
  ASSERT_EQ(ftruncate(handle, length), 0);
  close(handle);
  Bind(Source, path);
  ASSERT_EQ(OpenRead(Source), 0);
  EXPECT_EQ(Length(Source), length);
  CloseFile(Source);
}

// Each failing call gives its error code and names its operation for the runtime error's
// location; the program goes on.
TEST_F(Files, FailingCallsGiveTheirErrorCodeAndOperation) {
  std::string empty = Make("empty.txt", "");
  std::string one = Make("one.txt", "x");
  uint8_t byte = 0;
  bool atEnd = false;
  int64_t length = 0;
  struct Case {
    const char* Name;
    std::function<int()> Call;
    int Code;
    FileOperation Operation;
  };
  const Case cases[] = {
      {"read past the end",
       [&] {
         Bind(Source, one);
         OpenRead(Source);
         return ReadByte(Source, byte) == 0 ? ReadByte(Source, byte) : -2;
       },
       100, FileOperation::Read},
      {"read an empty file",
       [&] {
         Bind(Source, empty);
         OpenRead(Source);
         return AtEndOfFile(Source, atEnd) == 0 && atEnd ? ReadByte(Source, byte) : -2;
       },
       100, FileOperation::Read},
      {"read closed",
       [&] {
         Bind(Source, one);
         return ReadByte(Source, byte);
       },
       103, FileOperation::Read},
      {"write closed",
       [&] {
         Bind(Target, one);
         return WriteByte(Target, 1);
       },
       103, FileOperation::Write},
      {"close twice",
       [&] {
         Bind(Source, one);
         OpenRead(Source);
         return CloseFile(Source) == 0 ? CloseFile(Source) : -2;
       },
       103, FileOperation::Close},
      {"end test closed",
       [&] {
         Bind(Source, one);
         return AtEndOfFile(Source, atEnd);
       },
       103, FileOperation::EndTest},
      {"length closed",
       [&] {
         Bind(Source, one);
         return FileLength(Source, length);
       },
       103, FileOperation::Length},
      {"write an input",
       [&] {
         Bind(Source, one);
         OpenRead(Source);
         return WriteByte(Source, 1);
       },
       105, FileOperation::Write},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Call(), c.Code) << c.Name;
    EXPECT_EQ(LatestFileFailure().Operation, c.Operation) << c.Name;
    if (Source.Open) CloseFile(Source);
  }
}

// A break signal before a call that might wait makes no call; one during a write that waits on
// a full pipe ends it. Either gives ErrorBroken, notes no failure and leaves the output open
// for the program's end to drop.
TEST_F(Files, ABreakEndsAWaitingCallWithErrorBroken) {
  std::string one = Make("one.txt", "x");
  std::string pipe = Dir + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  auto pendingBreak = [&] {
    OpenTerminal();
    Bind(Source, one);
    if (OpenRead(Source) != 0) _exit(7);
    BreakSignal = 1;
    uint8_t byte = 0;
    FileOperation before = LatestFileFailure().Operation;
    bool broken = ReadByte(Source, byte) == ErrorBroken;
    _exit(broken && Source.Filled == 0 && LatestFileFailure().Operation == before ? 42 : 1);
  };
  EXPECT_EXIT(pendingBreak(), testing::ExitedWithCode(42), "");
  auto breakInAFullPipe = [&] {
    OpenTerminal();
    int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    Bind(Target, pipe);
    if (reader < 0 || CreateFile(Target) != 0) _exit(7);
    pthread_t main = pthread_self();
    std::thread breaker([main] {
      usleep(100000);
      pthread_kill(main, SIGINT);
    });
    int code = 0;
    for (int i = 0; i <= FileBufferSize && code == 0; ++i)
      code = WriteByte(Target, 'x');
    breaker.join();
    _exit(code == ErrorBroken && Target.Open && OutputsOpen() ? 42 : 1);
  };
  EXPECT_EXIT(breakInAFullPipe(), testing::ExitedWithCode(42), "");
}

// In a death test the final screen, runtime-error line and all, is printed at the end; stderr
// carries it so that the test can read it.
void PrintFinalScreenToStderr() {
  dup2(2, 1);
  OpenTerminal();
  SetTextMode(TextMode80x25);
}

void CreateAndWrite(const Str& path, int count) {
  BindFile(Target, path);
  if (CreateFile(Target) != 0) _exit(7);
  for (int i = 0; i < count; ++i)
    if (int code = WriteByte(Target, 'x')) EndWithRuntimeError(code);
}

void CloseOrEnd(FileVar& file) {
  if (int code = CloseFile(file)) EndWithRuntimeError(code);
}

TEST(FilesFull, AWriteThatCannotBeStoredFailsAtFlushOrClose) {
  auto fewBytes = [] {
    PrintFinalScreenToStderr();
    CreateAndWrite(StrOf("/dev/full"), 10);
    CloseOrEnd(Target);
    _exit(0);
  };
  EXPECT_EXIT(fewBytes(), testing::ExitedWithCode(101),
              "Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.");
  auto manyBytes = [] {
    CreateAndWrite(StrOf("/dev/full"), FileBufferSize + 1);
    _exit(0);  // not reached: the write that sends the full buffer fails
  };
  EXPECT_EXIT(manyBytes(), testing::ExitedWithCode(101), "");
}

// A write past the size limit of the shell (ulimit -f) is refused like one on a full disk,
// rather than ending the program by a signal with the terminal left raw.
TEST_F(Files, AWritePastTheFileSizeLimitIsADiskFull) {
  std::string path = Dir + "/limited.bin";
  auto pastLimit = [&] {
    PrintFinalScreenToStderr();
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    CreateAndWrite(StrOf(path.c_str()), FileBufferSize + 1);
    _exit(0);
  };
  EXPECT_EXIT(pastLimit(), testing::ExitedWithCode(101), "Runtime error 101 at ");
}

// The program's end stores what open outputs hold; when that fails, the end says so with the
// error code instead of a success.
TEST(FilesFull, AStoreThatFailsAtTheProgramsEndIsAFatalError) {
  auto endWithFullDisk = [] {
    PrintFinalScreenToStderr();
    CreateAndWrite(StrOf("/dev/full"), 10);
    EndProgram(0);
  };
  EXPECT_EXIT(endWithFullDisk(), testing::ExitedWithCode(101),
              "Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.");
}

// The line goes to standard error after the final screen, so that it stays readable below it.
TEST(FilesFull, TheFatalPathRepeatsItsLineOnStandardErrorAtTheEnd) {
  auto fail = [] {
    PrintFinalScreenToStderr();
    CreateAndWrite(StrOf("/dev/full"), 10);
    CloseOrEnd(Target);
    _exit(0);
  };
  EXPECT_EXIT(fail(), testing::ExitedWithCode(101),
              "Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n+"
              "velmo: cannot write '/dev/full': No space left on device "
              "\\(Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\)\n$");
}

TEST_F(Files, TheProgramsEndStoresWhatOpenFilesHold) {
  std::string path = Dir + "/partial.txt";
  auto endMidWrite = [&] {
    Bind(Target, path);
    if (CreateFile(Target) != 0) _exit(7);
    for (int i = 0; i < 10; ++i)
      WriteByte(Target, 'a');
    EndProgram(0);
  };
  EXPECT_EXIT(endMidWrite(), testing::ExitedWithCode(0), "");
  EXPECT_EQ(std::filesystem::file_size(path), 10u);
}

std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(FileVar& file, const std::string& text) {
  for (char c : text)
    WriteByte(file, static_cast<uint8_t>(c));
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_ino;
}

// Until it is closed an output has no name: a new one does not show, an old file of that name
// keeps its bytes. Closing gives the name, replacing the old file whole and keeping its
// permission bits (the set-user bit goes, as a write would have cleared it); a new file gets
// what any new file gets.
TEST_F(Files, AnOutputTakesItsNameWhenClosed) {
  mode_t mask = umask(022);
  std::string fresh = Dir + "/fresh.out";
  Bind(Target, fresh);
  ASSERT_EQ(CreateFile(Target), 0);
  WriteText(Target, std::string(FileBufferSize + 10, 'n'));  // one buffer already sent
  EXPECT_EQ(NamesIn(Dir), std::vector<std::string>{});
  CloseFile(Target);
  EXPECT_EQ(ReadAll(fresh), std::string(FileBufferSize + 10, 'n'));
  EXPECT_EQ(ModeOf(fresh), 0644u);

  std::string old = Make("old.out", "old bytes");
  chmod(old.c_str(), 04640);
  ino_t before = InodeOf(old);
  Bind(Target, old);
  ASSERT_EQ(CreateFile(Target), 0);
  WriteText(Target, std::string(FileBufferSize + 10, 'r'));
  EXPECT_EQ(ReadAll(old), "old bytes");
  CloseFile(Target);
  EXPECT_EQ(ReadAll(old), std::string(FileBufferSize + 10, 'r'));
  EXPECT_EQ(ModeOf(old), 0640u);
  EXPECT_NE(InodeOf(old), before);
  EXPECT_EQ(NamesIn(Dir), (std::vector<std::string>{"fresh.out", "old.out"}));
  umask(mask);
}

// An output named through a symbolic link replaces the file the link leads to; the link stays.
TEST_F(Files, AnOutputThroughALinkReplacesTheLinkedFile) {
  std::string real = Make("real.txt", "old");
  std::string link = Dir + "/link.txt";
  std::filesystem::create_symlink(real, link);
  Bind(Target, link);
  ASSERT_EQ(CreateFile(Target), 0);
  WriteText(Target, "new");
  CloseFile(Target);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(real), "new");
  EXPECT_EQ(NamesIn(Dir), (std::vector<std::string>{"link.txt", "real.txt"}));
}

// What a command prints on standard output.
std::string Printed(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char chunk[256];
  size_t count = 0;
  while ((count = fread(chunk, 1, sizeof chunk, pipe)) > 0)
    text.append(chunk, count);
  pclose(pipe);
  return text;
}

// A replacement keeps the older file's ACL (an entry for another user, none for the owning
// group) and its other extended attributes, as a write in place would have.
TEST_F(Files, AReplacementKeepsTheAclAndExtendedAttributes) {
  std::string old = Make("old.out", "old bytes");
  chmod(old.c_str(), 0640);
  if (std::system(("setfacl -m u:12345:r--,g::--- " + old + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no setfacl (package acl) or no ACLs on this file system";
  ASSERT_EQ(setxattr(old.c_str(), "user.velmo", "kept", 4, 0), 0);
  std::string acl = Printed("getfacl --omit-header --numeric " + old);
  ASSERT_NE(acl.find("user:12345:r--"), std::string::npos) << acl;
  ino_t before = InodeOf(old);
  Bind(Target, old);
  ASSERT_EQ(CreateFile(Target), 0);
  WriteText(Target, "new bytes");
  CloseFile(Target);
  EXPECT_NE(InodeOf(old), before);
  EXPECT_EQ(ReadAll(old), "new bytes");
  EXPECT_EQ(Printed("getfacl --omit-header --numeric " + old), acl);
  char value[16] = {};
  EXPECT_EQ(getxattr(old.c_str(), "user.velmo", value, sizeof value), 4);
  EXPECT_STREQ(value, "kept");
}

// In a directory with a default ACL a new output gets what a file any program makes there
// gets (the umask plays no part), though it was its owner's alone while it was written.
TEST_F(Files, ANewOutputUnderADefaultAclGetsWhatAnyNewFileGets) {
  std::string shared = Dir + "/shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  if (std::system(
          ("setfacl -d -m u::rw-,u:12345:rw-,g::r--,m::rw-,o::--- " + shared + " 2>/dev/null")
              .c_str()) != 0)
    GTEST_SKIP() << "no setfacl (package acl) or no ACLs on this file system";
  mode_t mask = umask(077);
  std::string made = Make("shared/made", "");
  std::string output = shared + "/output";
  Bind(Target, output);
  ASSERT_EQ(CreateFile(Target), 0);
  WriteText(Target, "bytes");
  CloseFile(Target);
  umask(mask);
  EXPECT_EQ(ModeOf(output), ModeOf(made));
  std::string acl = Printed("getfacl --omit-header --numeric " + made);
  EXPECT_NE(acl.find("user:12345:rw-"), std::string::npos) << acl;
  EXPECT_EQ(Printed("getfacl --omit-header --numeric " + output), acl);
}

// A dropped output leaves nothing: no new file, an old one as it was, a device and a link to
// it in place; and a file moved to the output's name meanwhile is not erased.
TEST_F(Files, DiscardLeavesTheOutputsNameAsItWas) {
  std::string fresh = Dir + "/cancelled.out";
  Bind(Target, fresh);
  ASSERT_EQ(CreateFile(Target), 0);
  WriteText(Target, std::string(100000, 'x'));
  DiscardFile(Target);
  EXPECT_FALSE(Target.Open);
  EXPECT_FALSE(std::filesystem::exists(fresh));

  std::string old = Make("old.out", "old bytes");
  Bind(Target, old);
  ASSERT_EQ(CreateFile(Target), 0);
  WriteText(Target, std::string(100000, 'x'));
  DiscardFile(Target);
  EXPECT_EQ(ReadAll(old), "old bytes");

  Bind(Target, fresh);
  ASSERT_EQ(CreateFile(Target), 0);
  Make("moved", "moved in");
  std::filesystem::rename(Dir + "/moved", fresh);
  DiscardFile(Target);
  EXPECT_EQ(ReadAll(fresh), "moved in");
  EXPECT_EQ(NamesIn(Dir), (std::vector<std::string>{"cancelled.out", "old.out"}));

  std::string link = Dir + "/null-link";
  std::filesystem::create_symlink("/dev/null", link);
  Bind(Target, link);
  ASSERT_EQ(CreateFile(Target), 0);
  WriteByte(Target, 'x');
  DiscardFile(Target);
  EXPECT_FALSE(Target.Open);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// The program's end: code 0 puts open outputs in place, any other code drops them.
TEST_F(Files, TheProgramsEndPutsOutputsInPlaceOnlyOnAnOrdinaryEnd) {
  std::string kept = Dir + "/kept.out";
  std::string old = Make("old.out", "old bytes");
  auto endWith = [&](int code) {
    Bind(Target, kept);
    if (CreateFile(Target) != 0) _exit(7);
    WriteText(Target, "0123456789");
    Bind(Source, old);
    if (CreateFile(Source) != 0) _exit(7);
    WriteText(Source, "new");
    EndProgram(code);
  };
  EXPECT_EXIT(endWith(101), testing::ExitedWithCode(101), "");
  EXPECT_EQ(NamesIn(Dir), std::vector<std::string>{"old.out"});
  EXPECT_EQ(ReadAll(old), "old bytes");
  EXPECT_EXIT(endWith(255), testing::ExitedWithCode(255), "");
  EXPECT_EQ(NamesIn(Dir), std::vector<std::string>{"old.out"});
  EXPECT_EXIT(endWith(0), testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadAll(kept), "0123456789");
  EXPECT_EQ(ReadAll(old), "new");
}

// A named pipe is written directly; without a reader it is refused at once instead of
// waiting in open().
TEST_F(Files, APipeWithoutAReaderIsRefused) {
  std::string pipe = Dir + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  Bind(Target, pipe);
  EXPECT_NE(CreateFile(Target), 0);
  EXPECT_FALSE(Target.Open);

  int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(CreateFile(Target), 0);
  WriteText(Target, "through");
  CloseFile(Target);
  char bytes[16] = {};
  EXPECT_EQ(read(reader, bytes, sizeof bytes), 7);
  EXPECT_STREQ(bytes, "through");
  close(reader);
}

// An older file in a directory that takes no new file could only be emptied and written in
// place: it is refused with access denied and keeps its bytes, and the reason is kept for
// standard error.
TEST_F(Files, AnOlderFileWhereNoFileCanBeCreatedIsRefused) {
  std::string old = Make("old.out", "old bytes");
  std::string locked = Make("locked.out", "locked");
  {
    Immutable file(locked);
    if (!file.Held()) GTEST_SKIP() << "no immutable flag here";
    Bind(Target, locked);
    EXPECT_EQ(CreateFile(Target), 5);
  }
  EXPECT_EQ(ReadAll(locked), "locked");
  Immutable directory(Dir);
  Bind(Target, old);
  EXPECT_EQ(CreateFile(Target), 5);
  EXPECT_FALSE(Target.Open);
  EXPECT_EQ(ReadAll(old), "old bytes");
  Bind(Target, Dir + "/new.out");
  EXPECT_EQ(CreateFile(Target), 5);
  EXPECT_EQ(NamesIn(Dir), (std::vector<std::string>{"locked.out", "old.out"}));
}

// The runtime error's words: the code in three digits, the location by the failed operation.
TEST(FilesMessage, RuntimeErrorTextNamesCodeAndOperation) {
  FileVar closed{};
  uint8_t byte = 0;
  bool atEnd = false;
  ASSERT_EQ(ReadByte(closed, byte), ErrorNotOpen);
  EXPECT_TRUE(StrIs(RuntimeErrorText(101), "Runtime error 101 at 0001:0A12."));
  EXPECT_TRUE(StrIs(RuntimeErrorText(2), "Runtime error 002 at 0001:0A12."));
  ASSERT_EQ(AtEndOfFile(closed, atEnd), ErrorNotOpen);
  EXPECT_TRUE(StrIs(RuntimeErrorText(1103), "Runtime error 103 at 0001:0C56."));
}

// The fatal path writes the line at the cursor and ends with the code; the final screen shows
// it where the cursor was.
TEST(FilesMessage, RuntimeErrorLineAtTheCursor) {
  struct Case {
    int Code;
    const char* Line;
  };
  const Case cases[] = {{101, "\n    Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"},
                        {2, "\n    Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"}};
  for (const Case& c : cases) {
    auto fail = [&] {
      PrintFinalScreenToStderr();
      MoveCursor(5, 3);
      EndWithRuntimeError(c.Code);
    };
    EXPECT_EXIT(fail(), testing::ExitedWithCode(c.Code), c.Line);
  }
}

TEST_F(Files, AttributesDescribeTheNamedFile) {
  std::string plain = Make("plain.txt");
  std::string locked = Make("locked.txt");
  chmod(locked.c_str(), 0444);
  std::string hidden = Make(".hidden");
  std::filesystem::create_directory(Dir + "/.config");
  struct Case {
    std::string Path;
    uint16_t Attributes;
  };
  const Case cases[] = {
      {plain, AttrArchive},
      {locked, AttrArchive | AttrReadOnly},
      {hidden, AttrArchive | AttrHidden},
      {Dir, AttrDirectory},
      {Dir + "/.config/", AttrDirectory | AttrHidden},
      {Dir + "/.", AttrDirectory},
      {Dir + "/..", AttrDirectory},
      {"/dev/null", AttrSystem},
      {Dir + "/missing", 0},
  };
  for (const Case& c : cases) {
    Bind(Source, c.Path);
    EXPECT_EQ(FileAttributes(Source), c.Attributes) << c.Path;
  }
}

time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  tm moment{};
  moment.tm_year = year - 1900;
  moment.tm_mon = month - 1;
  moment.tm_mday = day;
  moment.tm_hour = hour;
  moment.tm_min = minute;
  moment.tm_sec = second;
  moment.tm_isdst = -1;
  return mktime(&moment);
}

TEST_F(Files, StampIsTheLastWriteInLocalTime) {
  std::string path = Make("stamped.txt");
  struct Case {
    time_t Written;
    DateTime Expect;
  };
  const Case cases[] = {
      {LocalTime(2023, 5, 17, 13, 45, 31), {2023, 5, 17, 13, 45, 30}},
      {LocalTime(1980, 1, 1, 0, 0, 1), {1980, 1, 1, 0, 0, 0}},
      {LocalTime(1975, 6, 15, 12, 0, 0), {1980, 1, 1, 0, 0, 0}},
      {LocalTime(2107, 12, 31, 23, 59, 59), {2107, 12, 31, 23, 59, 58}},
      {LocalTime(2150, 3, 1, 8, 0, 0), {2107, 12, 31, 23, 59, 58}},
  };
  for (const Case& c : cases) {
    timespec times[2] = {{c.Written, 0}, {c.Written, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    Bind(Source, path);
    ASSERT_EQ(OpenRead(Source), 0);
    DateTime got = UnpackStamp(FileStamp(Source));
    CloseFile(Source);
    EXPECT_EQ(got.Year, c.Expect.Year);
    EXPECT_EQ(got.Month, c.Expect.Month);
    EXPECT_EQ(got.Day, c.Expect.Day);
    EXPECT_EQ(got.Hour, c.Expect.Hour);
    EXPECT_EQ(got.Minute, c.Expect.Minute);
    EXPECT_EQ(got.Second, c.Expect.Second);
  }
  EXPECT_EQ(FileStamp(Source), 0u);  // closed
}

TEST(FilesStamp, PackedFormatBitByBit) {
  EXPECT_EQ(PackStamp(1980, 1, 1, 0, 0, 0), 0x00210000u);
  EXPECT_EQ(PackStamp(2107, 12, 31, 23, 59, 58), 0xFF9FBF7Du);
  EXPECT_EQ(PackStamp(1979, 12, 31, 23, 59, 59), 0x00210000u);
  EXPECT_EQ(PackStamp(2108, 1, 1, 0, 0, 0), 0xFF9FBF7Du);
  DateTime t = UnpackStamp(0xFFFFFFFFu);  // every bit: the widest fields
  EXPECT_EQ(t.Year, 2107);
  EXPECT_EQ(t.Month, 15);
  EXPECT_EQ(t.Day, 31);
  EXPECT_EQ(t.Hour, 31);
  EXPECT_EQ(t.Minute, 63);
  EXPECT_EQ(t.Second, 62);
}

TEST(FilesCommandLine, EachArgumentIsOneWholeWord) {
  std::string longWord(300, 'w');
  std::vector<std::string> words = {"velmo", "-c", "my file.txt", "", longWord};
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  SetParameters(static_cast<int>(words.size()), argv.data());
  EXPECT_EQ(ParameterCount(), 4);
  EXPECT_TRUE(StrIs(ParameterText(1), "-c"));
  EXPECT_TRUE(StrIs(ParameterText(2), "my file.txt"));
  EXPECT_EQ(ParameterText(3).Length, 0);
  EXPECT_EQ(ParameterText(4).Length, 255);
  EXPECT_EQ(ParameterLength(4), 300);
  EXPECT_EQ(ParameterText(0).Length, 0);
  EXPECT_EQ(ParameterText(5).Length, 0);
  EXPECT_EQ(ParameterLength(5), 0);

  SetParameters(1, argv.data());
  EXPECT_EQ(ParameterCount(), 0);
}

// With exactly four words the fourth is a password: it is wiped from the argument list, where
// every user's ps can read it, and the program keeps its own copy. Other counts keep every word.
TEST(FilesCommandLine, ThePasswordIsWipedFromTheArgumentList) {
  std::vector<std::string> words = {"velmo", "+c", "in.txt", "out.txt", "tajne haslo", "more"};
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  SetParameters(6, argv.data());
  EXPECT_STREQ(argv[4], "tajne haslo");
  SetParameters(5, argv.data());
  EXPECT_TRUE(StrIs(ParameterText(4), "tajne haslo"));
  EXPECT_EQ(ParameterLength(4), 11);
  EXPECT_EQ(words[4], std::string(11, '\0'));
  EXPECT_STREQ(argv[1], "+c");
  EXPECT_STREQ(argv[2], "in.txt");
  EXPECT_STREQ(argv[3], "out.txt");
  EXPECT_TRUE(StrIs(ParameterText(3), "out.txt"));
  Str field{};
  MovePassword(field);
  EXPECT_TRUE(StrIs(field, "tajne haslo"));
  EXPECT_EQ(ParameterText(4).Length, 0);  // the kept copy is gone once moved
  SetParameters(1, argv.data());          // no command-line run for the tests after this one
}

}  // namespace
