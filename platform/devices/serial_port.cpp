/*
 * Works a serial line through one non-blocking descriptor that the port object owns from Open to
 * Close. Open has to succeed before Setup, which turns the initialisation byte into termios
 * settings by way of DecodeSerialInit and SpeedOf. ReadByte and WriteByte try the system call
 * first and turn to WaitPort only when the line is not ready. The descriptor is the object's whole
 * state: while it is negative, setup and transfers answer 1.
 */
#include "platform/devices/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace kv::platform {
namespace {

speed_t SpeedOf(int baud) {
  switch (baud) {
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    default: return B9600;
  }
}

// Waits until the descriptor can do what events asks; false on a time-out or a failure.
bool WaitPort(int fd, short events, int timeoutMs) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int n = poll(&entry, 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    // poll also wakes for POLLERR or POLLHUP alone; the mask makes that a failure instead of
    // readiness.
    return n > 0 && (entry.revents & events) != 0;
  }
}

}  // namespace

bool DecodeSerialInit(int initByte, TSerialSettings& settings) {
  if (initByte < 0 || initByte > 255) return false;
  // Decoding into a local leaves the caller's settings as they were when a later field is refused.
  TSerialSettings decoded;
  switch (initByte & 7) {
    case 2: decoded.dataBits = 7; break;
    case 3: decoded.dataBits = 8; break;
    default: return false;
  }
  switch ((initByte >> 3) & 3) {
    case 0: decoded.parity = 'N'; break;
    case 1: decoded.parity = 'O'; break;
    case 3: decoded.parity = 'E'; break;
    default: return false;
  }
  static constexpr int kBauds[8] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
  // Three bits reach exactly the eight entries: 0xE3 gives index 7 and 9600 baud, 0x42 index 2 and
  // 300.
  decoded.baud = kBauds[(initByte >> 5) & 7];
  settings = decoded;
  return true;
}

TSerialPort::~TSerialPort() { Close(); }

bool TSerialPort::Open(std::string_view devicePath) {
  if (fd_ >= 0) return false;
  const std::string path(devicePath);
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // The zeroed fields matter: l_len 0 stretches the lock to the end of the file, and F_OFD_SETLK
  // requires l_pid to be 0.
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (!isatty(fd) || fcntl(fd, F_OFD_SETLK, &lock) != 0 || ioctl(fd, TIOCEXCL) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool TSerialPort::Close() {
  if (fd_ < 0) return false;
  // Exclusive mode belongs to the terminal, so it would outlast this descriptor if another one
  // kept the terminal open.
  ioctl(fd_, TIOCNXCL);
  close(fd_);
  fd_ = -1;
  return true;
}

int TSerialPort::Setup(int initByte) {
  TSerialSettings settings;
  if (fd_ < 0 || !DecodeSerialInit(initByte, settings)) return 1;
  termios mode{};
  if (tcgetattr(fd_, &mode) != 0) return 1;
  cfmakeraw(&mode);
  // cfmakeraw clears IXON, so flow control has to be set after it.
  mode.c_iflag |= IXON | IXOFF;
  mode.c_iflag &= ~IXANY;
  mode.c_cflag |= CREAD | CLOCAL;
  // The character size is a field of several bits: without clearing it, adding CS7 to CS8 would
  // still read as CS8.
  mode.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
  mode.c_cflag |= settings.dataBits == 7 ? CS7 : CS8;
  if (settings.parity != 'N') mode.c_cflag |= PARENB;
  if (settings.parity == 'O') mode.c_cflag |= PARODD;
  const speed_t speed = SpeedOf(settings.baud);
  if (cfsetispeed(&mode, speed) != 0 || cfsetospeed(&mode, speed) != 0) return 1;
  if (tcsetattr(fd_, TCSANOW, &mode) != 0) return 1;
  // A pseudo-terminal has no modem lines: raising them may fail without making the port unusable.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd_, TIOCMBIS, &lines);
  return 0;
}

int TSerialPort::ReadByte(std::uint8_t& byte, int timeoutMs) {
  if (fd_ < 0) return 1;
  for (;;) {
    const ssize_t n = read(fd_, &byte, 1);
    if (n == 1) return 0;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return 1;
    if (!WaitPort(fd_, POLLIN, timeoutMs)) return 1;
    // The wait is granted once; if the wake-up still yields no byte, the next round only polls.
    timeoutMs = 0;
  }
}

int TSerialPort::WriteByte(std::uint8_t byte, int timeoutMs) {
  if (fd_ < 0) return 1;
  for (;;) {
    const ssize_t n = write(fd_, &byte, 1);
    if (n == 1) return 0;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return 1;
    if (!WaitPort(fd_, POLLOUT, timeoutMs)) return 1;
    timeoutMs = 0;
  }
}

}  // namespace kv::platform
