#pragma once
// The file variable of the core's own files (configuration, tables, lists, exchange files): a
// handle with a 128-byte read buffer, one character of push-back and a sticky status, read and
// written either as text (numbers as decimal tokens, lines ended by CR LF) or as binary (raw
// little-endian bytes).
//
// Every operation first looks at the status: while it is not 0 the operation does nothing and
// returns it, so a sequence of reads is checked once at its end. Opening again clears it.
#include <cstdint>
#include <string_view>

#include "foundation/files/file_dos.h"
#include "foundation/text/short_string.h"

namespace kv {

// Status values of a channel; any other value is the code the lower level reported.
inline constexpr std::int16_t kChannelOk = 0;
inline constexpr std::int16_t kChannelEof = -1;
inline constexpr std::int16_t kChannelSecondPushBack = -2;
inline constexpr std::int16_t kChannelNotInteger = -3;
inline constexpr std::int16_t kChannelNotReal = -4;
inline constexpr std::int16_t kChannelTextWithMode = -5;
inline constexpr std::int16_t kChannelWriteFailed = 1;
inline constexpr std::int16_t kChannelReadFailed = 255;

inline constexpr int kChannelBufferSize = 128;

struct TFileChannel {
  TDosHandle handle = 0;  // 0 when not open
  std::int16_t status = kChannelOk;
  std::uint8_t pushedChar = 0;
  std::uint8_t reserved = 0;
  std::uint8_t pushedBack = 0;
  std::uint8_t textMode = 0;  // 1 text, 0 binary
  std::uint16_t recordSize = 1;
  std::uint8_t buffer[kChannelBufferSize] = {};
  std::uint16_t position = 1;  // 1-based position of the next buffered byte
  std::uint16_t count = 0;     // bytes left in the buffer
  std::uint16_t openMode = 0;  // a non-zero mode reads byte by byte, unbuffered
};

// Opening and closing. Names are OEM texts (see file_dos.h). An open that fails with a code above
// 2048 throws EFileError.
std::int16_t OpenFileChannel(TFileChannel& channel, std::string_view name, bool textMode, std::int16_t mode);
std::int16_t CreateFileChannel(TFileChannel& channel, std::string_view name, bool textMode);
// Releases the handle whatever the status, so a failed read never leaves the file open (and
// locked); the status keeps the first error, or takes the result of closing.
std::int16_t CloseFileChannel(TFileChannel& channel);
std::int16_t SetRecordSize(TFileChannel& channel, std::uint16_t size);
std::int16_t SeekRecord(TFileChannel& channel, std::int32_t record);

// Characters. ReadChannelChar returns 26 (Ctrl+Z) at the end of the file.
char ReadChannelChar(TFileChannel& channel);
void PushBack(TFileChannel& channel, char c);
// The next blank-separated token, cut to 255 characters.
std::int16_t ReadChannelToken(TFileChannel& channel, TShortString& token);

// Reading.
std::int16_t ReadChannelByte(TFileChannel& channel, std::uint8_t& value);
std::int16_t ReadChannelBytes(TFileChannel& channel, std::int32_t n, void* buffer);
std::int16_t ReadChannelInt16(TFileChannel& channel, std::int16_t& value);
std::int16_t ReadChannelBoolean(TFileChannel& channel, bool& value);
std::int16_t ReadChannelSingle(TFileChannel& channel, float& value);
// Text only: a binary channel gets status -4.
std::int16_t ReadChannelDouble(TFileChannel& channel, double& value);
// Text: the characters up to the next CR or LF (pushed back), at most max of them (further ones
// replace the last one kept). Binary: a stored string of capacity n (n + 1 bytes); a length byte
// above n reads as n.
std::int16_t ReadChannelString(TFileChannel& channel, TShortString& text, int max, int n);
std::int16_t ReadChannelLine(TFileChannel& channel, TShortString& text, int max, int n);
std::int16_t SkipChannelLine(TFileChannel& channel);
// True when the status is not 0 after looking at the next character (the end sets it to -1).
bool IsChannelEof(TFileChannel& channel);

// Writing.
std::int16_t WriteChannelByte(TFileChannel& channel, std::uint8_t value);
std::int16_t WriteChannelBytes(TFileChannel& channel, std::int32_t n, const void* buffer);
std::int16_t WriteChannelInt16(TFileChannel& channel, std::int16_t value);
std::int16_t WriteChannelByteValue(TFileChannel& channel, std::uint8_t value);
std::int16_t WriteChannelSingle(TFileChannel& channel, float value);
// Text only: nothing is written to a binary channel.
std::int16_t WriteChannelDouble(TFileChannel& channel, double value);
// Text: the characters, each character 30 as CR LF. Binary: the stored string of capacity n
// (length byte and n characters, zero-filled after the text).
std::int16_t WriteChannelString(TFileChannel& channel, std::string_view text, int n);
std::int16_t WriteChannelLine(TFileChannel& channel, std::string_view text, int n);
std::int16_t WriteChannelNewLine(TFileChannel& channel);

}  // namespace kv
