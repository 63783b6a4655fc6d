#pragma once
// The warning box TWarnbox: a small modal warning that the user can silence for good. Each warning
// has a name; closing the box with "do not show again" ticked records in the program's INI file
// (section "Warnboxes", key "Warnbox@" + name, value 0) that it is not to be shown again, and from
// then on the warning answers 1 at once. Unnamed warnings share the name "Common", so they are
// silenced together. Without an INI file (no home directory) every warning shows and nothing is
// recorded.
//
// The logic is here; the form (warnbox_form_qt) is made through an installed maker, so that a
// subsystem of the core shows a warning without knowing the toolkit. Texts are ANSI (CP1250).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::string_view kWarnboxSection = "Warnboxes";
inline constexpr std::string_view kWarnboxKeyPrefix = "Warnbox@";
inline constexpr std::string_view kWarnboxCommonName = "Common";
// The form's modal result for its OK button, and the answer of a silenced warning.
inline constexpr int kWarnboxOk = 1;

// The form's texts in the string table.
inline constexpr int kWarnboxCaptionText = 2705;   // "Varování"
inline constexpr int kWarnboxDontShowText = 2706;  // "Toto varování příště nezobrazovat"
inline constexpr int kWarnboxOkText = 2707;

// The form as the logic drives it. The caption and the text are set only when the caller gives
// them; the form keeps its own otherwise.
class TWarnboxView {
 public:
  virtual ~TWarnboxView() = default;
  virtual void SetWarnboxCaption(std::string_view ansi) = 0;
  virtual void SetWarnboxText(std::string_view ansi) = 0;
  // Shows the form modally; its modal result once the user has closed it (kWarnboxOk for OK).
  virtual int ShowWarnboxModal() = 0;
  // "Do not show again" was ticked when the form closed.
  virtual bool DontShowAgain() const = 0;
};

using TWarnboxViewMaker = std::function<std::unique_ptr<TWarnboxView>()>;

// The key of a warning: "Warnbox@" + its name, "Common" for an empty one.
std::string WarnboxKey(std::string_view name);
// The warning has been silenced in the INI file (system file name; empty: none).
bool WarnboxSilenced(const std::string& iniFile, std::string_view name);

// Shows the warning in a form from `makeView` unless it was silenced; the form's modal result, or
// kWarnboxOk for a silenced warning. The form lives only for the call.
int ShowWarnbox(const TWarnboxViewMaker& makeView, const std::string& iniFile, std::string_view caption,
                std::string_view text, std::string_view name);

// The program's INI file as a system file name, empty while no home directory is known.
std::string WarnboxIniFile();

// The maker that ShowWarnbox without one uses (the program installs the Qt form's); answers the
// maker it replaced. Without one, a warning shows in the program's message box, without the
// choice to silence it.
TWarnboxViewMaker InstallWarnboxForm(TWarnboxViewMaker maker);

// What the program's subsystems call: the installed form and the program's INI file.
int ShowWarnbox(std::string_view caption, std::string_view text, std::string_view name);

}  // namespace kv
