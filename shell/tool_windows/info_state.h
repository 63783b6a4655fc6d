#pragma once
// The info line's state TInfoState: one icon telling the kind of message and one line of text. Every
// information, warning and error of the command core ends up here, and the shell's short
// confirmations too.
//
// While the drawing is being saved in the background, every message shows the busy icon instead of
// its own, so the user sees that the save still runs; the next message after the save shows its own
// icon again. An icon is loaded only when its kind changes.
//
// The panel is cut and fitted as the command input line is (input_state.h). The state drives its
// widgets through TInfoLineView; texts are OEM (CP852).
#include <string>
#include <string_view>

namespace kv {

class TInfoLineView {
 public:
  virtual ~TInfoLineView() = default;
  virtual int TextWidth(std::string_view oem) = 0;
  virtual int PanelWidth() = 0;
  virtual void SetPanelWidth(int width) = 0;
  // Loads the icon of a kind (kInfoIcon...) and repaints it at once.
  virtual void ShowInfoIcon(int kind) = 0;
  // The label's text as shown (the text, or the text cut), repainted at once.
  virtual void ShowInfoText(std::string_view oem) = 0;
};

class TInfoState {
 public:
  explicit TInfoState(TInfoLineView& view);

  // The first show of the main window: the line starts with the information icon.
  void Bind();

  // Kinds outside kInfoIconInfo..kInfoIconBusy are ignored.
  void SetIcon(int kind);
  // The icon stays as it is.
  void SetText(std::string_view oem);
  // A blank and the text after what the line shows.
  void AppendText(std::string_view oem);
  // Message n of the message file with the icon of information, warning or error.
  void ShowInfo(int n);
  void ShowWarning(int n);
  void ShowError(int n);
  // A text of the string table with the information icon.
  void ShowResourceText(int id);

  void GripDown(int x);
  void GripMove(int x);
  void GripUp();
  void Fit();

  const std::string& Text() const { return text_; }
  int IconKind() const { return iconKind_; }
  bool Resizing() const { return resizing_; }
  int MinimumPanelWidth();

 private:
  void ShowMessage(int kind, int n);

  TInfoLineView& view_;
  std::string text_;
  int iconKind_ = 0;
  int textWidth_ = 0;
  bool resizing_ = false;
  int gripStart_ = 0;
};

}  // namespace kv
