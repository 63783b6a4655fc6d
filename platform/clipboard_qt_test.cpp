// The Qt clipboard gets the program's ANSI text in Unicode: Czech letters arrive as themselves.
#include "platform/clipboard.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <gtest/gtest.h>
#include <memory>

#include "platform/codepages.h"
#include "platform/testing/qt_environment.h"

namespace kv::platform {
namespace {

TEST(QtClipboard, TakesAnsiTextInUnicodeAndReplacesWhatItHeld) {
  const std::unique_ptr<TClipboard> clipboard = MakeQtClipboard();
  QGuiApplication::clipboard()->setText("older");
  clipboard->SetClipboardText(Utf8ToAnsi("Chyba při čtení\nřádek 2"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Chyba při čtení\nřádek 2"));
}

}  // namespace
}  // namespace kv::platform
