/*
 * Starts programs through the shared resolve-and-run path and gives documents to the desktop's own
 * handler, as file URLs so that blanks and signs stay part of the name.
 */
#include "platform/system/run_file.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace kv::platform {
namespace {

class TQtFileRunner final : public TFileRunner {
 public:
  bool RunFile(std::string_view ansiName) override {
    return RunResolvedTarget(ResolveRunTarget(ansiName), [](const std::string& path) {
      return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    });
  }
};

}  // namespace

std::unique_ptr<TFileRunner> MakeQtFileRunner() { return std::make_unique<TQtFileRunner>(); }

}  // namespace kv::platform
