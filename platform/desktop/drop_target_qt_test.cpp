// A widget's drop target on Qt's offscreen platform: a drag is taken as a copy, a drop of three
// files reaches the handler once with the three in order, and a target without handlers takes a
// drop and does nothing.
#include "platform/desktop/drop_target_qt.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include "platform/testing/qt_environment.h"

namespace kv::platform {
namespace {

TEST(QtDropTarget, ADropOfThreeFilesReachesTheHandlerOnceInOrder) {
  QWidget window;
  TamDropTarget target(&window);
  std::vector<std::vector<std::string>> dropped;
  std::vector<std::string> urls, events;
  target.OnDropFiles = [&](const std::vector<std::string>& files) { dropped.push_back(files); };
  target.OnDropUrl = [&](const std::string& url) { urls.push_back(url); };
  target.OnDragEnter = [&] { events.push_back("enter"); };
  target.OnDrop = [&] { events.push_back("drop"); };
  EXPECT_TRUE(window.acceptDrops());

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/a/one.vx6"), QUrl::fromLocalFile("/a/two.vx6"), QUrl::fromLocalFile("/b/3.vx6")});
  QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  QDropEvent drop(QPointF(5, 5), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0], (std::vector<std::string>{"/a/one.vx6", "/a/two.vx6", "/b/3.vx6"}));
  EXPECT_TRUE(urls.empty());
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "drop"}));

  TamDropTarget bare(&window);
  QDropEvent again(QPointF(5, 5), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &again);
  EXPECT_EQ(again.dropAction(), Qt::CopyAction);
  EXPECT_EQ(dropped.size(), 1u);  // the newer target took it, handing nothing on
}

}  // namespace
}  // namespace kv::platform
