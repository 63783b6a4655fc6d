/*
 * Watches a window's drag and drop events through an event filter and turns them into the owner's
 * callbacks, each of which may be unset. A drop is first announced, then its offered types are
 * copied out and ClassifyDrop sorts them into files and an address. Drag events end here, while
 * others go on to the window.
 */
#include "platform/desktop/drop_target_qt.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QWidget>

#include "platform/desktop/drop_target.h"

namespace kv::platform {
namespace {

bool ReadLinkFile(const std::string& path, std::string& bytes) {
  QFile file(QString::fromStdString(path));
  // Reads one byte past the limit, so that a file which grew after the size test still comes out
  // too large and ClassifyDrop keeps it as a file.
  if (file.size() > static_cast<qint64>(kLinkFileMax) || !file.open(QIODevice::ReadOnly)) return false;
  const QByteArray read = file.read(static_cast<qint64>(kLinkFileMax) + 1);
  bytes.assign(read.constData(), static_cast<std::size_t>(read.size()));
  return true;
}

}  // namespace

// The window is also the QObject parent, so it deletes this object with itself.
TamDropTarget::TamDropTarget(QWidget* window) : QObject(window), window_(window) {
  window_->setAcceptDrops(true);
  window_->installEventFilter(this);
}

TamDropTarget::~TamDropTarget() {
  if (window_) window_->removeEventFilter(this);
}

bool TamDropTarget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return false;
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto* e = static_cast<QDragEnterEvent*>(event);
      e->setDropAction(Qt::CopyAction);
      e->accept();
      if (OnDragEnter) OnDragEnter();
      return true;
    }
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(event);
      e->acceptProposedAction();
      if (OnDragOver) OnDragOver();
      return true;
    }
    case QEvent::DragLeave:
      if (OnDragLeave) OnDragLeave();
      return true;
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      // Forced to copy, so that the dragging program doesn't remove its originals as after a move.
      e->setDropAction(Qt::CopyAction);
      e->accept();
      if (OnDrop) OnDrop();
      std::vector<TDropOffer> offers;
      const QMimeData* data = e->mimeData();
      for (const QString& type : data->formats()) {
        const QByteArray bytes = data->data(type);
        offers.push_back({type.toStdString(), std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))});
      }
      const TDropItems items = ClassifyDrop(offers, ReadLinkFile);
      // One drop can call both, files first.
      if (!items.files.empty() && OnDropFiles) OnDropFiles(items.files);
      if (!items.url.empty() && OnDropUrl) OnDropUrl(items.url);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace kv::platform
