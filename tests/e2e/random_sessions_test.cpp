// SPDX-License-Identifier: MIT
// Random sessions: the real program in a pty, driven by a seeded random sequence of keys,
// clicks, drags, the wheel, focus reports and resizes, with runs started and cancelled,
// dialogs opened and closed, and fields edited past their width. Each session has a fresh
// directory as its working directory, holding the input "in"; the fields name "in" and "out".
// Checked in every session: the program reads its input at every step (it never hangs),
// answers Ctrl+C once any held button is released, ends by itself with code 0 (no signal, no
// sanitizer report, no runtime error) with the terminal handed back, and leaves no file in
// its directory but the input, unchanged, and outputs under names the output field held.
//
// VELMO_RANDOM_SESSIONS=<count> runs that many sessions (seeds from VELMO_RANDOM_SEED, 1 by
// default) for a longer soak. A failure names its seed and the steps that led to it.
//
//   Random choices     a small portable generator, so a seed means the same steps everywhere
//   What is typed      the characters sent, and the file names they can make
//   The screen         the widgets' cells on the 80x50 screen
//   The input          the kinds of input file a session codes
//   A session          the program's lives, the steps, the checks at every end
//   The harness        the working directory and the count of unread input
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "coding_e2e.h"

namespace {

using namespace e2e;

// ---------------------------------------------------------------------------------------------
// Random choices

// splitmix64: std::uniform_int_distribution differs between standard libraries.
struct Random {
  uint64_t State;
};

uint64_t NextRandom(Random& random) {
  uint64_t z = (random.State += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int Below(Random& random, int count) {
  return static_cast<int>(NextRandom(random) % static_cast<uint64_t>(count));
}

int Between(Random& random, int low, int high) {
  return low + Below(random, high - low + 1);
}

bool Chance(Random& random, int percent) {
  return Below(random, 100) < percent;
}

template <typename T, size_t N>
T PickOne(Random& random, const T (&items)[N]) {
  return items[Below(random, static_cast<int>(N))];
}

// Picks an index by weight.
template <size_t N>
int PickWeighted(Random& random, const int (&weights)[N]) {
  int total = 0;
  for (int weight : weights)
    total += weight;
  int pick = Below(random, total);
  for (size_t i = 0; i < N; ++i) {
    if (pick < weights[i]) return static_cast<int>(i);
    pick -= weights[i];
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// What is typed

// The characters typed into fields: ASCII (an Esc sent just before a letter reads as Alt with
// that letter, which types nothing in a field), and letters outside ASCII, which a field takes
// as their UTF-8 bytes. No dot and no slash, so that no path can leave the session's
// directory. The letters keep to these lower-case ones, so that every name a field can hold
// is made of them (CannotWrite below).
constexpr char Typed[] = "abdeikmnopqrstuwxy0123456789 -%{|}~";
const char* const Letters[] = {"\xC3\xBC", "\xC3\xA9", "\xC5\xBC"};
constexpr char LetterBytes[] = "\xC3\xBC\xA9\xC5";
// Characters the fields ignore: a wide one, a combining accent, a control outside ASCII.
const char* const Ignored[] = {"\xE6\x97\xA5", "\xCC\x81", "\xC2\x85"};

// CannotWrite is what the program puts into the output field when it cannot create the output;
// a Start that follows without an edit creates a file of that name, and editing it keeps a
// prefix.
constexpr size_t PathWidth = 65;

// A name the output field can hold in these sessions: typed characters after a prefix of the
// cannot-write message, no longer than the field. Anything else (a hidden name, a dot, an
// upper-case letter outside that message) is a file the program made of its own accord.
bool NameTheOutputFieldCanHold(const std::string& name) {
  size_t characters = 0;
  for (char c : name)
    characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (name.empty() || characters > PathWidth) return false;
  size_t kept = 0;
  while (kept < name.size() && CannotWrite[kept] != '\0' && name[kept] == CannotWrite[kept])
    ++kept;
  return name.find_first_not_of(std::string(Typed) + LetterBytes, kept) == std::string::npos;
}

std::string TypedText(Random& random, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    if (Chance(random, 8)) {
      text += PickOne(random, Ignored);
    } else if (Chance(random, 8)) {
      text += PickOne(random, Letters);
    } else {
      text += Typed[Below(random, static_cast<int>(sizeof Typed - 1))];
    }
  }
  return text;
}

struct Key {
  std::string_view Bytes;
  const char* Name;
  int Weight;
};

// Keys of the main screen, the fields, the dialogs and the runs. The extended ones type
// nothing in a field. Esc is sent by its own steps: on the main screen it ends the program.
const Key KeyTable[] = {
    {"\t", "Tab", 10},
    {"\r", "Enter", 10},
    {"\x7f", "Backspace", 8},
    {"\x08", "Ctrl+H", 4},
    {"\x01", "Ctrl+A", 4},
    {"\x16", "Ctrl+V", 3},
    {"\x18", "Ctrl+X", 3},
    {"\x1bk", "Alt+K", 4},
    {"\x1bu", "Alt+U", 4},
    {"\x1bs", "Alt+S", 5},
    {"\x1bo", "Alt+O", 3},
    {"%", "%", 3},
    {"\x1b[24~", "F12", 1},
    {"\x1b[Z", "Shift+Tab", 1},
    {"\x1b[1;5D", "Ctrl+Left", 1},
    {"\x1b[1;3A", "Alt+Up", 1},
    {std::string_view("\0", 1), "NUL", 1},
    {"\x03", "Ctrl+C", 1},
};

// ---------------------------------------------------------------------------------------------
// The screen

// An inclusive rectangle of cells of the 80x50 screen.
struct Area {
  int Left, Top, Right, Bottom;
  const char* Name;
};

constexpr Area StartButton = {8, 17, 20, 19, "Start"};
constexpr Area CloseButton = {72, 4, 78, 6, "Close"};
constexpr Area CloseDuringRun = {72, 4, 79, 7, "Close"};  // a run also takes the next cells
// Each field strip with the row below it.
constexpr Area PasswordStrip = {60, 16, 74, 17, "the password field"};
constexpr Area InputStrip = {7, 29, 72, 30, "the input path field"};
constexpr Area OutputStrip = {7, 33, 72, 34, "the output path field"};
constexpr Area HelpButton = {58, 4, 64, 6, "Help"};
constexpr Area AboutButton = {65, 4, 71, 6, "About"};
constexpr Area HelpOk = {32, 33, 46, 35, "Help's OK"};
constexpr Area AboutOk = {32, 31, 46, 33, "About's OK"};
constexpr Area Widgets[] = {
    StartButton,
    PasswordStrip,
    InputStrip,
    OutputStrip,
    HelpButton,
    AboutButton,
    HelpOk,
    AboutOk,
    {6, 9, 25, 9, "Koduj / Dekoduj"},
    {60, 19, 71, 19, "Ukryj haslo"},
};

bool Inside(const Area& area, int column, int row) {
  return column >= area.Left && column <= area.Right && row >= area.Top && row <= area.Bottom;
}

constexpr int FullColumns = 80;
constexpr int FullRows = 50;

// ---------------------------------------------------------------------------------------------
// The input

struct InputKind {
  const char* Name;
  int Weight;
};

// Plain data; a large sparse file, whose run lasts long enough to be cancelled or closed;
// a coded file (coding refuses it, decoding runs); a single byte (decoding refuses it).
const InputKind InputKinds[] = {
    {"4 MiB", 30}, {"48 MiB sparse", 35}, {"coded", 20}, {"one byte", 15}};

std::string InputBytes(int kind) {
  switch (kind) {
    case 0:
      return Pattern(4 << 20);
    case 1: {
      std::string bytes = Pattern(4096);
      bytes.resize(48 << 20, '\0');
      return bytes;
    }
    case 2:
      return "ZRB" + Pattern(65536).substr(1);
    default:
      return "Q";
  }
}

// The sparse one is written as its head and a hole.
void WriteInput(const std::string& path, const std::string& bytes, int kind) {
  if (kind == 1) {
    WriteFile(path, bytes.substr(0, 4096));
    if (truncate(path.c_str(), static_cast<off_t>(bytes.size())) != 0) std::perror("truncate");
    return;
  }
  WriteFile(path, bytes);
}

// ---------------------------------------------------------------------------------------------
// A session

constexpr int StepsPerSession = 40;
constexpr int LivesPerSession = 6;      // program starts in one session, restarts included
constexpr int StepTimeoutMs = 30000;    // the program reads what was sent within this
constexpr int CtrlCRounds = 30;         // Enter, then Ctrl+C, up to this many times
constexpr int ExitAfterCtrlCMs = 2000;  // a round's wait for the end
constexpr int SettleMs = 150;           // the longest pause for an answer between steps

enum class Answer { Reading, Ended, Failed };

class RandomSession {
 public:
  explicit RandomSession(uint64_t seed) : seed_(seed), random_{seed * 0x100000001B3ull + 7} {}
  void Run();

 private:
  // Lives of the program.
  bool StartProgram();
  bool SetUpFields();
  Answer Sync();
  bool CheckEnd(const ExitStatus& status, bool byBreak);
  bool CheckTerminalRestored();
  bool CheckDirectory();
  bool EndWithCtrlC();
  bool EndWithBreak();

  // Steps; each sends input and returns without waiting.
  void Step();
  void SendKey();
  void SendText(int length);
  void LongEdit();
  void SetPath();
  void ClickWidget();
  void ClickAnywhere();
  void PressOrRelease();
  void Drag();
  void Hover();
  void Wheel();
  void ResizeWindow();
  void StartThenCancel();
  void StartRun();
  void DialogRound();
  void Focus();
  void Esc();

  // Input helpers.
  void Press(MouseButton button, int column, int row);
  void Release(MouseButton button, int column, int row);
  void Click(int column, int row);
  void RandomCell(int& column, int& row);
  bool CellInArea(const Area& area, int& column, int& row);
  void Keys(const std::string& bytes);
  bool WaitBriefly(const std::function<bool()>& condition, const char* what, int timeoutMs);

  void SendEsc();
  void Settle();
  void Sample();
  std::string Summary() const;
  void Note(const std::string& what);
  void Fail(const std::string& what);
  std::string Context() const;

  uint64_t seed_;
  Random random_;
  TempDir dir_;
  std::string input_;
  std::unique_ptr<PtySession> program_;
  int columns_ = FullColumns;
  int rows_ = FullRows;
  bool closeAllowed_ = false;
  bool left_ = false;  // buttons pressed and not released
  bool middle_ = false;
  bool right_ = false;
  int lives_ = 0;
  int step_ = 0;
  std::vector<std::string> log_;
  std::string inputName_;
  struct Seen {
    const char* Text;
    const char* Name;
    int Count;
  };
  std::string lastSample_[4];
  Seen seen_[10] = {{"Kodowanie...", "a coding", 0},
                    {"Dekodowanie..", "a decoding", 0},
                    {"Zakonczono po", "a run completed", 0},
                    {"Anulowano", "a run cancelled", 0},
                    {"\"CAN`T WRITE", "an output refused", 0},
                    {"\"CAN`T READ F", "an input unread", 0},
                    {"\"INPUT FILE I", "an input refused", 0},
                    {"Nie wpisano h", "no password", 0},
                    {" Help", "Help", 0},
                    {" About", "About", 0}};
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

void RandomSession::Note(const std::string& what) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  started_)
                .count();
  log_.push_back(std::to_string(ms) + " ms, life " + std::to_string(lives_) + ", step " +
                 std::to_string(step_) + " (" + std::to_string(columns_) + "x" +
                 std::to_string(rows_) + "): " + what);
}

std::string RandomSession::Context() const {
  std::string text = "seed " + std::to_string(seed_) +
                     " (rerun: VELMO_RANDOM_SEED=" + std::to_string(seed_) +
                     " VELMO_RANDOM_SESSIONS=1), last steps:\n";
  size_t from = log_.size() > 60 ? log_.size() - 60 : 0;
  for (size_t i = from; i < log_.size(); ++i)
    text += "  " + log_[i] + "\n";
  if (!program_) return text;
  text += program_->Diagnostics();
  if (program_->Ended() && program_->LeftAltScreen().Rows > 0)
    text += "the program's own screen as it left it:\n" + program_->LeftAltScreen().Text();
  return text;
}

void RandomSession::Fail(const std::string& what) {
  ADD_FAILURE() << what << "\n" << Context();
}

void RandomSession::Keys(const std::string& bytes) {
  program_->SendKeys(bytes);
}

void RandomSession::Press(MouseButton button, int column, int row) {
  program_->SendMouse(MouseAction::Press, button, column, row);
  (button == MouseButton::Left ? left_ : button == MouseButton::Middle ? middle_ : right_) = true;
}

void RandomSession::Release(MouseButton button, int column, int row) {
  program_->SendMouse(MouseAction::Release, button, column, row);
  (button == MouseButton::Left ? left_ : button == MouseButton::Middle ? middle_ : right_) = false;
}

// Mostly the release waits for the program to answer the press: it samples the buttons, and
// a press read with its release in a later read could pass unseen.
void RandomSession::Click(int column, int row) {
  Press(MouseButton::Left, column, row);
  if (Chance(random_, 60)) Settle();
  Release(MouseButton::Left, column, row);
}

// An Esc followed at once by another key reads as Alt with that key (or as nothing), as
// from a terminal: a pause after it keeps it alone.
void RandomSession::SendEsc() {
  Keys("\x1b");
  Settle();
}

// A user's pace: until the program draws something after the last input, or a moment.
void RandomSession::Settle() {
  size_t before = program_->Output().size();
  WaitBriefly([&] { return program_->Output().size() > before; }, "an answer", SettleMs);
}

// What the program shows, sampled after the steps where the window shows it whole: each
// change of the status line, the output field's message and a dialog's title counts once.
void RandomSession::Sample() {
  if (columns_ < FullColumns || rows_ < FullRows || program_->Ended()) return;
  std::string shown[] = {program_->TextAt(7, 42, 14), program_->TextAt(7, 33, 21),
                         program_->TextAt(23, 12, 5), program_->TextAt(20, 14, 6)};
  for (size_t i = 0; i < 4; ++i) {
    if (shown[i] == lastSample_[i]) continue;
    lastSample_[i] = shown[i];
    for (Seen& seen : seen_) {
      if (shown[i].rfind(seen.Text, 0) != 0) continue;
      ++seen.Count;
      Note(std::string("  shows ") + seen.Name);
    }
  }
}

std::string RandomSession::Summary() const {
  std::string text = "seed " + std::to_string(seed_) + ": " + inputName_ + ", " +
                     std::to_string(lives_) + " lives, " + std::to_string(step_ - 1) +
                     " steps; seen:";
  for (const Seen& seen : seen_)
    text += " " + std::to_string(seen.Count) + " " + seen.Name + ",";
  text.pop_back();
  return text;
}

// Any cell of the window, away from Close unless the session may close.
void RandomSession::RandomCell(int& column, int& row) {
  do {
    column = Between(random_, 1, columns_);
    row = Between(random_, 1, rows_);
  } while (!closeAllowed_ && Inside(CloseDuringRun, column, row));
}

// A cell of the area, where the window shows it.
bool RandomSession::CellInArea(const Area& area, int& column, int& row) {
  if (area.Right > columns_ || area.Bottom > rows_) return false;
  column = Between(random_, area.Left, area.Right);
  row = Between(random_, area.Top, area.Bottom);
  return true;
}

// Waits for what may not come (a message in a small window, a run already over).
bool RandomSession::WaitBriefly(const std::function<bool()>& condition, const char* what,
                                int timeoutMs) {
  return static_cast<bool>(program_->WaitFor(condition, what, timeoutMs));
}

// The program has read every byte sent, or has ended (and its end is checked).
Answer RandomSession::Sync() {
  testing::AssertionResult read = program_->WaitForInputRead(StepTimeoutMs);
  if (read) return Answer::Reading;
  ExitStatus status = program_->WaitForExit(StepTimeoutMs);
  if (status.TimedOut) {
    std::string why = read.message();
    Fail("the program stopped reading its terminal: " + why.substr(0, why.find('\n')));
    return Answer::Failed;
  }
  Note("the program ended (" + Describe(status) + ")");
  return CheckEnd(status, false) ? Answer::Ended : Answer::Failed;
}

bool RandomSession::StartProgram() {
  ++lives_;
  for (std::string& sample : lastSample_)
    sample.clear();
  columns_ = FullColumns;
  rows_ = FullRows;
  left_ = middle_ = right_ = false;
  RunOptions options;
  options.WorkingDirectory = dir_.Path.string();
  program_ = std::make_unique<PtySession>(options);
  Note("program started");
  if (!program_->Started()) {
    Fail("the program did not start");
    return false;
  }
  testing::AssertionResult shown = program_->WaitForText(7, 29, "C:\\Autoexec.bat");
  if (!shown) {
    Fail("no main screen:\n" + std::string(shown.message()));
    return false;
  }
  return SetUpFields();
}

// The password, then the two paths, each emptied first; some sessions decode.
bool RandomSession::SetUpFields() {
  std::string password = TypedText(random_, Between(random_, 1, 10));
  bool decode = Chance(random_, input_.rfind("ZRB", 0) == 0 ? 80 : 10);
  Note("fields: password \"" + password + "\", in, out" + (decode ? ", decoding" : ""));
  Keys("\t" + password + "\t" + std::string(15, '\x7f') + "in\t" + std::string(14, '\x7f') +
       "out\r");
  auto pathShown = [&](int row, const std::string& name) {
    int after = program_->Cell(7 + static_cast<int>(name.size()), row).Glyph;
    return program_->TextAt(7, row, static_cast<int>(name.size())) == name &&
           (after == 219 || after == 221 || after == ' ');
  };
  testing::AssertionResult set = program_->WaitFor(
      [&] { return pathShown(29, "in") && pathShown(33, "out"); }, "the paths in and out");
  if (!set) {
    Fail("the fields were not set:\n" + std::string(set.message()));
    return false;
  }
  if (decode) {
    Keys("\x1bk");
    testing::AssertionResult box =
        program_->WaitFor([&] { return program_->Cell(6, 9).Glyph == ' '; }, "decoding chosen");
    if (!box) {
      Fail("Alt+K did not choose decoding:\n" + std::string(box.message()));
      return false;
    }
  }
  return true;
}

void RandomSession::SendKey() {
  int weights[sizeof KeyTable / sizeof KeyTable[0]];
  for (size_t i = 0; i < sizeof KeyTable / sizeof KeyTable[0]; ++i)
    weights[i] = KeyTable[i].Weight;
  const Key& key = KeyTable[PickWeighted(random_, weights)];
  Note(std::string("key ") + key.Name);
  Keys(std::string(key.Bytes));
}

void RandomSession::SendText(int length) {
  std::string text = TypedText(random_, length);
  Note("text \"" + text + "\"");
  Keys(text);
}

// Editing a field with more than it holds: a click on its strip or Tab, then the text, and
// mostly Enter or Esc to end it.
void RandomSession::LongEdit() {
  Area strip = PickOne(random_, {PasswordStrip, InputStrip, OutputStrip});
  int column = 0, row = 0;
  if (Chance(random_, 70) && CellInArea(strip, column, row)) {
    Note(std::string("click on ") + strip.Name + " at " + std::to_string(column) + "," +
         std::to_string(row));
    Click(column, row);
  } else {
    Note("key Tab");
    Keys("\t");
  }
  // Now and then more than the program's key queue holds.
  SendText(Chance(random_, 10) ? Between(random_, 300, 600) : Between(random_, 66, 140));
  if (Chance(random_, 80)) {
    bool enter = Chance(random_, 60);
    Note(enter ? "key Enter" : "key Esc");
    if (enter) {
      Keys("\r");
    } else {
      SendEsc();
    }
  }
}

// A path field emptied and set to a name again, as a user mends it.
void RandomSession::SetPath() {
  bool input = Chance(random_, 50);
  const Area& strip = input ? InputStrip : OutputStrip;
  int column = 0, row = 0;
  if (!CellInArea(strip, column, row)) return;
  const char* outputs[] = {"out", "out", "out2", "in"};
  std::string name = input ? "in" : PickOne(random_, outputs);
  Note(std::string("click on ") + strip.Name + ", emptied, \"" + name + "\", Enter");
  Click(column, row);
  Keys(std::string(static_cast<size_t>(Between(random_, 66, 80)), '\x7f') + name + "\r");
}

void RandomSession::ClickWidget() {
  Area area = Chance(random_, closeAllowed_ ? 10 : 0) ? CloseButton : PickOne(random_, Widgets);
  int column = 0, row = 0;
  if (!CellInArea(area, column, row)) return ClickAnywhere();
  Note(std::string("click on ") + area.Name + " at " + std::to_string(column) + "," +
       std::to_string(row));
  Click(column, row);
}

void RandomSession::ClickAnywhere() {
  int column = 0, row = 0;
  RandomCell(column, row);
  const MouseButton buttons[] = {MouseButton::Left, MouseButton::Left, MouseButton::Left,
                                 MouseButton::Right, MouseButton::Middle};
  MouseButton button = PickOne(random_, buttons);
  std::string where = std::to_string(column) + "," + std::to_string(row);
  if (Chance(random_, 15) && button == MouseButton::Left) {
    // The legacy report names no button in its release.
    Note("click (X10 reports) at " + where);
    program_->SendMouseX10(MouseAction::Press, button, column, row);
    program_->SendMouseX10(MouseAction::Release, button, column, row);
    return;
  }
  Note(std::string("click, ") +
       (button == MouseButton::Left    ? "left"
        : button == MouseButton::Right ? "right"
                                       : "middle") +
       " button, at " + where);
  Press(button, column, row);
  Release(button, column, row);
}

// A press held over the next steps, or the release of what is held.
void RandomSession::PressOrRelease() {
  int column = 0, row = 0;
  RandomCell(column, row);
  std::string where = std::to_string(column) + "," + std::to_string(row);
  if (left_ || right_) {
    Note("release at " + where);
    if (left_) Release(MouseButton::Left, column, row);
    if (right_) Release(MouseButton::Right, column, row);
    return;
  }
  if (Chance(random_, 50)) CellInArea(PickOne(random_, Widgets), column, row);
  bool left = Chance(random_, 85);
  Note(std::string(left ? "left" : "right") + " button held at " + std::to_string(column) + "," +
       std::to_string(row));
  Press(left ? MouseButton::Left : MouseButton::Right, column, row);
}

// Motion with the left button down, as terminals report a drag, ending in a release.
void RandomSession::Drag() {
  int column = 0, row = 0;
  RandomCell(column, row);
  Note("drag from " + std::to_string(column) + "," + std::to_string(row));
  Press(MouseButton::Left, column, row);
  for (int i = Between(random_, 1, 6); i > 0; --i) {
    RandomCell(column, row);
    program_->SendMouse(MouseAction::Motion, MouseButton::Left, column, row);
  }
  Note("  released at " + std::to_string(column) + "," + std::to_string(row));
  Release(MouseButton::Left, column, row);
}

void RandomSession::Hover() {
  int moves = Between(random_, 1, 8);
  int column = 0, row = 0;
  for (int i = 0; i < moves; ++i) {
    if (Chance(random_, 50) || !CellInArea(PickOne(random_, Widgets), column, row))
      RandomCell(column, row);
    program_->SendMouse(MouseAction::Motion, MouseButton::None, column, row);
  }
  Note(std::to_string(moves) + " pointer moves, last at " + std::to_string(column) + "," +
       std::to_string(row));
}

void RandomSession::Wheel() {
  int column = 0, row = 0;
  RandomCell(column, row);
  bool down = Chance(random_, 55);
  int modifiers = Chance(random_, 20) ? MouseShift : 0;
  int notches = Between(random_, 1, 5);
  Note(std::to_string(notches) + " wheel notches " + (down ? "down" : "up") +
       (modifiers ? " with Shift" : "") + " at " + std::to_string(column) + "," +
       std::to_string(row));
  for (int i = 0; i < notches; ++i)
    program_->SendMouse(MouseAction::Press, down ? MouseButton::WheelDown : MouseButton::WheelUp,
                        column, row, modifiers);
}

// One new size, or a burst of them as a window dragged by its corner gives, mostly ending
// back at the screen's size.
void RandomSession::ResizeWindow() {
  int sizes = Chance(random_, 20) ? Between(random_, 3, 8) : 1;
  for (int i = 0; i < sizes; ++i) {
    if ((columns_ != FullColumns || rows_ != FullRows) && Chance(random_, 60)) {
      columns_ = FullColumns;
      rows_ = FullRows;
    } else {
      columns_ = Between(random_, 30, 100);
      rows_ = Between(random_, 10, 60);
    }
    Note("resize");
    program_->Resize(columns_, rows_);
  }
}

// Start, by Alt+S or a click, then Esc once the run shows (or at once where it cannot be
// seen). A run refused or already over leaves the Esc to the main screen, which ends.
void RandomSession::StartThenCancel() {
  int column = 0, row = 0;
  bool click = Chance(random_, 50) && CellInArea(StartButton, column, row);
  Note(click ? "click on Start, then Esc" : "Alt+S, then Esc");
  if (click) {
    Click(column, row);
  } else {
    Keys("\x1bs");
  }
  if (columns_ >= FullColumns && rows_ >= FullRows && Chance(random_, 70)) {
    WaitBriefly(
        [&] {
          std::string status = program_->TextAt(7, 42, 14);
          return status.rfind("Kodowanie...", 0) == 0 || status == "Dekodowanie...";
        },
        "the run's start message", 1500);
  }
  if (closeAllowed_ && Chance(random_, 25)) {
    CellInArea(CloseDuringRun, column, row);
    Note("  click on Close at " + std::to_string(column) + "," + std::to_string(row));
    Click(column, row);
    return;
  }
  Keys("\x1b");
  if (columns_ < FullColumns || rows_ < FullRows) return Settle();
  WaitBriefly([&] { return program_->TextAt(7, 42, 9) == "Anulowano"; }, "the run cancelled", 1500);
}

void RandomSession::StartRun() {
  int column = 0, row = 0;
  if (Chance(random_, 50) && CellInArea(StartButton, column, row)) {
    Note("click on Start at " + std::to_string(column) + "," + std::to_string(row));
    Click(column, row);
  } else {
    Note("Alt+S");
    Keys("\x1bs");
  }
}

// A dialog opened by its key or button, a few keys inside, then closed by Enter, Ctrl+X,
// Alt+O or its OK button.
void RandomSession::DialogRound() {
  bool help = Chance(random_, 50);
  int column = 0, row = 0;
  const Area& button = help ? HelpButton : AboutButton;
  if (Chance(random_, 50) && CellInArea(button, column, row)) {
    Note(std::string("click on ") + button.Name);
    Click(column, row);
  } else {
    Note(help ? "key Ctrl+H" : "key Ctrl+A");
    Keys(help ? "\x08" : "\x01");
  }
  if (Chance(random_, 50)) SendText(Between(random_, 1, 4));
  if (Chance(random_, 20)) {
    Note("key Tab");
    Keys("\t");
  }
  if (Chance(random_, 10)) {
    Note("key Esc (the program ends once the dialog closes)");
    SendEsc();
  }
  const char* closers[] = {"\r", "\x18", "\x1bo", nullptr};
  const char* closer = PickOne(random_, closers);
  if (closer != nullptr) {
    Note(closer[0] == '\r' ? "key Enter" : closer[0] == '\x18' ? "key Ctrl+X" : "key Alt+O");
    Keys(closer);
    return;
  }
  const Area& ok = help ? HelpOk : AboutOk;
  if (!CellInArea(ok, column, row)) return;
  Note(std::string("click on ") + ok.Name);
  Click(column, row);
}

void RandomSession::Focus() {
  Note("focus lost and regained");
  program_->SendFocus(false);
  program_->SendFocus(true);
}

void RandomSession::Esc() {
  Note("key Esc");
  SendEsc();
}

void RandomSession::Step() {
  enum Kind {
    KindKey,
    KindText,
    KindLongEdit,
    KindSetPath,
    KindClickWidget,
    KindClickAnywhere,
    KindPress,
    KindDrag,
    KindHover,
    KindWheel,
    KindResize,
    KindStartThenCancel,
    KindStartRun,
    KindDialog,
    KindFocus,
    KindEsc,
  };
  const int weights[] = {22, 10, 5, 4, 15, 8, 4, 2, 6, 6, 6, 8, 6, 5, 1, 2};
  switch (PickWeighted(random_, weights)) {
    case KindKey:
      return SendKey();
    case KindText:
      return SendText(Between(random_, 1, 8));
    case KindLongEdit:
      return LongEdit();
    case KindSetPath:
      return SetPath();
    case KindClickWidget:
      return ClickWidget();
    case KindClickAnywhere:
      return ClickAnywhere();
    case KindPress:
      return PressOrRelease();
    case KindDrag:
      return Drag();
    case KindHover:
      return Hover();
    case KindWheel:
      return Wheel();
    case KindResize:
      return ResizeWindow();
    case KindStartThenCancel:
      return StartThenCancel();
    case KindStartRun:
      return StartRun();
    case KindDialog:
      return DialogRound();
    case KindFocus:
      return Focus();
    default:
      return Esc();
  }
}

// The end as the user makes it: the window back to its size, every button up, then Enter (to
// end an edit or close a dialog) and Ctrl+C, again while a run still goes on.
bool RandomSession::EndWithCtrlC() {
  if (columns_ != FullColumns || rows_ != FullRows) {
    columns_ = FullColumns;
    rows_ = FullRows;
    Note("resize");
    program_->Resize(columns_, rows_);
  }
  Note("every button released");
  program_->SendMouse(MouseAction::Release, MouseButton::Left, 40, 48);
  program_->SendMouse(MouseAction::Release, MouseButton::Middle, 40, 48);
  program_->SendMouse(MouseAction::Release, MouseButton::Right, 40, 48);
  program_->SendMouse(MouseAction::Motion, MouseButton::None, 40, 48);
  left_ = middle_ = right_ = false;
  for (int round = 1; round <= CtrlCRounds; ++round) {
    Note("key Enter, then Ctrl+C (round " + std::to_string(round) + ")");
    Keys("\r");
    Answer answer = Sync();
    if (answer == Answer::Failed) return false;
    if (answer == Answer::Ended) return true;
    Keys("\x03");
    ExitStatus status = program_->WaitForExit(ExitAfterCtrlCMs);
    if (status.TimedOut) continue;
    Note("the program ended (" + Describe(status) + ")");
    return CheckEnd(status, false);
  }
  Fail("the program does not end on Ctrl+C");
  return false;
}

// The end by a break signal, in some sessions in place of Ctrl+C, mostly during a run.
bool RandomSession::EndWithBreak() {
  if (Chance(random_, 70)) {
    Note("key Enter, then Alt+S");
    Keys("\r");
    Answer answer = Sync();
    if (answer != Answer::Reading) return answer == Answer::Ended;
    Keys("\x1bs");
    if (columns_ >= FullColumns && rows_ >= FullRows)
      WaitBriefly([&] { return program_->TextAt(7, 42, 9) == "Kodowanie"; }, "a run", 1000);
  }
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  int signal = PickOne(random_, signals);
  Note("signal " + std::to_string(signal));
  program_->Signal(signal);
  ExitStatus status = program_->WaitForExit(StepTimeoutMs);
  if (status.TimedOut) {
    Fail("the program does not end on signal " + std::to_string(signal));
    return false;
  }
  Note("the program ended (" + Describe(status) + ")");
  return CheckEnd(status, true);
}

bool RandomSession::CheckTerminalRestored() {
  std::string left;
  for (int mode : {1000, 1002, 1003, 1004, 1005, 1006, 1015, 2004})
    if (program_->Mode(mode).On) left += " mode " + std::to_string(mode) + " left on;";
  if (program_->Mode(7).EverReset && !program_->Mode(7).On) left += " line wrap left off;";
  if (program_->AltScreenShown()) left += " the alternate screen left shown;";
  if (!program_->CursorVisible()) left += " the cursor left hidden;";
  if (!program_->PenIsDefault()) left += " colours not reset;";
  if (left.empty()) return true;
  Fail("the terminal was not handed back:" + left);
  return false;
}

bool SameBytes(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::string read(bytes.size() + 1, '\0');
  size_t count = std::fread(read.data(), 1, read.size(), file);
  std::fclose(file);
  read.resize(count);
  return read == bytes;
}

// Only the input, unchanged, and outputs under names the output field held.
bool RandomSession::CheckDirectory() {
  bool inputSeen = false;
  std::string wrong;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_.Path)) {
    std::string name = entry.path().filename().string();
    if (name == "in") {
      inputSeen = true;
      if (!entry.is_regular_file() || !SameBytes(entry.path().string(), input_))
        wrong += " the input was changed;";
      continue;
    }
    if (!entry.is_regular_file() || !NameTheOutputFieldCanHold(name))
      wrong += " a stray file '" + name + "';";
  }
  if (!inputSeen) wrong += " the input is gone;";
  if (wrong.empty()) return true;
  Fail("the directory holds what it should not:" + wrong);
  return false;
}

// Every end: no sanitizer report and no runtime error; exit code 0 (255 as well after a break
// signal, which may cross an end the program had already begun); the terminal handed back;
// the directory as it should be. (What the screen shows at the end is not checked: the end
// may come amid resizes, which the emulator does not reflow.)
bool RandomSession::CheckEnd(const ExitStatus& status, bool byBreak) {
  const std::string& output = program_->Output();
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer",
                             "runtime error:", "Runtime error"}) {
    if (output.find(report) != std::string::npos) {
      size_t at = output.find(report);
      Fail(std::string("the program wrote \"") + report + "\":\n" +
           output.substr(at > 200 ? at - 200 : 0, 2000));
      return false;
    }
  }
  bool broken = byBreak && status.Exited && status.Code == 255;
  if (!status.Exited || (status.Code != 0 && !broken)) {
    Fail("the program ended with " + Describe(status) + ", not exit code 0" +
         (byBreak ? " or 255" : ""));
    return false;
  }
  return CheckTerminalRestored() && CheckDirectory();
}

void RandomSession::Run() {
  int weights[sizeof InputKinds / sizeof InputKinds[0]];
  for (size_t i = 0; i < sizeof InputKinds / sizeof InputKinds[0]; ++i)
    weights[i] = InputKinds[i].Weight;
  int kind = PickWeighted(random_, weights);
  input_ = InputBytes(kind);
  WriteInput(dir_ / "in", input_, kind);
  // One session in five may click Close, which ends the program.
  closeAllowed_ = seed_ % 5 == 0;
  inputName_ = InputKinds[kind].Name;
  Note(std::string("input ") + InputKinds[kind].Name + (closeAllowed_ ? ", Close allowed" : ""));
  if (!StartProgram()) return;
  for (step_ = 1; step_ <= StepsPerSession; ++step_) {
    Step();
    if (testing::Test::HasFailure()) return Fail("the harness failed at this step");
    Answer answer = Sync();
    if (answer == Answer::Failed) return;
    if (answer == Answer::Reading) {
      if (Chance(random_, 50)) Settle();
      Sample();
      continue;
    }
    // Ended by Esc, Close or Ctrl+C, and checked: a new life, unless this session had its share.
    if (!StartProgram()) return;
    if (lives_ >= LivesPerSession) break;
  }
  // One session in seven ends by a break signal.
  if (seed_ % 7 == 3) {
    EndWithBreak();
  } else {
    EndWithCtrlC();
  }
  std::printf("%s\n", Summary().c_str());
  if (std::getenv("VELMO_RANDOM_LOG") != nullptr) {
    for (const std::string& line : log_)
      std::printf("  %s\n", line.c_str());
  }
}

std::vector<uint64_t> Seeds() {
  const char* count = std::getenv("VELMO_RANDOM_SESSIONS");
  const char* first = std::getenv("VELMO_RANDOM_SEED");
  int sessions = count != nullptr && *count != '\0' ? std::atoi(count) : 6;
  uint64_t seed = first != nullptr && *first != '\0' ? std::strtoull(first, nullptr, 10) : 1;
  std::vector<uint64_t> seeds;
  for (int i = 0; i < sessions; ++i)
    seeds.push_back(seed + static_cast<uint64_t>(i));
  return seeds;
}

class RandomSessions : public testing::TestWithParam<uint64_t> {};

TEST_P(RandomSessions, NeverCrashHangOrLeaveAStrayFile) {
  SCOPED_TRACE("seed " + std::to_string(GetParam()));
  RandomSession session(GetParam());
  session.Run();
}

std::string SeedName(const testing::TestParamInfo<uint64_t>& param) {
  return "Seed" + std::to_string(param.param);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSessions, testing::ValuesIn(Seeds()), SeedName);

// ---------------------------------------------------------------------------------------------
// The harness

// A shell in the pty, in a directory of its own: it takes its terminal raw, waits for a file
// to appear in that directory, then reads three bytes.
TEST(Harness, RunsInTheWorkingDirectoryAskedAndTellsTheInputNotYetRead) {
  TempDir dir;
  RunOptions options;
  options.Program = "/bin/sh";
  options.Args = {"-c",
                  "stty raw -echo; echo ready; while [ ! -e go ]; do sleep 0.02; done; "
                  "head -c 3 >/dev/null; echo done; exec sleep 60"};
  options.WorkingDirectory = dir.Path.string();
  PtySession shell(options);
  ASSERT_TRUE(shell.WaitForTextAnywhere("ready"));
  shell.SendKeys("abc");
  ASSERT_TRUE(shell.WaitFor([&] { return shell.UnreadInput() == 3; }, "three bytes unread"));
  WriteFile(dir / "go", "");
  ASSERT_TRUE(shell.WaitForTextAnywhere("done"));
  EXPECT_EQ(shell.UnreadInput(), 0);
}

}  // namespace
