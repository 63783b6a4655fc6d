/*
 * Runs the serial port against a pseudo-terminal, with the test playing the device on the master
 * end. Byte decoding is checked on its own, without a terminal. Settings are read back through the
 * pair's own slave descriptor, which shows the state of the terminal itself. Where a test uses
 * both, the pair is declared before the port, so the port closes first.
 */
#include "platform/devices/serial_port.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace kv::platform {
namespace {

// A pseudo-terminal pair standing in for a plotter's cable: the port opens the slave by name.
struct TPtyPair {
  TPtyPair() {
    char name[256] = {};
    // A fatal ASSERT returns from its function and cannot be used in a constructor, hence EXPECT.
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    slaveName = name;
  }
  ~TPtyPair() {
    close(master);
    close(slave);
  }
  int master = -1;
  int slave = -1;
  std::string slaveName;
};

TEST(SerialPort, InitBytesDecodeToSpeedParityAndBits) {
  struct TCase {
    int init;
    int baud;
    char parity;
    int bits;
  };
  // 0x0A is 000 01 010 in binary: speed index 0 (110 baud), odd parity, seven bits. 0xDB is 110 11
  // 011: index 6 (4800 baud), even parity, eight bits.
  const TCase cases[] = {{0xE3, 9600, 'N', 8}, {0x83, 1200, 'N', 8}, {0xFB, 9600, 'E', 8},
                         {0x0A, 110, 'O', 7},  {0x42, 300, 'N', 7},  {0xDB, 4800, 'E', 8}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.init);
    TSerialSettings settings;
    ASSERT_TRUE(DecodeSerialInit(c.init, settings));
    EXPECT_EQ(settings.baud, c.baud);
    EXPECT_EQ(settings.parity, c.parity);
    EXPECT_EQ(settings.dataBits, c.bits);
  }
  TSerialSettings untouched;
  // 0x07, 0x00 and 0x01 fail on the data bits; 0x13 passes there with 3 but has parity bits 10;
  // 256 and -1 are out of range.
  for (int init : {0x07, 0x13, 0x00, 0x01, 256, -1}) EXPECT_FALSE(DecodeSerialInit(init, untouched)) << init;
  EXPECT_EQ(untouched.baud, 0);
}

// A pseudo-terminal keeps speed and the line discipline's modes, but its driver always reads back
// eight bits without parity: those two are checked by the decoding above.
TEST(SerialPort, SetupReadsBackOnThePort) {
  struct TCase {
    int init;
    speed_t speed;
  };
  for (const TCase c : {TCase{0xE3, B9600}, TCase{0x83, B1200}, TCase{0xFB, B9600}, TCase{0x0A, B110}}) {
    SCOPED_TRACE(c.init);
    // A new pair for each byte keeps one round's settings from satisfying the next.
    TPtyPair pty;
    TSerialPort port;
    ASSERT_TRUE(port.Open(pty.slaveName));
    ASSERT_EQ(port.Setup(c.init), 0);
    termios mode{};
    ASSERT_EQ(tcgetattr(pty.slave, &mode), 0);
    EXPECT_EQ(cfgetospeed(&mode), c.speed);
    EXPECT_EQ(cfgetispeed(&mode), c.speed);
    EXPECT_EQ(mode.c_cflag & CSTOPB, 0u);
    EXPECT_NE(mode.c_iflag & IXON, 0u);
    EXPECT_NE(mode.c_iflag & IXOFF, 0u);
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);
  }
}

TEST(SerialPort, InvalidInitBytesChangeNothing) {
  TPtyPair pty;
  TSerialPort port;
  ASSERT_TRUE(port.Open(pty.slaveName));
  ASSERT_EQ(port.Setup(0xE3), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  for (int init : {0x07, 0x13, 256, -1}) {
    SCOPED_TRACE(init);
    EXPECT_EQ(port.Setup(init), 1);
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  }
  TSerialPort closed;
  EXPECT_EQ(closed.Setup(0xE3), 1);
}

TEST(SerialPort, SecondOpenIsRefusedUntilClosed) {
  TPtyPair pty;
  TSerialPort first;
  TSerialPort second;
  ASSERT_TRUE(first.Open(pty.slaveName));
  // Root passes TIOCEXCL, so for root it is the write lock that makes this open fail.
  EXPECT_FALSE(second.Open(pty.slaveName));
  EXPECT_FALSE(second.IsOpen());
  EXPECT_TRUE(first.Close());
  EXPECT_FALSE(first.Close());
  // This shows that Close gave up both the lock and exclusive mode: the pair's slave descriptor
  // keeps the terminal alive, so the mode would not have gone by itself.
  EXPECT_TRUE(second.Open(pty.slaveName));
  TSerialPort missing;
  EXPECT_FALSE(missing.Open("/nonexistent/ttyS9"));
}

TEST(SerialPort, BytesPassBothWaysAndAReadTimesOut) {
  TPtyPair pty;
  TSerialPort port;
  ASSERT_TRUE(port.Open(pty.slaveName));
  // Raw mode is needed for the transfers below: in line mode the terminal would hold back 0x5A
  // until a line end came.
  ASSERT_EQ(port.Setup(0xE3), 0);
  EXPECT_EQ(port.WriteByte(0x41, 100), 0);
  std::uint8_t got = 0;
  ASSERT_EQ(read(pty.master, &got, 1), 1);
  EXPECT_EQ(got, 0x41);
  const std::uint8_t sent = 0x5A;
  ASSERT_EQ(write(pty.master, &sent, 1), 1);
  EXPECT_EQ(port.ReadByte(got, 1000), 0);
  EXPECT_EQ(got, 0x5A);
  EXPECT_EQ(port.ReadByte(got, 10), 1);
}

}  // namespace
}  // namespace kv::platform
