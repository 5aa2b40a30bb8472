// DOS text files, read and written the way DOS programs did.
//
// Reading: a line ends at a carriage return, and a line feed right after it
// belongs to the line end; a line feed anywhere else is an ordinary
// character. Reading stops at the physical end of the file or at a Ctrl-Z.
// A line keeps its first 255 characters; the rest up to the carriage return
// is skipped.
// Writing: every line ends with CR LF. Write errors are collected in the
// file's error state, which the caller fetches and discards with
// TakeError(); a failed write does not stop later ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class TextFile {
 public:
  static constexpr size_t kMaxLine = 255;

  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens an existing file for reading. Returns the DOS code.
  uint16_t OpenRead(const std::string& name);
  // Creates the file, replacing one of that name, for writing.
  uint16_t Create(const std::string& name);
  // The same for a file that carries passwords: one it makes is readable
  // by its owner alone whatever the umask; one it replaces keeps its mode.
  uint16_t CreatePrivate(const std::string& name);
  // Writes to a copy of the standard output handle, which stays open.
  uint16_t OpenStandardOutput();
  uint16_t Close();
  bool IsOpen() const { return handle_ >= 0; }

  // True at the physical end of the file or at a Ctrl-Z.
  bool Eof();
  // Reads one line without its line end; at the end it gives "".
  std::string ReadLine();

  void Write(const std::string& text);
  void WriteLine(const std::string& text = "");
  // The first error since the last call, then 0.
  uint16_t TakeError();

 private:
  void StartWriting(int handle);  // an open handle, with an empty buffer
  int Peek();                     // next byte, or -1 at the end (Ctrl-Z counts as the end)
  void Advance() { ++pos_; }
  bool Fill();
  void Flush();

  int handle_ = -1;
  bool writing_ = false;
  bool atEnd_ = false;
  uint16_t error_ = 0;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
};

}  // namespace platform
