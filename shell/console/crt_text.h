#pragma once
// The console text API: how every text-mode part of the program (the help viewer, the text file
// browser, the table browser, the work journal, long commands with a busy spinner and the macro's
// console built-ins, which map one to one onto these operations) draws on the one console screen
// (crt_screen.h). Absolute cell operations, colours and colour schemes, texts with highlighted
// stretches, frames and boxes, rectangle moves, the save stacks, framed text windows addressed
// relative to their corner, and a one-line editor inside a text window.
//
// Columns 1..80 and rows 1..25; wherever an operation reaches a cell it clamps the column and the
// row, so a value outside lands on the nearest edge cell; CopyCrtBlock skips the cells outside
// instead. Characters are OEM bytes. The console state (colours, logical cursor, insert mode,
// spinner, caption, colour set) is the crt... block of the system variables.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/text/short_string.h"

namespace kv {

// ---- The window ------------------------------------------------------------------------------
// What the console asks of its window: to be shown (taking the keyboard focus when asked, and
// raised when asked), hidden (pending window messages handled once) and captioned. The Qt window
// installs itself; without one (tests, unattended runs) the headless twin keeps only what the
// console state below records.
class TCrtWindowHost {
 public:
  virtual ~TCrtWindowHost() = default;
  virtual void ShowConsoleWindow(bool takeFocus, bool raise) = 0;
  virtual void HideConsoleWindow() = 0;
  // The caption's 80 OEM characters.
  virtual void SetConsoleCaption(std::string_view caption) = 0;
};
// nullptr: the headless twin.
void InstallCrtWindowHost(TCrtWindowHost* host);

// What the console knows of its window, window or not.
struct TCrtWindowState {
  bool visible = true;  // the window shows from its creation until InitCrt decides
  std::string caption;  // 80 OEM characters once set
};
const TCrtWindowState& CrtWindowState();

// The clock of the busy spinner (GetTimeTicks unless a test gives its own); nullptr restores it.
void SetCrtClock(std::function<std::int32_t()> clock);

// ---- Screen and colours ----------------------------------------------------------------------
// The console's message of colour schemes is 1918 + the colour set; scheme n is its characters
// 3n+1..3n+3 (text colour, background, intensity, each the character code - 48).
inline constexpr int kCrtSchemeMessage = 1918;
inline constexpr int kCrtSchemeNormal = 0;
inline constexpr int kCrtSchemeHighlight = 2;
inline constexpr int kCrtSchemeEditField = 5;
inline constexpr int kCrtSchemeSelection = 6;
// The busy spinner's cell.
inline constexpr int kCrtSpinnerColumn = 79;
inline constexpr int kCrtSpinnerRow = 25;

// The console made visible; with the banner flag the banner is shown and the screen cleared
// first; with MONITORS = 1 it takes the keyboard focus.
void ShowCrtWindow(bool banner);
// Shown as ShowCrtWindow without the banner, and raised above the other windows.
void RaiseCrtWindow();
void HideCrtWindow();
void SetCrtTextColor(std::int16_t n);
std::int16_t GetCrtTextColor();
void SetCrtBackColor(std::int16_t n);
std::int16_t GetCrtBackColor();
void SetCrtIntensity(std::int16_t n);
std::int16_t GetCrtIntensity();
void AddCrtIntensity(std::int16_t bits);
void SetCrtColorScheme(int n);
void PushCrtColors();
void PopCrtColors();
void DropCrtColors();
// The physical cursor only.
void MoveCrtCursor(int x, int y);
// The logical cursor as given, and the physical one clamped.
void CrtGotoXY(int x, int y);
void CrtWhereXY(std::int16_t& x, std::int16_t& y);
void HideCrtCursor();
void ShowCrtOverwriteCursor();
void ShowCrtInsertCursor();
// The cursor to the cell, then the character with the current attribute.
void WriteCrtChar(int x, int y, std::uint8_t ch);
// The character only: the cell keeps its attribute, the cursor stays.
void PutCrtChar(int x, int y, std::uint8_t ch);
// The cell takes the current attribute; its character stays.
void PaintCrtAttr(int x, int y);
std::uint8_t GetCrtChar(int x, int y);
std::uint8_t GetCrtAttr(int x, int y);
// Each message delimiter switches highlighting (scheme 2, or 0 inside a highlight) and keeps the
// cell under it as it was.
void WriteCrtText(int x, int y, std::string_view text);
// Row 25 blank in scheme 0, then the text from its column 1.
void WriteCrtStatusLine(std::string_view text);
// The caption: 80 blanks, overwritten from the left by crtCaption, then by the text.
void SetCrtCaption(std::string_view text);
void FillCrtRect(int x1, int y1, int x2, int y2, std::uint8_t ch);
void ClearCrtScreen();
void DrawCrtFrame(int x1, int y1, int x2, int y2, bool doubleFrame);
// The extra flag has no effect.
void DrawCrtBox(int x1, int y1, int x2, int y2, bool doubleFrame, std::uint8_t extra, bool fill);
// Every cell of the rectangle to (x + dx, y + dy), in the order that never reads a cell it already
// overwrote; sources keep their content, destinations beyond the screen land on its edge.
void MoveCrtRect(int x1, int y1, int x2, int y2, int dx, int dy);
// The rectangle so that its top-left lands on (tx, ty); cells whose source or destination lies
// outside the screen are skipped.
void CopyCrtBlock(int x1, int y1, int x2, int y2, int tx, int ty);
// The characters of row y from column x (clamped to 1..80) to 80.
void ReadCrtRow(int x, int y, TShortString& text);
void PushCrtScreen();
void PopCrtScreen();
void DropCrtScreen();
// The spinner's current character in its cell, keeping the cell's attribute.
void ShowBusyChar();
// Raises (on) or lowers the busy count; at 0 the spinner's cell is blanked.
void SetBusyIndicator(bool on);
bool IsBusyIndicatorOn();
// From long loops: the spinner turns once at most every 3 ticks while the count is above 0.
void TickBusyIndicator();
// Once at start: the colour set, the window hidden with MONITORS = 1, scheme 0, the banner (with
// the flag), the editor in overwrite mode, the spinner at rest, no cursor. Always true.
bool InitCrt(bool banner, std::int16_t colorSet);
// The banner (string-table text, right-aligned in 80 columns) as the caption's base, the screen
// cleared.
void ShowCrtBanner();
int CrtQueryStub(std::string_view text);
int CrtQueryAtStub(int x, int y, std::string_view text);

// The busy spinner on for a scope: on at its start, off at its end.
class BusySection {
 public:
  BusySection() { SetBusyIndicator(true); }
  ~BusySection() { SetBusyIndicator(false); }
  BusySection(const BusySection&) = delete;
  BusySection& operator=(const BusySection&) = delete;
};

// ---- Text windows ----------------------------------------------------------------------------
// A framed window, owned by its caller. The frame lies on x1, y1, x2, y2; window-relative (x, y)
// is the screen cell (x1 + x, y1 + y), so (1, 1) is the first cell inside.
struct TTextWindow {
  TShortString title;  // string[80]
  std::int16_t x1 = 0;
  std::int16_t y1 = 0;
  std::int16_t x2 = 0;
  std::int16_t y2 = 0;
  bool doubleFrame = false;
  std::uint8_t scheme = 0;
  std::uint8_t extra = 0;
};

void InitTextWindow(TTextWindow& w, int x1, int y1, int x2, int y2, std::string_view title, int scheme,
                    bool doubleFrame, std::uint8_t extra);
void SetTextWindowBounds(TTextWindow& w, int x1, int y1, int x2, int y2, std::uint8_t extra);
void GetTextWindowBounds(const TTextWindow& w, std::int16_t& x1, std::int16_t& y1, std::int16_t& x2,
                         std::int16_t& y2, std::uint8_t& extra);
int TextWindowWidth(const TTextWindow& w);
int TextWindowHeight(const TTextWindow& w);
bool TextWindowDoubleFrame(const TTextWindow& w);
void SetTextWindowTitle(TTextWindow& w, std::string_view text);
void GetTextWindowTitle(const TTextWindow& w, TShortString& text);
void DrawTextWindowTitle(const TTextWindow& w);
// Pushes the screen and the colours; a modal window dims rows 2-24 and clears its inside, a
// non-modal one draws only its frame over what is there.
void OpenTextWindow(const TTextWindow& w, bool modal);
// The screen as it was before the window opened, and its colours.
void CloseTextWindow(const TTextWindow& w);
// The colours as they were; the screen keeps what it shows.
void CloseTextWindowKeep(const TTextWindow& w);
void ClearTextWindow(const TTextWindow& w);
void TextWindowWriteAt(const TTextWindow& w, int x, int y, std::uint8_t ch);
void WriteInTextWindow(const TTextWindow& w, int x, int y, std::string_view text);
void TextWindowWriteCharNext(const TTextWindow& w, std::int16_t& x, int y, std::uint8_t ch);
void TextWindowWriteTextNext(const TTextWindow& w, std::int16_t& x, int y, std::string_view text);
void WriteCharInTextWindow(const TTextWindow& w, int x, int y, std::uint8_t ch);
void PaintTextWindowAttr(const TTextWindow& w, int x, int y);
void FillTextWindowRect(const TTextWindow& w, int x1, int y1, int x2, int y2, std::uint8_t ch);
void TextWindowGotoXY(const TTextWindow& w, int x, int y);
void MoveTextWindowRect(const TTextWindow& w, int x1, int y1, int x2, int y2, int dx, int dy);
// The inside content by dx columns and dy rows; the uncovered stripe keeps its old content.
void ScrollTextWindow(const TTextWindow& w, int dx, int dy);

// ---- The line editor -------------------------------------------------------------------------
// One edit field of a text window: columns column .. endColumn - 1 of its row show the text (the
// cursor may also stand in the end column). The text and the allowed characters are the caller's.
struct TLineEdit {
  std::int16_t column = 0;
  std::int16_t endColumn = 0;
  std::int16_t row = 0;
  TShortString* text = nullptr;
  const TShortString* allowed = nullptr;
  const TTextWindow* window = nullptr;
  std::int16_t cursor = 1;        // 1-based, at most length + 1
  std::int16_t firstVisible = 1;  // 1-based
  std::int16_t maxLength = 0;     // at most 255
};

void InitLineEdit(TLineEdit& e, const TTextWindow& window, int column, int endColumn, int row, TShortString& text,
                  const TShortString& allowed, int cursor, int firstVisible, int maxLength);
void RedrawLineEdit(const TLineEdit& e, bool highlight);
// Edits until a key that ends it (Tab, Enter, Esc, Shift+Tab, F1..F10, up, down; any key when
// nothing may be typed) and returns that key; the hard-copy key copies the screens and goes on.
std::int16_t TextWindowEditLine(TLineEdit& e);

}  // namespace kv
