#pragma once
// The text console's screen: 80 columns by 25 rows of cells, each an OEM character byte and an
// attribute byte (background x 16 + text colour + intensity x 8), with the physical cursor, its
// shape and blink phase, and the two save stacks of cell images and of colours. It is the model
// that the console window paints: every change of a cell marks it, and the window takes the marks
// when it next paints, so it repaints only the cells that changed and keeps no cells of its own,
// only their pixels. One screen exists, in the context (Crt()), from start to end.
//
// Columns and rows are 1-based; every operation clamps them to 1..80 and 1..25 and none fails,
// except a pop of an empty stack, which throws TCrtStackEmpty and changes nothing.
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace kv {

inline constexpr int kCrtColumns = 80;
inline constexpr int kCrtRows = 25;
inline constexpr int kCrtCells = kCrtColumns * kCrtRows;

struct TCrtCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0;
  friend bool operator==(const TCrtCell&, const TCrtCell&) = default;
};
// The screen image that the screen stack keeps: row by row, 4,000 bytes.
using TCrtImage = std::array<TCrtCell, kCrtCells>;
static_assert(sizeof(TCrtImage) == 4000);

// The colours being pushed: text colour, background, intensity.
struct TCrtColorInfo {
  std::int16_t textColor = 0;
  std::int16_t backColor = 0;
  std::int16_t intensity = 0;
};
static_assert(sizeof(TCrtColorInfo) == 6);

// A pop of an empty stack; what() is the stack's own text, which reaches the application's
// exception handling.
class TCrtStackEmpty : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A stack of whole screen images, without a depth limit.
class TScreenStack {
 public:
  void Push(const TCrtImage& image) { images_.push_back(image); }
  // The top image, removed; throws TCrtStackEmpty when there is none.
  TCrtImage Pop();
  void Drop();
  std::size_t Count() const { return images_.size(); }

 private:
  std::vector<TCrtImage> images_;
};

// A stack of colour records, without a depth limit.
class TCrtColorInfoStack {
 public:
  void Push(const TCrtColorInfo& info) { entries_.push_back(info); }
  TCrtColorInfo Pop();
  void Drop();
  std::size_t Count() const { return entries_.size(); }

 private:
  std::vector<TCrtColorInfo> entries_;
};

// Cursor shapes: none, overwrite (a dark red block when it blinks), insert (dark green).
inline constexpr std::uint8_t kCrtNoCursor = 0;
inline constexpr std::uint8_t kCrtOverwriteCursor = 1;
inline constexpr std::uint8_t kCrtInsertCursor = 2;

// background x 16 + text colour + intensity x 8, in 8 bits (the sum wraps).
std::uint8_t ComputeAttr(std::int16_t textColor, std::int16_t backColor, std::int16_t intensity);

struct TCrtRgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const TCrtRgb&, const TCrtRgb&) = default;
};
// The text colours of the low four bits (7 the darker grey, 8 the lighter) and the backgrounds of
// the high four bits (7 the lighter grey; 8 and above show black).
extern const TCrtRgb kCrtTextColors[16];
extern const TCrtRgb kCrtBackColors[16];
inline TCrtRgb CrtTextRgb(std::uint8_t attr) { return kCrtTextColors[attr & 0x0F]; }
inline TCrtRgb CrtBackRgb(std::uint8_t attr) { return kCrtBackColors[attr >> 4]; }

class TCrt32 {
 public:
  // Blanks on black, the cursor at column 40, row 12, no cursor shape.
  TCrt32();

  // ---- Cells -------------------------------------------------------------------------------
  // The character with the current attribute (Sys().crtAttr).
  void SetCharAttr(int column, int row, std::uint8_t ch);
  // The cursor to the cell, then SetCharAttr there.
  void PutCharAt(int column, int row, std::uint8_t ch);
  void SetChar(int column, int row, std::uint8_t ch);
  void SetAttr(int column, int row, std::uint8_t attr);
  std::uint8_t GetChar(int column, int row) const { return cells_[Index(column, row)].ch; }
  std::uint8_t GetAttr(int column, int row) const { return cells_[Index(column, row)].attr; }
  const TCrtImage& Cells() const { return cells_; }

  // ---- Cursor ------------------------------------------------------------------------------
  void SetCursorPos(int column, int row);
  int CursorX() const { return cursorX_; }
  int CursorY() const { return cursorY_; }
  void SetCursorShape(std::uint8_t shape);
  std::uint8_t CursorShape() const { return cursorShape_; }
  std::uint8_t BlinkPhase() const { return blinkPhase_; }
  // One blink step: the phase toggles and the cursor cell is marked. The cells never change.
  void BlinkStep();
  // The attribute a cell shows: its own, or while the cursor blinks on it the cursor's
  // background (dark red for overwrite, dark green for insert) with its text colour kept.
  std::uint8_t ShownAttr(int column, int row) const;

  // ---- Colours -----------------------------------------------------------------------------
  // The colour setters store the value in the system variables and recompute crtAttr.
  void SetTextColor(std::int16_t color);
  void SetBackColor(std::int16_t color);
  void SetIntensity(std::int16_t intensity);
  void PushColors();
  // Makes the top entry's three values current and recomputes the attribute.
  void PopColors();
  void DropColors();
  TCrtColorInfoStack& ColorStack() { return colorStack_; }

  // ---- Screen stack ------------------------------------------------------------------------
  void PushScreen();
  // The top image back into the cells, every cell marked.
  void PopScreen();
  void DropScreen();
  TScreenStack& ScreenStack() { return screenStack_; }

  // ---- Marks for the window ----------------------------------------------------------------
  bool Marked(int column, int row) const { return marks_[Index(column, row)]; }
  bool AnyMarked() const { return anyMarked_; }
  // Calls paint for every marked cell (column, row, from 1), then clears the marks.
  void TakeMarks(const std::function<void(int column, int row)>& paint);
  void MarkAll();
  // Told when the first mark is set on a clean screen, so that the window asks for one paint.
  void SetMarkListener(std::function<void()> listener) { listener_ = std::move(listener); }

  static int ClampColumn(int column) { return column < 1 ? 1 : column > kCrtColumns ? kCrtColumns : column; }
  static int ClampRow(int row) { return row < 1 ? 1 : row > kCrtRows ? kCrtRows : row; }

 private:
  static int Index(int column, int row) { return (ClampRow(row) - 1) * kCrtColumns + ClampColumn(column) - 1; }
  void Mark(int index);

  TCrtImage cells_;
  int cursorX_ = 40;
  int cursorY_ = 12;
  TCrtColorInfo pushed_;
  std::uint8_t cursorShape_ = kCrtNoCursor;
  std::uint8_t blinkPhase_ = 0;
  TCrtColorInfoStack colorStack_;
  TScreenStack screenStack_;
  std::bitset<kCrtCells> marks_;
  bool anyMarked_ = false;
  std::function<void()> listener_;
};

// The one console screen of the program (in the context, so a test starts afresh).
TCrt32& Crt();

}  // namespace kv
