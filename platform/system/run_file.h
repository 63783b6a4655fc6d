#pragma once
// Opening a file that a user icon bar names, as the Windows shell's "open" verb does with no
// parameters: an executable file is started as a program, anything else (a document, a picture,
// a folder) goes to the desktop's handler for its type.
//
// Nothing passes through a shell and nothing is split: the name is one path, the program gets no
// arguments. A name comes as the menu file holds it, in the ANSI code page and the Windows form
// ("\" separators, a drive letter dropped); a relative name is taken from the current folder, and a
// bare name that is no file there may be a program on PATH.
//
// One runner serves the process: the Qt side (run_file_qt.cpp) hands documents to
// QDesktopServices; until one is installed, and in tests, a headless recorder keeps the names it
// was asked to open and starts nothing.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

class TFileRunner {
 public:
  virtual ~TFileRunner() = default;
  // True when the program was started or the document handed to its handler.
  virtual bool RunFile(std::string_view ansiName) = 0;
};

// The installed runner, or the headless recorder.
TFileRunner& FileRunner();
// nullptr puts the headless recorder back; answers what was installed before.
TFileRunner* InstallFileRunner(TFileRunner* runner);
// FileRunner().RunFile(ansiName).
bool RunFile(std::string_view ansiName);

// The recorder that stands in while no runner is installed: keeps each name as given and answers
// `answer`.
class THeadlessFileRunner final : public TFileRunner {
 public:
  bool RunFile(std::string_view ansiName) override {
    runs.emplace_back(ansiName);
    return answer;
  }
  std::vector<std::string> runs;
  bool answer = true;
};
THeadlessFileRunner& HeadlessFileRunner();

// What a name stands for, once resolved.
enum class TRunTargetKind { missing, program, document };
struct TRunTarget {
  TRunTargetKind kind = TRunTargetKind::missing;
  std::string path;  // the absolute system path (UTF-8); empty when missing
};
// Resolves a name as RunFile takes it: an executable regular file is a program, any other file or
// folder a document; a bare name that is nothing in the current folder is looked for on PATH.
TRunTarget ResolveRunTarget(std::string_view ansiName);

// The part without Qt: starts a program target with posix_spawn and no arguments, and hands a
// document target to openDocument (absolute UTF-8 path); false for a missing one or a failure.
template <typename OpenDocument>
bool RunResolvedTarget(const TRunTarget& target, OpenDocument&& openDocument);
bool StartProgramWithoutArguments(const std::string& path);

template <typename OpenDocument>
bool RunResolvedTarget(const TRunTarget& target, OpenDocument&& openDocument) {
  switch (target.kind) {
    case TRunTargetKind::program: return StartProgramWithoutArguments(target.path);
    case TRunTargetKind::document: return openDocument(target.path);
    default: return false;
  }
}

// The Qt runner (kavrel_ui, run_file_qt.cpp): documents through QDesktopServices::openUrl. The
// main window makes one and installs it.
std::unique_ptr<TFileRunner> MakeQtFileRunner();

}  // namespace kv::platform
