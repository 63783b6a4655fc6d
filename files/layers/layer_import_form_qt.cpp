/*
 * Shows the layer import and export model in Qt widgets and turns the user's actions into calls on
 * it. A click, drop or button press passes a row number to the model, and Refill then rebuilds
 * both lists from the model's state, so the widgets hold no layer data of their own. A drag
 * carries just that row number, under a kind that tells which list it came from. When the model
 * needs a name or reports an error it calls back through its asker, which opens the modal name
 * dialog or a message box while the model's call is still running.
 */
#include "files/layers/layer_import_form_qt.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "display/pipeline/graphics_startup.h"
#include "files/folder_dialogs.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/shell.h"
#include "platform/text/codepages.h"
#include "platform/text/string_table.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace layer_import_form_qt {

// The two kinds keep the directions apart: each list drags out one and takes the other. The data
// under either is a row number as decimal text, which has meaning only against the rows the model
// shows at that moment.
constexpr const char* kFileKind = "application/x-kavrel-layer-file";
constexpr const char* kLayerKind = "application/x-kavrel-drawing-layer";
constexpr unsigned kMbOkError = 0x10;
// The screen refreshed and the prompt of the layer menu, at the first key press in a run.
constexpr std::uint16_t kFirstKeyRefresh = 0x180;
constexpr std::int16_t kFirstKeyPrompt = Msg(316);

// The length is passed along because a string_view need not end in a zero byte.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString Resource(int id) { return Utf8(platform::AnsiToUtf8(platform::ResourceString(id))); }
QString Oem(std::string_view text) { return Utf8(platform::OemToUtf8(text)); }

}  // namespace layer_import_form_qt
}  // namespace

// ---- TFInputDlg ----------------------------------------------------------------------------------

TFInputDlg::TFInputDlg(QWidget* owner, const QString& caption, const QString& message, bool allowOverwrite,
                       int maxLength, const QString& name, const QString& inputLabel)
    : QDialog(owner), offered_(name.toUpper()) {
  setObjectName("FInputDlg");
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(message, this);
  text->setObjectName("LMsg");
  layout->addWidget(text);
  auto* label = new QLabel(inputLabel, this);
  label->setObjectName("LInput");
  layout->addWidget(label);
  edit_ = new QLineEdit(name, this);
  edit_->setObjectName("EdInput");
  edit_->setMaxLength(maxLength);
  layout->addWidget(edit_);
  auto* buttons = new QHBoxLayout;
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("BtnOk");
  ok_->setDefault(true);
  // The connection below listens to textEdited, which Qt sends for the user's edits and not for
  // text set by code, so OK stays disabled until something is typed.
  ok_->setEnabled(false);
  cancel_ = new QPushButton("Storno", this);
  cancel_->setObjectName("BtnCancel");
  overwrite_ = new QPushButton(QString::fromUtf8("Přepsat"), this);
  overwrite_->setObjectName("BtnOvrWrite");
  // The button is made in both cases, so the connection below and BtnOvrWrite() have an object
  // even when overwriting is not offered.
  overwrite_->setVisible(allowOverwrite);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  buttons->addWidget(overwrite_);
  layout->addLayout(buttons);
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) { ok_->setEnabled(!t.isEmpty()); });
  // Both sides are compared in upper case: with "L1" offered, "l1" ends the dialog with 5 and "L2"
  // with 1. The code given to done() is what exec() returns.
  connect(ok_, &QPushButton::clicked, this,
          [this] { done(edit_->text().toUpper() != offered_ ? kLayerNameChanged : kLayerNameSame); });
  connect(cancel_, &QPushButton::clicked, this, [this] { done(kLayerNameCancelled); });
  connect(overwrite_, &QPushButton::clicked, this, [this] { done(kLayerNameOverwrite); });
}

QString TFInputDlg::Name() const { return edit_->text(); }

// ---- The dialogs ---------------------------------------------------------------------------------

int TQtLayerNameAsker::AskLayerName(std::string_view caption, std::string_view message, bool allowOverwrite,
                                    int maxLength, std::string& name, std::string_view inputLabel) {
  using namespace layer_import_form_qt;
  TFInputDlg dialog(owner_, Utf8(caption), Utf8(message), allowOverwrite, maxLength, Utf8(name), Utf8(inputLabel));
  // The dialog has not been shown yet, so it is sized to its layout first; the frame measured next
  // would otherwise not fit its contents.
  dialog.adjustSize();
  // Over the owner when it is at least as large, else in the middle of the screen.
  QRect frame = dialog.frameGeometry();
  // Both dimensions must fit: over a 520 by 360 owner a frame 300 wide and 400 high goes to the
  // middle of the screen.
  if (owner_ && owner_->height() >= frame.height() && owner_->width() >= frame.width()) {
    frame.moveCenter(owner_->frameGeometry().center());
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    frame.moveCenter(screen->availableGeometry().center());
  }
  dialog.move(frame.topLeft());
  const int result = dialog.exec();
  // The edited text is handed back after every answer, a cancel included, so the caller must look
  // at the result before using the name.
  name = dialog.Name().toStdString();
  // Escape or closing the window ends the dialog with Rejected, which is 0 and not one of the
  // form's answers, so it is turned into the cancel answer 2.
  return result == QDialog::Rejected ? kLayerNameCancelled : result;
}

void TQtLayerNameAsker::ShowError(std::string_view text) {
  // The message box takes ANSI text: the message is converted from UTF-8, while the caption comes
  // from the string table as ANSI already.
  MessageBoxPort().ShowMessageBox(platform::Utf8ToAnsi(text), platform::ResourceString(kLayerFormCaptionText),
                                  layer_import_form_qt::kMbOkError);
}

// ---- The lists -----------------------------------------------------------------------------------

TLayerDropList::TLayerDropList(const char* ownKind, const char* acceptedKind, QWidget* parent)
    : QListWidget(parent), own_(ownKind), accepted_(acceptedKind) {
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // Copy is the default action because Qt's item views remove the dragged rows from their list
  // after a move, and the rows here may change only through the model.
  setDefaultDropAction(Qt::CopyAction);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

// The caller owns the returned object. Row 2 travels as the text "2".
QMimeData* TLayerDropList::RowData(int row) const {
  auto* data = new QMimeData;
  data->setData(own_, QByteArray::number(row));
  return data;
}

QStringList TLayerDropList::mimeTypes() const { return {own_}; }

// Without an item there is no data, and Qt then starts no drag. With single selection the first
// item is the only one.
QMimeData* TLayerDropList::mimeData(const QList<QListWidgetItem*>& items) const {
  return items.isEmpty() ? nullptr : RowData(row(items.first()));
}

// The base class is not called, since it would judge the drag by mimeTypes(), which names this
// list's own kind and not the one it accepts.
void TLayerDropList::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(accepted_)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TLayerDropList::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasFormat(accepted_)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

// The handler runs inside TakeDrop, name dialogs included, so the event is answered only after the
// model has finished.
void TLayerDropList::dropEvent(QDropEvent* event) {
  if (TakeDrop(*event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

// True means that the kind matched and the row could be read as a number; it does not tell whether
// a layer was moved, because the handler returns nothing.
bool TLayerDropList::TakeDrop(const QMimeData& data) {
  if (!data.hasFormat(accepted_)) return false;
  bool ok = false;
  const int row = data.data(accepted_).toInt(&ok);
  if (ok && dropped) dropped(row);
  return ok;
}

// A right press with a handler stops here, so switching the rows does not also select the one
// under the pointer.
void TLayerDropList::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && rightPressed) {
    rightPressed();
    return;
  }
  QListWidget::mousePressEvent(event);
}

// The handler is dropped after its first call, and only once it has returned, since clearing it
// from inside would destroy the function while it runs. The key still reaches the list, so moving
// through the rows works from the first press.
void TLayerDropList::keyPressEvent(QKeyEvent* event) {
  if (keyPressed) {
    keyPressed();
    keyPressed = nullptr;
  }
  QListWidget::keyPressEvent(event);
}

// ---- The form ------------------------------------------------------------------------------------

TFLyrImport::TFLyrImport(QWidget* owner, TLayerNameAsker* asker) : QDialog(owner) {
  using namespace layer_import_form_qt;
  if (!asker) {
    // The model keeps a reference to the asker, so the asker must outlive it. ownAsker_ is
    // declared before model_ and is therefore destroyed after it.
    ownAsker_ = std::make_unique<TQtLayerNameAsker>(this);
    asker = ownAsker_.get();
  }
  model_ = std::make_unique<TLayerImportForm>(*asker);
  setObjectName("FLyrImport");
  setWindowTitle(Resource(kLayerFormCaptionText));
  auto* layout = new QVBoxLayout(this);
  auto* sides = new QHBoxLayout;

  auto* device = new QGroupBox(Resource(kLayerFormFolderText), this);
  device->setObjectName("GBDevice");
  auto* deviceLayout = new QVBoxLayout(device);
  auto* folderRow = new QHBoxLayout;
  folder_ = new QLineEdit(device);
  folder_->setObjectName("EdDir");
  browse_ = new QToolButton(device);
  browse_->setObjectName("SBSelDir");
  browse_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  folderRow->addWidget(folder_);
  folderRow->addWidget(browse_);
  deviceLayout->addLayout(folderRow);
  // The kinds are given crosswise to the two lists: what this one drags out is what the layer list
  // below accepts, and the reverse.
  files_ = new TLayerDropList(kFileKind, kLayerKind, device);
  files_->setObjectName("LBLyrDevice");
  deviceLayout->addWidget(files_);

  auto* middle = new QVBoxLayout;
  import_ = new QToolButton(this);
  import_->setObjectName("SBImport");
  import_->setArrowType(Qt::RightArrow);
  export_ = new QToolButton(this);
  export_->setObjectName("SBExport");
  export_->setArrowType(Qt::LeftArrow);
  middle->addStretch();
  middle->addWidget(import_);
  middle->addWidget(export_);
  middle->addStretch();

  layerBox_ = new QGroupBox(this);
  layerBox_->setObjectName("GBDwg");
  auto* layerLayout = new QVBoxLayout(layerBox_);
  layers_ = new TLayerDropList(kLayerKind, kFileKind, layerBox_);
  layers_->setObjectName("LBLyrDwg");
  layerLayout->addWidget(layers_);

  sides->addWidget(device);
  sides->addLayout(middle);
  sides->addWidget(layerBox_);
  layout->addLayout(sides);

  auto* panel = new QHBoxLayout;
  auto* view = new QPushButton(QString::fromUtf8("Zobrazení"), this);
  view->setObjectName("BtnView");
  view->setVisible(false);
  ok_ = new QPushButton("Konec", this);
  ok_->setObjectName("BtnOk");
  ok_->setDefault(true);
  panel->addStretch();
  panel->addWidget(view);
  panel->addWidget(ok_);
  layout->addLayout(panel);
  resize(520, 360);

  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(folder_, &QLineEdit::editingFinished, this, [this] { FolderLeft(); });
  connect(browse_, &QToolButton::clicked, this, [this] {
    // The dialog works on a copy, so the model's folder changes only through SetFolder.
    std::string folder = model_->Folder();
    if (BrowseFolder(folder)) {
      model_->SetFolder(folder);
      Refill();
    }
  });
  connect(files_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // The row is read before Refill, which deletes the clicked item along with the others. Refill
    // also shows the partner the model selected: a click on NOVA.LY6 marks the layer NOVA.
    model_->ClickFile(files_->row(item));
    Refill();
  });
  connect(layers_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    model_->ClickLayer(layers_->row(item));
    Refill();
  });
  // The row belongs to the list the drag came from, so a drop on the files names a layer, and a
  // drop on the layers names a file.
  files_->dropped = [this](int row) {
    model_->DropLayerOnFiles(row);
    Refill();
  };
  layers_->dropped = [this](int row) {
    model_->DropFileOnLayers(row);
    Refill();
  };
  layers_->rightPressed = [this] {
    model_->SwitchLayerList();
    Refill();
  };
  // The first key pressed in the file list in a run brings the screen and the layer menu's prompt
  // back behind the form.
  static bool firstKeySeen = false;
  if (!firstKeySeen) {
    files_->keyPressed = [] {
      // The flag is shared by all forms of the run. A second form made before the first key has a
      // handler too, and this check keeps it from refreshing again.
      if (firstKeySeen) return;
      firstKeySeen = true;
      RefreshScreen(kFirstKeyRefresh);
      ShowPromptMessage(kFirstKeyPrompt);
    };
  }
  connect(import_, &QToolButton::clicked, this, [this] {
    model_->ImportSelected();
    Refill();
  });
  connect(export_, &QToolButton::clicked, this, [this] {
    model_->ExportSelected();
    Refill();
  });
  Refill();
}

TFLyrImport::~TFLyrImport() = default;

void TFLyrImport::FolderLeft() {
  const std::string typed = folder_->text().toStdString();
  // Qt sends editingFinished on Enter and also when the field loses focus, so an unchanged folder
  // is left alone and not read again.
  if (typed == model_->Folder()) return;
  // The model has already shown the error. The typed text stays in the field, with the focus, so
  // that it can be corrected.
  if (!model_->SetFolder(typed)) {
    folder_->setFocus();
    return;
  }
  Refill();
}

void TFLyrImport::Refill() {
  using namespace layer_import_form_qt;
  const TLayerImportForm& m = *model_;
  // Text still being typed is not overwritten while the field has the focus.
  if (!folder_->hasFocus()) folder_->setText(Utf8(m.Folder()));
  const auto fill = [](QListWidget* list, const std::vector<std::string>& rows, int selected) {
    // Clearing the list and setting its row would send selection signals as if the user had acted;
    // they are held back until the rows stand.
    const QSignalBlocker block(list);
    list->clear();
    // The rows keep the model's order, because clicks and drags send a widget row that the model
    // uses as its own index. Sorting the widget would make them act on the wrong entry.
    for (const std::string& row : rows) list->addItem(Oem(row));
    list->setCurrentRow(selected);
    if (selected < 0) list->clearSelection();
  };
  fill(files_, m.Files(), m.SelectedFile());
  fill(layers_, m.ShownLayers(), m.SelectedLayer());
  layerBox_->setTitle(Resource(m.LayerListCaption()));
}

std::function<void()> LayerImportFormRunner(QWidget* owner) {
  // The runner may be kept longer than the owner window lives. QPointer turns null when the window
  // is destroyed, and the form then opens without a parent. Each run builds a new form, so the
  // selection and the list of added layers start afresh.
  return [window = QPointer<QWidget>(owner)] {
    TFLyrImport form(window.data());
    form.exec();
  };
}

}  // namespace kv
