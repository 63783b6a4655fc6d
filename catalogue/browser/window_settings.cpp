/*
 * Keeps window and splitter numbers in one section of an INI file and corrects a window that would
 * lie off the desktop. SetSection has to come before any read, write or Validate, because they all
 * pass through CheckedSection, which raises ESettings while the section is empty. SetDefaults
 * should come early too: its numbers, 0 until then, replace missing or unreadable values and give
 * the size of a corrected window. Validate changes the caller's variables, not the stored window.
 */
#include "catalogue/browser/window_settings.h"

#include "foundation/text/number_text.h"
#include "platform/text/codepages.h"

namespace kv {

namespace {

// The key is built on first use and kept for the rest of the run, so the reference stays valid and
// the accented keys below are converted only once.
const std::string& SettingsKeyLeft() {
  static const std::string key = "Left";
  return key;
}
const std::string& SettingsKeyTop() {
  static const std::string key = "Top";
  return key;
}
const std::string& SettingsKeyWidth() {
  static const std::string key = platform::Utf8ToAnsi("Šířka");
  return key;
}
const std::string& SettingsKeyHeight() {
  static const std::string key = platform::Utf8ToAnsi("Výška");
  return key;
}

// Shared by SetSection and CheckedSection so both raise the same text. The test compares it byte
// for byte.
[[noreturn]] void ThrowNoSettingsSection() {
  throw ESettings("Položka ceny pro atribut \"Section\" je neplatná.");
}

}  // namespace

TCommonSettings::TCommonSettings(std::string_view fileName) { ini_.Load(fileName); }

std::int32_t TCommonSettings::ReadInteger(std::string_view section, std::string_view key,
                                          std::int32_t fallback) const {
  std::string text;
  if (!ini_.ReadValue(section, key, text)) return fallback;
  std::int32_t value = 0;
  // A value that is no number reads as the default, as the profile functions of old did not.
  return ParseInteger(text, value) == 0 ? value : fallback;
}

void TCommonSettings::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  // The file is saved only when WriteString returns true.
  if (ini_.WriteString(section, key, IntToText(value).Str())) ini_.Save();
}

void TPositionSettings::SetSection(std::string_view name) {
  // Tested before the assignment, so a refused name leaves the previous section in place.
  if (name.empty()) ThrowNoSettingsSection();
  section_ = std::string(name);
}

const std::string& TPositionSettings::CheckedSection() const {
  if (section_.empty()) ThrowNoSettingsSection();
  return section_;
}

// Gives the values as stored, even when they lie off the desktop; bringing them onto it is left to
// Validate.
void TPositionSettings::Read(std::int32_t& left, std::int32_t& top, std::int32_t& width, std::int32_t& height) const {
  left = ReadLeft();
  top = ReadTop();
  width = ReadWidth();
  height = ReadHeight();
}

void TPositionSettings::SetDefaults(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  defLeft_ = left;
  defTop_ = top;
  defWidth_ = width;
  defHeight_ = height;
}

// Four independent writes, each of which may save the file by itself.
void TPositionSettings::Write(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  WriteLeft(left);
  WriteTop(top);
  WriteWidth(width);
  WriteHeight(height);
}

bool TPositionSettings::Validate(std::int32_t& left, std::int32_t& top, std::int32_t& width, std::int32_t& height,
                                 std::int32_t desktopWidth, std::int32_t desktopHeight) {
  // Called only for its exception, so a missing section is reported before any of the caller's
  // numbers change.
  CheckedSection();
  bool changed = false;
  if (left < 0) {
    left = 0;
    changed = true;
  }
  if (top < 0) {
    top = 0;
    changed = true;
  }
  // Centring a default window on a desktop smaller than it would put it off the left or top
  // edge; it then stands at the corner instead.
  if (left > desktopWidth - width) {
    width = defWidth_;
    left = desktopWidth > width ? (desktopWidth - width) / 2 : 0;
    changed = true;
  }
  // Judged apart from the width: top 900 with height 500 on a 1024 high desktop gives height 480
  // and top 272, while left and width stay as they are.
  if (top > desktopHeight - height) {
    height = defHeight_;
    top = desktopHeight > height ? (desktopHeight - height) / 2 : 0;
    changed = true;
  }
  return changed;
}

std::int32_t TPositionSettings::ReadLeft() const { return ReadInteger(CheckedSection(), SettingsKeyLeft(), defLeft_); }
std::int32_t TPositionSettings::ReadTop() const { return ReadInteger(CheckedSection(), SettingsKeyTop(), defTop_); }
std::int32_t TPositionSettings::ReadWidth() const {
  return ReadInteger(CheckedSection(), SettingsKeyWidth(), defWidth_);
}
std::int32_t TPositionSettings::ReadHeight() const {
  return ReadInteger(CheckedSection(), SettingsKeyHeight(), defHeight_);
}
void TPositionSettings::WriteLeft(std::int32_t value) { WriteInteger(CheckedSection(), SettingsKeyLeft(), value); }
void TPositionSettings::WriteTop(std::int32_t value) { WriteInteger(CheckedSection(), SettingsKeyTop(), value); }
void TPositionSettings::WriteWidth(std::int32_t value) { WriteInteger(CheckedSection(), SettingsKeyWidth(), value); }
void TPositionSettings::WriteHeight(std::int32_t value) {
  WriteInteger(CheckedSection(), SettingsKeyHeight(), value);
}

// The inherited version with four numbers remains callable and leaves the splitter defaults
// untouched.
void TBtlSettings::SetDefaults(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                               std::int32_t splitV, std::int32_t splitH) {
  TPositionSettings::SetDefaults(left, top, width, height);
  defSplitV_ = splitV;
  defSplitH_ = splitH;
}

bool TBtlSettings::Validate(std::int32_t& left, std::int32_t& top, std::int32_t& width, std::int32_t& height,
                            std::int32_t desktopWidth, std::int32_t desktopHeight) {
  const bool changed = TPositionSettings::Validate(left, top, width, height, desktopWidth, desktopHeight);
  // Only the splitters are written here. The corrected window exists just in the caller's
  // variables; unless it is stored with Write, the next Validate finds the same bad window and
  // resets the splitters again.
  if (changed) {
    WriteSplitV(defSplitV_);
    WriteSplitH(defSplitH_);
  }
  return changed;
}

std::int32_t TBtlSettings::ReadSplitV() const { return ReadInteger(CheckedSection(), "SplitV", defSplitV_); }
std::int32_t TBtlSettings::ReadSplitH() const { return ReadInteger(CheckedSection(), "SplitH", defSplitH_); }
void TBtlSettings::WriteSplitV(std::int32_t value) { WriteInteger(CheckedSection(), "SplitV", value); }
void TBtlSettings::WriteSplitH(std::int32_t value) { WriteInteger(CheckedSection(), "SplitH", value); }

void SetBrowserDefaults(TBtlSettings& settings) { settings.SetDefaults(0, 0, 640, 480, 265, 290); }

}  // namespace kv
