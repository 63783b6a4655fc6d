#pragma once
// What the measuring commands share: a result placed as a text (one undo step, the layer's groups
// closed about it) and a point marked on the working base.
#include <cstdint>

#include "database/records/entity_record.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kMeasureMode = 200;
inline constexpr std::int16_t kLengthTotalsMode = 201;
inline constexpr std::int16_t kAreaVolumeMode = 202;
// The text mode that hands a point back for a text (registered by the text commands).
inline constexpr std::int16_t kTextPointMode = 253;
// The key label of placing a result, also the label of its undo step.
inline constexpr std::int16_t kPlaceTextLabel = Msg(3431);

// One undo step of the label: the text at the point through the text placement port. False when
// nothing was stored.
bool PlaceResultText(const TShortString& text, const TVec3& at, std::int16_t label = kPlaceTextLabel);

// A point entity (type 5) at (x, y) on the working base in the current style on the current
// layer, drawn and journalled; the caller brackets the undo step. False when the layer refused it.
bool AddMarkPoint(float x, float y);

// The text parameters a result text is placed in, each asked by a key of the placement menus:
// F1 height, F2 angle, F3 line width (2 digits), F4 slant, F5 width factor. Written to the drawing's
// text settings once given.
struct TTextParameterAsk {
  std::int16_t key;
  float value;
  std::int16_t number;
  TLengthRequest length;
  TAngleRequest angle;
  TIntegerRequest integer;
  TRealRequest real;
};
inline constexpr std::int16_t kPlacementMenuNumber = 184;
// F1..F5 of the current key menu as the text parameter keys.
void ShowTextParameterKeys();
// Asks parameter key n (1..5) and answers the request's result; kModeLeave for another key.
std::int16_t AskTextParameter(int key, TTextParameterAsk& ask);
// The given value into the text settings. A width factor is taken when it is 0 or at least the
// fourth root of 1e-6 in size (a narrower text could not be measured); another is refused silently.
void TextParameterAnswered(const TTextParameterAsk& ask);
inline constexpr float kLeastWidthFactor = 0.031622777f;

}  // namespace kv
