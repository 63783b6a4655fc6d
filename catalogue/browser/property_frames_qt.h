#pragma once
// The property frames on the right of the catalogue browser as widgets: each draws what its
// frame model (property_frames.h) shows, with the captions the browser always had, all disabled
// but the display name, whose box hands its text back when it is left.
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>
#include <string>

#include "catalogue/browser/property_frames.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace kv {

class TBtlPropsFrame final : public QWidget {
 public:
  // The frame of the model's kind (wall, window, door or jamb; the common part for any other).
  explicit TBtlPropsFrame(std::unique_ptr<TFrameCustomBtlProps> model, QWidget* parent = nullptr);
  // The frame of a model its owner keeps (the browser's own frame); the model outlives the widget.
  explicit TBtlPropsFrame(TFrameCustomBtlProps& model, QWidget* parent = nullptr);
  ~TBtlPropsFrame() override;

  TFrameCustomBtlProps& Model() const { return *model_; }
  // An item shown, or none to clear the boxes (a category is selected).
  void SetItem(TCommonBtlItem* item);
  // The widgets from the model's values.
  void Refresh();

  QLineEdit* EdName() const { return edName_; }
  // A name the table refused (its message); a message box when nobody listens.
  std::function<void(const std::string&)> OnError;
  // The boxes and check boxes by their names ("EdElement", "CBFixed", ...); nullptr for none.
  QLineEdit* Box(const char* name) const;
  QCheckBox* Check(const char* name) const;

 private:
  QLineEdit* AddBox(const char* name, const char* caption, bool readOnly);
  QCheckBox* AddCheck(const char* name, const char* caption);
  void NameLeft();

  void Build();

  std::unique_ptr<TFrameCustomBtlProps> owned_;
  TFrameCustomBtlProps* model_ = nullptr;
  QGridLayout* grid_ = nullptr;
  QLineEdit* edName_ = nullptr;
  int rows_ = 0;
};

}  // namespace kv
