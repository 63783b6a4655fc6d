#include "shell/dialogs/warnbox.h"

#include <cstddef>
#include <utility>

#include "foundation/core/context.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "platform/files/ini_file.h"

namespace kv {
namespace {

constexpr unsigned kWarnboxFallbackStyle = kMbOk | 0x30 /* warning icon */;

struct TWarnboxFormState {
  TWarnboxViewMaker maker;
};

TWarnboxFormState& WarnboxFormState() { return Ctx().State<TWarnboxFormState>(); }

// The flag as the INI file's boolean reader of the system reads it: a whole number, 0 being false;
// anything else, and a missing key, is the default (shown).
bool WarnboxShownFlag(const platform::TIniFile& file, std::string_view key) {
  std::string value;
  if (!file.ReadValue(kWarnboxSection, key, value)) return true;
  std::size_t at = 0;
  if (at < value.size() && (value[at] == '+' || value[at] == '-')) ++at;
  if (at == value.size()) return true;
  bool zero = true;
  for (; at < value.size(); ++at) {
    if (value[at] < '0' || value[at] > '9') return true;
    if (value[at] != '0') zero = false;
  }
  return !zero;
}

// No form to show the warning in: the program's box shows it, without the choice to silence it.
class TWarnboxBoxView final : public TWarnboxView {
 public:
  void SetWarnboxCaption(std::string_view ansi) override { caption_ = ansi; }
  void SetWarnboxText(std::string_view ansi) override { text_ = ansi; }
  int ShowWarnboxModal() override {
    MessageBoxPort().ShowMessageBox(text_, caption_, kWarnboxFallbackStyle);
    return kWarnboxOk;
  }
  bool DontShowAgain() const override { return false; }

 private:
  std::string caption_ = LoadResourceText(kWarnboxCaptionText);
  std::string text_;
};

}  // namespace

std::string WarnboxKey(std::string_view name) {
  std::string key(kWarnboxKeyPrefix);
  key += name.empty() ? kWarnboxCommonName : name;
  return key;
}

bool WarnboxSilenced(const std::string& iniFile, std::string_view name) {
  if (iniFile.empty()) return false;
  platform::TIniFile file;
  // A file that cannot be read silences nothing: a warning too many beats one lost.
  if (!file.Load(iniFile)) return false;
  return !WarnboxShownFlag(file, WarnboxKey(name));
}

int ShowWarnbox(const TWarnboxViewMaker& makeView, const std::string& iniFile, std::string_view caption,
                std::string_view text, std::string_view name) {
  if (WarnboxSilenced(iniFile, name)) return kWarnboxOk;
  const std::unique_ptr<TWarnboxView> view = makeView ? makeView() : std::make_unique<TWarnboxBoxView>();
  if (!caption.empty()) view->SetWarnboxCaption(caption);
  if (!text.empty()) view->SetWarnboxText(text);
  const int result = view->ShowWarnboxModal();
  if (view->DontShowAgain() && !iniFile.empty()) {
    platform::TIniFile file;
    // Not recorded when the file cannot be read or written, or the name cannot stand in a key:
    // the warning then simply shows again.
    if (file.Load(iniFile) && file.WriteString(kWarnboxSection, WarnboxKey(name), "0")) file.Save();
  }
  return result;
}

std::string WarnboxIniFile() {
  const std::string& home = HomeDirectory();
  if (home.empty() || home == "\\") return {};
  return OemNameToSystem(IniFileName());
}

TWarnboxViewMaker InstallWarnboxForm(TWarnboxViewMaker maker) {
  return std::exchange(WarnboxFormState().maker, std::move(maker));
}

int ShowWarnbox(std::string_view caption, std::string_view text, std::string_view name) {
  return ShowWarnbox(WarnboxFormState().maker, WarnboxIniFile(), caption, text, name);
}

}  // namespace kv
