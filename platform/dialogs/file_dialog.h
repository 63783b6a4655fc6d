#pragma once
// The window system's dialog for choosing a file to open or a name to save under: a title, the
// folder it starts in, a proposed file name, a filter of patterns with the entry shown first, a
// default extension and a few options. It answers the full name chosen and the filter entry in use.
//
// Every text here is UTF-8: names in the form platform/files takes them, titles and filter
// descriptions as the caller converted them (string-table texts are ANSI, core names OEM).
//
// The same dialog chooses a folder (kind folder): the answer's name is then the folder chosen.
//
// One file dialog serves the process: the Qt side (file_dialog_qt.cpp) is installed by the
// program; until then, and in tests, a headless dialog records what it was asked and answers from a
// script (cancelled once the script is used up).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QFileDialog;
class QWidget;

namespace kv::platform {

// Options, as bits.
inline constexpr unsigned kFileDialogOverwritePrompt = 0x01;  // ask before a chosen file is replaced
inline constexpr unsigned kFileDialogPathMustExist = 0x02;    // the chosen name's folder exists
inline constexpr unsigned kFileDialogFileMustExist = 0x04;    // the chosen file exists (open dialogs)

enum class TFileDialogKind { open, save, folder };

// A picture for the preview panel beside the file list, shown unscaled at its top left: rows from
// the top, each pixel 0xAARRGGBB.
struct TFileDialogPreviewPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height
  bool Empty() const { return width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height); }
};
// Asked for the file under the cursor each time the selection in the dialog changes (the full
// name, UTF-8); nullopt or an empty picture leaves the panel blank.
using TFileDialogPreview = std::function<std::optional<TFileDialogPreviewPicture>(const std::string& fileName)>;

// Made by the Qt dialog as it opens, the dialog given as parent and as the source of its signals
// (the file under the cursor, the name chosen); the panel answered stands beside the file list, right
// of a preview, and is destroyed with the dialog. The headless dialog makes none.
using TFileDialogSidePanel = std::function<QWidget*(QFileDialog& dialog)>;

struct TFileDialogRequest {
  TFileDialogKind kind = TFileDialogKind::save;
  // Empty: the window system's own title for the kind.
  std::string title;
  // Empty: the current folder.
  std::string initialFolder;
  // The proposed name, bare or with a folder (which then wins over initialFolder).
  std::string fileName;
  // Pairs of description and patterns in the Windows form: "Kavrel (*.VX6)|*.VX6|All (*.*)|*.*";
  // several patterns of one entry are separated by ";". Patterns match names without case.
  std::string filter;
  // The filter entry shown first, counted from 1 (0 counts as 1).
  int filterIndex = 1;
  // Without a dot ("VX6"); appended with one to a chosen name that has no extension.
  std::string defaultExtension;
  unsigned options = 0;
  // Set: the dialog shows a preview panel beside its file list (open dialogs).
  TFileDialogPreview preview;
  // Set: the dialog carries the caller's own controls beside its file list (either kind).
  TFileDialogSidePanel sidePanel;
  // Not empty: an on/off button of that caption below the list, shown in the state given; pressing
  // it closes the dialog unaccepted with extraButtonPressed, for the caller to switch and ask again.
  std::string extraButton;
  bool extraButtonOn = false;
};

struct TFileDialogAnswer {
  bool accepted = false;
  // The full name chosen (accepted only); the folder for a folder choice.
  std::string fileName;
  // The filter entry in use when the dialog closed, counted from 1.
  int filterIndex = 1;
  bool extraButtonPressed = false;
};

class TFileDialog {
 public:
  virtual ~TFileDialog() = default;
  // Waits until the user closes the dialog.
  virtual TFileDialogAnswer RunFileDialog(const TFileDialogRequest& request) = 0;
};

// The installed file dialog, or the headless one.
TFileDialog& FileDialog();
// nullptr puts the headless dialog back; answers what was installed before.
TFileDialog* InstallFileDialog(TFileDialog* dialog);

// A folder choice starting at `folder` (empty: the current folder); on OK `folder` becomes the one
// chosen. Through FileDialog() with kind folder.
bool ChooseFolder(std::string& folder, std::string_view title = {});

// ---- Recognised characters --------------------------------------------------------------------
// The handwriting-recognition link types into the last window announced, one character at a
// time (message 0x53A); an Enter puts what was collected into the window's field. Forms and file
// dialogs announce themselves as targets; destroying any of them withdraws the target, as the link
// knows only one.
inline constexpr int kRecognizedCharMessage = 0x53A;
inline constexpr int kRecognizedEnter = 13;

class TRecognizedCharTarget {
 public:
  virtual ~TRecognizedCharTarget() = default;
  // `code` is an ANSI character code (CP1250); 13 is Enter.
  virtual void RecognizedChar(int code) = 0;
};
// The target the link types into, or nullptr.
TRecognizedCharTarget* RecognizerTarget();
// Announces `target` (nullptr withdraws); the listener, when set, hears every announcement so
// that the link can tell its process.
void AnnounceRecognizerTarget(TRecognizedCharTarget* target);
void SetRecognizerAnnouncementListener(std::function<void(TRecognizedCharTarget*)> listener);

// The text collected from recognised characters: every character but Enter is appended; Enter
// answers the collected text (ANSI) and starts afresh.
class TRecognizedTextCollector {
 public:
  std::optional<std::string> Take(int code);
  const std::string& Collected() const { return collected_; }

 private:
  std::string collected_;
};

// ---- The rules both dialogs keep, pure ----------------------------------------------------------

struct TFileDialogFilterEntry {
  std::string description;
  std::vector<std::string> patterns;  // "*.VX6", "*.*"
};
// A filter text as its entries; a description without patterns ends the list.
std::vector<TFileDialogFilterEntry> ParseFileDialogFilter(std::string_view filter);
// The name's last component matches the wildcard pattern ("*" any run, "?" one character), ASCII
// letters without case; "*.*" matches every name, also one without a full stop.
bool FileDialogPatternMatches(std::string_view pattern, std::string_view fileName);
// The name as the dialog answers it: the default extension added when the last component has none.
std::string WithDefaultExtension(std::string_view fileName, std::string_view defaultExtension);

// Answers the next scripted name (made absolute against the request's folder when bare, with the
// default extension added, as the window system's dialog does), or a cancel once the script is used
// up. A scripted name that the request's options would not let the user choose (a folder that does
// not exist, a missing file to open, a folder choice of a missing folder) is a fault of the test: it
// throws std::invalid_argument. With a preview handler, the scripted name is previewed first, as
// the user's selection would be, and the picture recorded.
class THeadlessFileDialog final : public TFileDialog {
 public:
  TFileDialogAnswer RunFileDialog(const TFileDialogRequest& request) override;

  struct TScripted {
    bool accepted = true;
    std::string fileName;
    int filterIndex = 0;  // 0: the request's
    bool extraButton = false;  // the request's extra button is pressed
  };
  void Choose(std::string fileName, int filterIndex = 0) { script.push_back({true, std::move(fileName), filterIndex}); }
  void Cancel() { script.push_back({false, {}, 0}); }
  void PressExtraButton() { script.push_back({false, {}, 0, true}); }

  std::deque<TScripted> script;
  std::vector<TFileDialogRequest> shown;
  std::vector<std::optional<TFileDialogPreviewPicture>> previewed;
};
THeadlessFileDialog& HeadlessFileDialog();

// The Qt dialog (kavrel_ui, file_dialog_qt.cpp): Qt's own widgets rather than the desktop's native
// dialog, so that it looks and behaves alike everywhere; application-modal over `owner` (may be
// nullptr). Its file-name box takes recognised characters while it shows.
std::unique_ptr<TFileDialog> MakeQtFileDialog(QWidget* owner);

}  // namespace kv::platform
