/*
 * Supplies the text style bar's view state, the port used by default, and the port's entry in a
 * port list. The state is fetched from the current context at each call, so it belongs to that
 * context and not to this code.
 */
#include "shell/text_style_bar_state.h"

#include "foundation/core/context.h"
#include "shell/ports/annotation.h"

namespace kv {
namespace {
namespace text_style_bar_state {

// Without text, fonts and dimensioning the bar stays empty and its clicks go nowhere.
class TNoTextStyleBar final : public TTextStyleBarPort {
 public:
  void BarShown() override {}
  void BarHidden() override {}
  void StyleChosen(std::string_view) override {}
  void BoldClicked(bool) override {}
  void ItalicClicked(bool) override {}
  void AlignmentClicked(int) override {}
  void FaceChosen(std::string_view, bool, bool) override {}
  // False means not refused: the typed text stays and no beep follows.
  bool HeightEdited(std::string&, int&) override { return false; }
  void HeightLeft(std::string_view) override {}
  void DockChanged(std::string_view) override {}
  void ExpandToDialog() override {}
};
// Holds no data, so one static object can be handed out by reference.
TNoTextStyleBar noTextStyleBar;

}  // namespace text_style_bar_state
}  // namespace

TTextStyleBarState& TextStyleBarState() { return Ctx().State<TTextStyleBarState>(); }

template <>
TTextStyleBarPort& DefaultPort<TTextStyleBarPort>() {
  return text_style_bar_state::noTextStyleBar;
}

void ListShellAnnotationPorts(TPortList& list) {
  ListPort<TTextStyleBarPort>(list, "TTextStyleBarPort", "shell");
}

}  // namespace kv
