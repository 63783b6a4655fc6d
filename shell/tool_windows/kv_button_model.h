#pragma once
// The owner-drawn button without its widget: its texts, style, state and colours, and the rules
// that tie them together. The widget (shell/tool_windows/kv_button_qt.h) paints what this holds and hands it
// the pointer; the model tells the widget through TKVButtonView when to repaint, when its group's
// other buttons must let go, and when a click happened.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

enum class TKVButtonStyle { normal, toggle };

// The window system's colours a button uses, named as the toolkit's palette knows them; the
// widget maps each to its palette, so that a theme change reaches the buttons.
enum class TKVColorRole : std::uint8_t { btnFace, btnShadow, btnHighlight, windowFrame, btnText, highlightText };

struct TKVColor {
  bool fixed = false;  // rgb holds the colour; otherwise role names it
  TKVColorRole role = TKVColorRole::btnFace;
  std::uint32_t rgb = 0;  // 0xRRGGBB

  static constexpr TKVColor Role(TKVColorRole r) { return {false, r, 0}; }
  static constexpr TKVColor Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {true, TKVColorRole::btnFace, (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b};
  }
  friend bool operator==(const TKVColor&, const TKVColor&) = default;
};

inline constexpr TKVColor kKVGreen = TKVColor::Rgb(0, 255, 0);
inline constexpr TKVColor kKVRed = TKVColor::Rgb(255, 0, 0);

// The longest key name the prefix column holds ("F10", "S10").
inline constexpr std::size_t kKVPrefixLength = 3;

class TKVButtonView {
 public:
  virtual ~TKVButtonView() = default;
  virtual void RepaintButton() = 0;
  // The button went down in a group above 0: every other button of its parent in that group lets
  // go (GroupPressed on each).
  virtual void ReleaseGroup(int group) = 0;
  virtual void ButtonClicked() = 0;
};

class TKVButtonModel {
 public:
  explicit TKVButtonModel(TKVButtonView& view) : view_(view) {}
  TKVButtonModel(const TKVButtonModel&) = delete;
  TKVButtonModel& operator=(const TKVButtonModel&) = delete;

  // Texts are UTF-16, as the toolkit keeps them; the caller converts core texts from OEM.
  void SetCaption(std::u16string_view caption);
  const std::u16string& Caption() const { return caption_; }
  // Cut to kKVPrefixLength characters (a character outside the basic plane is never split).
  void SetPrefix(std::u16string_view prefix);
  const std::u16string& Prefix() const { return prefix_; }
  // The right edge of the prefix column; a 16-bit value, so larger ones are held at its limits.
  void SetSplitRange(int range);
  int SplitRange() const { return splitRange_; }

  // A change of style releases the button.
  void SetButtonStyle(TKVButtonStyle style);
  TKVButtonStyle ButtonStyle() const { return style_; }
  void SetDown(bool down);
  bool Down() const { return down_; }
  bool Sunken() const { return sunken_; }
  // A 16-bit value, held at its limits.
  void SetGroupIndex(int group);
  int GroupIndex() const { return group_; }
  // The caption is drawn dimmed (etched in the shadow colour over the highlight): what the button
  // stands for is not there yet. It still clicks.
  void SetDimmed(bool dimmed);
  bool Dimmed() const { return dimmed_; }
  void SetIdent(int ident) { ident_ = ident; }
  int Ident() const { return ident_; }

  void SetColor(const TKVColor& color);
  void SetColorCaption(const TKVColor& color);
  void SetColorPrefix(const TKVColor& color);
  void SetColorPrefixHighlight(const TKVColor& color);
  // Only a toggle button takes these two; a normal one ignores them.
  void SetColorToggle(const TKVColor& color);
  void SetColorCaptionHighlight(const TKVColor& color);

  // What is painted now.
  bool ShowsToggledDown() const { return style_ == TKVButtonStyle::toggle && down_; }
  TKVColor FaceColor() const { return ShowsToggledDown() ? colorToggle_ : color_; }
  TKVColor CaptionColor() const { return ShowsToggledDown() ? colorCaptionHighlight_ : colorCaption_; }
  TKVColor PrefixColor() const { return ShowsToggledDown() ? colorPrefixHighlight_ : colorPrefix_; }

  // The left mouse button on the button: pressed, then released over the button (inside) or
  // dragged off it first.
  void LeftPressed();
  void LeftReleased(bool inside);
  // Another button of the parent went down in `group`.
  void GroupPressed(int group, const TKVButtonModel& sender);

 private:
  template <typename T>
  void Change(T& field, const T& value);

  TKVButtonView& view_;
  std::u16string caption_;
  std::u16string prefix_;
  int splitRange_ = 30;
  TKVButtonStyle style_ = TKVButtonStyle::normal;
  bool down_ = false;
  bool sunken_ = false;
  bool dimmed_ = false;
  int group_ = 0;
  int ident_ = 0;
  TKVColor color_ = TKVColor::Role(TKVColorRole::btnFace);
  TKVColor colorCaption_ = TKVColor::Role(TKVColorRole::btnText);
  TKVColor colorPrefix_ = TKVColor::Role(TKVColorRole::btnText);
  TKVColor colorPrefixHighlight_ = TKVColor::Role(TKVColorRole::highlightText);
  TKVColor colorToggle_ = TKVColor::Role(TKVColorRole::btnShadow);
  TKVColor colorCaptionHighlight_ = TKVColor::Role(TKVColorRole::highlightText);
};

}  // namespace kv
