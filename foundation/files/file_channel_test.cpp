/*
 * Checks the channel on real files: the sticky status, text numbers and lines, binary layout,
 * seeking, push-back and failed opens. The tests use one channel from the fixture. Input is
 * written to data.txt, and the two tests that write through the channel look at the file's bytes
 * before reading the values back. Text is read with mode 0, the binary records with mode 2 as
 * well, to take the unbuffered path.
 */
#include "foundation/files/file_channel.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

class FileChannelTest : public ::testing::Test, public testing::TTempFolder {
 protected:
  FileChannelTest() : TTempFolder("kv_channel") {}
  // Runs after each test, so a test may end with the channel open. If it has closed the channel
  // itself, this call finds handle 0 and releases nothing.
  void TearDown() override { CloseFileChannel(channel); }
  // The file "data.txt" holding the given bytes.
  std::string DataFile(const std::string& content) const {
    Write("data.txt", content);
    return Path("data.txt");
  }
  // A failed ASSERT leaves only this helper, so the calling test would go on with the failed
  // status.
  void OpenText(const std::string& content) { ASSERT_EQ(OpenFileChannel(channel, DataFile(content), true, 0), 0); }

  TFileChannel channel;
};

TEST_F(FileChannelTest, TheFirstErrorSticks) {
  OpenText("12 abc 7");
  std::int16_t value = 0;
  EXPECT_EQ(ReadChannelInt16(channel, value), 0);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(ReadChannelInt16(channel, value), kChannelNotInteger);
  // Without the sticky status this read would take the 7 and succeed.
  EXPECT_EQ(ReadChannelInt16(channel, value), kChannelNotInteger);
  TShortString line;
  EXPECT_EQ(ReadChannelLine(channel, line, 255, 255), kChannelNotInteger);
  // The write answers the earlier -3 and not a write failure, because it never reaches the handle.
  EXPECT_EQ(WriteChannelInt16(channel, 1), kChannelNotInteger);
  // True although the 7 is still unread, since any non-zero status counts.
  EXPECT_TRUE(IsChannelEof(channel));
  // Closing releases the handle and keeps the first error.
  EXPECT_EQ(CloseFileChannel(channel), kChannelNotInteger);
  EXPECT_EQ(channel.handle, 0);
}

TEST_F(FileChannelTest, TextNumbersAndTokens) {
  // Blanks, a tab and line ends all separate the numbers. Reading fails at x, so what follows it
  // is not taken.
  OpenText("  -7\t3\r\n 2.5e1 1e300 x 5\n" + std::string(81, '1') + " 9");
  std::int16_t a = 0;
  bool odd = false;
  float f = 0;
  double d = 0;
  EXPECT_EQ(ReadChannelInt16(channel, a), 0);
  EXPECT_EQ(a, -7);
  EXPECT_EQ(ReadChannelBoolean(channel, odd), 0);
  EXPECT_TRUE(odd);
  EXPECT_EQ(ReadChannelSingle(channel, f), 0);
  EXPECT_EQ(f, 25.0f);
  EXPECT_EQ(ReadChannelDouble(channel, d), 0);
  EXPECT_EQ(d, 1e300);
  EXPECT_EQ(ReadChannelSingle(channel, f), kChannelNotReal);

  OpenText("1e300");
  EXPECT_EQ(ReadChannelSingle(channel, f), kChannelNotReal);  // beyond the single range
  OpenText(std::string(81, '1'));
  // 81 digits pass the limit of 80, so the token is refused before it is parsed.
  EXPECT_EQ(ReadChannelInt16(channel, a), kChannelNotInteger);
  OpenText("42");  // a token may end with the file
  EXPECT_EQ(ReadChannelInt16(channel, a), 0);
  EXPECT_EQ(a, 42);
  // The read before cleared the end it met behind the digits; this one finds no token and reports
  // the end.
  EXPECT_EQ(ReadChannelInt16(channel, a), kChannelEof);
}

TEST_F(FileChannelTest, LinesAndLineEnds) {
  OpenText("AB\r\nC\rX\nlast");
  TShortString line;
  EXPECT_EQ(ReadChannelLine(channel, line, 255, 255), 0);
  EXPECT_EQ(line, "AB");
  EXPECT_EQ(ReadChannelChar(channel), 'C');
  // Takes the CR, looks at the X and pushes it back.
  EXPECT_EQ(SkipChannelLine(channel), 0);
  EXPECT_EQ(ReadChannelChar(channel), 'X');  // a lone CR ends the line, the X is kept
  EXPECT_EQ(SkipChannelLine(channel), 0);
  // A last line without its line end is read whole; the end shows afterwards.
  EXPECT_EQ(ReadChannelLine(channel, line, 255, 255), 0);
  EXPECT_EQ(line, "last");
  EXPECT_TRUE(IsChannelEof(channel));
  EXPECT_EQ(channel.status, kChannelEof);

  OpenText("ABCDEF\r\n");
  EXPECT_EQ(ReadChannelString(channel, line, 3, 3), 0);
  EXPECT_EQ(line, "ABF");  // bounded: further characters replace the last one kept
  // The string read pushed the CR back, so it comes next.
  EXPECT_EQ(ReadChannelChar(channel), '\r');
}

TEST_F(FileChannelTest, CtrlZEndsAText) {
  // The literal is split because C and D would otherwise be taken as further digits of the hex
  // escape.
  OpenText("AB\x1A" "CD");
  std::uint8_t byte = 0;
  EXPECT_EQ(ReadChannelByte(channel, byte), 0);
  EXPECT_EQ(ReadChannelByte(channel, byte), 0);
  EXPECT_EQ(byte, 'B');
  // CD is still in the file, but the Ctrl+Z has ended the text.
  EXPECT_EQ(ReadChannelByte(channel, byte), kChannelEof);
}

TEST_F(FileChannelTest, TextWritesReadBack) {
  const std::string name = Path("out.txt");
  ASSERT_EQ(CreateFileChannel(channel, name, true), 0);
  // Results in between are not tested: a failure would stick and show in the last write.
  WriteChannelInt16(channel, -300);
  WriteChannelString(channel, " ", 255);
  WriteChannelSingle(channel, 2.5f);
  WriteChannelString(channel, " ", 255);
  WriteChannelDouble(channel, 0.1);
  WriteChannelString(channel, std::string(" a") + char(30) + "b", 255);
  EXPECT_EQ(WriteChannelLine(channel, "", 255), 0);
  EXPECT_EQ(CloseFileChannel(channel), 0);
  const std::string text = Read("out.txt");
  EXPECT_EQ(text.substr(0, 5), "-300 ");
  // Character 30 and the line end of WriteChannelLine each give CR LF, which makes these seven
  // bytes.
  EXPECT_EQ(text.substr(text.size() - 7), " a\r\nb\r\n");

  ASSERT_EQ(OpenFileChannel(channel, name, true, 0), 0);
  std::int16_t i = 0;
  float f = 0;
  double d = 0;
  EXPECT_EQ(ReadChannelInt16(channel, i), 0);
  EXPECT_EQ(ReadChannelSingle(channel, f), 0);
  EXPECT_EQ(ReadChannelDouble(channel, d), 0);
  EXPECT_EQ(i, -300);
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(d, 0.1);
}

TEST_F(FileChannelTest, BinaryRecordsReadBackByteForByte) {
  const std::string name = Path("out.bin");
  ASSERT_EQ(CreateFileChannel(channel, name, false), 0);
  EXPECT_EQ(channel.openMode, 2);
  WriteChannelInt16(channel, -2);
  WriteChannelByteValue(channel, 200);
  WriteChannelSingle(channel, 1.0f);
  WriteChannelString(channel, "ABCDE", 3);  // cut to the capacity
  EXPECT_EQ(WriteChannelDouble(channel, 1.0), 0);  // nothing in binary
  EXPECT_EQ(CloseFileChannel(channel), 0);
  // 2 + 1 + 4 + 4 bytes: -2 as FE FF, 200 as C8, 1.0 as 00 00 80 3F, then the length 3 and ABC.
  // The size 11 is passed because the zero bytes would otherwise end the string early.
  EXPECT_EQ(Read("out.bin"), std::string("\xFE\xFF\xC8\x00\x00\x80\x3F\x03" "ABC", 11));

  // Mode 0 reads through the buffer; a non-zero mode byte by byte.
  for (const std::int16_t mode : {0, 2}) {
    ASSERT_EQ(OpenFileChannel(channel, name, false, mode), 0);
    std::int16_t i = 0;
    bool flag = false;
    float f = 0;
    double d = 0;
    TShortString s;
    EXPECT_EQ(ReadChannelInt16(channel, i), 0);
    EXPECT_EQ(ReadChannelBoolean(channel, flag), 0);
    EXPECT_EQ(ReadChannelSingle(channel, f), 0);
    EXPECT_EQ(ReadChannelString(channel, s, 3, 3), 0);
    EXPECT_EQ(i, -2);
    EXPECT_TRUE(flag);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(s, "ABC");
    std::uint8_t byte = 0;
    // At the end the buffered path gives -1; the byte-wise path cannot tell the end from a failure
    // and gives 255.
    EXPECT_EQ(ReadChannelByte(channel, byte), mode == 0 ? kChannelEof : kChannelReadFailed);
    CloseFileChannel(channel);
    // Opened again because the sticky status left by the end would hide the one tested next.
    ASSERT_EQ(OpenFileChannel(channel, name, false, mode), 0);
    EXPECT_EQ(ReadChannelDouble(channel, d), kChannelNotReal);
    CloseFileChannel(channel);
  }
}

TEST_F(FileChannelTest, ADamagedLengthByteIsCutToTheCapacity) {
  // C8 is 200, far above the capacity 10. Eleven bytes are read, so the Z is the twelfth.
  ASSERT_EQ(OpenFileChannel(channel, DataFile(std::string("\xC8" "0123456789" "Z", 12)), false, 0), 0);
  TShortString s;
  EXPECT_EQ(ReadChannelString(channel, s, 10, 10), 0);
  EXPECT_EQ(s, "0123456789");
  std::uint8_t next = 0;
  EXPECT_EQ(ReadChannelByte(channel, next), 0);
  EXPECT_EQ(next, 'Z');  // the stored characters were all read
}

TEST_F(FileChannelTest, RecordsAndPushBack) {
  ASSERT_EQ(OpenFileChannel(channel, DataFile("0123456789AB"), false, 0), 0);
  SetRecordSize(channel, 4);
  // This read fills the buffer with all 12 bytes, so the seek below has to drop them.
  EXPECT_EQ(ReadChannelChar(channel), '0');
  PushBack(channel, 'x');
  // Record 2 of 4 bytes starts at offset 8.
  EXPECT_EQ(SeekRecord(channel, 2), 0);
  EXPECT_EQ(ReadChannelChar(channel), '8');  // the push-back belonged to the old position
  PushBack(channel, 'y');
  // The slot still holds y, so z is refused.
  PushBack(channel, 'z');
  EXPECT_EQ(channel.status, kChannelSecondPushBack);
}

TEST_F(FileChannelTest, OpeningFailures) {
  const std::string name = Path("never.txt");
  EXPECT_EQ(OpenFileChannel(channel, name, true, 2), kChannelTextWithMode);
  EXPECT_EQ(channel.handle, 0);
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_EQ(OpenFileChannel(channel, name, true, 0), -1);
  EXPECT_EQ(channel.handle, 0);
  EXPECT_EQ(CreateFileChannel(channel, Path("missing/x.txt"), false), -1);
  EXPECT_EQ(channel.handle, 0);
  // Opening again clears the status.
  EXPECT_EQ(OpenFileChannel(channel, DataFile("1"), true, 0), 0);
}

}  // namespace
}  // namespace kv
