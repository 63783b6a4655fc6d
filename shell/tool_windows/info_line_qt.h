#pragma once
// The info line in the main window's tool bar "KVDBInfo": the panel PInfo with the icon ImgInfo, the
// text LInfo and the grip PResizeInfo, driven by TInfoState. Icon and text are repainted at once, as
// the core may go on working without turning the event loop.
#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <string>
#include <string_view>

#include "shell/tool_windows/info_state.h"
#include "shell/tool_windows/input_line_qt.h"


class QPixmap;
class QToolBar;

namespace kv {

// The icon of an info kind (kInfoIcon...), painted.
QPixmap InfoLineIcon(int kind);

class TInfoLine final : private TInfoLineView {
 public:
  // Builds the panel into `bar`.
  explicit TInfoLine(QToolBar* bar);
  ~TInfoLine() override;
  TInfoLine(const TInfoLine&) = delete;
  TInfoLine& operator=(const TInfoLine&) = delete;

  // The info-line calls of the status port.
  bool HasInfoLine() const { return true; }
  void SetInfoText(std::string_view oem) { state_.SetText(oem); }
  void SetInfoIcon(int kind) { state_.SetIcon(kind); }

  // What the shell's own windows and commands show.
  void AppendInfoText(std::string_view oem) { state_.AppendText(oem); }
  void ShowInfo(int n) { state_.ShowInfo(n); }
  void ShowWarning(int n) { state_.ShowWarning(n); }
  void ShowError(int n) { state_.ShowError(n); }
  void ShowResourceText(int id) { state_.ShowResourceText(id); }

  // The panel's width, kept in the INI file.
  int PanelWidth() override;
  void SetPanelWidth(int width) override;

  TInfoState& State() { return state_; }
  // How many times an icon was loaded.
  int IconLoads() const { return iconLoads_; }
  TLinePanel* Panel() const { return panel_; }
  QLabel* Icon() const { return icon_; }
  QLabel* Label() const { return label_; }
  TLineGrip* Grip() const { return grip_; }

 private:
  int TextWidth(std::string_view oem) override;
  void ShowInfoIcon(int kind) override;
  void ShowInfoText(std::string_view oem) override;

  QPointer<TLinePanel> panel_;
  QPointer<QLabel> icon_;
  QPointer<QLabel> label_;
  QPointer<TLineGrip> grip_;
  int iconLoads_ = 0;
  TInfoState state_;
};

}  // namespace kv
