/*
 * Gives the rest of the program plain functions for drawing on the screen held by Crt(): coloured
 * text, frames, block moves, a busy indicator, text windows and a line editor. The colour numbers
 * and the logical cursor live in the system variables, the cells and the physical cursor in the
 * TCrt32, and the host, visibility and caption in a state record in the context. Drawing takes
 * whatever colours are current, so ClearCrtScreen and WriteCrtStatusLine push them first and pop
 * them afterwards. OpenTextWindow pushes both screen and colours and needs one matching
 * CloseTextWindow or CloseTextWindowKeep. The line editor draws inside such a window, in
 * coordinates relative to its frame corner.
 */
#include "shell/console/crt_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/input/event_layer.h"
#include "engine/ports/output.h"
#include "engine/ports/seams.h"
#include "foundation/core/context.h"
#include "foundation/core/date_time.h"
#include "foundation/core/system_variables.h"
#include "kavrel_version.h"
#include "platform/text/codepages.h"
#include "shell/console/crt_screen.h"

namespace kv {
namespace {

// The banner: the program's name and version, right-aligned in the caption.
constexpr int kBannerResource = 1005;
// MONITORS = 1: one screen, the console hidden until a text-mode part shows it.
constexpr std::int16_t kOneMonitor = 1;
constexpr std::uint8_t kBlank = ' ';
// A modal window leaves the rest of the screen dimmed: bright text colours become dark.
constexpr std::uint8_t kDimMask = 0xF7;
constexpr int kSpinnerDelay = 3;
constexpr std::uint8_t kSpinnerChars[4] = {196, 92, 179, 47};

// Frame characters: top-left, top-right, bottom-left, bottom-right, horizontal, vertical.
constexpr std::uint8_t kSingleFrame[6] = {218, 191, 192, 217, 196, 179};
constexpr std::uint8_t kDoubleFrame[6] = {201, 187, 200, 188, 205, 186};

// The host is borrowed and may be null. Visibility and caption are recorded here before the host
// is called, so CrtWindowState answers the same without one.
struct TCrtConsoleState {
  TCrtWindowHost* host = nullptr;
  TCrtWindowState window;
  std::function<std::int32_t()> clock;
};
TCrtConsoleState& ConsoleState() { return Ctx().State<TCrtConsoleState>(); }

// A clock set through SetCrtClock replaces the tick counter; setting an empty function brings the
// counter back.
std::int32_t Now() {
  const TCrtConsoleState& s = ConsoleState();
  return s.clock ? s.clock() : GetTimeTicks();
}

// A scheme is three digits in the message line chosen by the colour set: text, background,
// intensity. Scheme 2 reads characters 6, 7 and 8, and '7' (code 55) gives 55 - 48 = 7. Positions
// past the end of the line give 0; a negative scheme starts at the end, so all three are 0.
TCrtColorInfo SchemeColors(int n) {
  const std::string line = MessageText(kCrtSchemeMessage + Sys().crtColorSet);
  const auto value = [&line](std::size_t i) -> std::int16_t {
    return i < line.size() ? static_cast<std::int16_t>(static_cast<std::uint8_t>(line[i]) - 48) : 0;
  };
  const std::size_t at = n < 0 ? line.size() : static_cast<std::size_t>(n) * 3;
  return {value(at), value(at + 1), value(at + 2)};
}

void ApplyColors(const TCrtColorInfo& c) {
  TSystemVariables& s = Sys();
  s.crtTextColor = c.textColor;
  s.crtBackColor = c.backColor;
  s.crtIntensity = c.intensity;
  s.crtAttr = ComputeAttr(c.textColor, c.backColor, c.intensity);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// ---- The window ------------------------------------------------------------------------------

void InstallCrtWindowHost(TCrtWindowHost* host) { ConsoleState().host = host; }

const TCrtWindowState& CrtWindowState() { return ConsoleState().window; }

void SetCrtClock(std::function<std::int32_t()> clock) { ConsoleState().clock = std::move(clock); }

// ---- Screen and colours ----------------------------------------------------------------------

void ShowCrtWindow(bool banner) {
  // Drawn before the host is called, so the window comes up with the banner already in the cells.
  if (banner) ShowCrtBanner();
  TCrtConsoleState& s = ConsoleState();
  s.window.visible = true;
  if (s.host) s.host->ShowConsoleWindow(Sys().monitors == kOneMonitor, false);
}

// Differs from ShowCrtWindow(false) in the host's last argument alone.
void RaiseCrtWindow() {
  TCrtConsoleState& s = ConsoleState();
  s.window.visible = true;
  if (s.host) s.host->ShowConsoleWindow(Sys().monitors == kOneMonitor, true);
}

void HideCrtWindow() {
  TCrtConsoleState& s = ConsoleState();
  s.window.visible = false;
  if (s.host) s.host->HideConsoleWindow();
}

void SetCrtTextColor(std::int16_t n) { Crt().SetTextColor(n); }
std::int16_t GetCrtTextColor() { return Sys().crtTextColor; }
void SetCrtBackColor(std::int16_t n) { Crt().SetBackColor(n); }
std::int16_t GetCrtBackColor() { return Sys().crtBackColor; }
void SetCrtIntensity(std::int16_t n) { Crt().SetIntensity(n); }
std::int16_t GetCrtIntensity() { return Sys().crtIntensity; }
// The bits are ORed in, so adding one that is already set changes nothing.
void AddCrtIntensity(std::int16_t bits) { Crt().SetIntensity(static_cast<std::int16_t>(Sys().crtIntensity | bits)); }

void SetCrtColorScheme(int n) { ApplyColors(SchemeColors(n)); }

void PushCrtColors() { Crt().PushColors(); }
void PopCrtColors() { Crt().PopColors(); }
void DropCrtColors() { Crt().DropColors(); }

// Moves the physical cursor alone; CrtWhereXY still reports the last CrtGotoXY.
void MoveCrtCursor(int x, int y) { Crt().SetCursorPos(x, y); }

// The logical position is stored unclamped: after CrtGotoXY(90, 5), CrtWhereXY gives 90 while the
// physical cursor stands at column 80.
void CrtGotoXY(int x, int y) {
  Sys().crtCursorX = static_cast<std::int16_t>(x);
  Sys().crtCursorY = static_cast<std::int16_t>(y);
  Crt().SetCursorPos(x, y);
}

void CrtWhereXY(std::int16_t& x, std::int16_t& y) {
  x = Sys().crtCursorX;
  y = Sys().crtCursorY;
}

void HideCrtCursor() { Crt().SetCursorShape(kCrtNoCursor); }
void ShowCrtOverwriteCursor() { Crt().SetCursorShape(kCrtOverwriteCursor); }
void ShowCrtInsertCursor() { Crt().SetCursorShape(kCrtInsertCursor); }

// Takes the current attribute and moves the physical cursor to the cell; PutCrtChar below changes
// neither the cell's attribute nor the cursor.
void WriteCrtChar(int x, int y, std::uint8_t ch) { Crt().PutCharAt(x, y, ch); }
void PutCrtChar(int x, int y, std::uint8_t ch) { Crt().SetChar(x, y, ch); }

// Recolours the cell and leaves its character alone.
void PaintCrtAttr(int x, int y) {
  const TSystemVariables& s = Sys();
  Crt().SetAttr(x, y, ComputeAttr(s.crtTextColor, s.crtBackColor, s.crtIntensity));
}

std::uint8_t GetCrtChar(int x, int y) { return Crt().GetChar(x, y); }
std::uint8_t GetCrtAttr(int x, int y) { return Crt().GetAttr(x, y); }

// A delimiter switches the colours and still takes up a column, whose cell is left as it was. With
// '#' as delimiter, "a#b#c" at x = 10 puts a at 10, b at 12 and c at 14. Delimiters must come in
// pairs: the first of a pair pushes the colours and the second pops them, so an odd count leaves
// an entry on the colour stack.
void WriteCrtText(int x, int y, std::string_view text) {
  const char delimiter = Sys().msgDelimiter;
  int delimiters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != delimiter) {
      WriteCrtChar(x + static_cast<int>(i), y, static_cast<std::uint8_t>(text[i]));
      continue;
    }
    if (++delimiters % 2 == 0) {
      PopCrtColors();
      continue;
    }
    PushCrtColors();
    const TSystemVariables& s = Sys();
    // Text already in the highlight colours switches to normal instead, so that the marked part
    // still stands out.
    const TCrtColorInfo highlight = SchemeColors(kCrtSchemeHighlight);
    const bool inHighlight = s.crtTextColor == highlight.textColor && s.crtBackColor == highlight.backColor &&
                             s.crtIntensity == highlight.intensity;
    SetCrtColorScheme(inHighlight ? kCrtSchemeNormal : kCrtSchemeHighlight);
  }
}

void WriteCrtStatusLine(std::string_view text) {
  PushCrtColors();
  SetCrtColorScheme(kCrtSchemeNormal);
  // Blanking the row first removes what a longer earlier text would leave behind.
  FillCrtRect(1, kCrtRows, kCrtColumns, kCrtRows, kBlank);
  WriteCrtText(1, kCrtRows, text);
  PopCrtColors();
}

// Layers the text over the base caption, both from the left, in a string that stays 80 characters
// long. With a base of 62 blanks and an 18-character banner, a 10-character text covers columns 1
// to 10 and the banner still shows in 63 to 80.
void SetCrtCaption(std::string_view text) {
  std::string caption(kCrtColumns, ' ');
  const std::string_view base = Sys().crtCaption.View();
  caption.replace(0, std::min<std::size_t>(base.size(), kCrtColumns), base.substr(0, kCrtColumns));
  caption.replace(0, std::min<std::size_t>(text.size(), kCrtColumns), text.substr(0, kCrtColumns));
  TCrtConsoleState& s = ConsoleState();
  s.window.caption = caption;
  if (s.host) s.host->SetConsoleCaption(caption);
}

// Corners are inclusive and clamped: columns 90 to 100 become 80 to 80 and fill the edge column,
// while a rectangle still reversed after clamping draws nothing. The cells take the current
// attribute, and the physical cursor ends on the last one filled.
void FillCrtRect(int x1, int y1, int x2, int y2, std::uint8_t ch) {
  x1 = TCrt32::ClampColumn(x1);
  x2 = TCrt32::ClampColumn(x2);
  y1 = TCrt32::ClampRow(y1);
  y2 = TCrt32::ClampRow(y2);
  TCrt32& crt = Crt();
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) crt.PutCharAt(x, y, ch);
  }
}

// Blanks the screen in three bands and puts the base caption back. The caller's colours return at
// the end, but the cursor shape stays off and the logical cursor does not move, so a caller that
// wants it home must call CrtGotoXY, as ResetCrtScreen does.
void ClearCrtScreen() {
  PushCrtColors();
  SetCrtColorScheme(kCrtSchemeNormal);
  FillCrtRect(1, 1, kCrtColumns, 2, kBlank);
  SetCrtCaption(Sys().crtCaption.View());
  SetCrtColorScheme(kCrtSchemeNormal);
  FillCrtRect(1, kCrtRows - 1, kCrtColumns, kCrtRows, kBlank);
  SetCrtColorScheme(kCrtSchemeNormal);
  FillCrtRect(1, 2, kCrtColumns, kCrtRows - 1, kBlank);
  PopCrtColors();
  HideCrtCursor();
}

void DrawCrtFrame(int x1, int y1, int x2, int y2, bool doubleFrame) {
  const std::uint8_t* f = doubleFrame ? kDoubleFrame : kSingleFrame;
  // Beyond the screen every cell lands on the edge: a frame needs at most the screen's width.
  const int left = std::max(x1 + 1, 0);
  const int right = std::min(x2 - 1, kCrtColumns + 1);
  const int top = std::max(y1 + 1, 0);
  const int bottom = std::min(y2 - 1, kCrtRows + 1);
  for (int x = left; x <= right; ++x) {
    WriteCrtChar(x, y1, f[4]);
    WriteCrtChar(x, y2, f[4]);
  }
  for (int y = top; y <= bottom; ++y) {
    WriteCrtChar(x1, y, f[5]);
    WriteCrtChar(x2, y, f[5]);
  }
  // The corners come last because clamping can put a line on a corner cell: with x1 = 0, the top
  // line's cell at x = 1 and the corner both land in column 1, and the corner must win.
  WriteCrtChar(x1, y1, f[0]);
  WriteCrtChar(x2, y1, f[1]);
  WriteCrtChar(x1, y2, f[2]);
  WriteCrtChar(x2, y2, f[3]);
}

// Filling comes before the frame, so that an interior cell clamped onto the frame's edge is
// overdrawn by it. The unnamed byte has no effect.
void DrawCrtBox(int x1, int y1, int x2, int y2, bool doubleFrame, std::uint8_t, bool fill) {
  if (fill) FillCrtRect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, kBlank);
  DrawCrtFrame(x1, y1, x2, y2, doubleFrame);
}

// Moves characters with their attributes. The cells left behind keep their contents, so the caller
// blanks them, as ScrollCrtRegion does. A destination beyond the screen lands on the edge cell
// instead of being dropped, unlike in CopyCrtBlock.
void MoveCrtRect(int x1, int y1, int x2, int y2, int dx, int dy) {
  // A rectangle reaching beyond the screen reads its edge cells: clamped once, it reads them once.
  x1 = TCrt32::ClampColumn(x1);
  x2 = TCrt32::ClampColumn(x2);
  y1 = TCrt32::ClampRow(y1);
  y2 = TCrt32::ClampRow(y2);
  if (x2 < x1 || y2 < y1) return;
  TCrt32& crt = Crt();
  // The walk starts on the side the block moves towards, so a source is read before it is
  // overwritten. With dy = -1, row 2 goes to row 1 and then row 3 to row 2; the other way round,
  // the last row would be copied over all the others.
  const int rowStep = dy < 0 ? 1 : -1;
  const int columnStep = dx < 0 ? 1 : -1;
  const int firstRow = dy < 0 ? y1 : y2;
  const int firstColumn = dx < 0 ? x1 : x2;
  for (int y = firstRow; y >= y1 && y <= y2; y += rowStep) {
    for (int x = firstColumn; x >= x1 && x <= x2; x += columnStep) {
      crt.SetChar(x + dx, y + dy, crt.GetChar(x, y));
      crt.SetAttr(x + dx, y + dy, crt.GetAttr(x, y));
    }
  }
}

// Copies the inclusive rectangle so that its corner lands on (tx, ty), skipping cells whose source
// or destination is off the screen. Source columns -1 to 5 copied to tx = 10 give fromX = max(10,
// 1, 12) = 12 and toX = min(16, 80, 91) = 16, which read source columns 1 to 5.
void CopyCrtBlock(int x1, int y1, int x2, int y2, int tx, int ty) {
  TCrt32& crt = Crt();
  const int width = x2 - x1;
  const int height = y2 - y1;
  // Walked away from the source, so that an overlapping copy never reads what it wrote.
  const int columnStep = tx < x1 ? 1 : -1;
  const int rowStep = ty < y1 ? 1 : -1;
  // Only destinations on the screen whose sources are on it too: a macro gives any rectangle.
  const int fromX = std::max({tx, 1, tx - x1 + 1});
  const int toX = std::min({tx + width, kCrtColumns, tx - x1 + kCrtColumns});
  const int fromY = std::max({ty, 1, ty - y1 + 1});
  const int toY = std::min({ty + height, kCrtRows, ty - y1 + kCrtRows});
  if (toX < fromX || toY < fromY) return;
  for (int y = rowStep > 0 ? fromY : toY; y >= fromY && y <= toY; y += rowStep) {
    for (int x = columnStep > 0 ? fromX : toX; x >= fromX && x <= toX; x += columnStep) {
      const int sx = x - tx + x1;
      const int sy = y - ty + y1;
      crt.SetChar(x, y, crt.GetChar(sx, sy));
      crt.SetAttr(x, y, crt.GetAttr(sx, sy));
    }
  }
}

// Returns the characters from x to the end of the row, trailing blanks included: x = 78 gives
// three. The row is clamped by GetChar.
void ReadCrtRow(int x, int y, TShortString& text) {
  // A macro passes any column: one outside reads from the nearest edge.
  x = TCrt32::ClampColumn(x);
  std::string row;
  row.reserve(static_cast<std::size_t>(kCrtColumns - x + 1));
  const TCrt32& crt = Crt();
  for (int c = x; c <= kCrtColumns; ++c) row += static_cast<char>(crt.GetChar(c, y));
  text = TShortString(row);
}

void PushCrtScreen() { Crt().PushScreen(); }
void PopCrtScreen() { Crt().PopScreen(); }
void DropCrtScreen() { Crt().DropScreen(); }

void ShowBusyChar() {
  // The phase indexes a table of four, so a stored value outside 1 to 4 is pulled into range
  // first.
  const int phase = Clamp(Sys().crtSpinnerPhase, 1, 4);
  PutCrtChar(kCrtSpinnerColumn, kCrtSpinnerRow, kSpinnerChars[phase - 1]);
}

// Requests are counted: two calls with true need two with false before the character is blanked.
// Turning it on draws nothing; the next due TickBusyIndicator does.
void SetBusyIndicator(bool on) {
  TSystemVariables& s = Sys();
  s.crtBusyCount = static_cast<std::int16_t>(s.crtBusyCount + (on ? 1 : -1));
  if (s.crtBusyCount == 0) PutCrtChar(kCrtSpinnerColumn, kCrtSpinnerRow, kBlank);
}

bool IsBusyIndicatorOn() { return Sys().crtBusyCount != 0; }

// Has to be called repeatedly, since it draws at most one step per call. A step drawn at tick 100
// sets the due time to 103, so the next one comes at 104 or later. The current phase is drawn
// before it advances, from 1 to 2 and from 4 back to 1.
void TickBusyIndicator() {
  TSystemVariables& s = Sys();
  if (s.crtBusyCount <= 0) return;
  const std::int32_t now = Now();
  if (now <= s.crtSpinnerDue) return;
  s.crtSpinnerDue = now + kSpinnerDelay;
  ShowBusyChar();
  s.crtSpinnerPhase = static_cast<std::int16_t>(Clamp(s.crtSpinnerPhase, 1, 4) % 4 + 1);
}

// The colour set must be stored before the scheme is applied, because SchemeColors picks its
// message by it. Without the banner the cells stay as they are.
bool InitCrt(bool banner, std::int16_t colorSet) {
  TSystemVariables& s = Sys();
  s.crtColorSet = colorSet;
  if (s.monitors == kOneMonitor) HideCrtWindow();
  SetCrtColorScheme(kCrtSchemeNormal);
  if (banner) ShowCrtBanner();
  s.crtInsertMode = 0;
  s.crtBusyCount = 0;
  s.crtSpinnerPhase = 1;
  s.crtSpinnerDue = 0;
  HideCrtCursor();
  return true;
}

// The text is cut to 80 characters and padded on the left, so an 18-character banner follows 62
// blanks. crtCaption must be set before ClearCrtScreen, which sends it to the window.
void ShowCrtBanner() {
  std::string banner = platform::AnsiToOem(LoadResourceText(kBannerResource));
  if (const std::size_t at = banner.find("%s"); at != std::string::npos) banner.replace(at, 2, kVersionText);
  banner.resize(std::min<std::size_t>(banner.size(), kCrtColumns));
  Sys().crtCaption = TShortString(std::string(kCrtColumns - banner.size(), ' ') + banner);
  ClearCrtScreen();
}

int CrtQueryStub(std::string_view) { return 0; }
int CrtQueryAtStub(int, int, std::string_view) { return 0; }

// ---- Text windows ----------------------------------------------------------------------------

void InitTextWindow(TTextWindow& w, int x1, int y1, int x2, int y2, std::string_view title, int scheme,
                    bool doubleFrame, std::uint8_t extra) {
  // Fills in the record alone; nothing is drawn or saved until OpenTextWindow. The title is cut to
  // the width of one row.
  w.title = TShortString(title.substr(0, kCrtColumns));
  w.x1 = static_cast<std::int16_t>(x1);
  w.y1 = static_cast<std::int16_t>(y1);
  w.x2 = static_cast<std::int16_t>(x2);
  w.y2 = static_cast<std::int16_t>(y2);
  w.scheme = static_cast<std::uint8_t>(scheme);
  w.doubleFrame = doubleFrame;
  w.extra = extra;
}

// Nothing is redrawn: on an open window this just shifts the origin of later writes.
void SetTextWindowBounds(TTextWindow& w, int x1, int y1, int x2, int y2, std::uint8_t extra) {
  w.x1 = static_cast<std::int16_t>(x1);
  w.y1 = static_cast<std::int16_t>(y1);
  w.x2 = static_cast<std::int16_t>(x2);
  w.y2 = static_cast<std::int16_t>(y2);
  w.extra = extra;
}

void GetTextWindowBounds(const TTextWindow& w, std::int16_t& x1, std::int16_t& y1, std::int16_t& x2,
                         std::int16_t& y2, std::uint8_t& extra) {
  x1 = w.x1;
  y1 = w.y1;
  x2 = w.x2;
  y2 = w.y2;
  extra = w.extra;
}

// The frame counts: x1 = 10 and x2 = 20 give a width of 11, with 9 columns inside.
int TextWindowWidth(const TTextWindow& w) { return w.x2 - w.x1 + 1; }
int TextWindowHeight(const TTextWindow& w) { return w.y2 - w.y1 + 1; }
bool TextWindowDoubleFrame(const TTextWindow& w) { return w.doubleFrame; }

// Draws at once in the current colours, so call it while the window is open.
void SetTextWindowTitle(TTextWindow& w, std::string_view text) {
  w.title = TShortString(text.substr(0, kCrtColumns));
  DrawTextWindowTitle(w);
}

void GetTextWindowTitle(const TTextWindow& w, TShortString& text) { text = w.title; }

// The line is drawn again first, so that a shorter title leaves nothing of the old one; those
// cells keep their attributes, and the title takes the current colours. With x1 = 10 and x2 = 30,
// a 6-character title starts at (40 - 6) / 2 = 17. Delimiters in the title count towards its
// length.
void DrawTextWindowTitle(const TTextWindow& w) {
  const std::uint8_t line = w.doubleFrame ? kDoubleFrame[4] : kSingleFrame[4];
  for (int x = std::max(w.x1 + 1, 0); x <= std::min(w.x2 - 1, kCrtColumns + 1); ++x) PutCrtChar(x, w.y1, line);
  WriteCrtText((w.x1 + w.x2 - w.title.Length()) / 2, w.y1, w.title.View());
}

// The window's scheme stays current until the window is closed. Because the saves are stacks,
// nested windows must be closed in the reverse order of opening. Without modal, the interior keeps
// the cells that were there.
void OpenTextWindow(const TTextWindow& w, bool modal) {
  PushCrtScreen();
  PushCrtColors();
  if (modal) {
    TCrt32& crt = Crt();
    // Rows 1 and 25 keep their brightness. Elsewhere the mask clears bit 3 of the attribute: 0x1F
    // becomes 0x17.
    for (int y = 2; y <= kCrtRows - 1; ++y) {
      for (int x = 1; x <= kCrtColumns; ++x) crt.SetAttr(x, y, crt.GetAttr(x, y) & kDimMask);
    }
  }
  SetCrtColorScheme(w.scheme);
  DrawCrtBox(w.x1, w.y1, w.x2, w.y2, w.doubleFrame, w.extra, modal);
  DrawTextWindowTitle(w);
}

// Puts back the whole screen as it was at opening, so anything drawn outside the window since then
// goes too.
void CloseTextWindow(const TTextWindow&) {
  PopCrtScreen();
  PopCrtColors();
}

// The saved image is dropped and the cells stay as shown, dimming included; the colours from
// before the opening still return.
void CloseTextWindowKeep(const TTextWindow&) {
  DropCrtScreen();
  PopCrtColors();
}

void ClearTextWindow(const TTextWindow& w) { FillCrtRect(w.x1 + 1, w.y1 + 1, w.x2 - 1, w.y2 - 1, kBlank); }

// Position (0, 0) is the frame's top-left corner and (1, 1) the first cell inside: with x1 = 10, x
// = 1 is column 11. Writes are not clipped to the window.
void TextWindowWriteAt(const TTextWindow& w, int x, int y, std::uint8_t ch) { WriteCrtChar(w.x1 + x, w.y1 + y, ch); }

void WriteInTextWindow(const TTextWindow& w, int x, int y, std::string_view text) {
  WriteCrtText(w.x1 + x, w.y1 + y, text);
}

void TextWindowWriteCharNext(const TTextWindow& w, std::int16_t& x, int y, std::uint8_t ch) {
  TextWindowWriteAt(w, x, y, ch);
  ++x;
}

// x advances by the full text length, delimiters included, which matches the columns that
// WriteCrtText steps over.
void TextWindowWriteTextNext(const TTextWindow& w, std::int16_t& x, int y, std::string_view text) {
  WriteInTextWindow(w, x, y, text);
  x = static_cast<std::int16_t>(x + static_cast<int>(text.size()));
}

// Keeps the cell's attribute, unlike TextWindowWriteAt.
void WriteCharInTextWindow(const TTextWindow& w, int x, int y, std::uint8_t ch) { PutCrtChar(w.x1 + x, w.y1 + y, ch); }

void PaintTextWindowAttr(const TTextWindow& w, int x, int y) { PaintCrtAttr(w.x1 + x, w.y1 + y); }

void FillTextWindowRect(const TTextWindow& w, int x1, int y1, int x2, int y2, std::uint8_t ch) {
  FillCrtRect(w.x1 + x1, w.y1 + y1, w.x1 + x2, w.y1 + y2, ch);
}

void TextWindowGotoXY(const TTextWindow& w, int x, int y) { CrtGotoXY(w.x1 + x, w.y1 + y); }

void MoveTextWindowRect(const TTextWindow& w, int x1, int y1, int x2, int y2, int dx, int dy) {
  MoveCrtRect(w.x1 + x1, w.y1 + y1, w.x1 + x2, w.y1 + y2, dx, dy);
}

// The source is narrowed so that the moved cells stay inside the frame. With y1 = 5, y2 = 15 and
// dy = -1, rows 7 to 14 move to 6 to 13; row 14 keeps its old contents until the caller overwrites
// it.
void ScrollTextWindow(const TTextWindow& w, int dx, int dy) {
  const int left = w.x1 + 1 - std::min(dx, 0);
  const int right = w.x2 - 1 - std::max(dx, 0);
  const int top = w.y1 + 1 - std::min(dy, 0);
  const int bottom = w.y2 - 1 - std::max(dy, 0);
  MoveCrtRect(left, top, right, bottom, dx, dy);
}

// ---- The line editor -------------------------------------------------------------------------

void InitLineEdit(TLineEdit& e, const TTextWindow& window, int column, int endColumn, int row, TShortString& text,
                  const TShortString& allowed, int cursor, int firstVisible, int maxLength) {
  // The window, text and allowed characters are held by address, so they must outlive the edit.
  // The end column is the one just past the field.
  e.window = &window;
  e.column = static_cast<std::int16_t>(column);
  e.endColumn = static_cast<std::int16_t>(endColumn);
  e.row = static_cast<std::int16_t>(row);
  e.text = &text;
  e.allowed = &allowed;
  e.cursor = static_cast<std::int16_t>(cursor);
  e.firstVisible = static_cast<std::int16_t>(firstVisible);
  // Capped because TEditRun's buffer holds kShortStringMax characters.
  e.maxLength = static_cast<std::int16_t>(std::min(maxLength, kShortStringMax));
}

// Shows the caller's text from firstVisible on, as far as the field reaches: with length 30,
// firstVisible 12 and a field 10 wide, min(19, 10) = 10 characters. The fill moves the physical
// cursor, so the cursor is placed last.
void RedrawLineEdit(const TLineEdit& e, bool highlight) {
  const TTextWindow& w = *e.window;
  if (highlight) {
    PushCrtColors();
    SetCrtColorScheme(kCrtSchemeEditField);
  }
  FillTextWindowRect(w, e.column, e.row, e.endColumn - 1, e.row, kBlank);
  const int shown = std::min(e.text->Length() - e.firstVisible + 1, e.endColumn - e.column);
  for (int i = 0; i < shown; ++i) {
    WriteCharInTextWindow(w, e.column + i, e.row, static_cast<std::uint8_t>(e.text->At(e.firstVisible + i)));
  }
  TextWindowGotoXY(w, e.column + e.cursor - e.firstVisible, e.row);
  if (highlight) PopCrtColors();
}

namespace {

// The keys that end an edit: Tab, Enter, Esc, Shift+Tab, F1..F10, up, down.
bool EndsEdit(std::int16_t key) {
  return key == 9 || key == 13 || key == 27 || key == 271 || (key >= 315 && key <= 324) || key == 328 || key == 336;
}

void ShowEditCursor() {
  if (Sys().crtInsertMode != 0) {
    ShowCrtInsertCursor();
  } else {
    ShowCrtOverwriteCursor();
  }
}

// The edit's working state: the text as a full buffer with its length, and where it shows.
class TEditRun {
 public:
  explicit TEditRun(TLineEdit& e) : e_(e), length_(e.text->Length()) {
    std::copy(e.text->ch, e.text->ch + kShortStringMax, buffer_.begin());
  }

  // The cursor is 1-based. After the decrement, ScreenColumn() + 1 is the column it came from; if
  // that was the field's first, the text scrolls instead: column 5, cursor 8 and firstVisible 8
  // become cursor 7 and firstVisible 7. The flag is cleared even at position 1, so pressing Left
  // there keeps the proposed text.
  void Left() {
    firstKey_ = false;
    if (e_.cursor < 2) return;
    --e_.cursor;
    if (ScreenColumn() + 1 > e_.column) return;  // the cursor moved on the screen
    --e_.firstVisible;
  }

  void Right() {
    firstKey_ = false;
    // The cursor may stand one place past the last character, but not past the maximum length.
    if (e_.cursor > length_ || e_.cursor >= e_.maxLength) return;
    // A field as wide as the text's maximum lets the cursor reach its end column.
    const int last = e_.endColumn - e_.column == e_.maxLength ? e_.endColumn : e_.endColumn - 1;
    const bool moves = ScreenColumn() < last;
    ++e_.cursor;
    if (!moves) ++e_.firstVisible;
  }

  // Leaves firstKey_ alone, so in overwrite mode a character typed after Home can still replace
  // the proposed text.
  void Home() {
    e_.cursor = 1;
    e_.firstVisible = 1;
  }

  // Scrolls so that the text's tail fills the field. In a field from 5 to 15 with 30 characters
  // and a maximum of 50, the cursor goes to 31 and firstVisible to 31 + 5 - 15 = 21; with 3
  // characters the result is below 1 and becomes 1.
  void End() {
    e_.cursor = static_cast<std::int16_t>(std::min<int>(length_ + 1, e_.maxLength));
    e_.firstVisible = static_cast<std::int16_t>(e_.cursor + e_.column - e_.endColumn < 1
                                                    ? 1
                                                    : e_.cursor + e_.column - e_.endColumn);
  }

  void Backspace() {
    // A cursor that a macro set beyond the text has nothing before it to remove.
    if (e_.cursor < 2 || e_.cursor - 1 > length_) return;
    Remove(e_.cursor - 1);
    Left();
  }

  void Delete() {
    if (e_.cursor <= length_) Remove(e_.cursor);
  }

  // In insert mode the tail shifts right from its end, so that no character is overwritten before
  // it is copied: x typed at cursor 2 of "abc" gives "axbc". In overwrite mode the length grows
  // just when the cursor is right behind the last character. At the maximum length the cursor
  // stays put, so the next key works on the last position again.
  void Type(std::uint8_t key) {
    if (e_.cursor > e_.maxLength) return;
    const int at = e_.cursor - 1;
    if (Sys().crtInsertMode != 0) {
      // What would pass the maximum length drops off the end.
      for (int i = std::min<int>(length_, e_.maxLength - 1); i > at; --i) buffer_[i] = buffer_[i - 1];
      buffer_[at] = static_cast<char>(key);
      if (length_ < e_.maxLength) ++length_;
    } else {
      // Insert mode does not come here, so there the proposed text is kept and pushed right.
      if (e_.cursor == 1 && firstKey_) {
        // The first key typed replaces the proposed text.
        std::fill(buffer_.begin(), buffer_.end(), ' ');
        length_ = 0;
        firstKey_ = false;
      }
      buffer_[at] = static_cast<char>(key);
      if (e_.cursor == length_ + 1 && length_ < e_.maxLength) ++length_;
    }
    Right();
  }

  // Back into the caller's text, its length byte the edited length.
  void Store() {
    std::copy(buffer_.begin(), buffer_.end(), e_.text->ch);
    e_.text->len = static_cast<std::uint8_t>(length_);
  }

 private:
  int ScreenColumn() const { return e_.column + e_.cursor - e_.firstVisible; }

  // The position is 1-based: removing 2 from "abcd" gives "acd" with length 3.
  void Remove(int position) {
    for (int i = position - 1; i < length_ - 1; ++i) buffer_[i] = buffer_[i + 1];
    --length_;
  }

  TLineEdit& e_;
  std::array<char, kShortStringMax> buffer_{};
  int length_;
  bool firstKey_ = true;
};

}  // namespace

// Returns the key that ended the edit, or 0 when input ran out. The text is stored back whichever
// key it was, Esc included, so a caller that wants to undo must keep its own copy. The cursor and
// scroll position stay in e, and the last redraw uses the caller's colours.
std::int16_t TextWindowEditLine(TLineEdit& e) {
  TEditRun run(e);
  RedrawLineEdit(e, true);
  ShowEditCursor();
  // With no allowed characters the first key ends the edit, whatever it is.
  const bool anyAllowed = e.allowed != nullptr && !e.allowed->Empty();
  std::int16_t key = 0;
  while (true) {
    key = InputEventPort().ReadKey();
    // No key can come any more (a script used up): the edit ends as with Esc, with what it has.
    if (key == 0 || !anyAllowed || EndsEdit(key)) break;
    switch (key) {
      case 8: run.Backspace(); break;
      case 327: run.Home(); break;
      case 331: run.Left(); break;
      case 333: run.Right(); break;
      case 335: run.End(); break;
      case 338:
        // The mode is a system variable, so it carries over to later edits until InitCrt resets
        // it.
        Sys().crtInsertMode ^= 1;
        ShowEditCursor();
        break;
      case 339: run.Delete(); break;
      case kHardCopyKey:
        run.Store();
        HardCopyPort().ScreenHardCopy();
        break;
      default:
        // The range is checked before the cast, which would otherwise turn key 353 into 97, the
        // letter a.
        if (key >= 1 && key <= 255 && e.allowed->View().find(static_cast<char>(key)) != std::string_view::npos) {
          run.Type(static_cast<std::uint8_t>(key));
        }
        break;
    }
    // Must come before the redraw, which reads the caller's text and not the working buffer.
    run.Store();
    RedrawLineEdit(e, true);
  }
  run.Store();
  RedrawLineEdit(e, false);
  HideCrtCursor();
  return key;
}

}  // namespace kv
