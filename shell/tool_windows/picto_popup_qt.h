#pragma once
// TFPicto: the small picture that the function-key menu shows beside a key while the pointer is
// over it, in menus whose keys stand for pictures (the file choices of symbols and icon bars). A
// frameless window above the main window that never takes the focus; should it get a key or a
// right button anyway, they go to the event gate, so that it never swallows the user's input.
//
// Pictures are "<name>.BMP" in the pictogram folder (path slot 23); the program's own pixel-image
// format is not read here.
#include <QtWidgets/QWidget>
#include <string>
#include <string_view>

class QLabel;

namespace kv {

class TEventGate;

// The path slot of icon bars, pictograms and menu files.
inline constexpr int kPictogramPathSlot = 23;

class TFPicto final : public QWidget {
 public:
  // The folder is the pictogram slot's at the time of creation. Closing the window deletes it.
  explicit TFPicto(TEventGate& gate, QWidget* owner = nullptr);
  ~TFPicto() override;

  // Trailing blanks do not count. The name shown already changes nothing; an empty name, or one
  // without a readable picture, hides the window. Otherwise the window takes the picture's size and
  // shows without being activated. True when a picture is shown.
  bool ShowPicture(std::string_view oemName);
  // Hidden, and the name forgotten, so that the same key shows its picture again.
  void HidePicture();
  const std::string& Name() const { return name_; }
  const std::string& Folder() const { return folder_; }
  QLabel* Picto() const { return picto_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TEventGate& gate_;
  QLabel* picto_;
  std::string folder_;  // OEM
  std::string name_;    // OEM, without trailing blanks
};

}  // namespace kv
