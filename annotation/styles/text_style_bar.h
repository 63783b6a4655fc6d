#pragma once
// The text style tool bar's logic: the style the bar shows and edits over the current text
// settings of kind 0 (CurrentTextSettings), through slots that SetUpTextStyleBar sets, so the bar
// itself never reaches the settings. It lives while the tool window is visible; its controls are
// the shell's TTextStyleBarState, which it writes, and the window's clicks come through
// TTextStyleBarPort, which InstallAnnotationServices installs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/styles/text_styles.h"
#include "annotation/text/text_settings.h"
#include "engine/font_choice/font_choice.h"

namespace kv {

struct TTextStyleBarSlots {
  std::function<bool()> IsBold;
  std::function<bool()> IsItalic;
  std::function<std::int16_t()> GetAlignment;
  std::function<std::string()> GetFontName;
  std::function<void(bool)> SetBold;
  std::function<void(bool)> SetItalic;
  std::function<void(std::int16_t)> SetAlignment;
  std::function<void(const TStyleData&)> ApplyStyle;
};

class TTextStyleBar {
 public:
  // The chooser filled from the fonts service's list; the faces given instead when not empty.
  explicit TTextStyleBar(std::string styleFile, std::vector<TFontChoiceItem> faces = {});

  TTextStyleBarSlots slots;

  void ReadControls(TStyleData& style) const;
  void ShowControls(const TStyleData& style);
  void ShowSettings(const TStyleData& style);
  void Refresh();
  void SelectStyle(std::string_view name);
  void SetBoldDown(bool down);
  void SetItalicDown(bool down);
  void SetFace(std::string_view fontReference, bool toWindows, bool toVector);
  void AdjustForFontKindChange(bool toWindows, bool toVector);
  void SetHeight(std::string_view text);
  void SetLocked(bool locked);
  bool ValidateHeight();
  void RefillFonts();

  const TStyleData& CurrentStyle() const { return current_; }
  const TStyleData& SavedStyle() const { return saved_; }
  const std::string& StyleFile() const { return styleFile_; }
  bool Locked() const { return locked_; }

 private:
  TStyleData current_;
  TStyleData saved_;
  std::vector<std::string> names_;
  std::string currentName_;
  bool updating_ = false;
  bool locked_ = false;
  std::string styleFile_;
  std::vector<TFontChoiceItem> givenFaces_;
};

// The bar while the tool window is visible; nullptr otherwise.
TTextStyleBar* TextStyleBar();
// The tool window became visible (a bar of the drawing's style file) or invisible.
void ShowTextStyleBar(std::vector<TFontChoiceItem> faces = {});
void HideTextStyleBar();
// The bar shows the settings, its slots set over CurrentTextSettings.
void SetUpTextStyleBar(const TTextSettings& settings);
// The bar's controls spread over the settings.
void StoreTextStyleBar(TTextSettings& settings);

// The bar's handlers for the main window (TTextStyleBarPort), installed at start.
void InstallTextStyleBar();

}  // namespace kv
