/*
 * One buffer serves both directions: Write collects bytes that Flush hands to DosWrite, while Fill
 * loads bytes that Peek and Advance give out. Opening anything closes the previous file first, and
 * writing_ tells which direction is in use. The first transfer error waits in error_ until
 * TakeError fetches it, even across Close.
 */
#include "platform/text_file.h"

#include "platform/dos_file.h"

namespace platform {
namespace {

constexpr size_t kBufferSize = 16384;
constexpr char kCtrlZ = 0x1A;
constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;

}  // namespace

TextFile::~TextFile() {
  Close();
}

uint16_t TextFile::OpenRead(const std::string& name) {
  Close();
  DosHandle h = kNoHandle;
  uint16_t code = DosOpen(name, kReadOnly, h);
  if (code != kDosOk) return code;
  handle_ = h;
  writing_ = false;
  atEnd_ = false;
  buffer_.assign(kBufferSize, 0);
  // Equal positions mean an empty buffer, so the first Peek calls Fill.
  pos_ = len_ = 0;
  return kDosOk;
}

uint16_t TextFile::Create(const std::string& name) {
  Close();
  DosHandle h = kNoHandle;
  uint16_t code = DosCreate(name, h);
  if (code == kDosOk) StartWriting(h);
  return code;
}

uint16_t TextFile::CreatePrivate(const std::string& name) {
  Close();
  DosHandle h = kNoHandle;
  uint16_t code = DosCreatePrivate(name, h);
  if (code == kDosOk) StartWriting(h);
  return code;
}

uint16_t TextFile::OpenStandardOutput() {
  Close();
  constexpr DosHandle kStandardOutput = 1;
  DosHandle h = kNoHandle;
  uint16_t code = DosDuplicate(kStandardOutput, h);
  if (code == kDosOk) StartWriting(h);
  return code;
}

void TextFile::StartWriting(int handle) {
  handle_ = handle;
  writing_ = true;
  buffer_.clear();
  buffer_.reserve(kBufferSize);
}

uint16_t TextFile::Close() {
  if (handle_ < 0) return kDosOk;
  // The last bytes must go out while the handle is open. Their error goes to error_, not into the
  // returned code.
  if (writing_) Flush();
  uint16_t code = DosClose(handle_);
  handle_ = -1;
  buffer_.clear();
  return code;
}

bool TextFile::Fill() {
  if (atEnd_ || handle_ < 0 || writing_) return false;
  uint32_t done = 0;
  uint16_t code = DosRead(handle_, buffer_.data(), static_cast<uint32_t>(buffer_.size()), done);
  // A read error ends the file where it happened: what was read is kept.
  if (code != kDosOk && error_ == 0) error_ = code;
  if (code != kDosOk || done == 0) {
    atEnd_ = true;
    return false;
  }
  pos_ = 0;
  len_ = done;
  return true;
}

int TextFile::Peek() {
  if (pos_ >= len_ && !Fill()) return -1;
  char c = buffer_[pos_];
  if (c == kCtrlZ) {
    atEnd_ = true;
    // Dropping the rest of the buffer makes the end final, whatever follows the Ctrl-Z.
    pos_ = len_;
    return -1;
  }
  // Without the cast a byte of FF could become -1 and look like the end.
  return static_cast<unsigned char>(c);
}

bool TextFile::Eof() {
  return handle_ < 0 || writing_ || Peek() < 0;
}

std::string TextFile::ReadLine() {
  std::string line;
  int c;
  while ((c = Peek()) >= 0 && c != kCr) {
    // A line of 300 characters keeps 255, but the other 45 are still consumed, so the next call
    // starts at the next line.
    if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
    Advance();
  }
  if (c == kCr) {
    Advance();
    // Peek may refill the buffer here, so a CR LF pair split between two reads is still one line
    // end.
    if (Peek() == kLf) Advance();
  }
  return line;
}

void TextFile::Write(const std::string& text) {
  if (handle_ < 0 || !writing_) {
    if (error_ == 0) error_ = kDosInvalidHandle;
    return;
  }
  buffer_.insert(buffer_.end(), text.begin(), text.end());
  if (buffer_.size() >= kBufferSize) Flush();
}

void TextFile::WriteLine(const std::string& text) {
  Write(text);
  Write(std::string{kCr, kLf});
}

void TextFile::Flush() {
  if (buffer_.empty()) return;
  uint32_t done = 0;
  uint16_t code = DosWrite(handle_, buffer_.data(), static_cast<uint32_t>(buffer_.size()), done);
  // A short write without an error code is treated as a full disk.
  if (code == kDosOk && done < buffer_.size()) code = kDosDiskFull;
  if (code != kDosOk && error_ == 0) error_ = code;
  buffer_.clear();
}

uint16_t TextFile::TakeError() {
  uint16_t code = error_;
  error_ = 0;
  return code;
}

}  // namespace platform
