/*
 * Turns changes to the console's cells and cursor into marks that a painter later collects through
 * TakeMarks. The current colours live in the system variables: the colour setters and PopColors
 * write them and rebuild crtAttr, which SetCharAttr then stamps on the characters it writes. Mark
 * and MarkAll call the listener just on the step from no marks to some, so TakeMarks has to run
 * before the listener is called again. The two save stacks work apart from each other: a screen
 * image carries cells, not the colours, cursor or shape.
 */
#include "shell/console/crt_screen.h"

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"

namespace kv {

const TCrtRgb kCrtTextColors[16] = {
    {0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128},   {128, 0, 0},   {128, 0, 128},
    {128, 128, 0}, {128, 128, 128}, {192, 192, 192}, {0, 0, 255}, {0, 255, 0},   {0, 255, 255},
    {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
};
const TCrtRgb kCrtBackColors[16] = {
    {0, 0, 0},     {0, 0, 128}, {0, 128, 0}, {0, 128, 128}, {128, 0, 0}, {128, 0, 128},
    {128, 128, 0}, {192, 192, 192}, {0, 0, 0}, {0, 0, 0},   {0, 0, 0},   {0, 0, 0},
    {0, 0, 0},     {0, 0, 0},     {0, 0, 0}, {0, 0, 0},
};

namespace {

constexpr char kScreenStackEmpty[] = "error in TScreenStack.Pop: stack is empty";
constexpr char kColorStackEmpty[] = "error in TCrtColorInfoStack.Pop: stack is empty";

// The blinking cursor's backgrounds: dark red for overwrite, dark green for insert.
constexpr std::uint8_t kOverwriteCursorBack = 0x40;
constexpr std::uint8_t kInsertCursorBack = 0x20;
// What of the attribute the cursor keeps: its text colour and intensity.
constexpr std::uint8_t kCursorKeeps = 0x8F;

// crtAttr is derived from the three colour numbers, so code that writes one of them must run this
// afterwards, or later characters get the old attribute.
void RecomputeAttr() {
  TSystemVariables& s = Sys();
  s.crtAttr = ComputeAttr(s.crtTextColor, s.crtBackColor, s.crtIntensity);
}

}  // namespace

TCrtImage TScreenStack::Pop() {
  if (images_.empty()) throw TCrtStackEmpty(kScreenStackEmpty);
  TCrtImage top = images_.back();
  images_.pop_back();
  return top;
}

void TScreenStack::Drop() {
  if (images_.empty()) throw TCrtStackEmpty(kScreenStackEmpty);
  images_.pop_back();
}

TCrtColorInfo TCrtColorInfoStack::Pop() {
  if (entries_.empty()) throw TCrtStackEmpty(kColorStackEmpty);
  const TCrtColorInfo top = entries_.back();
  entries_.pop_back();
  return top;
}

void TCrtColorInfoStack::Drop() {
  if (entries_.empty()) throw TCrtStackEmpty(kColorStackEmpty);
  entries_.pop_back();
}

// The parts are added, not masked: text 7, background 1 and intensity 1 give 16 + 7 + 8 = 31
// (0x1F), but text 8 with intensity 1 gives 16, which carries into the background bits.
std::uint8_t ComputeAttr(std::int16_t textColor, std::int16_t backColor, std::int16_t intensity) {
  return static_cast<std::uint8_t>(backColor * 16 + textColor + intensity * 8);
}

// The first TakeMarks paints the whole screen. Until it has run, changes do not call the listener,
// since the flag is already set.
TCrt32::TCrt32() { marks_.set(); anyMarked_ = true; }

// The flag is set before the listener runs, so a change made inside the listener does not call it
// again.
void TCrt32::Mark(int index) {
  marks_[static_cast<std::size_t>(index)] = true;
  if (anyMarked_) return;
  anyMarked_ = true;
  if (listener_) listener_();
}

void TCrt32::MarkAll() {
  marks_.set();
  if (anyMarked_) return;
  anyMarked_ = true;
  if (listener_) listener_();
}

// Index 85 becomes column 85 % 80 + 1 = 6, row 85 / 80 + 1 = 2. The marks are cleared after the
// loop, so paint must not change cells: a mark set on a cell already passed would be lost.
void TCrt32::TakeMarks(const std::function<void(int, int)>& paint) {
  if (!anyMarked_) return;
  for (int i = 0; i < kCrtCells; ++i) {
    if (marks_[static_cast<std::size_t>(i)]) paint(i % kCrtColumns + 1, i / kCrtColumns + 1);
  }
  marks_.reset();
  anyMarked_ = false;
}

void TCrt32::SetCharAttr(int column, int row, std::uint8_t ch) {
  const int i = Index(column, row);
  cells_[i] = {ch, Sys().crtAttr};
  Mark(i);
}

void TCrt32::PutCharAt(int column, int row, std::uint8_t ch) {
  SetCursorPos(column, row);
  SetCharAttr(column, row, ch);
}

void TCrt32::SetChar(int column, int row, std::uint8_t ch) {
  const int i = Index(column, row);
  cells_[i].ch = ch;
  Mark(i);
}

void TCrt32::SetAttr(int column, int row, std::uint8_t attr) {
  const int i = Index(column, row);
  cells_[i].attr = attr;
  Mark(i);
}

// The comparison uses clamped values: with the cursor at column 80, a move to column 90 of the
// same row marks nothing.
void TCrt32::SetCursorPos(int column, int row) {
  const int x = ClampColumn(column);
  const int y = ClampRow(row);
  if (x == cursorX_ && y == cursorY_) return;
  // A blinking cursor leaves its old cell and shows on the new one.
  if (cursorShape_ != kCrtNoCursor) {
    Mark(Index(cursorX_, cursorY_));
    Mark(Index(x, y));
  }
  cursorX_ = x;
  cursorY_ = y;
}

void TCrt32::SetCursorShape(std::uint8_t shape) {
  if (shape == cursorShape_) return;
  cursorShape_ = shape;
  Mark(Index(cursorX_, cursorY_));
}

// The phase toggles even without a cursor, so a shape set later joins the blink wherever it
// stands.
void TCrt32::BlinkStep() {
  blinkPhase_ ^= 1;
  if (cursorShape_ == kCrtNoCursor) return;
  Mark(Index(cursorX_, cursorY_));
}

std::uint8_t TCrt32::ShownAttr(int column, int row) const {
  const std::uint8_t attr = GetAttr(column, row);
  if (cursorShape_ == kCrtNoCursor || blinkPhase_ == 0) return attr;
  if (ClampColumn(column) != cursorX_ || ClampRow(row) != cursorY_) return attr;
  return static_cast<std::uint8_t>((attr & kCursorKeeps) |
                                   (cursorShape_ == kCrtOverwriteCursor ? kOverwriteCursorBack : kInsertCursorBack));
}

void TCrt32::SetTextColor(std::int16_t color) {
  Sys().crtTextColor = color;
  RecomputeAttr();
}

void TCrt32::SetBackColor(std::int16_t color) {
  Sys().crtBackColor = color;
  RecomputeAttr();
}

void TCrt32::SetIntensity(std::int16_t intensity) {
  Sys().crtIntensity = intensity;
  RecomputeAttr();
}

void TCrt32::PushColors() {
  const TSystemVariables& s = Sys();
  pushed_ = {s.crtTextColor, s.crtBackColor, s.crtIntensity};
  colorStack_.Push(pushed_);
}

// The pop comes first: if it throws, the current colours are still untouched.
void TCrt32::PopColors() {
  const TCrtColorInfo top = colorStack_.Pop();
  TSystemVariables& s = Sys();
  s.crtTextColor = top.textColor;
  s.crtBackColor = top.backColor;
  s.crtIntensity = top.intensity;
  RecomputeAttr();
}

void TCrt32::DropColors() { colorStack_.Drop(); }

void TCrt32::PushScreen() { screenStack_.Push(cells_); }

// The restored image is not compared with the old cells, hence a mark on the whole screen.
void TCrt32::PopScreen() {
  cells_ = screenStack_.Pop();
  MarkAll();
}

void TCrt32::DropScreen() { screenStack_.Drop(); }

TCrt32& Crt() { return Ctx().State<TCrt32>(); }

}  // namespace kv
