#pragma once
// Where the catalogue browser of each kind last stood: its window's place and size and the two
// splitter positions, kept in one section of the INI file per kind. The window key names are the
// Czech words the program has always written ("Šířka", "Výška"), stored in the INI file's code
// page (CP1250) so that files written by earlier versions are read back. Messages are UTF-8, as
// the catalogue's other exceptions.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/files/ini_file.h"

namespace kv {

class ESettings : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TCommonSettings {
 public:
  // The INI file is read now and written back by each write.
  explicit TCommonSettings(std::string_view fileName);
  virtual ~TCommonSettings() = default;

 protected:
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

  platform::TIniFile ini_;
};

class TPositionSettings : public TCommonSettings {
 public:
  using TCommonSettings::TCommonSettings;

  // An empty name raises ESettings.
  void SetSection(std::string_view name);
  const std::string& Section() const { return section_; }

  virtual void Read(std::int32_t& left, std::int32_t& top, std::int32_t& width, std::int32_t& height) const;
  virtual void SetDefaults(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
  virtual void Write(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
  // Brings a stored window onto a desktop of the given size; true when anything was changed.
  // Nothing is written. A desktop smaller than the default window puts it at 0.
  virtual bool Validate(std::int32_t& left, std::int32_t& top, std::int32_t& width, std::int32_t& height,
                        std::int32_t desktopWidth, std::int32_t desktopHeight);

  std::int32_t ReadLeft() const;
  std::int32_t ReadTop() const;
  std::int32_t ReadWidth() const;
  std::int32_t ReadHeight() const;
  void WriteLeft(std::int32_t value);
  void WriteTop(std::int32_t value);
  void WriteWidth(std::int32_t value);
  void WriteHeight(std::int32_t value);

 protected:
  // Raises ESettings when no section was set.
  const std::string& CheckedSection() const;

  std::string section_;
  std::int32_t defLeft_ = 0, defTop_ = 0, defWidth_ = 0, defHeight_ = 0;
};

class TBtlSettings : public TPositionSettings {
 public:
  using TPositionSettings::TPositionSettings;
  using TPositionSettings::SetDefaults;

  void SetDefaults(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height, std::int32_t splitV,
                   std::int32_t splitH);
  // A window that had to be moved also gets the default splitter positions, written at once.
  bool Validate(std::int32_t& left, std::int32_t& top, std::int32_t& width, std::int32_t& height,
                std::int32_t desktopWidth, std::int32_t desktopHeight) override;

  std::int32_t ReadSplitV() const;
  std::int32_t ReadSplitH() const;
  void WriteSplitV(std::int32_t value);
  void WriteSplitH(std::int32_t value);

 private:
  std::int32_t defSplitV_ = 0, defSplitH_ = 0;
};

// The browser's defaults: a 640 x 480 window at the desktop's corner, splitters at 265 and 290.
void SetBrowserDefaults(TBtlSettings& settings);

}  // namespace kv
