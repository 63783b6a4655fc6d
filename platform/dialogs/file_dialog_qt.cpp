// The file dialog as Qt's own QFileDialog (never the desktop's native one, whose options and
// looks differ between desktops).
#include "platform/dialogs/file_dialog.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <optional>
#include <string>

#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/text/string_table.h"

namespace kv::platform {
namespace {

constexpr int kFileDialogReplaceText = 1013;
constexpr int kFileDialogNoFolderText = 1014;

QString FileDialogQt(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

std::string FileDialogStd(const QString& text) { return text.toUtf8().toStdString(); }

// A folder or name of the request as the file layer would open it: the system keeps its folders in
// the Windows form ("DRW\"), which Qt would take for a name of its own and replace by the current
// folder.
QString FileDialogPath(std::string_view name) {
  std::string path;
  if (ResolvePath(name, path) != 0) path = SystemForm(name);
  return FileDialogQt(path);
}

// A string-table text with its "%s" filled and its written line breaks made real ones.
QString FileDialogText(int id, const QString& name) {
  std::string text = AnsiToUtf8(ResourceString(id));
  for (std::size_t at; (at = text.find("\\r\\n")) != std::string::npos;) text.replace(at, 4, "\n");
  QString shown = FileDialogQt(text);
  shown.replace(QStringLiteral("%s"), name);
  return shown;
}

// The Windows filter entries as Qt's: "Kavrel (*.VX6)" with the patterns in the parentheses Qt
// takes them from; a description's own parenthesis is replaced by them.
QStringList QtNameFilters(const std::vector<TFileDialogFilterEntry>& entries) {
  QStringList filters;
  for (const TFileDialogFilterEntry& entry : entries) {
    std::string description = entry.description;
    if (const auto open = description.rfind('('); open != std::string::npos && description.back() == ')')
      description.erase(open);
    while (!description.empty() && description.back() == ' ') description.pop_back();
    std::string patterns;
    for (const std::string& pattern : entry.patterns) patterns += (patterns.empty() ? "" : " ") + pattern;
    filters << FileDialogQt(description + " (" + patterns + ")");
  }
  return filters;
}

// Checks the chosen name as the Windows dialog does before it closes: the folder must exist, and
// replacing a file is asked. Both look the name up without case, as every name of the system is,
// so "plan.vx6" replaces "PLAN.VX6" only when the user agreed.
class TKvFileDialog final : public QFileDialog, public TRecognizedCharTarget {
 public:
  TKvFileDialog(QWidget* owner, const TFileDialogRequest& request) : QFileDialog(owner), request_(request) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setObjectName(QStringLiteral("KvFileDialog"));
    if (request.kind == TFileDialogKind::folder) {
      setAcceptMode(QFileDialog::AcceptOpen);
      setFileMode(QFileDialog::Directory);
      setOption(QFileDialog::ShowDirsOnly, true);
    } else if (request.kind == TFileDialogKind::save) {
      setAcceptMode(QFileDialog::AcceptSave);
      setFileMode(QFileDialog::AnyFile);
    } else {
      setAcceptMode(QFileDialog::AcceptOpen);
      setFileMode((request.options & kFileDialogFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    if (!request.title.empty()) setWindowTitle(FileDialogQt(request.title));
    entries_ = ParseFileDialogFilter(request.filter);
    // Qt matches patterns without case while the filter is not told otherwise.
    setFilter(filter() & ~QDir::CaseSensitive);
    const QStringList filters = QtNameFilters(entries_);
    if (!filters.isEmpty()) {
      setNameFilters(filters);
      const int index = request.filterIndex < 1 ? 0 : request.filterIndex - 1;
      if (index < filters.size()) selectNameFilter(filters[index]);
    }
    if (!request.defaultExtension.empty()) setDefaultSuffix(FileDialogQt(request.defaultExtension));
    if (!request.initialFolder.empty()) setDirectory(FileDialogPath(request.initialFolder));
    if (!request.fileName.empty()) selectFile(FileDialogPath(request.fileName));
    if (request.preview) AddPreviewPanel();
    if (request.sidePanel) AddSidePanel();
    if (!request.extraButton.empty()) AddExtraButton();
  }

  bool ExtraButtonPressed() const { return extraPressed_; }

  ~TKvFileDialog() override {
    if (announced_) AnnounceRecognizerTarget(nullptr);
  }

  // The dialog stays open: the user confirms the name as usual.
  void RecognizedChar(int code) override {
    const std::optional<std::string> text = collector_.Take(code);
    if (!text) return;
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(FileDialogQt(AnsiToUtf8(*text)));
  }

  int FilterIndex() const {
    const int index = nameFilters().indexOf(selectedNameFilter());
    return index < 0 ? 1 : index + 1;
  }

  void accept() override {
    const QStringList files = selectedFiles();
    if (files.isEmpty()) return QFileDialog::accept();
    const QString chosen = files.first();
    const std::string name = FileDialogStd(chosen);
    const QFileInfo info(chosen);
    if (!info.isDir()) {
      const std::string folder = FileDialogStd(info.absolutePath());
      if ((request_.options & kFileDialogPathMustExist) && !FolderExists(folder)) {
        QMessageBox::warning(this, windowTitle(), FileDialogText(kFileDialogNoFolderText, info.absolutePath()));
        return;
      }
      if (request_.kind == TFileDialogKind::save && (request_.options & kFileDialogOverwritePrompt) &&
          FileExists(name) &&
          QMessageBox::warning(this, windowTitle(), FileDialogText(kFileDialogReplaceText, info.fileName()),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        return;
      }
    }
    QFileDialog::accept();
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QFileDialog::showEvent(event);
    announced_ = true;
    AnnounceRecognizerTarget(this);
  }

 private:
  // A framed picture beside the file list, blank until the handler gives a picture for the file
  // under the cursor; the picture is drawn unscaled from the top left, cut at the frame.
  void AddPreviewPanel() {
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid) return;
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("KvFileDialogPreview"));
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setFixedWidth(102);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    preview_ = new QLabel(frame);
    preview_->setObjectName(QStringLiteral("KvFileDialogPreviewPicture"));
    preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview_->setFixedSize(100, 132);
    frameLayout->addWidget(preview_);
    frameLayout->addStretch(1);
    grid->addWidget(frame, 0, grid->columnCount(), grid->rowCount(), 1);
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { ShowPreview(path); });
  }

  // The caller's panel takes a column of its own over every row, so the file list keeps its width.
  void AddSidePanel() {
    auto* grid = qobject_cast<QGridLayout*>(layout());
    QWidget* panel = request_.sidePanel(*this);
    if (!panel) return;
    panel->setParent(this);
    if (panel->objectName().isEmpty()) panel->setObjectName(QStringLiteral("KvFileDialogSidePanel"));
    if (grid) grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);
    // The panel widens the dialog rather than narrowing its list.
    resize(width() + panel->sizeHint().width(), height());
  }

  // A row of its own below the list: the caller switches what the button shows and opens us again.
  void AddExtraButton() {
    auto* button = new QPushButton(FileDialogQt(request_.extraButton), this);
    button->setObjectName(QStringLiteral("KvFileDialogExtraButton"));
    button->setCheckable(true);
    button->setChecked(request_.extraButtonOn);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this] {
      extraPressed_ = true;
      reject();
    });
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
      grid->addWidget(button, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignLeft);
    } else if (layout()) {
      layout()->addWidget(button);
    }
  }

  void ShowPreview(const QString& path) {
    preview_->clear();
    if (path.isEmpty() || QFileInfo(path).isDir()) return;
    const std::optional<TFileDialogPreviewPicture> picture = request_.preview(FileDialogStd(path));
    if (!picture || picture->Empty()) return;
    const QImage image(reinterpret_cast<const uchar*>(picture->pixels.data()), picture->width, picture->height,
                       picture->width * 4, QImage::Format_ARGB32);
    preview_->setPixmap(QPixmap::fromImage(image.copy(0, 0, std::min(picture->width, 100), std::min(picture->height, 132))));
  }

  TFileDialogRequest request_;
  std::vector<TFileDialogFilterEntry> entries_;
  TRecognizedTextCollector collector_;
  QLabel* preview_ = nullptr;
  bool announced_ = false;
  bool extraPressed_ = false;
};

class TQtFileDialog final : public TFileDialog {
 public:
  explicit TQtFileDialog(QWidget* owner) : owner_(owner) {}

  TFileDialogAnswer RunFileDialog(const TFileDialogRequest& request) override {
    TKvFileDialog dialog(owner_.data(), request);
    dialog.setWindowModality(Qt::ApplicationModal);
    TFileDialogAnswer answer;
    answer.filterIndex = request.filterIndex < 1 ? 1 : request.filterIndex;
    const int code = dialog.exec();
    answer.extraButtonPressed = dialog.ExtraButtonPressed();
    if (code != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return answer;
    answer.accepted = true;
    answer.fileName = FileDialogStd(dialog.selectedFiles().first());
    answer.filterIndex = dialog.FilterIndex();
    return answer;
  }

 private:
  // The owner may close first.
  QPointer<QWidget> owner_;
};

}  // namespace

std::unique_ptr<TFileDialog> MakeQtFileDialog(QWidget* owner) { return std::make_unique<TQtFileDialog>(owner); }

}  // namespace kv::platform
