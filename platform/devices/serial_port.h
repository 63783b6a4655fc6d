#pragma once
// A serial plotter port over POSIX termios, in the terms the plotter's driver loop expects of a
// Windows communications handle: one open port, exclusive, configured from the BIOS-style
// initialisation byte, read and written a byte at a time with results 0 (done) and 1 (failed).
//
// Exclusive means twice over: TIOCEXCL keeps other processes' opens away (root passes it), and a
// write lock on the open file description refuses a second open by anyone, this process too.
// Reads and writes never block for ever: each waits at most the time it is given.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::platform {

// The decoded initialisation byte.
struct TSerialSettings {
  int baud = 0;
  int dataBits = 0;
  char parity = 'N';  // 'N', 'O' or 'E'
};
// Decodes bits 0..2 (2 seven bits, 3 eight bits), 4..3 (00 none, 01 odd, 11 even) and 5..7 (110
// to 9600 baud); false for any other pattern and for a value outside 0..255.
bool DecodeSerialInit(int initByte, TSerialSettings& settings);

class TSerialPort {
 public:
  TSerialPort() = default;
  ~TSerialPort();
  TSerialPort(const TSerialPort&) = delete;
  TSerialPort& operator=(const TSerialPort&) = delete;

  // Opens an existing device for reading and writing, without making it the controlling
  // terminal; false (nothing kept) when it is missing, not a terminal or held by another opening.
  bool Open(std::string_view devicePath);
  bool IsOpen() const { return fd_ >= 0; }
  // false when nothing was open.
  bool Close();

  // Raw mode, XON/XOFF both ways, DTR and RTS raised, one stop bit, and the byte's speed, data
  // bits and parity; the other settings stay as the port had them. 1 for an invalid byte or a
  // port that refuses the settings (nothing changed then), else 0.
  int Setup(int initByte);

  // 0 and the byte, or 1 when none came within timeoutMs or the port failed.
  int ReadByte(std::uint8_t& byte, int timeoutMs);
  // 0, or 1 when the port did not take the byte within timeoutMs.
  int WriteByte(std::uint8_t byte, int timeoutMs);
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace kv::platform
