#pragma once
// A widget made a drop target: drags are offered as copies, a drop hands its local files and its
// internet address (ClassifyDrop) to the handlers that are set, each called only when set and only
// with something to hand.
#include <QtCore/QObject>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace kv::platform {

class TamDropTarget final : public QObject {
 public:
  explicit TamDropTarget(QWidget* window);
  ~TamDropTarget() override;

  std::function<void(const std::string& url)> OnDropUrl;
  std::function<void(const std::vector<std::string>& files)> OnDropFiles;
  std::function<void()> OnDragEnter, OnDragOver, OnDragLeave, OnDrop;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
};

}  // namespace kv::platform
