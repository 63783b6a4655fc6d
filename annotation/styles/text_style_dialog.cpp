#include "annotation/styles/text_style_dialog.h"

#include <charconv>
#include <cmath>

#include "foundation/core/context.h"
#include "foundation/text/number_text.h"

namespace kv {
namespace {
namespace text_style_dialog {

constexpr std::uint32_t Bits(int from, int to) {
  std::uint32_t mask = 0;
  for (int bit = from; bit <= to; ++bit) mask |= 1u << bit;
  return mask;
}
constexpr std::uint32_t Bit(int bit) { return 1u << bit; }

// Without the form there is nobody to confirm: every opening is cancelled.
class TCancelledDialog final : public TTextStyleDialogView {
 public:
  bool RunTextStyleDialog(const TTextStyleDialogInput&, TTextStyleDialogOutput&) override { return false; }
};

struct TTextStyleDialogState {
  TTextStyleDialogView* view = nullptr;
};
TTextStyleDialogState& DialogState() { return Ctx().State<TTextStyleDialogState>(); }

}  // namespace text_style_dialog
}  // namespace

using namespace text_style_dialog;

TStyleControlMasks InitialControlMasks(std::int16_t caller) {
  TStyleControlMasks masks;
  const std::uint32_t lineSpacing = Bits(kStyleBitLineDistFixed, kStyleBitLineDistance);
  switch (caller) {
    case kStyleCallerTexts:
      masks.hidden = Bits(kStyleBitChangeFontname, kStyleBitChangeAspect) | Bits(kStyleBitChangeHint, kStyleBitBevel2);
      break;
    case kStyleCallerChange:
    case kStyleCallerChangeToo:
      masks.hidden = Bit(kStyleBitByPlotScale) | lineSpacing | Bits(kStyleBitSave, kStyleBitDelete) |
                     Bit(kStyleBitHelp) | Bit(kStyleBitLineDistLabel);
      break;
    case kStyleCallerDimensions:
      masks.hidden = Bits(kStyleBitChangeFontname, kStyleBitBevel2);
      masks.disabled = Bit(kStyleBitByPlotScale);
      break;
    case kStyleCallerWallDimensions:
      masks.hidden = Bits(kStyleBitChangeFontname, kStyleBitBevel2);
      masks.disabled = Bit(kStyleBitByPlotScale) | lineSpacing;
      break;
    case kStyleCallerRoomLabels:
      masks.hidden = Bits(kStyleBitChangeFontname, kStyleBitBevel2);
      masks.disabled = Bit(kStyleBitByPlotScale) | Bit(kStyleBitBold) | Bit(kStyleBitWidth);
      break;
    default:
      break;
  }
  return masks;
}

void TTextStyleDialogInput::SetBoldItalicDefault(std::int16_t weight, double slant) {
  if (weight > 1) lastWeight = std::to_string(weight);
  if (!std::isfinite(slant)) return;
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, slant, std::chars_format::general, 9);
  const std::string text = AngleTextFromRadians(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  double shown = 0;
  // The slant is offered as the drawing's angle unit shows it, and only when it reads back as a
  // slant at all.
  if (!text.empty() && !ParseDouble(text, shown) && shown > 1e-6) lastSlant = text;
}

TTextStyleDialogView* InstallTextStyleDialogView(TTextStyleDialogView* view) {
  TTextStyleDialogView* previous = DialogState().view;
  DialogState().view = view;
  return previous;
}

TTextStyleDialogView& TextStyleDialogView() {
  static TCancelledDialog cancelled;
  TTextStyleDialogView* view = DialogState().view;
  return view ? *view : cancelled;
}

}  // namespace kv
