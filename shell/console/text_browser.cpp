/*
 * Shows a text file in a console window and lets the keyboard scroll, pick and change its lines.
 * BrowseTextFile opens the file, has it indexed, lays out and draws the view, then runs a key loop
 * until Enter, Esc or the end of input. The state sits in one TTextBrowser: keys change its top
 * line, highlight row or offset, and rows are drawn from that. Lines are found through the index
 * as byte spans in the text. An edit overwrites bytes in place and leaves the index valid; an
 * insert or delete shifts later lines, so the index must be rebuilt before the next draw.
 */
#include "shell/console/text_browser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/input/event_layer.h"
#include "engine/ports/output.h"
#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/text/message_numbers.h"
#include "shell/console/crt_screen.h"

namespace kv {
namespace {

constexpr std::int16_t kBrowserEditStatus = Msg(1943);
constexpr std::int16_t kBrowserEditStatusKeys = Msg(1948);
constexpr std::int16_t kBrowserStatus = Msg(2080);
constexpr std::int16_t kBrowserAllowedCharacters = Msg(2362);
constexpr std::int16_t kBrowserAllowedLetters = Msg(2363);

constexpr int kBrowserTextWidth = 78;
constexpr int kBrowserViewHeight = 20;
constexpr int kBrowserPageStep = 20;
constexpr int kBrowserPopupWidth = 76;
// The most lines the index takes. It is the largest signed 16-bit value, so a line's 0-based
// number fits the view's 16-bit bar position.
constexpr std::int16_t kBrowserLastLine = 32767;
constexpr std::int64_t kBrowserBlock = 65536;
// This byte ends the text for the index: neither it nor what follows belongs to a line.
constexpr std::uint8_t kBrowserEndOfText = 26;

constexpr std::int16_t kBrowserKeyEnter = 13;
constexpr std::int16_t kBrowserKeyEscape = 27;
constexpr std::int16_t kBrowserKeyBackspace = 8;
constexpr std::int16_t kBrowserKeyF10 = 324;
constexpr std::int16_t kBrowserKeyHome = 327;
constexpr std::int16_t kBrowserKeyUp = 328;
constexpr std::int16_t kBrowserKeyPageUp = 329;
constexpr std::int16_t kBrowserKeyLeft = 331;
constexpr std::int16_t kBrowserKeyRight = 333;
constexpr std::int16_t kBrowserKeyEnd = 335;
constexpr std::int16_t kBrowserKeyDown = 336;
constexpr std::int16_t kBrowserKeyPageDown = 337;
constexpr std::int16_t kBrowserKeyInsert = 338;
constexpr std::int16_t kBrowserKeyDelete = 339;
constexpr std::int16_t kBrowserKeyCtrlPageDown = 374;
constexpr std::int16_t kBrowserKeyCtrlPageUp = 388;

// Joins the four bytes low byte first, whatever the machine's own byte order. The unsigned casts
// keep the shift by 24 out of the sign bit of an int.
std::int32_t BrowserInt32At(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// The counterpart of BrowserInt32At: 0x01020304 goes out as 04 03 02 01.
void PutBrowserInt32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reads n bytes at offset; the bytes read (fewer at the end, 0 on failure).
std::int64_t BrowserReadAt(platform::THandle h, std::int64_t offset, void* buffer, std::int64_t n) {
  if (platform::SeekFile(h, offset, SEEK_SET) != offset) return 0;
  const std::int64_t read = platform::ReadFile(h, buffer, n);
  return read < 0 ? 0 : read;
}

// A short write counts as a failure here, while BrowserReadAt hands a short count back to its
// caller.
bool BrowserWriteAt(platform::THandle h, std::int64_t offset, const void* buffer, std::int64_t n) {
  return platform::SeekFile(h, offset, SEEK_SET) == offset && platform::WriteFile(h, buffer, n) == n;
}

// The start of line (0-based): 0 for the first, else the index entry of the line before.
bool BrowserLineStart(TTextBrowser& b, std::int32_t line, std::int64_t& start) {
  if (line == 0) {
    start = 0;
    return true;
  }
  std::uint8_t entry[4];
  if (BrowserReadAt(b.index, 2 + 4 * static_cast<std::int64_t>(line - 1), entry, 4) != 4) return false;
  // Taken as unsigned so that a start past 2 GB does not turn negative.
  start = static_cast<std::uint32_t>(BrowserInt32At(entry));
  return true;
}

std::string BrowserMessage(std::int16_t n) { return MessageText(n); }

// The line (1-based) shown in view row `row`, and its row's text from the offset on.
void DrawBrowserRow(TTextBrowser& b, int row) {
  const std::int32_t line = b.topLine + row - 1;
  std::string text(kBrowserTextWidth, ' ');
  // A row below the last line is written as blanks, which wipes whatever stood there.
  if (line >= 1 && line <= b.lineCount) {
    // This fills b.line, so drawing any row replaces what the line buffer held.
    ReadBrowserLine(b, line - 1, b.offset);
    const std::string_view shown = b.line.View();
    // Both counts are cut to the same size, so the text stays kBrowserTextWidth long and a short
    // line keeps the blanks behind it.
    text.replace(0, std::min<std::size_t>(shown.size(), kBrowserTextWidth), shown.substr(0, kBrowserTextWidth));
  }
  // Written cell by cell: a line's own characters are never read as highlight delimiters.
  for (int x = 1; x <= kBrowserTextWidth; ++x) TextWindowWriteAt(b.view, x, row, static_cast<std::uint8_t>(text[x - 1]));
}

void DrawBrowserRows(TTextBrowser& b) {
  for (int row = 1; row <= kBrowserRows; ++row) DrawBrowserRow(b, row);
}

// The bars after a move: the vertical one at the highlighted line, the horizontal one at the offset.
void DrawBrowserBars(TTextBrowser& b) {
  b.view.verticalPosition = static_cast<std::int16_t>(std::max<std::int32_t>(b.highlightLine - 1, 0));
  b.view.horizontalPosition = b.offset;
  DrawVerticalScrollBar(b.view);
  DrawHorizontalScrollBar(b.view);
}

// The view counts its highlight row from 0, the browser's rows count from 1.
int BrowserHighlightRow(const TTextBrowser& b) { return b.view.highlightRow + 1; }

void HighlightBrowserRow(TTextBrowser& b, bool on) { HighlightTextRow(b.view, BrowserHighlightRow(b), on); }

// Keeps highlightLine equal to topLine + row - 1. It reads topLine, so a scroll has to change
// topLine before calling this.
void SetBrowserHighlightRow(TTextBrowser& b, int row) {
  b.view.highlightRow = static_cast<std::int16_t>(row - 1);
  b.highlightLine = b.topLine + row - 1;
}

// The view's lines, rows and bar totals after the line count changed.
void LayOutBrowser(TTextBrowser& b) {
  const std::int32_t n = b.lineCount;
  b.bottomLine = std::min<std::int32_t>(b.topLine + kBrowserPageStep, n);
  // Near the end of the file the view slides up to stay full. With topLine 10 of 30 lines and one
  // line deleted, bottomLine becomes 29, the distance is 19, and topLine moves to 9.
  if (b.topLine > 1 && b.bottomLine - b.topLine < kBrowserPageStep) {
    b.topLine = std::max<std::int32_t>(1, b.bottomLine - kBrowserPageStep);
  }
  // An empty file still gets one highlight row, so highlightLine is 1 while lineCount is 0.
  // BrowserLineSpan refuses that line.
  b.lastRow = static_cast<std::int16_t>(n < kBrowserRows ? std::max<std::int32_t>(n, 1) : kBrowserRows);
  // Deleting the last line of a short file leaves the highlight one row too low; it moves to the
  // new last row.
  if (BrowserHighlightRow(b) > b.lastRow) b.view.highlightRow = static_cast<std::int16_t>(b.lastRow - 1);
  b.highlightLine = b.topLine + BrowserHighlightRow(b) - 1;
  // The bar has a thumb only while the file has more lines than the view shows.
  b.view.rowsInUse = n > kBrowserRows ? kBrowserViewHeight : 0;
  // The total is a 16-bit field and n can reach 32767, so the added 18 would overflow without the
  // cap.
  b.view.verticalTotal = static_cast<std::int16_t>(std::min<std::int32_t>(n + kBrowserViewHeight - 2, 32767));
  b.view.horizontalTotal = static_cast<std::int16_t>(std::min<int>(b.widest + kBrowserTextWidth, 32767));
}

// Draws from the current topLine, highlight row and offset, so callers set these first.
void RedrawBrowser(TTextBrowser& b) {
  SetCrtColorScheme(b.view.scheme);
  ClearTextWindow(b.view);
  DrawBrowserRows(b);
  HighlightBrowserRow(b, true);
  DrawBrowserBars(b);
}

// The highlighted line's raw text (without its line end), at most 255 characters.
std::string BrowserHighlightedText(TTextBrowser& b) {
  std::int64_t start = 0;
  std::int32_t length = 0;
  // An empty file has no span, and the result is an empty string.
  if (!BrowserLineSpan(b, b.highlightLine - 1, start, length)) return {};
  std::string text(static_cast<std::size_t>(std::min<std::int32_t>(length, kShortStringMax)), ' ');
  BrowserReadAt(b.text, start, text.data(), static_cast<std::int64_t>(text.size()));
  return text;
}

TShortString BrowserAllowedCharacters() {
  // The joined string is a temporary that lives until the end of this return expression, so the
  // view on it stays valid while the short string is built.
  return TShortString(std::string_view(BrowserMessage(kBrowserAllowedCharacters) + BrowserMessage(kBrowserAllowedLetters)).substr(0, kShortStringMax));
}

// Edits `text` in row 1 of a pop-up until Esc or F10; the key that ended it.
std::int16_t EditBrowserPopup(const TTextWindow& popup, TShortString& text, int endColumn, int maxLength) {
  const TShortString allowed = BrowserAllowedCharacters();
  TLineEdit edit;
  InitLineEdit(edit, popup, 1, endColumn, 1, text, allowed, 1, 1, maxLength);
  std::int16_t key = 0;
  // Any other key that ends TextWindowEditLine resumes the same edit. Key 0 has to stop the loop
  // as well: it means that no key can come any more.
  do {
    key = TextWindowEditLine(edit);
  } while (key != kBrowserKeyEscape && key != kBrowserKeyF10 && key != 0);
  return key;
}

// The pop-up of the edit and the delete question: as wide as the widest line allows.
void InitBrowserLinePopup(TTextWindow& popup, const TTextBrowser& b, std::string_view title) {
  // At least one column is kept when widest is 0. A width of 76 gives window columns 1 to 79, a
  // width of 10 gives 34 to 46.
  const int c = std::min<int>(std::max<int>(b.widest, 1), kBrowserPopupWidth);
  InitTextWindow(popup, (80 - c) / 2 - 1, 11, (c + 80) / 2 + 1, 13, title, kCrtSchemeNormal, false, 1);
}

// The text becomes bytes [0, cutFrom) + insert + bytes [cutTo, end): written to a new file beside
// it and renamed over it. False, with the text as it was and no other file left, on any failure.
bool RewriteBrowserText(TTextBrowser& b, std::int64_t cutFrom, std::int64_t cutTo, std::string_view insert) {
  // The folder is split off so that the temporary file lands in the same one, which keeps the
  // rename within one file system.
  const std::size_t slash = b.textPath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string("./") : b.textPath.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? b.textPath : b.textPath.substr(slash + 1);
  std::string tempPath;
  const platform::THandle temp = platform::CreateUniqueFile(folder, "." + base + ".", ".tmp", tempPath);
  if (temp == platform::kInvalidHandle) return false;
  bool ok = true;
  std::vector<char> block(kBrowserBlock);
  // Copies [from, to) block by block; a negative `to` means up to the end of the file. In a
  // bounded range an early end is a failure, because the new text would lack bytes.
  const auto copy = [&](std::int64_t from, std::int64_t to) {
    for (std::int64_t at = from; ok && (to < 0 || at < to);) {
      const std::int64_t want = to < 0 ? kBrowserBlock : std::min<std::int64_t>(kBrowserBlock, to - at);
      const std::int64_t read = BrowserReadAt(b.text, at, block.data(), want);
      if (read <= 0) {
        ok = to < 0;  // the end of the file ends the copy of the rest
        return;
      }
      ok = platform::WriteFile(temp, block.data(), read) == read;
      at += read;
    }
  };
  copy(0, cutFrom);
  if (ok && !insert.empty()) {
    ok = platform::WriteFile(temp, insert.data(), static_cast<std::int64_t>(insert.size())) ==
         static_cast<std::int64_t>(insert.size());
  }
  if (ok) copy(cutTo, -1);
  // Both steps come before the rename, so the file that takes over the name already has its
  // contents flushed and the old file's permissions.
  if (ok) ok = platform::CopyPermissions(b.text, temp) && platform::FlushFile(temp);
  platform::CloseFile(temp);
  if (ok) {
    // Our own handle would refuse the rename: the text is let go of and opened again.
    platform::CloseFile(b.text);
    ok = platform::MoveFile(tempPath, b.textPath, true);
    // Opened again whether or not the rename worked: after a failed one this is the old file,
    // still at its path.
    b.text = platform::OpenFile(b.textPath, platform::kAccessRead | platform::kAccessWrite,
                                platform::kShareRead | platform::kShareWrite, platform::TDisposition::kOpenExisting);
  }
  if (!ok) platform::DeleteFile(tempPath);
  return ok && b.text != platform::kInvalidHandle;
}

// After an insert or a delete: the index again, the view at its top and row, the offset cleared.
void AfterBrowserRewrite(TTextBrowser& b) {
  // The index comes first: the layout takes lineCount and widest from it, and drawing finds its
  // lines through it.
  BuildLineIndex(b);
  b.offset = 0;
  LayOutBrowser(b);
  RedrawBrowser(b);
}

// The editor is limited to the length the line had, so no byte behind it moves and the index needs
// no rebuild. Of a line longer than 255 characters only the first 255 are offered and written
// back.
void EditBrowserLine(TTextBrowser& b) {
  WriteCrtStatusLine(BrowserMessage(kBrowserEditStatus) + BrowserMessage(kBrowserEditStatusKeys));
  TTextWindow popup;
  InitBrowserLinePopup(popup, b, "Editieren");
  OpenTextWindow(popup, true);
  const int c = std::min<int>(std::max<int>(b.widest, 1), kBrowserPopupWidth);
  TShortString text(BrowserHighlightedText(b));
  const int before = text.Length();
  const std::int16_t key = EditBrowserPopup(popup, text, c, before);
  CloseTextWindow(popup);
  WriteCrtStatusLine(BrowserMessage(kBrowserStatus));
  if (key != kBrowserKeyF10) return;
  // WriteBrowserLine takes the new text from b.line. The row is then drawn from the file again,
  // which also shows the padding.
  b.line = text;
  WriteBrowserLine(b, b.highlightLine - 1, before);
  DrawBrowserRow(b, BrowserHighlightRow(b));
  HighlightBrowserRow(b, true);
}

void InsertBrowserLine(TTextBrowser& b) {
  WriteCrtStatusLine(BrowserMessage(kBrowserEditStatus) + BrowserMessage(kBrowserEditStatusKeys));
  TTextWindow popup;
  InitTextWindow(popup, 1, 11, 79, 13, "Einfügen", kCrtSchemeNormal, false, 1);
  OpenTextWindow(popup, true);
  TShortString text;
  const std::int16_t key = EditBrowserPopup(popup, text, kBrowserPopupWidth, kBrowserPopupWidth);
  CloseTextWindow(popup);
  WriteCrtStatusLine(BrowserMessage(kBrowserStatus));
  if (key != kBrowserKeyF10) return;
  std::int64_t start = 0;
  std::int32_t length = 0;
  // The new line goes in front of the highlighted one. An empty file has no span to ask for, so
  // the line goes to byte 0.
  if (b.lineCount > 0 && !BrowserLineSpan(b, b.highlightLine - 1, start, length)) return;
  if (b.lineCount == 0) start = 0;
  BusySection busy;
  // Equal cut positions remove nothing. The highlight keeps its line number and therefore ends up
  // on the new line.
  RewriteBrowserText(b, start, start, std::string(text.View()) + "\r\n");
  AfterBrowserRewrite(b);
}

void DeleteBrowserLine(TTextBrowser& b) {
  if (b.lineCount == 0) return;
  TTextWindow popup;
  InitBrowserLinePopup(popup, b, "Löschen ?  j/n");
  OpenTextWindow(popup, true);
  const int c = std::min<int>(std::max<int>(b.widest, 1), kBrowserPopupWidth);
  WriteInTextWindow(popup, 1, 1, std::string_view(BrowserHighlightedText(b)).substr(0, static_cast<std::size_t>(c)));
  std::int16_t key = 0;
  // Keys other than these are passed over. Only J or j goes on to delete; N, Esc and 0 leave the
  // file alone.
  do {
    key = InputEventPort().ReadKey();
  } while (key != 'J' && key != 'j' && key != 'N' && key != 'n' && key != kBrowserKeyEscape && key != 0);
  CloseTextWindow(popup);
  if (key != 'J' && key != 'j') return;
  std::int64_t start = 0;
  std::int64_t next = 0;
  std::int32_t length = 0;
  if (!BrowserLineSpan(b, b.highlightLine - 1, start, length) || !BrowserLineStart(b, b.highlightLine, next)) return;
  BusySection busy;
  RewriteBrowserText(b, start, next, {});
  AfterBrowserRewrite(b);
}

// The first line (1-based) whose raw text equals `text`; 0 when none does.
std::int32_t FindBrowserLine(TTextBrowser& b, std::string_view text) {
  for (std::int32_t line = 0; line < b.lineCount; ++line) {
    std::int64_t start = 0;
    std::int32_t length = 0;
    // Comparing lengths first saves reading lines that cannot match. The match is exact, trailing
    // blanks included.
    if (!BrowserLineSpan(b, line, start, length) || length != static_cast<std::int32_t>(text.size())) continue;
    std::string bytes(text.size(), '\0');
    if (BrowserReadAt(b.text, start, bytes.data(), length) == length && bytes == text) return line + 1;
  }
  return 0;
}

// Also used when the index could not be built, so each handle and the index path are checked
// before use. The index is closed before it is deleted.
void CloseBrowser(TTextBrowser& b) {
  if (b.text != platform::kInvalidHandle) platform::CloseFile(b.text);
  if (b.index != platform::kInvalidHandle) platform::CloseFile(b.index);
  if (!b.indexPath.empty()) platform::DeleteFile(b.indexPath);
  b.text = b.index = platform::kInvalidHandle;
}

}  // namespace

bool BrowserLineSpan(TTextBrowser& b, std::int32_t line, std::int64_t& start, std::int32_t& length) {
  if (line < 0 || line >= b.lineCount) return false;
  std::int64_t next = 0;
  // A line ends where the next one starts, so two index lookups give its bytes.
  if (!BrowserLineStart(b, line, start) || !BrowserLineStart(b, line + 1, next) || next < start) return false;
  // The line end: CR LF, LF alone, or none on a last line that has none.
  std::int64_t span = next - start;
  std::uint8_t tail[2] = {0, 0};
  const std::int64_t n = std::min<std::int64_t>(span, 2);
  // The bytes are placed right-aligned, so tail[1] is the line's last byte even if the span is 1.
  // For "one\r\n" at 0 the span is 5, the tail CR LF, and the length 3.
  BrowserReadAt(b.text, next - n, tail + (2 - n), n);
  if (n >= 1 && tail[1] == '\n') span -= (n == 2 && tail[0] == '\r') ? 2 : 1;
  length = static_cast<std::int32_t>(std::min<std::int64_t>(span, 0x7FFFFFFF));
  return true;
}

int BuildLineIndex(TTextBrowser& b) {
  BusySection busy;
  if (b.text == platform::kInvalidHandle) return -1;
  // A rebuild after an insert or delete finds the index file open and reuses it.
  if (b.index == platform::kInvalidHandle) {
    b.index = platform::CreateUniqueFile({}, "browse-", ".idx", b.indexPath);
    if (b.index == platform::kInvalidHandle) return -1;
  }
  // The two leading bytes hold the place of the widest value, which is known only after the scan.
  std::vector<std::uint8_t> index = {0, 0};
  std::vector<std::uint8_t> block(kBrowserBlock);
  std::int64_t at = 0;
  std::int64_t lineStart = 0;
  std::int32_t count = 0;
  int widest = 0;
  bool ended = false;
  // A line is counted at its line end, and a last line without one at the end of the text.
  const auto addLine = [&](std::int64_t next, std::int64_t length) {
    ++count;
    if (length > widest) widest = static_cast<int>(std::min<std::int64_t>(length + 2, 32767));
    // Each entry is where the next line starts: "a\nbb\r\nc" gives 2, 6 and 7, the last being the
    // end of the text.
    PutBrowserInt32(index, static_cast<std::uint32_t>(next));
    lineStart = next;
    TickBusyIndicator();
  };
  // Kept outside the loop so that a CR closing one block is still remembered when the LF opens the
  // next.
  bool afterCr = false;
  while (!ended && count < kBrowserLastLine) {
    const std::int64_t read = BrowserReadAt(b.text, at, block.data(), kBrowserBlock);
    if (read <= 0) break;
    for (std::int64_t i = 0; i < read && count < kBrowserLastLine; ++i) {
      const std::uint8_t ch = block[static_cast<std::size_t>(i)];
      const std::int64_t pos = at + i;
      if (ch == kBrowserEndOfText) {
        ended = true;
        // From here on `at` is the end of the text, so bytes between the last line end and this
        // mark still become a last line below.
        at = pos;
        break;
      }
      if (ch == '\n') addLine(pos + 1, pos - lineStart - (afterCr ? 1 : 0));
      afterCr = ch == '\r';
    }
    if (!ended) at += read;
  }
  if (count < kBrowserLastLine && at > lineStart) addLine(at, at - lineStart);
  b.lineCount = count;
  b.widest = static_cast<std::int16_t>(widest);
  index[0] = static_cast<std::uint8_t>(widest);
  index[1] = static_cast<std::uint8_t>(widest >> 8);
  // Emptied first, because a rebuilt index can be shorter and old entries would stay behind it.
  if (!platform::TruncateFile(b.index, 0) ||
      !BrowserWriteAt(b.index, 0, index.data(), static_cast<std::int64_t>(index.size()))) {
    // With no lines, BrowserLineSpan turns every request down and the unwritten index is not
    // consulted.
    b.lineCount = 0;
    return -1;
  }
  return 0;
}

void ReadBrowserLine(TTextBrowser& b, std::int32_t line, int offset) {
  std::int64_t start = 0;
  std::int32_t length = 0;
  std::string text;
  if (BrowserLineSpan(b, line, start, length)) {
    // The line with its end as two blanks, padded to the widest line; the buffer's share of it.
    const std::int64_t whole = std::max<std::int64_t>(static_cast<std::int64_t>(length) + 2, b.widest);
    // With length 5, widest 12 and offset 3, whole is 12, from 3, want 9 and own 2: the buffer
    // gets the last two characters and seven blanks.
    const std::int64_t from = std::min<std::int64_t>(offset, whole);
    const std::int64_t want = std::min<std::int64_t>(whole - from, kShortStringMax);
    text.assign(static_cast<std::size_t>(want), ' ');
    const std::int64_t own = std::clamp<std::int64_t>(length - from, 0, want);
    if (own > 0) BrowserReadAt(b.text, start + from, text.data(), own);
  } else {
    text.assign(static_cast<std::size_t>(std::min<int>(b.widest, kShortStringMax)), ' ');
  }
  b.line = TShortString(text);
}

// Writes exactly lengthBefore bytes. A lengthBefore above the line's real length would run over
// its line end.
void WriteBrowserLine(TTextBrowser& b, std::int32_t line, int lengthBefore) {
  std::int64_t start = 0;
  std::int32_t length = 0;
  if (!BrowserLineSpan(b, line, start, length)) return;
  std::string text(b.line.View().substr(0, static_cast<std::size_t>(lengthBefore)));
  text.resize(static_cast<std::size_t>(lengthBefore), ' ');
  BrowserWriteAt(b.text, start, text.data(), static_cast<std::int64_t>(text.size()));
}

int BrowseTextFile(std::string_view name, TShortString& picked) {
  TTextBrowser b;
  b.textName = std::string(name);
  if (platform::ResolvePath(OemNameToSystem(name), b.textPath) != 0) return -1;
  b.text = platform::OpenFile(b.textPath, platform::kAccessRead | platform::kAccessWrite,
                              platform::kShareRead | platform::kShareWrite, platform::TDisposition::kOpenExisting);
  if (b.text == platform::kInvalidHandle) return -1;
  // Indexing comes before the window opens, so a failure returns without one.
  if (BuildLineIndex(b) != 0) {
    CloseBrowser(b);
    return -1;
  }
  InitTextWindow(b.view, 1, 2, kCrtColumns, kCrtRows - 1, name.substr(0, 76), kCrtSchemeNormal, false, 0);
  b.view.textWidth = kBrowserTextWidth;
  b.view.viewHeight = kBrowserViewHeight;
  b.view.horizontalOff = 0;
  b.topLine = 1;
  b.view.highlightRow = 0;
  // Sets bottomLine, lastRow and the bar totals, on which the drawing and the key loop rely.
  LayOutBrowser(b);
  OpenTextWindow(b.view, true);
  RedrawBrowser(b);
  if (!picked.Empty()) {
    if (const std::int32_t found = FindBrowserLine(b, picked.View()); found > 0) {
      b.view.verticalPosition = static_cast<std::int16_t>(found - 1);
      DrawVerticalScrollBar(b.view);
    }
  }
  WriteCrtStatusLine(BrowserMessage(kBrowserStatus));

  bool running = true;
  while (running) {
    const std::int16_t key = InputEventPort().ReadKey();
    // The row before the key acts. Page moves hold on to it and change the lines beneath.
    const int row = BrowserHighlightRow(b);
    switch (key) {
      case 0:  // no key can come any more: as Esc
      case kBrowserKeyEscape:
        running = false;
        break;
      case kBrowserKeyEnter: {
        // On an empty file the text is empty and the pick becomes 15 blanks.
        std::string text = BrowserHighlightedText(b).substr(0, kBrowserPickLength);
        text.resize(kBrowserPickLength, ' ');
        picked = TShortString(text);
        running = false;
        break;
      }
      case kBrowserKeyDown:
        if (row < b.lastRow) {
          HighlightBrowserRow(b, false);
          SetBrowserHighlightRow(b, row + 1);
          HighlightBrowserRow(b, true);
        } else if (row == kBrowserRows && b.bottomLine < b.lineCount) {
          // The highlight comes off first so that it does not travel up with its row. The 20 rows
          // still in view are moved and only the new last row is drawn.
          HighlightBrowserRow(b, false);
          MoveTextWindowRect(b.view, 1, 2, kBrowserTextWidth, kBrowserRows, 0, -1);
          ++b.topLine;
          ++b.bottomLine;
          DrawBrowserRow(b, kBrowserRows);
          SetBrowserHighlightRow(b, kBrowserRows);
          HighlightBrowserRow(b, true);
        }
        break;
      case kBrowserKeyUp:
        if (row > 1) {
          HighlightBrowserRow(b, false);
          SetBrowserHighlightRow(b, row - 1);
          HighlightBrowserRow(b, true);
        } else if (b.topLine > 1) {
          HighlightBrowserRow(b, false);
          MoveTextWindowRect(b.view, 1, 1, kBrowserTextWidth, kBrowserRows - 1, 0, 1);
          --b.topLine;
          --b.bottomLine;
          DrawBrowserRow(b, 1);
          SetBrowserHighlightRow(b, 1);
          HighlightBrowserRow(b, true);
        }
        break;
      case kBrowserKeyPageDown:
        if (b.bottomLine < b.lineCount) {
          b.topLine = std::max<std::int32_t>(b.topLine + kBrowserPageStep, 1);
          b.bottomLine = b.topLine + kBrowserPageStep;
          // With 30 lines and topLine 1 the step gives 21 and 41, and the end of the file pulls
          // them back to 10 and 30.
          if (b.bottomLine > b.lineCount) {
            b.bottomLine = b.lineCount;
            b.topLine = std::max<std::int32_t>(b.lineCount - kBrowserPageStep, 1);
          }
          SetBrowserHighlightRow(b, row);
          RedrawBrowser(b);
        }
        break;
      case kBrowserKeyPageUp:
        if (b.topLine > 1) {
          b.topLine = std::max<std::int32_t>(b.topLine - kBrowserPageStep, 1);
          b.bottomLine = std::min<std::int32_t>(b.topLine + kBrowserPageStep, b.lineCount);
          SetBrowserHighlightRow(b, row);
          RedrawBrowser(b);
        }
        break;
      case kBrowserKeyCtrlPageDown:
        if (b.bottomLine < b.lineCount) {
          b.offset = 0;
          b.bottomLine = b.lineCount;
          b.topLine = std::max<std::int32_t>(b.lineCount - kBrowserPageStep, 1);
          SetBrowserHighlightRow(b, row);
          RedrawBrowser(b);
        }
        break;
      case kBrowserKeyCtrlPageUp:
        if (b.topLine > 1) {
          b.offset = 0;
          b.topLine = 1;
          b.bottomLine = std::min<std::int32_t>(kBrowserRows, b.lineCount);
          SetBrowserHighlightRow(b, row);
          RedrawBrowser(b);
        }
        break;
      case kBrowserKeyRight:
        if (b.offset < b.widest) {
          ++b.offset;
          RedrawBrowser(b);
        }
        break;
      case kBrowserKeyLeft:
        if (b.offset > 0) {
          --b.offset;
          RedrawBrowser(b);
        }
        break;
      case kBrowserKeyHome:
        b.offset = 0;
        RedrawBrowser(b);
        break;
      case kBrowserKeyEnd: {
        const std::string text = BrowserHighlightedText(b);
        // A blank or empty line leaves the offset alone. Past this check the length is at least 1,
        // so the new offset cannot be negative; for "abc" it is 2 and the row starts with c.
        if (text.find_first_not_of(' ') == std::string::npos) break;
        std::int64_t start = 0;
        std::int32_t length = 0;
        BrowserLineSpan(b, b.highlightLine - 1, start, length);
        b.offset = static_cast<std::int16_t>(std::min<std::int32_t>(length - 1, 32767));
        RedrawBrowser(b);
        break;
      }
      case kBrowserKeyBackspace:
        // An edit needs a line to work on, while an insert also works in an empty file and a
        // delete checks the count itself.
        if (b.lineCount > 0) EditBrowserLine(b);
        break;
      case kBrowserKeyInsert:
        InsertBrowserLine(b);
        break;
      case kBrowserKeyDelete:
        DeleteBrowserLine(b);
        break;
      case kHardCopyKey:
        HardCopyPort().ScreenHardCopy();
        break;
      default:
        break;
    }
    // Runs after each key that keeps the browser open, so moves that redraw only a row or two
    // still update the bars.
    if (running) DrawBrowserBars(b);
  }
  CloseTextWindow(b.view);
  CloseBrowser(b);
  return 0;
}

}  // namespace kv
