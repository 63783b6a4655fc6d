/*
 * Composes the info line for the current line type and colour, and answers whether a key passes
 * through a running command in the current view. Colour names and the question whether the factor
 * follows the type go through a port, for which a plain default stands here.
 */
#include "database/symbols/style_info.h"

#include "database/drawing/drawing_state.h"
#include "database/drawing/line_types.h"
#include "database/ports/display.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// Until the palette exists a colour is named by its number.
class TNumberedColours final : public TStyleInfoPort {
 public:
  void GetColourNameText(std::int16_t colour, bool, TShortString& text) override { text = SmallIntToText(colour); }
  // With this answer ShowStyleInfo leaves the style's factor alone.
  bool FactorFollowsType() override { return false; }
};

TNumberedColours numberedColours;

}  // namespace

template <>
TStyleInfoPort& DefaultPort<TStyleInfoPort>() {
  return numberedColours;
}

void ShowStyleInfo() {
  TEntityStyle& style = CurrentEntityStyle();
  TShortString text, name;
  AssignMessageText(text, kShortStringMax, kLineTypeInfoMessage);
  GetLineTypeName(name, style.linetype);
  AppendText(text, kShortStringMax, name.View());
  AppendText(text, kShortStringMax, ". ");
  AppendMessageText(text, kShortStringMax, kColourInfoMessage);
  // name is used again here; the line-type name it held has already been appended to text.
  StyleInfoPort().GetColourNameText(style.color, true, name);
  AppendText(text, kShortStringMax, name.View());
  AppendText(text, kShortStringMax, ".");
  ShowInfoText(text.View());
  // This changes the current style itself, after the line is shown: a type factor of 1 stores 384.
  if (style.linetype > 4 && StyleInfoPort().FactorFollowsType()) {
    style.factor = GetLineTypeFactor(style.linetype) * kLineTypeFactorUnit;
  }
}

bool IsTransparentKey(std::int16_t code) {
  return IsTransparentKeyIn(code, Sys().displayListMode, ViewState().ViewKind());
}

}  // namespace kv
