// The PC text console.
//
// All output goes through one screen model of 80 x 25 cells of (character,
// attribute) with a cursor, a text window and a current attribute. Positions
// are absolute, column and row from 1.
//
// Where the text goes: the direct console is the controlling terminal; a
// process without one writes to standard output. UseStandardHandles() moves
// output to standard output and key input to standard input.
// On a terminal that can address the cursor (any TERM but "dumb"), the
// model is drawn with ANSI sequences and the PC's characters above 7Fh as
// their Unicode equivalents. Otherwise only the
// text goes out, in the order written, each line end as "\n", and clearing,
// cursor moves and colours produce nothing.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// Text modes: colour 80 columns, and monochrome.
constexpr int kModeColour = 3;
constexpr int kModeMono = 7;

// The key value that ReadKey gives once input has ended.
constexpr int kNoMoreKeys = -1;

// Output and input go to standard output and standard input from now on.
void UseStandardHandles();

void ClrScr();                     // clears the window, cursor to its top left
void GotoXY(int column, int row);  // absolute; outside the window is ignored
int WhereX();
int WhereY();
// Restricts output to a rectangle (absolute columns and rows, inclusive).
void Window(int left, int top, int right, int bottom);
void SetTextAttr(uint8_t attribute);
uint8_t TextAttr();
int ScreenMode();  // kModeColour or kModeMono

// Writes bytes at the cursor: CR, LF, BS and BEL act as control characters,
// every other byte is a character of the PC character set.
void Write(const std::string& text);
void WriteLn(const std::string& text = "");  // text, then CR LF
void Beep();                                 // one tone

// True when a key is waiting. Never blocks.
bool KeyPressed();
// Waits for one key without echo; kNoMoreKeys at the end of input.
int ReadKey();

// The yes-or-no question: waits for Y, y, N or n (other keys are read and
// ignored), writes it and two line ends, and returns it in upper case. At
// the end of input it answers N, so that a question never hangs a run.
char AskYesNo();

// Ctrl-Break off: an interrupt key no longer ends the program.
void CtrlBreakOff();

// Sends what is pending to the output (not while output is held).
void FlushConsole();

// One screen update as one write: from HoldOutput to the matching
// ReleaseOutput, writes change the model and collect their output, and the
// outermost ReleaseOutput sends it all at once. Reading a key, and moving
// the output elsewhere, send it first.
void HoldOutput();
void ReleaseOutput();
class HeldOutput {
 public:
  HeldOutput() { HoldOutput(); }
  ~HeldOutput() { ReleaseOutput(); }
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;
};

// Output in blocks, for long runs of lines such as progress lines: from
// CollectOutput to the matching EndCollecting, writes to an output that is
// not a terminal collect and go out a block of a few kilobytes at a time;
// SendCollected sends them at once, and so do reading a key, moving the
// output elsewhere, EndCollecting and every end of the program through
// the exit-handler chain (Halt, exit, the signals the console handles).
// The bytes are the same as without it; a terminal is served as always.
void CollectOutput();
void SendCollected();
void EndCollecting();
class CollectedOutput {
 public:
  CollectedOutput() { CollectOutput(); }
  ~CollectedOutput() { EndCollecting(); }
  CollectedOutput(const CollectedOutput&) = delete;
  CollectedOutput& operator=(const CollectedOutput&) = delete;
};

// The screen model, for checks.
char ScreenChar(int column, int row);
uint8_t ScreenAttr(int column, int row);
std::string ScreenRow(int row);  // the 80 characters of one row

// Connects the console to the given descriptors instead of the terminal;
// `terminal` says whether the output is drawn as on a terminal. For tests.
void ConsoleAttach(int outFd, int inFd, bool terminal, int mode);

}  // namespace platform
