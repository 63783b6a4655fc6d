/*
 * Reads and writes a channel's file as text or raw bytes under one sticky status. Reading ends in
 * ReadChannelChar, which serves the pushed-back character first, then the buffer (mode 0) or the
 * handle directly (other modes); tokens, lines and binary values are built on top of it. Writing
 * goes straight to the handle. A channel is opened or created before use and closed afterwards.
 * The single push-back slot lets a token or line leave its terminator for the next reader.
 */
#include "foundation/files/file_channel.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "foundation/text/number_text.h"

namespace kv {
namespace {

constexpr char kCtrlZ = 26;
constexpr char kLineBreakMark = 30;  // stands for CR LF in a written text
// A numeric token this long is not a number, whatever its characters.
constexpr int kMaxNumberToken = 80;

// Sets fields only: the old handle is not closed here. The old bytes in buffer and pushedChar
// stay, but count and pushedBack being 0 makes them dead.
void ResetChannel(TFileChannel& channel, bool textMode) {
  channel.handle = 0;
  channel.status = kChannelOk;
  channel.pushedBack = 0;
  channel.textMode = textMode ? 1 : 0;
  channel.recordSize = 1;
  channel.position = 1;
  channel.count = 0;
  channel.openMode = 0;
}

bool IsFieldSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads n raw bytes, stopping at the first failure.
std::int16_t ReadRaw(TFileChannel& channel, std::int32_t n, std::uint8_t* out) {
  // The failing read still stores its Ctrl+Z in out, and the bytes after it stay untouched.
  // Multi-byte values are therefore assembled in a local array and taken only on kChannelOk.
  for (std::int32_t i = 0; i < n && channel.status == kChannelOk; ++i)
    out[i] = static_cast<std::uint8_t>(ReadChannelChar(channel));
  return channel.status;
}

std::int16_t WriteRaw(TFileChannel& channel, std::int32_t n, const void* buffer) {
  if (channel.status != kChannelOk || n <= 0) return channel.status;
  // The lower level's -1 is replaced, because as a channel status it would mean the end of the
  // file.
  if (WriteFileDos(channel.handle, n, buffer) != 0) channel.status = kChannelWriteFailed;
  return channel.status;
}

std::int16_t WriteText(TFileChannel& channel, std::string_view text) {
  return WriteRaw(channel, static_cast<std::int32_t>(text.size()), text.data());
}

// A token for a number; false (status set to error) when there is none or it is too long.
bool ReadNumberToken(TFileChannel& channel, TShortString& token, std::int16_t error) {
  // Without a token the status already tells why and is kept. The caller's error is for a token of
  // more than 80 characters, so 81 digits fail here before any parsing.
  if (ReadChannelToken(channel, token) != kChannelOk) return false;
  if (token.Length() > kMaxNumberToken) {
    channel.status = error;
    return false;
  }
  return true;
}

// The text read of ReadChannelString; atEnd tells that the line ended at the end of the file.
std::int16_t ReadTextLine(TFileChannel& channel, TShortString& text, int max, bool& atEnd) {
  atEnd = false;
  // Clamped to what a TShortString holds, so a negative or oversized max cannot write outside
  // text.ch.
  max = std::clamp(max, 0, kShortStringMax);
  text.len = 0;
  if (channel.status != kChannelOk) return channel.status;
  for (;;) {
    const char c = ReadChannelChar(channel);
    if (channel.status != kChannelOk) {
      // A last line without its line end is still a line: the end shows on the next read.
      if (channel.status == kChannelEof && text.len > 0) {
        channel.status = kChannelOk;
        // Tells ReadChannelLine that no line end is left to skip. Skipping anyway would set
        // kChannelEof, and the last line would look failed.
        atEnd = true;
      }
      break;
    }
    if (c == '\r' || c == '\n') {
      PushBack(channel, c);
      break;
    }
    // With max 0 the line is still consumed, but storing a character would index ch[-1].
    if (max == 0) continue;
    // Once the text is full, each further character overwrites the last place: with max 3, ABCDEF
    // is kept as ABF.
    if (text.len < max) ++text.len;
    text.ch[text.len - 1] = c;
  }
  return channel.status;
}

}  // namespace

std::int16_t OpenFileChannel(TFileChannel& channel, std::string_view name, bool textMode, std::int16_t mode) {
  ResetChannel(channel, textMode);
  // Text goes with mode 0 only. The refusal comes before OpenFileDos, so no file is touched.
  if (textMode && mode != 0) {
    channel.status = kChannelTextWithMode;
    return channel.status;
  }
  const std::string zeroText(name.substr(0, name.find('\0')));
  // A failed open comes back as -1, the same number as kChannelEof.
  channel.status = OpenFileDos(channel.handle, zeroText.c_str(), mode);
  channel.openMode = static_cast<std::uint16_t>(mode);
  if (channel.status != kChannelOk) {
    channel.handle = 0;
    if (channel.status > 2048) throw EFileError(channel.status, zeroText);
  }
  return channel.status;
}

std::int16_t CreateFileChannel(TFileChannel& channel, std::string_view name, bool textMode) {
  ResetChannel(channel, textMode);
  const std::string zeroText(name.substr(0, name.find('\0')));
  channel.status = CreateFileDos(channel.handle, zeroText.c_str());
  // Being non-zero, the mode makes ReadChannelChar read byte by byte, so the file position does
  // not run ahead of the next write as it would with a filled buffer.
  channel.openMode = textMode ? 1 : 2;
  if (channel.status != kChannelOk) channel.handle = 0;
  return channel.status;
}

std::int16_t CloseFileChannel(TFileChannel& channel) {
  // After a close the handle is 0, so closing again releases nothing and keeps the status.
  if (channel.handle != 0 && channel.handle != -1) {
    const std::int16_t result = CloseFileDos(channel.handle);
    if (channel.status == kChannelOk) channel.status = result;
  }
  channel.handle = 0;
  return channel.status;
}

std::int16_t SetRecordSize(TFileChannel& channel, std::uint16_t size) {
  if (channel.status == kChannelOk) channel.recordSize = size;
  return channel.status;
}

std::int16_t SeekRecord(TFileChannel& channel, std::int32_t record) {
  if (channel.status != kChannelOk) return channel.status;
  // Records count from 0: record 2 of size 4 starts at byte 8. The product is made in 64 bits
  // because a large record number times the size can pass INT32_MAX, the most SeekFileDos can
  // take.
  const std::int64_t offset = std::int64_t{record} * channel.recordSize;
  if (offset < 0 || offset > INT32_MAX) {
    channel.status = kChannelEof;
    return channel.status;
  }
  channel.status = SeekFileDos(channel.handle, static_cast<std::int32_t>(offset));
  // The buffered bytes belong to the old place, so the buffer is emptied and the next read fills
  // it from the new offset.
  channel.position = 1;
  channel.count = 0;
  channel.pushedBack = 0;  // it belonged to the old position
  return channel.status;
}

// Returns Ctrl+Z after an error, but 26 is also a valid byte in a binary file, so callers test the
// status and not the character.
char ReadChannelChar(TFileChannel& channel) {
  if (channel.status != kChannelOk) return kCtrlZ;
  char c;
  // The slot is free after every successful read, so a caller that has just read a character can
  // push one back.
  if (channel.pushedBack) {
    channel.pushedBack = 0;
    return static_cast<char>(channel.pushedChar);
  }
  if (channel.openMode != 0) {
    std::uint8_t byte = 0;
    // ReadByteDos does not tell the end from a failure, so on this path the end of the file shows
    // as kChannelReadFailed.
    if (ReadByteDos(channel.handle, byte) != 0) {
      channel.status = kChannelReadFailed;
      return kCtrlZ;
    }
    c = static_cast<char>(byte);
  } else {
    if (channel.count == 0) {
      std::int32_t error = 0;
      const std::int32_t got = ReadFileDos(channel.handle, kChannelBufferSize, channel.buffer, error);
      if (got <= 0) {
        channel.status = kChannelEof;
        return kCtrlZ;
      }
      channel.count = static_cast<std::uint16_t>(got);
      channel.position = 1;
    }
    c = static_cast<char>(channel.buffer[channel.position - 1]);
    ++channel.position;
    --channel.count;
  }
  // In text Ctrl+Z ends the file even when bytes follow it; in binary it is plain data.
  if (channel.textMode && c == kCtrlZ) channel.status = kChannelEof;
  return c;
}

void PushBack(TFileChannel& channel, char c) {
  if (channel.status != kChannelOk) return;
  // The earlier character is kept and the new one is refused.
  if (channel.pushedBack) {
    channel.status = kChannelSecondPushBack;
    return;
  }
  channel.pushedChar = static_cast<std::uint8_t>(c);
  channel.pushedBack = 1;
}

// Line ends count as separators, so the token may be found on a later line.
std::int16_t ReadChannelToken(TFileChannel& channel, TShortString& token) {
  token.len = 0;
  char c;
  do {
    c = ReadChannelChar(channel);
    if (channel.status != kChannelOk) return channel.status;
  } while (IsFieldSeparator(c));
  for (;;) {
    // Characters past the limit are read but dropped, so the next read starts after the whole
    // token.
    if (token.len < kShortStringMax) token.ch[token.len++] = c;
    c = ReadChannelChar(channel);
    if (channel.status == kChannelEof) {
      channel.status = kChannelOk;  // the token ends with the file
      break;
    }
    if (channel.status != kChannelOk) break;
    if (IsFieldSeparator(c)) {
      // The separator goes back so that SkipChannelLine, called after the last number of a line,
      // finds the end of that same line and not of the next one.
      PushBack(channel, c);
      break;
    }
  }
  return channel.status;
}

std::int16_t ReadChannelByte(TFileChannel& channel, std::uint8_t& value) {
  return ReadRaw(channel, 1, &value);
}

std::int16_t ReadChannelBytes(TFileChannel& channel, std::int32_t n, void* buffer) {
  return ReadRaw(channel, n, static_cast<std::uint8_t*>(buffer));
}

std::int16_t ReadChannelInt16(TFileChannel& channel, std::int16_t& value) {
  if (channel.status != kChannelOk) return channel.status;
  if (channel.textMode) {
    TShortString token;
    if (ReadNumberToken(channel, token, kChannelNotInteger) && ParseSmallInt(token, value) != 0)
      channel.status = kChannelNotInteger;
    return channel.status;
  }
  std::uint8_t bytes[2];
  // Low byte first: FE FF gives 0xFFFE, which is -2. The value is set only when both bytes came.
  if (ReadRaw(channel, 2, bytes) == kChannelOk) value = static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
  return channel.status;
}

std::int16_t ReadChannelBoolean(TFileChannel& channel, bool& value) {
  if (channel.status != kChannelOk) return channel.status;
  if (channel.textMode) {
    std::int16_t number = 0;
    // The lowest bit decides: 3 is true and 2 is false. In binary, any non-zero byte is true.
    if (ReadChannelInt16(channel, number) == kChannelOk) value = (number & 1) != 0;
    return channel.status;
  }
  std::uint8_t byte = 0;
  if (ReadRaw(channel, 1, &byte) == kChannelOk) value = byte != 0;
  return channel.status;
}

std::int16_t ReadChannelSingle(TFileChannel& channel, float& value) {
  if (channel.status != kChannelOk) return channel.status;
  if (channel.textMode) {
    TShortString token;
    if (ReadNumberToken(channel, token, kChannelNotReal) && ParseSingle(token, value) != 0)
      channel.status = kChannelNotReal;
    return channel.status;
  }
  std::uint8_t bytes[4];
  // The bytes 00 00 80 3F make 0x3F800000, the float 1.0. The top byte is widened to unsigned
  // before its shift by 24, so it does not run into the sign bit of an int.
  if (ReadRaw(channel, 4, bytes) == kChannelOk)
    value = std::bit_cast<float>(static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) |
                                 static_cast<std::uint32_t>(bytes[3]) << 24);
  return channel.status;
}

std::int16_t ReadChannelDouble(TFileChannel& channel, double& value) {
  if (channel.status != kChannelOk) return channel.status;
  if (!channel.textMode) {
    channel.status = kChannelNotReal;
    return channel.status;
  }
  TShortString token;
  if (ReadNumberToken(channel, token, kChannelNotReal) && ParseDouble(token, value))
    channel.status = kChannelNotReal;
  return channel.status;
}

std::int16_t ReadChannelString(TFileChannel& channel, TShortString& text, int max, int n) {
  if (channel.status != kChannelOk) return channel.status;
  if (channel.textMode) {
    bool atEnd = false;
    return ReadTextLine(channel, text, max, atEnd);
  }
  // In binary max plays no part. All n + 1 bytes are read even for a short text, so n must be the
  // capacity used for writing, or the next field starts at the wrong byte.
  n = std::clamp(n, 0, kShortStringMax);
  std::uint8_t raw[kShortStringMax + 1] = {};
  if (ReadRaw(channel, n + 1, raw) == kChannelOk) {
    // A damaged length byte must not reach past the stored characters.
    text.len = std::min<std::uint8_t>(raw[0], static_cast<std::uint8_t>(n));
    std::memcpy(text.ch, raw + 1, static_cast<std::size_t>(n));
  }
  return channel.status;
}

std::int16_t ReadChannelLine(TFileChannel& channel, TShortString& text, int max, int n) {
  if (channel.status != kChannelOk) return channel.status;
  if (!channel.textMode) {
    // A binary line is the stored string followed by a line end, as WriteChannelLine writes it.
    if (ReadChannelString(channel, text, max, n) == kChannelOk) SkipChannelLine(channel);
    return channel.status;
  }
  bool atEnd = false;
  if (ReadTextLine(channel, text, max, atEnd) == kChannelOk && !atEnd) SkipChannelLine(channel);
  return channel.status;
}

std::int16_t SkipChannelLine(TFileChannel& channel) {
  char c;
  do {
    c = ReadChannelChar(channel);
    if (channel.status != kChannelOk) return channel.status;
  } while (c != '\r' && c != '\n');
  if (c == '\r') {
    const char next = ReadChannelChar(channel);
    // An LF after the CR belongs to the same line end; another character starts the next line and
    // goes back.
    if (channel.status == kChannelOk && next != '\n') PushBack(channel, next);
    // A CR as the file's last character ends the line, not the reading.
    if (channel.status == kChannelEof) channel.status = kChannelOk;
  }
  return channel.status;
}

// Looks ahead by reading a character and pushing it back. Errors answer true as well, so a loop on
// it stops. Blanks are content: with a line end left after the last number it still answers false.
bool IsChannelEof(TFileChannel& channel) {
  if (channel.status != kChannelOk) return true;
  const char c = ReadChannelChar(channel);
  if (channel.status == kChannelOk) PushBack(channel, c);
  return channel.status != kChannelOk;
}

// Writes the raw byte in text mode too; WriteChannelByteValue is the one that writes digits.
std::int16_t WriteChannelByte(TFileChannel& channel, std::uint8_t value) {
  if (channel.status != kChannelOk) return channel.status;
  if (WriteByteDos(channel.handle, value) != 0) channel.status = kChannelWriteFailed;
  return channel.status;
}

std::int16_t WriteChannelBytes(TFileChannel& channel, std::int32_t n, const void* buffer) {
  return WriteRaw(channel, n, buffer);
}

std::int16_t WriteChannelInt16(TFileChannel& channel, std::int16_t value) {
  // No separator is added: 12 followed by 7 would read back as 127, so the caller writes a blank
  // or a line end between numbers.
  if (channel.textMode) return WriteText(channel, SmallIntToText(value));
  const auto bits = static_cast<std::uint16_t>(value);
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8)};
  return WriteRaw(channel, 2, bytes);
}

std::int16_t WriteChannelByteValue(TFileChannel& channel, std::uint8_t value) {
  if (channel.textMode) return WriteText(channel, SmallIntToText(value));
  return WriteRaw(channel, 1, &value);
}

std::int16_t WriteChannelSingle(TFileChannel& channel, float value) {
  if (channel.textMode) return WriteText(channel, FloatToText(value));
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                 static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
  return WriteRaw(channel, 4, bytes);
}

std::int16_t WriteChannelDouble(TFileChannel& channel, double value) {
  // The status stays as it was, whereas ReadChannelDouble sets kChannelNotReal on a binary
  // channel.
  if (!channel.textMode) return channel.status;
  return WriteText(channel, FloatToTextSci(value));
}

std::int16_t WriteChannelString(TFileChannel& channel, std::string_view text, int n) {
  if (channel.status != kChannelOk) return channel.status;
  if (channel.textMode) {
    std::string out;
    out.reserve(text.size());
    // In text n plays no part: the text is written whole and grows by one character for each mark.
    for (const char c : text) {
      if (c == kLineBreakMark) out += "\r\n";
      else out += c;
    }
    return WriteText(channel, out);
  }
  n = std::clamp(n, 0, kShortStringMax);
  std::uint8_t raw[kShortStringMax + 1] = {};
  // With n 3, ABCDE is stored as the length byte 3 and ABC. The record takes n + 1 bytes whatever
  // the text's length.
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(n));
  raw[0] = static_cast<std::uint8_t>(length);
  std::memcpy(raw + 1, text.data(), length);
  return WriteRaw(channel, n + 1, raw);
}

std::int16_t WriteChannelLine(TFileChannel& channel, std::string_view text, int n) {
  if (WriteChannelString(channel, text, n) == kChannelOk) WriteChannelNewLine(channel);
  return channel.status;
}

// Works in binary too, where SkipChannelLine looks for these two bytes.
std::int16_t WriteChannelNewLine(TFileChannel& channel) { return WriteText(channel, "\r\n"); }

}  // namespace kv
