/*
 * Gives macros a text screen: coloured cells, frames, texts, block moves, framed windows, a busy
 * indicator and an editable line. A row pops its parameters last first, reads records and strings
 * out of macro memory, and draws through the console functions. Most drawing passes a clip, either
 * the screen or a window's rectangle, so that coordinates from a macro cannot reach cells beyond
 * it. Windows and edit lines live as byte images in macro memory: a row decodes one into a local
 * record, works on that, and must encode it back for a change to last. RegisterConsoleRows enters
 * the table of rows into the machine.
 */
#include "macro/builtins/console_rows.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "foundation/core/system_variables.h"
#include "foundation/text/short_string.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/records/crt_window_image.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "shell/console/crt_screen.h"
#include "shell/console/crt_text.h"

namespace kv {
namespace console_rows {
namespace {

constexpr std::uint8_t kCellBlank = ' ';
// Frame characters: top-left, top-right, bottom-left, bottom-right, horizontal, vertical.
constexpr std::uint8_t kSingleLines[6] = {218, 191, 192, 217, 196, 179};
// Same order as the single set, because FrameClipped picks one table and uses the same indexes: 0
// to 3 for corners, 4 and 5 for sides.
constexpr std::uint8_t kDoubleLines[6] = {201, 187, 200, 188, 205, 186};
// Clears bit 3 of an attribute byte: 0x0F becomes 0x07.
constexpr std::uint8_t kDimBits = 0xF7;
// A window record's scheme byte carries a flag in bit 7.
constexpr std::uint8_t kSchemeBits = 0x7F;

// The cells a row may touch: the screen, and for a window row the window's rectangle too.
struct TClip {
  // Columns and rows count from 1 and both ends belong to the clip. A right below left, or a
  // bottom below top, makes an empty clip that holds no cell.
  int left = 1;
  int top = 1;
  int right = kCrtColumns;
  int bottom = kCrtRows;
  bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
constexpr TClip kScreenClip{};

// Accepts the corners in either order and cuts the rectangle to the screen: columns 70 to 90
// become 70 to 80. A window wholly off the screen gives an empty clip.
TClip WindowClip(const TTextWindow& w) {
  return {std::max<int>(1, std::min(w.x1, w.x2)), std::max<int>(1, std::min(w.y1, w.y2)),
          std::min<int>(kCrtColumns, std::max(w.x1, w.x2)), std::min<int>(kCrtRows, std::max(w.y1, w.y2))};
}

// The clip without the border: a window over columns 1 to 20 gives 2 to 19. The corners are taken
// as they stand here, so a window with x1 = 10 and x2 = 5 gets left 11 and right 4, an empty clip.
TClip InsideClip(const TTextWindow& w) {
  TClip c = WindowClip(w);
  c.left = std::max<int>(c.left, w.x1 + 1);
  c.top = std::max<int>(c.top, w.y1 + 1);
  c.right = std::min<int>(c.right, w.x2 - 1);
  c.bottom = std::min<int>(c.bottom, w.y2 - 1);
  return c;
}

// ---- parameters ------------------------------------------------------------------------------

struct TStringVar {
  std::int32_t at = 0;
  std::int16_t lower = 0;
  std::int16_t upper = 0;
};

// The address was pushed last and comes off first. The bounds are not used by the rows here, but
// they must be popped, since the next parameter lies beneath them.
bool PopStringVar(TStringVar& v) { return VmPopAddress(v.at) && VmPopInteger(v.lower) && VmPopInteger(v.upper); }

// An address outside the macro's memory stops the macro; the row answers nothing more.
bool Outside() {
  VmError(kVmAddressMessage);
  return false;
}

bool ReadText(const TStringVar& v, TShortString& text) {
  return VmReadString(v.at, kShortStringMax, text) || Outside();
}

bool WriteText(std::int32_t at, const TShortString& text) { return VmWriteString(at, text) || Outside(); }

// Decodes the window's image at an address into w. On a bad address w is left alone and the macro
// is stopped, so callers return at once.
bool ReadWindow(std::int32_t at, TTextWindow& w) {
  TCrtWindowImageBytes image;
  if (!VmReadMemory(image, at, kCrtWindowImageSize)) return Outside();
  DecodeCrtWindowImage(image, w);
  return true;
}

// Stores the whole record again. The rows work on a local copy, so a change that is not written
// back is lost when the row ends.
bool WriteWindow(std::int32_t at, const TTextWindow& w) {
  TCrtWindowImageBytes image;
  EncodeCrtWindowImage(w, image);
  return VmWriteMemory(image, at, kCrtWindowImageSize) || Outside();
}

bool ReadEditLine(std::int32_t at, TCrtEditLineRecord& e) {
  TCrtEditLineImageBytes image;
  if (!VmReadMemory(image, at, kCrtEditLineImageSize)) return Outside();
  DecodeCrtEditLineImage(image, e);
  return true;
}

bool WriteEditLine(std::int32_t at, const TCrtEditLineRecord& e) {
  TCrtEditLineImageBytes image;
  EncodeCrtEditLineImage(e, image);
  return VmWriteMemory(image, at, kCrtEditLineImageSize) || Outside();
}

// Pops n ints, last first, into v[0..n-1] in the macro's order.
template <int N>
bool PopInts(std::int16_t (&v)[N]) {
  for (int i = N - 1; i >= 0; --i) {
    if (!VmPopInteger(v[i])) return false;
  }
  return true;
}

// ---- clipped cell work -----------------------------------------------------------------------

void WriteCell(const TClip& clip, int x, int y, std::uint8_t ch) {
  if (clip.Holds(x, y)) WriteCrtChar(x, y, ch);
}

// Cuts the rectangle to the clip before filling. A rectangle given in reverse, or one that misses
// the clip, fills nothing.
void FillClipped(const TClip& clip, int x1, int y1, int x2, int y2, std::uint8_t ch) {
  x1 = std::max(x1, clip.left);
  y1 = std::max(y1, clip.top);
  x2 = std::min(x2, clip.right);
  y2 = std::min(y2, clip.bottom);
  if (x2 < x1 || y2 < y1) return;
  FillCrtRect(x1, y1, x2, y2, ch);
}

void FrameClipped(const TClip& clip, int x1, int y1, int x2, int y2, bool doubleFrame) {
  const std::uint8_t* f = doubleFrame ? kDoubleLines : kSingleLines;
  // The loop bounds are cut to the clip, so a frame with far-off corners does not walk thousands
  // of hidden cells. The sides stop one cell short of the corners.
  for (int x = std::max(x1 + 1, clip.left); x <= std::min(x2 - 1, clip.right); ++x) {
    WriteCell(clip, x, y1, f[4]);
    WriteCell(clip, x, y2, f[4]);
  }
  for (int y = std::max(y1 + 1, clip.top); y <= std::min(y2 - 1, clip.bottom); ++y) {
    WriteCell(clip, x1, y, f[5]);
    WriteCell(clip, x2, y, f[5]);
  }
  // Corners come last, and in a frame one row or column thick the later ones win: a single cell
  // ends up with the bottom-right corner.
  WriteCell(clip, x1, y1, f[0]);
  WriteCell(clip, x2, y1, f[1]);
  WriteCell(clip, x1, y2, f[2]);
  WriteCell(clip, x2, y2, f[3]);
}

// Only the delimiters of a text: they switch the highlighting and write no cell.
std::string DelimitersOf(std::string_view text) {
  return std::string(static_cast<std::size_t>(std::count(text.begin(), text.end(), Sys().msgDelimiter)),
                     Sys().msgDelimiter);
}

// WriteCrtText with its characters off the clip skipped; the highlighting switches of the skipped
// part still take effect, so the colours end as the whole text leaves them.
void TextClipped(const TClip& clip, int x, int y, std::string_view text) {
  // first counts the characters left of the clip and last is one past the final visible one. Ten
  // characters from column 78 with the right edge at 80 give 0 and 3, so three are shown; from
  // column -1 with the left edge at 1, the first two are skipped.
  const long first = std::clamp<long>(static_cast<long>(clip.left) - x, 0, static_cast<long>(text.size()));
  const long last = std::clamp<long>(static_cast<long>(clip.right) - x + 1, first, static_cast<long>(text.size()));
  if (y < clip.top || y > clip.bottom || first == last) {
    // No part is visible, but the switches still have to happen. Delimiters write no cell, so the
    // clip's corner serves as a harmless place for them.
    if (const std::string d = DelimitersOf(text); !d.empty()) WriteCrtText(clip.left, clip.top, d);
    return;
  }
  // The switches of the hidden start go first, so that the visible part begins in the right
  // colours.
  if (const std::string d = DelimitersOf(text.substr(0, static_cast<std::size_t>(first))); !d.empty()) {
    WriteCrtText(x + static_cast<int>(first), y, d);
  }
  WriteCrtText(x + static_cast<int>(first), y, text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first)));
  // The switches of the hidden end follow, so that later output finds the colours as the whole
  // text would have left them.
  if (const std::string d = DelimitersOf(text.substr(static_cast<std::size_t>(last))); !d.empty()) {
    WriteCrtText(x + static_cast<int>(first), y, d);
  }
}

// Every cell of the rectangle by (dx, dy), walked so that no source is read after it was
// overwritten; a cell whose source lies off the screen or whose target lies off the clip stays.
void MoveClipped(const TClip& clip, int x1, int y1, int x2, int y2, int dx, int dy) {
  // Cuts the source to the screen, which also bounds the loops whatever numbers the macro passed.
  x1 = std::max(x1, 1);
  y1 = std::max(y1, 1);
  x2 = std::min(x2, kCrtColumns);
  y2 = std::min(y2, kCrtRows);
  if (x2 < x1 || y2 < y1) return;
  TCrt32& crt = Crt();
  // Walks against the direction of the move. Moving rows 1 to 3 down by one copies 3 to 4, 2 to 3,
  // then 1 to 2; from the top, row 1 would overwrite row 2 before it was read.
  const int rowStep = dy > 0 ? -1 : 1;
  const int columnStep = dx > 0 ? -1 : 1;
  for (int y = rowStep > 0 ? y1 : y2; y >= y1 && y <= y2; y += rowStep) {
    for (int x = columnStep > 0 ? x1 : x2; x >= x1 && x <= x2; x += columnStep) {
      const long tx = static_cast<long>(x) + dx, ty = static_cast<long>(y) + dy;
      if (tx < clip.left || tx > clip.right || ty < clip.top || ty > clip.bottom) continue;
      // Character and colour move together. Source cells that no target covers keep their
      // contents; nothing is blanked.
      crt.SetChar(static_cast<int>(tx), static_cast<int>(ty), crt.GetChar(x, y));
      crt.SetAttr(static_cast<int>(tx), static_cast<int>(ty), crt.GetAttr(x, y));
    }
  }
}

void DrawTitleClipped(const TTextWindow& w) {
  const TClip clip = WindowClip(w);
  const std::uint8_t line = w.doubleFrame ? kDoubleLines[4] : kSingleLines[4];
  if (w.y1 >= clip.top && w.y1 <= clip.bottom) {
    // Redraws the top line first, so that a shorter title leaves no remains of a longer one. The
    // corners are not touched.
    for (int x = std::max(w.x1 + 1, clip.left); x <= std::min(w.x2 - 1, clip.right); ++x) PutCrtChar(x, w.y1, line);
  }
  // Centres the title: between columns 10 and 30, four characters start at (10 + 30 - 4) / 2 = 18.
  // A title wider than the window starts left of it and is cut at both ends.
  TextClipped(clip, (w.x1 + w.x2 - w.title.Length()) / 2, w.y1, w.title.View());
}

// Macros may pass any number; outside 1 to 8 it becomes scheme 0.
int SchemeOf(std::int16_t scheme) { return scheme >= 1 && scheme <= 8 ? scheme : 0; }

// ---- B: cells --------------------------------------------------------------------------------

// B106, B107 (x, y, out byte).
template <bool Attr>
void CellRead() {
  std::int16_t x = 0, y = 0;
  std::int32_t at = 0;
  if (!VmPopAddress(at) || !VmPopInteger(y) || !VmPopInteger(x)) return;
  // The answer for a cell off the screen: a blank, or attribute 0. The output byte is written in
  // that case too, so the macro never reads a stale value.
  std::uint8_t value = Attr ? 0 : kCellBlank;
  if (kScreenClip.Holds(x, y)) value = Attr ? GetCrtAttr(x, y) : GetCrtChar(x, y);
  if (!VmWriteByte(at, value)) Outside();
}

void CopyBlock() {
  std::int16_t v[6];
  if (!PopInts(v)) return;
  CopyCrtBlock(v[0], v[1], v[2], v[3], v[4], v[5]);
}

// B109, B138: the string is read and left as it is; always 0.
void ReadKeyText() {
  TStringVar text;
  if (!PopStringVar(text)) return;
  TShortString s;
  if (!ReadText(text, s)) return;
  VmPushInteger(0);
}

// Shows and edits nothing: the four numbers are popped to keep the stack in step with the
// signature, the string is read, which checks its address, and the answer is 0.
void InputLine() {
  TStringVar text;
  std::int16_t v[4];
  if (!PopStringVar(text) || !PopInts(v)) return;
  TShortString s;
  if (!ReadText(text, s)) return;
  VmPushInteger(0);
}

// B112: the characters of row y from column x to 80, a cell off the screen read as a blank.
void ReadRow() {
  TStringVar text;
  std::int16_t x = 0, y = 0;
  if (!PopStringVar(text) || !VmPopInteger(y) || !VmPopInteger(x)) return;
  std::string row;
  // Columns left of 1 give leading blanks, x = 79 gives two characters and x above 80 an empty
  // text. The length limit also ends the loop early for a far negative x: -300 gives 255 blanks.
  for (int c = x; c <= kCrtColumns && row.size() < static_cast<std::size_t>(kShortStringMax); ++c) {
    row += static_cast<char>(kScreenClip.Holds(c, y) ? GetCrtChar(c, y) : kCellBlank);
  }
  WriteText(text.at, TShortString(row));
}

// ---- C: the console --------------------------------------------------------------------------

void Show() {
  bool front = false;
  if (!VmPopBoolean(front)) return;
  if (front) {
    RaiseCrtWindow();
  } else {
    ShowCrtWindow(false);
  }
}

// The setter is a template argument, so each use makes a separate function without parameters, the
// form a table entry needs. GetColour below does the same for getters.
template <void (*Set)(std::int16_t)>
void SetColour() {
  std::int16_t v = 0;
  if (VmPopInteger(v)) Set(v);
}

template <std::int16_t (*Get)()>
void GetColour() {
  VmPushInteger(Get());
}

void SetScheme() {
  std::int16_t v = 0;
  if (VmPopInteger(v)) SetCrtColorScheme(SchemeOf(v));
}

void GotoXY() {
  std::int16_t v[2];
  if (PopInts(v)) CrtGotoXY(v[0], v[1]);
}

// Returns the cursor position through two addresses. If the write of x fails, y is not attempted.
void WhereXY() {
  std::int32_t xAt = 0, yAt = 0;
  if (!VmPopAddress(yAt) || !VmPopAddress(xAt)) return;
  std::int16_t x = 0, y = 0;
  CrtWhereXY(x, y);
  if (!VmWriteInt16(xAt, x) || !VmWriteInt16(yAt, y)) Outside();
}

// C205, C207 (x, y, ch).
template <void (*Put)(int, int, std::uint8_t)>
void CharAt() {
  std::uint8_t ch = 0;
  std::int16_t v[2];
  if (!VmPopByte(ch) || !PopInts(v)) return;
  // Coordinates off the screen are ignored without an error; the macro goes on.
  if (kScreenClip.Holds(v[0], v[1])) Put(v[0], v[1], ch);
}

void ColourAt() {
  std::int16_t v[2];
  if (PopInts(v) && kScreenClip.Holds(v[0], v[1])) PaintCrtAttr(v[0], v[1]);
}

// A text partly off the screen is cut, not refused, and its highlighting switches all take effect.
void WriteTextRow() {
  TStringVar text;
  std::int16_t v[2];
  if (!PopStringVar(text) || !PopInts(v)) return;
  TShortString s;
  if (ReadText(text, s)) TextClipped(kScreenClip, v[0], v[1], s.View());
}

void SetTitle() {
  TStringVar text;
  TShortString s;
  if (PopStringVar(text) && ReadText(text, s)) SetCrtCaption(s.View());
}

// C210: row 25 blanked in scheme 0 and the text from column 1, as much of it as the row holds.
void StatusLine() {
  TStringVar text;
  TShortString s;
  if (!PopStringVar(text) || !ReadText(text, s)) return;
  // The colours are saved and restored around the line, so neither the scheme nor a delimiter in
  // the text changes what the macro writes next. No return may come between the two calls.
  PushCrtColors();
  SetCrtColorScheme(kCrtSchemeNormal);
  FillCrtRect(1, kCrtRows, kCrtColumns, kCrtRows, kCellBlank);
  TextClipped(kScreenClip, 1, kCrtRows, s.View());
  PopCrtColors();
}

void Fill() {
  std::uint8_t ch = 0;
  std::int16_t v[4];
  if (VmPopByte(ch) && PopInts(v)) FillClipped(kScreenClip, v[0], v[1], v[2], v[3], ch);
}

void Frame() {
  bool spare = false;
  std::int16_t v[5];
  // The fifth number picks the double frame when it is 1 and the single one otherwise. The boolean
  // is popped but has no effect.
  if (VmPopBoolean(spare) && PopInts(v)) FrameClipped(kScreenClip, v[0], v[1], v[2], v[3], v[4] == 1);
}

void FrameBox() {
  bool spare = false, clear = false;
  std::int16_t v[5];
  if (!VmPopBoolean(clear) || !VmPopBoolean(spare) || !PopInts(v)) return;
  // Blanks the cells between the borders, then draws the frame. A box less than three cells wide
  // or high has no inside, and its reversed rectangle fills nothing.
  if (clear) FillClipped(kScreenClip, v[0] + 1, v[1] + 1, v[2] - 1, v[3] - 1, kCellBlank);
  FrameClipped(kScreenClip, v[0], v[1], v[2], v[3], v[4] == 1);
}

// The last two numbers are the shift in columns and rows; negative values move left or up.
void ScrollBlock() {
  std::int16_t v[6];
  if (PopInts(v)) MoveClipped(kScreenClip, v[0], v[1], v[2], v[3], v[4], v[5]);
}

// ---- C: text windows -------------------------------------------------------------------------

// C219 (w, x1, y1, x2, y2, title, scheme, frame, shadow).
void WinInit() {
  bool shadow = false;
  std::int16_t scheme = 0, frame = 0;
  TStringVar title;
  std::int16_t v[4];
  std::int32_t at = 0;
  if (!VmPopBoolean(shadow) || !VmPopInteger(frame) || !VmPopInteger(scheme) || !PopStringVar(title) || !PopInts(v) ||
      !VmPopAddress(at)) {
    return;
  }
  TTextWindow w;
  TShortString t;
  // The record is read before it is set up, which checks the address and keeps the old value of
  // anything InitTextWindow does not set.
  if (!ReadWindow(at, w) || !ReadText(title, t)) return;
  // A frame number of 1 means double, others single, and a scheme outside 1 to 8 becomes 0.
  InitTextWindow(w, v[0], v[1], v[2], v[3], t.View(), SchemeOf(scheme), frame == 1, shadow ? 1 : 0);
  WriteWindow(at, w);
}

// Hands out the bounds through five addresses: four integers and, for the last, a single byte. The
// addresses are popped backwards so that out[0] is the first one the macro pushed.
void WinGetRect() {
  std::int32_t out[5], at = 0;
  for (int i = 4; i >= 0; --i) {
    if (!VmPopAddress(out[i])) return;
  }
  if (!VmPopAddress(at)) return;
  TTextWindow w;
  if (!ReadWindow(at, w)) return;
  std::int16_t c[4];
  std::uint8_t extra = 0;
  GetTextWindowBounds(w, c[0], c[1], c[2], c[3], extra);
  for (int i = 0; i < 4; ++i) {
    // Stops at the first bad address; the values before it are already stored.
    if (!VmWriteInt16(out[i], c[i])) {
      Outside();
      return;
    }
  }
  if (!VmWriteByte(out[4], extra)) Outside();
}

void WinSetRect() {
  bool extra = false;
  std::int16_t v[4];
  std::int32_t at = 0;
  if (!VmPopBoolean(extra) || !PopInts(v) || !VmPopAddress(at)) return;
  TTextWindow w;
  if (!ReadWindow(at, w)) return;
  SetTextWindowBounds(w, v[0], v[1], v[2], v[3], extra ? 1 : 0);
  WriteWindow(at, w);
}

// C222 to C224 (w): one number of the record.
template <int (*Of)(const TTextWindow&)>
void WinNumber() {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  TTextWindow w;
  if (ReadWindow(at, w)) VmPushInteger(static_cast<std::int16_t>(Of(w)));
}

// Drops the flag in bit 7, so a stored 0x83 is reported as scheme 3.
int WindowScheme(const TTextWindow& w) { return w.scheme & kSchemeBits; }

void WinGetTitle() {
  TStringVar title;
  std::int32_t at = 0;
  if (!PopStringVar(title) || !VmPopAddress(at)) return;
  TTextWindow w;
  if (ReadWindow(at, w)) WriteText(title.at, w.title);
}

void WinSetTitle() {
  TStringVar title;
  std::int32_t at = 0;
  if (!PopStringVar(title) || !VmPopAddress(at)) return;
  TTextWindow w;
  TShortString t;
  if (!ReadWindow(at, w) || !ReadText(title, t)) return;
  // The record holds at most kCrtRecordTextMax characters, so a longer title is cut before it is
  // drawn and stored, and both show the same text.
  w.title = TShortString(t.View().substr(0, kCrtRecordTextMax));
  // Draws at once, without asking whether WinOpen has run for this record.
  DrawTitleClipped(w);
  WriteWindow(at, w);
}

void WinGotoXY() {
  std::int16_t v[2];
  std::int32_t at = 0;
  if (!PopInts(v) || !VmPopAddress(at)) return;
  TTextWindow w;
  if (ReadWindow(at, w)) TextWindowGotoXY(w, v[0], v[1]);
}

// C228: the screen and colours saved; with dim rows 2 to 24 dimmed and the inside cleared; the
// frame and title drawn as much as lies on the screen.
void WinOpen() {
  bool dim = false;
  std::int32_t at = 0;
  if (!VmPopBoolean(dim) || !VmPopAddress(at)) return;
  TTextWindow w;
  if (!ReadWindow(at, w)) return;
  // Screen and colours are saved before the first cell changes, so the saved copy shows what lay
  // under the window, undimmed.
  PushCrtScreen();
  PushCrtColors();
  if (dim) {
    TCrt32& crt = Crt();
    // The first and last rows of the screen keep their brightness.
    for (int y = 2; y <= kCrtRows - 1; ++y) {
      for (int x = 1; x <= kCrtColumns; ++x) crt.SetAttr(x, y, crt.GetAttr(x, y) & kDimBits);
    }
  }
  SetCrtColorScheme(w.scheme);
  // Without dim the inside is not cleared, and the window shows what was there before. The scheme
  // is set first, so that the inside, frame and title are drawn with it.
  if (dim) FillClipped(kScreenClip, w.x1 + 1, w.y1 + 1, w.x2 - 1, w.y2 - 1, kCellBlank);
  FrameClipped(kScreenClip, w.x1, w.y1, w.x2, w.y2, w.doubleFrame);
  DrawTitleClipped(w);
}

// Rows 229 and 230 differ in the closing function alone, so that is the template argument.
template <void (*Close)(const TTextWindow&)>
void WinClose() {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  TTextWindow w;
  if (ReadWindow(at, w)) Close(w);
}

void WinScroll() {
  std::int16_t v[2];
  std::int32_t at = 0;
  if (!PopInts(v) || !VmPopAddress(at)) return;
  TTextWindow w;
  if (!ReadWindow(at, w)) return;
  const int dx = v[0], dy = v[1];
  // Shrinks the source by the shift so that its targets stay inside the border. In a window over
  // columns 10 to 30 the inside is 11 to 29: dx = 3 moves 11..26 to 14..29, and dx = -3 moves
  // 14..29 to 11..26. A shift as large as the inside leaves no source and moves nothing.
  MoveClipped(InsideClip(w), w.x1 + 1 - std::min(dx, 0), w.y1 + 1 - std::min(dy, 0), w.x2 - 1 - std::max(dx, 0),
              w.y2 - 1 - std::max(dy, 0), dx, dy);
}

void WinScrollBlock() {
  std::int16_t v[6];
  std::int32_t at = 0;
  if (!PopInts(v) || !VmPopAddress(at)) return;
  TTextWindow w;
  // The block is given relative to the window's corner, where offset 0 is the border itself.
  // Targets are held to the window, border included; the source is cut to the screen only.
  if (ReadWindow(at, w)) MoveClipped(WindowClip(w), w.x1 + v[0], w.y1 + v[1], w.x1 + v[2], w.y1 + v[3], v[4], v[5]);
}

// Blanks the inside and leaves the frame and title standing.
void WinClear() {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  TTextWindow w;
  if (ReadWindow(at, w)) FillClipped(InsideClip(w), w.x1 + 1, w.y1 + 1, w.x2 - 1, w.y2 - 1, kCellBlank);
}

// C234, C238 (w, x, y, ch): with or without the current colours.
template <bool Colours>
void WinCharAt() {
  std::uint8_t ch = 0;
  std::int16_t v[2];
  std::int32_t at = 0;
  if (!VmPopByte(ch) || !PopInts(v) || !VmPopAddress(at)) return;
  TTextWindow w;
  if (!ReadWindow(at, w)) return;
  // Offsets count from the window's top-left corner: 0 is the border, 1 the first cell inside. The
  // other window rows that add w.x1 and w.y1 count the same way.
  const int x = w.x1 + v[0], y = w.y1 + v[1];
  if (!WindowClip(w).Holds(x, y)) return;
  if (Colours) {
    WriteCrtChar(x, y, ch);
  } else {
    PutCrtChar(x, y, ch);
  }
}

// The text may run over the border, since it is cut at the window's outer edge. It does not wrap
// to a next line.
void WinWriteText() {
  TStringVar text;
  std::int16_t v[2];
  std::int32_t at = 0;
  if (!PopStringVar(text) || !PopInts(v) || !VmPopAddress(at)) return;
  TTextWindow w;
  TShortString s;
  if (ReadWindow(at, w) && ReadText(text, s)) TextClipped(WindowClip(w), w.x1 + v[0], w.y1 + v[1], s.View());
}

// C236 (w, var x, var y, ch): the character, then x past it.
void WinPutCharNext() {
  std::uint8_t ch = 0;
  std::int32_t xAt = 0, yAt = 0, at = 0;
  if (!VmPopByte(ch) || !VmPopAddress(yAt) || !VmPopAddress(xAt) || !VmPopAddress(at)) return;
  TTextWindow w;
  std::int16_t x = 0, y = 0;
  if (!ReadWindow(at, w)) return;
  if (!VmReadInt16(xAt, x) || !VmReadInt16(yAt, y)) {
    Outside();
    return;
  }
  // A place outside the window is not drawn, but x still advances, so a macro's loop keeps its
  // count past the edge.
  if (WindowClip(w).Holds(w.x1 + x, w.y1 + y)) WriteCrtChar(w.x1 + x, w.y1 + y, ch);
  x = static_cast<std::int16_t>(x + 1);
  // y is written back unchanged; moving to the next line is left to the macro.
  if (!VmWriteInt16(xAt, x) || !VmWriteInt16(yAt, y)) Outside();
}

void WinWriteTextNext() {
  TStringVar text;
  std::int32_t xAt = 0, yAt = 0, at = 0;
  if (!PopStringVar(text) || !VmPopAddress(yAt) || !VmPopAddress(xAt) || !VmPopAddress(at)) return;
  TTextWindow w;
  TShortString s;
  std::int16_t x = 0, y = 0;
  if (!ReadWindow(at, w) || !ReadText(text, s)) return;
  if (!VmReadInt16(xAt, x) || !VmReadInt16(yAt, y)) {
    Outside();
    return;
  }
  TextClipped(WindowClip(w), w.x1 + x, w.y1 + y, s.View());
  // x advances by the length of the whole text, the part cut at the window's edge included.
  x = static_cast<std::int16_t>(x + s.Length());
  if (!VmWriteInt16(xAt, x) || !VmWriteInt16(yAt, y)) Outside();
}

void WinColourAt() {
  std::int16_t v[2];
  std::int32_t at = 0;
  if (!PopInts(v) || !VmPopAddress(at)) return;
  TTextWindow w;
  if (ReadWindow(at, w) && WindowClip(w).Holds(w.x1 + v[0], w.y1 + v[1])) PaintCrtAttr(w.x1 + v[0], w.y1 + v[1]);
}

// The corners are offsets from the window's corner, so 0 covers the border too. Reversed corners
// fill nothing.
void WinFill() {
  std::uint8_t ch = 0;
  std::int16_t v[4];
  std::int32_t at = 0;
  if (!VmPopByte(ch) || !PopInts(v) || !VmPopAddress(at)) return;
  TTextWindow w;
  if (ReadWindow(at, w)) FillClipped(WindowClip(w), w.x1 + v[0], w.y1 + v[1], w.x1 + v[2], w.y1 + v[3], ch);
}

// ---- C: spinner, title, cursor ---------------------------------------------------------------

void Busy() {
  bool on = false;
  if (VmPopBoolean(on)) SetBusyIndicator(on);
}

void BusyActive() { VmPushBoolean(IsBusyIndicatorOn()); }

// ---- C: the edit line ------------------------------------------------------------------------

// C248 (e, left, right, row, text, allowed, cursor, first, mode).
void EditLineInit() {
  // The parameters come off in groups from the end: cursor, first and mode, then the two strings,
  // then left, right and row, and last the record's address. The order of these pops must mirror
  // the signature "liiissiii".
  std::int16_t tail[3];
  TStringVar text, allowed;
  std::int16_t head[3];
  std::int32_t at = 0;
  if (!PopInts(tail) || !PopStringVar(allowed) || !PopStringVar(text) || !PopInts(head) || !VmPopAddress(at)) return;
  TCrtEditLineRecord e;
  TShortString t, a;
  // Reading the old record first checks its address and keeps any field that is not set below.
  if (!ReadEditLine(at, e) || !ReadText(text, t) || !ReadText(allowed, a)) return;
  e.left = head[0];
  e.right = head[1];
  e.row = head[2];
  e.text = TShortString(t.View().substr(0, kCrtRecordTextMax));
  e.allowed = TShortString(a.View().substr(0, kCrtRecordTextMax));
  // Cursor and first are stored as given; LineEditOf brings them into range when the line is
  // edited.
  e.cursor = tail[0];
  e.first = tail[1];
  e.mode = tail[2];
  WriteEditLine(at, e);
}

// The record's line as the editor takes it: the text in columns left to right of the window.
void LineEditOf(TLineEdit& line, const TTextWindow& w, TCrtEditLineRecord& e) {
  // Right is the last column of the field, and the editor is given the column after it. The cursor
  // may stand one past the text, the first shown character may not: for "abc" the ranges are 1 to
  // 4 and 1 to 3, and for an empty text both are 1.
  InitLineEdit(line, w, e.left, e.right + 1, e.row, e.text, e.allowed, std::clamp<int>(e.cursor, 1, e.text.Length() + 1),
               std::clamp<int>(e.first, 1, std::max(1, e.text.Length())), kCrtRecordTextMax);
}

// C249 (w, e): the line blanked in the edit field's scheme, its visible text, the cursor.
void EditLineShow() {
  std::int32_t eAt = 0, wAt = 0;
  if (!VmPopAddress(eAt) || !VmPopAddress(wAt)) return;
  TTextWindow w;
  TCrtEditLineRecord e;
  if (!ReadWindow(wAt, w) || !ReadEditLine(eAt, e)) return;
  const TClip clip = WindowClip(w);
  PushCrtColors();
  SetCrtColorScheme(kCrtSchemeEditField);
  // Blanks the whole field, so no remains of a longer text stay behind the new one.
  FillClipped(clip, w.x1 + e.left, w.y1 + e.row, w.x1 + e.right, w.y1 + e.row, kCellBlank);
  const int first = std::max<int>(e.first, 1);
  // Stops at the end of the text or of the field. With left 5, right 14 and first 3, a text of
  // twenty characters shows its characters 3 to 12.
  for (int i = 0; first + i <= e.text.Length() && e.left + i <= e.right; ++i) {
    const int x = w.x1 + e.left + i, y = w.y1 + e.row;
    if (clip.Holds(x, y)) PutCrtChar(x, y, static_cast<std::uint8_t>(e.text.At(first + i)));
  }
  // The cursor's column follows the scrolled text: left 5, cursor 4 and first 3 give column 6 of
  // the window.
  TextWindowGotoXY(w, e.left + e.cursor - first, e.row);
  PopCrtColors();
}

// C250 (w, var e): edits until a closing key, which is the result; texts, cursor and first shown
// character go back into the record.
void EditLineRun() {
  std::int32_t eAt = 0, wAt = 0;
  if (!VmPopAddress(eAt) || !VmPopAddress(wAt)) return;
  TTextWindow w;
  TCrtEditLineRecord e;
  if (!ReadWindow(wAt, w) || !ReadEditLine(eAt, e)) return;
  TLineEdit line;
  LineEditOf(line, w, e);
  const std::int16_t key = TextWindowEditLine(line);
  // The editor keeps its position in the line object, so both numbers are copied into the record
  // before it is stored.
  e.cursor = line.cursor;
  e.first = line.firstVisible;
  // The key is pushed only when the record was stored; on a bad address the macro stops without a
  // result.
  if (WriteEditLine(eAt, e)) VmPushInteger(key);
}

void CursorShape0() { HideCrtCursor(); }
void CursorShape1() { ShowCrtOverwriteCursor(); }
void CursorShape2() { ShowCrtInsertCursor(); }

// One builtin: its table and number, the function, and the signature. A signature lists parameters
// in push order, with ">" before the result; "s" is a string variable of three stack values and
// "l" an address.
struct TRowEntry {
  TBuiltinTable table;
  int row;
  TBuiltinProc proc;
  const char* signature;
};

// A signature must agree with what its function pops, in reverse: WinCharAt pops the character,
// two numbers and the address for "liib". Console functions that take and return nothing stand in
// the table directly, without a wrapper.
const TRowEntry kRows[] = {
    {TBuiltinTable::b, 106, CellRead<false>, "iil"},
    {TBuiltinTable::b, 107, CellRead<true>, "iil"},
    {TBuiltinTable::b, 108, CopyBlock, "iiiiii"},
    {TBuiltinTable::b, 109, ReadKeyText, "s>i"},
    {TBuiltinTable::b, 112, ReadRow, "iis"},
    {TBuiltinTable::b, 138, InputLine, "iiiis>i"},
    {TBuiltinTable::c, 190, Show, "b"},
    {TBuiltinTable::c, 191, HideCrtWindow, ""},
    {TBuiltinTable::c, 192, SetColour<SetCrtTextColor>, "i"},
    {TBuiltinTable::c, 193, GetColour<GetCrtTextColor>, ">i"},
    {TBuiltinTable::c, 194, SetColour<SetCrtBackColor>, "i"},
    {TBuiltinTable::c, 195, GetColour<GetCrtBackColor>, ">i"},
    {TBuiltinTable::c, 196, SetColour<AddCrtIntensity>, "i"},
    {TBuiltinTable::c, 197, SetColour<SetCrtIntensity>, "i"},
    {TBuiltinTable::c, 198, GetColour<GetCrtIntensity>, ">i"},
    {TBuiltinTable::c, 199, SetScheme, "i"},
    {TBuiltinTable::c, 200, GotoXY, "ii"},
    {TBuiltinTable::c, 201, WhereXY, "ll"},
    {TBuiltinTable::c, 202, PushCrtColors, ""},
    {TBuiltinTable::c, 203, PopCrtColors, ""},
    {TBuiltinTable::c, 204, DropCrtColors, ""},
    {TBuiltinTable::c, 205, CharAt<WriteCrtChar>, "iib"},
    {TBuiltinTable::c, 206, WriteTextRow, "iis"},
    {TBuiltinTable::c, 207, CharAt<PutCrtChar>, "iib"},
    {TBuiltinTable::c, 208, ColourAt, "ii"},
    {TBuiltinTable::c, 209, SetTitle, "s"},
    {TBuiltinTable::c, 210, StatusLine, "s"},
    {TBuiltinTable::c, 211, Fill, "iiiib"},
    {TBuiltinTable::c, 212, ClearCrtScreen, ""},
    {TBuiltinTable::c, 213, Frame, "iiiiib"},
    {TBuiltinTable::c, 214, FrameBox, "iiiiibb"},
    {TBuiltinTable::c, 215, ScrollBlock, "iiiiii"},
    {TBuiltinTable::c, 216, PushCrtScreen, ""},
    {TBuiltinTable::c, 217, PopCrtScreen, ""},
    {TBuiltinTable::c, 218, DropCrtScreen, ""},
    {TBuiltinTable::c, 219, WinInit, "liiiisiib"},
    {TBuiltinTable::c, 220, WinGetRect, "llllll"},
    {TBuiltinTable::c, 221, WinSetRect, "liiiib"},
    {TBuiltinTable::c, 222, WinNumber<TextWindowWidth>, "l>i"},
    {TBuiltinTable::c, 223, WinNumber<TextWindowHeight>, "l>i"},
    {TBuiltinTable::c, 224, WinNumber<WindowScheme>, "l>i"},
    {TBuiltinTable::c, 225, WinGetTitle, "ls"},
    {TBuiltinTable::c, 226, WinSetTitle, "ls"},
    {TBuiltinTable::c, 227, WinGotoXY, "lii"},
    {TBuiltinTable::c, 228, WinOpen, "lb"},
    {TBuiltinTable::c, 229, WinClose<CloseTextWindow>, "l"},
    {TBuiltinTable::c, 230, WinClose<CloseTextWindowKeep>, "l"},
    {TBuiltinTable::c, 231, WinScroll, "lii"},
    {TBuiltinTable::c, 232, WinScrollBlock, "liiiiii"},
    {TBuiltinTable::c, 233, WinClear, "l"},
    {TBuiltinTable::c, 234, WinCharAt<true>, "liib"},
    {TBuiltinTable::c, 235, WinWriteText, "liis"},
    {TBuiltinTable::c, 236, WinPutCharNext, "lllb"},
    {TBuiltinTable::c, 237, WinWriteTextNext, "llls"},
    {TBuiltinTable::c, 238, WinCharAt<false>, "liib"},
    {TBuiltinTable::c, 239, WinColourAt, "lii"},
    {TBuiltinTable::c, 240, WinFill, "liiiib"},
    {TBuiltinTable::c, 241, Busy, "b"},
    {TBuiltinTable::c, 242, BusyActive, ">b"},
    {TBuiltinTable::c, 243, TickBusyIndicator, ""},
    {TBuiltinTable::c, 244, ShowCrtBanner, ""},
    {TBuiltinTable::c, 245, CursorShape0, ""},
    {TBuiltinTable::c, 246, CursorShape1, ""},
    {TBuiltinTable::c, 247, CursorShape2, ""},
    {TBuiltinTable::c, 248, EditLineInit, "liiissiii"},
    {TBuiltinTable::c, 249, EditLineShow, "ll"},
    {TBuiltinTable::c, 250, EditLineRun, "ll>i"},
};
// Adding or removing a row means changing this count too, so a row lost by accident stops the
// build.
static_assert(std::size(kRows) == 67, "the console has 67 rows");

}  // namespace
}  // namespace console_rows

// Until this has run, the machine has none of these rows from here.
void RegisterConsoleRows() {
  for (const console_rows::TRowEntry& r : console_rows::kRows) RegisterBuiltin(r.table, r.row, r.proc, r.signature);
}

}  // namespace kv
