#pragma once
// Changing dimensions (mode 314): in three menus the user marks which properties of dimension
// entities are to change (text placement, offset, colour and style; extension and dimension lines,
// tolerances and limits; terminators) and enters their values into the drawing's dimension
// settings; each dimension of a selection then gets exactly the marked properties. A dimension's text
// can also be moved to a point, turned by an angle step, or given back its automatic place. The
// settings the menus set are put back when the mode ends, so new dimensions keep theirs; nothing
// else of the drawing settings is touched (a layer made current meanwhile stays current).
#include <cstdint>

#include "database/records/entity_record.h"

namespace kv {

inline constexpr std::int16_t kChangeDimensionsMode = 314;

// Which properties change and the text values of the text style dialog.
struct TDimensionChanges {
  std::uint8_t groups[3] = {};      // some text, some line, some terminator mark is set
  std::uint8_t textMarks[11] = {};  // see kMark... below
  std::uint8_t lineMarks[12] = {};
  float height = 0;
  std::int16_t weight = 0;
  float slant = 0;
  float aspect = 0;
};

// The text marks.
inline constexpr int kMarkHeight = 0;
inline constexpr int kMarkBold = 1;
inline constexpr int kMarkItalic = 2;
inline constexpr int kMarkAspect = 3;
inline constexpr int kMarkInsideHorizontal = 4;
inline constexpr int kMarkOutsideHorizontal = 5;
inline constexpr int kMarkAbove = 6;
inline constexpr int kMarkTextOffset = 7;
inline constexpr int kMarkFont = 8;
inline constexpr int kMarkTextColour = 9;
inline constexpr int kMarkTextStyle = 10;
// The line and terminator marks.
inline constexpr int kMarkSuppress1 = 0;
inline constexpr int kMarkSuppress2 = 1;
inline constexpr int kMarkExtOffset = 2;
inline constexpr int kMarkExtBeyond = 3;
inline constexpr int kMarkIncrement = 4;
inline constexpr int kMarkOvershoot = 5;
inline constexpr int kMarkLimits = 6;
inline constexpr int kMarkTolerance = 7;
inline constexpr int kMarkTickKind = 8;
inline constexpr int kMarkArrowSize = 9;
inline constexpr int kMarkArrowShape = 10;  // ratio of an arrow, weight of a tick
inline constexpr int kMarkTickColour = 11;

// The three-way key of the menus: an unmarked property is marked and takes the value; a marked one
// that has the value already is unmarked (its value stays); a marked one with another value takes it.
// The message is shown whenever the value is set.
void MarkRadio(std::uint8_t value, std::uint8_t& mark, int settingAt, std::int16_t message);
void MarkRadio16(std::int16_t value, std::uint8_t& mark, int settingAt, std::int16_t message);

// The marked properties from the drawing's dimension settings, journalled in the caller's undo step,
// the dimension erased, written back and drawn.
void ApplyDimensionChanges(TEntityRecord& dimension, const TDimensionChanges& changes);
// The dimension line and both extension lines of the dimension drawn (true) or erased in its colour.
void MarkDimensionFrame(const TEntityRecord& dimension, bool draw);

void RegisterChangeDimensionsMode();

}  // namespace kv
