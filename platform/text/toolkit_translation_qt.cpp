#include "platform/text/toolkit_translation.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QPointer>
#include <QtCore/QTranslator>

namespace kv::platform {

bool LoadToolkitTranslation() {
  // One for the application, which owns it: a second would be asked first, and a new application
  // (in tests) needs its own.
  static QPointer<QTranslator> translator;
  if (!translator.isNull()) return true;
  auto* loaded = new QTranslator(QCoreApplication::instance());
  if (!loaded->load(QStringLiteral("qtbase_cs"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(loaded)) {
    delete loaded;
    return false;
  }
  translator = loaded;
  return true;
}

}  // namespace kv::platform
