/*
 * Shows the start dialog with Qt widgets over a TStartDialogModel that holds the state. User
 * actions go through one wrapper that passes the change to the model and then calls Refresh, which
 * fills the widgets again, picture included. The refreshing_ flag is up during that filling, so
 * signals caused by the filling do not reach the model as user input. OK asks the model first and
 * closes the form only when it agrees. The rest of the program gets the form through
 * QtStartDialogMaker, whose view runs one dialog per request and hands back the chosen drawing.
 */
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/drawing_file_names.h"
#include "files/drawing_preview.h"
#include "files/start_dialog_qt.h"
#include "foundation/files/file_dos.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace start_form {

// The model's texts come in two code pages: captions, hints and details in ANSI, folders and file
// names in OEM. Picking the wrong converter garbles accented letters, though plain ASCII looks
// right either way.
QString StartFormAnsi(std::string_view ansi) { return QString::fromStdString(platform::AnsiToUtf8(ansi)); }
QString StartFormOem(std::string_view oem) { return QString::fromStdString(platform::OemToUtf8(oem)); }
QString StartFormText(int id) { return StartFormAnsi(LoadResourceText(id)); }
std::string StartFormToOem(const QString& text) { return platform::Utf8ToOem(text.toStdString()); }

// Clearing and selecting both emit currentRowChanged, so call this only while refreshing_ is set.
// An index outside the items, such as -1, leaves no row current.
void StartFormFillList(QListWidget* list, const std::vector<std::string>& items, int selected) {
  list->clear();
  for (const std::string& item : items) list->addItem(StartFormOem(item));
  list->setCurrentRow(selected);
}

QToolButton* StartFormFolderButton(QWidget* parent, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
  button->setToolTip(StartFormText(kStartFolderHintText));
  return button;
}

// The pixels lie row by row without padding: in a picture 40 wide, x 5 and y 2 read index 2 * 40 +
// 5 = 85. The vector must hold width * height values in ARGB order, and the cast keeps the product
// out of int range limits.
QPixmap StartFormPicture(const TPreviewPicture& picture) {
  QImage image(picture.width, picture.height, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) image.setPixel(x, y, picture.pixels[std::size_t(y) * picture.width + x]);
  }
  return QPixmap::fromImage(image);
}

// Each run builds its own form on the stack, so the result has to be copied out before the form
// goes. The owner is only borrowed and must outlive the view.
class TStartDialogQtView final : public TStartDialogView {
 public:
  explicit TStartDialogQtView(QWidget* owner) : owner_(owner) {}
  bool RunStartDialog(const TStartDialogRequest& request, std::string& chosen) override {
    TStartDialog dialog(owner_);
    // Only a request for the new page forces a page; otherwise the one the model settled on in
    // Create stays.
    if (request.page == TStartDialogPage::newDrawing) dialog.SelectPage(false);
    // The offer goes straight to the model, past the form's handlers, so the widgets need a
    // Refresh of their own.
    if (!request.offered.empty()) {
      dialog.Model().OfferDrawing(BaseNameOf(request.offered));
      dialog.Refresh();
    }
    // A cancelled dialog leaves the caller's string as it was. After OK the string is overwritten
    // even when the result is empty, and then false is returned.
    if (!dialog.Execute()) return false;
    chosen = dialog.Model().result;
    return !chosen.empty();
  }

 private:
  QWidget* owner_;
};

}  // namespace start_form
}  // namespace

// The widgets must exist before Refresh touches them, and the model must have run Create before
// its position and contents are read. With a negative left or top the form is not moved and its
// placement is left to Qt.
TStartDialog::TStartDialog(QWidget* owner, TStartDialogServices services) : TKvForm(owner), model_(std::move(services)) {
  setObjectName("TStartDialog");
  Build();
  model_.Create();
  if (model_.left >= 0 && model_.top >= 0) move(model_.left, model_.top);
  Refresh();
}

// The position is taken here as well because a form can be destroyed without ever passing through
// done(). It is stored before Close, the model's last call.
TStartDialog::~TStartDialog() {
  model_.left = x();
  model_.top = y();
  model_.Close();
}

void TStartDialog::SelectPage(bool existing) {
  model_.SelectPage(existing);
  Refresh();
}

bool TStartDialog::Execute() { return exec() == QDialog::Accepted; }

// accept() and reject() both end here, so the position is noted for OK and Cancel alike, before
// the base class hides the form.
void TStartDialog::done(int r) {
  model_.left = x();
  model_.top = y();
  TKvForm::done(r);
}

// Widgets get a parent that deletes them, so the plain pointers in the class own nothing. The
// object names are how the tests find the widgets; renaming one makes findChild return null.
void TStartDialog::Build() {
  using namespace start_form;
  setWindowTitle(StartFormText(kStartFormCaptionText));
  resize(640, 420);
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  layout->addWidget(pages_);

  // The new drawing's page.
  auto* newPage = new QWidget(pages_);
  newPage->setObjectName("TSNewDwg");
  auto* newLayout = new QVBoxLayout(newPage);
  auto* gbAblage = new QGroupBox(StartFormText(kStartFolderGroupText), newPage);
  gbAblage->setObjectName("GBAblage");
  auto* ablage = new QGridLayout(gbAblage);
  edAblage_ = new QLineEdit(gbAblage);
  edAblage_->setObjectName("EdAblage");
  QToolButton* sbAblage = StartFormFolderButton(gbAblage, "SBAblage");
  auto* lDwgName = new QLabel(StartFormText(kStartNameLabelText), gbAblage);
  lDwgName->setObjectName("LDwgName");
  edDwgName_ = new QLineEdit(gbAblage);
  edDwgName_->setObjectName("EdDwgName");
  ablage->addWidget(edAblage_, 0, 0);
  ablage->addWidget(sbAblage, 0, 1);
  ablage->addWidget(lDwgName, 1, 0, 1, 2);
  ablage->addWidget(edDwgName_, 2, 0, 1, 2);
  newLayout->addWidget(gbAblage);
  auto* gbVorlauf = new QGroupBox(StartFormText(kStartPrototypeGroupText), newPage);
  gbVorlauf->setObjectName("GBVorlauf");
  auto* vorlauf = new QGridLayout(gbVorlauf);
  cbVorlauf_ = new QCheckBox(StartFormText(kStartPrototypeGroupText), gbVorlauf);
  cbVorlauf_->setObjectName("CBVorlauf");
  edVorlauf_ = new QLineEdit(gbVorlauf);
  edVorlauf_->setObjectName("EdVorlauf");
  edVorlauf_->setReadOnly(true);
  QToolButton* sbVorlauf = StartFormFolderButton(gbVorlauf, "SBVorlauf");
  lbfVorlauf_ = new QListWidget(gbVorlauf);
  lbfVorlauf_->setObjectName("LBFVorlauf");
  vorlauf->addWidget(cbVorlauf_, 0, 0, 1, 2);
  vorlauf->addWidget(edVorlauf_, 1, 0);
  vorlauf->addWidget(sbVorlauf, 1, 1);
  vorlauf->addWidget(lbfVorlauf_, 2, 0, 1, 2);
  newLayout->addWidget(gbVorlauf);
  // The order of the two addTab calls counts: this page becomes index 0 and the open page index 1,
  // the numbers that Refresh and the currentChanged handler use.
  pages_->addTab(newPage, StartFormText(kStartNewPageText));

  // The open page.
  auto* openPage = new QWidget(pages_);
  openPage->setObjectName("TSExistingDwgs");
  auto* openLayout = new QGridLayout(openPage);
  gbMru_ = new QGroupBox(openPage);
  gbMru_->setObjectName("GBMRU");
  auto* mru = new QGridLayout(gbMru_);
  lbHistory_ = new QListWidget(gbMru_);
  lbHistory_->setObjectName("LBHistory");
  // Without mouse tracking itemEntered comes only while a button is held, and the hints would not
  // follow the pointer.
  lbHistory_->setMouseTracking(true);
  lbfExisting_ = new QListWidget(gbMru_);
  lbfExisting_->setObjectName("LBFExisting");
  lbfExisting_->setMouseTracking(true);
  filter_ = new QComboBox(gbMru_);
  filter_->setObjectName("FilterComboBox");
  toggle_ = new QToolButton(gbMru_);
  toggle_->setObjectName("SBToggleView");
  toggle_->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
  // The two lists have a row each, but Refresh shows just one of them; the hidden one takes no
  // room.
  mru->addWidget(lbHistory_, 0, 0, 1, 2);
  mru->addWidget(lbfExisting_, 1, 0, 1, 2);
  mru->addWidget(filter_, 2, 0);
  mru->addWidget(toggle_, 2, 1);
  auto* gbPreview = new QGroupBox(StartFormText(kStartPreviewGroupText), openPage);
  gbPreview->setObjectName("GBPreview");
  auto* previewLayout = new QVBoxLayout(gbPreview);
  preview_ = new QLabel(gbPreview);
  preview_->setObjectName("ImgPreview");
  // The fixed size also serves ShowPreview as the size to draw at, so a drawn preview needs no
  // scaling. Stored pictures are stretched to 200 by 150, whatever their proportions.
  preview_->setFixedSize(200, 150);
  preview_->setScaledContents(true);
  created_ = new QLabel(gbPreview);
  created_->setObjectName("LCreated");
  written_ = new QLabel(gbPreview);
  written_->setObjectName("LWrite");
  size_ = new QLabel(gbPreview);
  size_->setObjectName("LSize");
  previewLayout->addWidget(preview_);
  previewLayout->addWidget(created_);
  previewLayout->addWidget(written_);
  previewLayout->addWidget(size_);
  previewLayout->addStretch();
  auto* gbDwgDir = new QGroupBox(StartFormText(kStartDrawingFolderText), openPage);
  gbDwgDir->setObjectName("GBDwgDir");
  auto* dwgDir = new QHBoxLayout(gbDwgDir);
  edDwgDir_ = new QLineEdit(gbDwgDir);
  edDwgDir_->setObjectName("EdDwgDir");
  QToolButton* sbDwgDir = StartFormFolderButton(gbDwgDir, "SBDwgDir");
  dwgDir->addWidget(edDwgDir_);
  dwgDir->addWidget(sbDwgDir);
  openLayout->addWidget(gbMru_, 0, 0);
  openLayout->addWidget(gbPreview, 0, 1);
  openLayout->addWidget(gbDwgDir, 1, 0, 1, 2);
  pages_->addTab(openPage, StartFormText(kStartOpenPageText));

  project_ = new QLabel(this);
  project_->setObjectName("LProjectManagement");
  layout->addWidget(project_);
  // Created without a parent; addLayout below hands it to the form's layout.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("BtnOk");
  ok_->setDefault(true);
  auto* cancel = new QPushButton("Storno", this);
  cancel->setObjectName("BtnCancel");
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // Wraps an action as a slot for any signal: the signal's arguments are swallowed and the action
  // reads the widget instead. Without the refreshing_ test, Refresh would feed the model its own
  // values and call itself again through the signals.
  const auto act = [this](auto&& action) {
    return [this, action](auto&&...) {
      if (refreshing_) return;
      action();
      Refresh();
    };
  };
  connect(pages_, &QTabWidget::currentChanged, this, act([this] { model_.PageChanged(pages_->currentIndex() == 1); }));
  // textEdited reports typing only, not setText, while editingFinished below comes with Enter or
  // when the field loses the focus.
  connect(edDwgName_, &QLineEdit::textEdited, this, act([this] { model_.NameEdited(StartFormToOem(edDwgName_->text())); }));
  connect(edDwgName_, &QLineEdit::editingFinished, this, act([this] { model_.NameExit(); }));
  connect(edAblage_, &QLineEdit::editingFinished, this, act([this] { model_.FolderExit(StartFormToOem(edAblage_->text())); }));
  connect(edDwgDir_, &QLineEdit::editingFinished, this, act([this] { model_.FolderExit(StartFormToOem(edDwgDir_->text())); }));
  connect(cbVorlauf_, &QCheckBox::toggled, this, act([this] { model_.SetPrototypeTicked(cbVorlauf_->isChecked()); }));
  connect(lbfVorlauf_, &QListWidget::currentRowChanged, this, act([this] { model_.SelectPrototype(lbfVorlauf_->currentRow()); }));
  connect(lbHistory_, &QListWidget::currentRowChanged, this, act([this] { model_.SelectHistory(lbHistory_->currentRow()); }));
  connect(lbfExisting_, &QListWidget::currentRowChanged, this, act([this] { model_.SelectExisting(lbfExisting_->currentRow()); }));
  connect(filter_, &QComboBox::currentIndexChanged, this, act([this] { model_.SetFilter(filter_->currentIndex()); }));
  connect(toggle_, &QToolButton::clicked, this, act([this] { model_.ToggleView(); }));
  connect(sbAblage, &QToolButton::clicked, this, act([this] { model_.BrowseFolder(TStartFolderButton::newDrawing); }));
  connect(sbVorlauf, &QToolButton::clicked, this, act([this] { model_.BrowseFolder(TStartFolderButton::prototype); }));
  connect(sbDwgDir, &QToolButton::clicked, this, act([this] { model_.BrowseFolder(TStartFolderButton::existing); }));
  // Not built with act, since the closing must follow the Refresh and depends on Ok(). When the
  // model refuses, the form stays open showing its new state. A double click gets here whether or
  // not the button is enabled, so the decision rests with Ok().
  const auto ok = [this] {
    if (refreshing_) return;
    const bool close = model_.Ok();
    Refresh();
    if (close) accept();
  };
  connect(ok_, &QPushButton::clicked, this, ok);
  connect(lbHistory_, &QListWidget::itemDoubleClicked, this, ok);
  connect(lbfExisting_, &QListWidget::itemDoubleClicked, this, ok);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  for (QListWidget* list : {lbHistory_, lbfExisting_}) {
    const bool history = list == lbHistory_;
    // Sets the hint without act: a Refresh would clear the list and delete the very item under the
    // pointer.
    connect(list, &QListWidget::itemEntered, this, [this, list, history](QListWidgetItem* item) {
      list->setToolTip(StartFormOem(model_.ListHint(history, list->row(item))));
    });
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click switches the view instead of opening a menu; the signal needs the
    // CustomContextMenu policy.
    connect(list, &QWidget::customContextMenuRequested, this, act([this] { model_.ToggleView(); }));
  }
}

// The flag must stay up until the last widget is filled. Anything added here that emits a signal
// belongs between its two assignments.
void TStartDialog::Refresh() {
  using namespace start_form;
  refreshing_ = true;
  const TStartDialogModel& m = model_;
  pages_->setCurrentIndex(m.existingPage ? 1 : 0);
  edAblage_->setText(StartFormOem(m.newFolderText));
  edDwgDir_->setText(StartFormOem(m.existingFolderText));
  // setText moves the cursor to the end, so a focused field that already shows the model's name is
  // left alone. Otherwise typing in the middle of a name would throw the cursor out after each
  // key.
  if (!edDwgName_->hasFocus() || edDwgName_->text() != StartFormOem(m.name)) edDwgName_->setText(StartFormOem(m.name));
  cbVorlauf_->setChecked(m.prototypeTicked);
  edVorlauf_->setText(StartFormOem(m.templateFolder));
  StartFormFillList(lbfVorlauf_, m.prototypeItems, m.prototypeSelected);
  lbfVorlauf_->setEnabled(m.prototypeTicked);
  edVorlauf_->setEnabled(m.prototypeTicked);
  StartFormFillList(lbHistory_, m.historyItems, m.historySelected);
  StartFormFillList(lbfExisting_, m.existingItems, m.existingSelected);
  lbHistory_->setVisible(m.recentVisible);
  lbfExisting_->setVisible(!m.recentVisible);
  gbMru_->setTitle(StartFormAnsi(m.groupCaption));
  toggle_->setToolTip(StartFormAnsi(m.toggleHint));
  // The first addItem makes row 0 current by itself, so the model's index is set after all items
  // are in.
  filter_->clear();
  for (const std::string& description : m.filterDescriptions) filter_->addItem(StartFormAnsi(description));
  filter_->setCurrentIndex(m.filterIndex);
  filter_->setEnabled(!m.recentVisible);
  created_->setText(StartFormAnsi(m.created));
  created_->setToolTip(StartFormAnsi(m.createdHint));
  written_->setText(StartFormAnsi(m.written));
  written_->setToolTip(StartFormAnsi(m.writtenHint));
  size_->setText(StartFormAnsi(m.size));
  size_->setToolTip(StartFormAnsi(m.sizeHint));
  project_->setText(StartFormAnsi(m.projectLine));
  ok_->setEnabled(m.okEnabled);
  ShowPreview();
  // A one-time request: left set, it would pull the focus back at every Refresh. While the open
  // page shows, it stays pending.
  if (model_.focusName && !m.existingPage) {
    edDwgName_->setFocus();
    model_.focusName = false;
  }
  refreshing_ = false;
}

// Every path that finds no picture leaves the pixmap null, and a null pixmap hides the label, so
// the previous drawing's picture cannot linger.
void TStartDialog::ShowPreview() {
  using namespace start_form;
  std::string picture;
  QPixmap pixmap;
  switch (FindPreviewSource(model_.previewFile, picture)) {
    // The name found is OEM text and has to become a resolved system path before Qt can load it;
    // path is used only when ResolvePath returns 0.
    case TPreviewSource::bitmap: {
      std::string path;
      // A picture that does not load shows nothing: the preview is a courtesy, never an error.
      if (platform::ResolvePath(OemNameToSystem(picture), path) == 0) pixmap.load(QString::fromStdString(path));
      break;
    }
    case TPreviewSource::pof: {
      TPreviewPicture read;
      if (PofPreviewPort().ReadPofPicture(picture, read) && !read.Empty()) pixmap = StartFormPicture(read);
      break;
    }
    // With no stored picture the drawing itself is drawn at the label's size, unless no file is
    // selected.
    case TPreviewSource::none: {
      TPreviewPicture drawn;
      if (!model_.previewFile.empty() &&
          DrawDrawingPreview(model_.previewFile, preview_->width(), preview_->height(), drawn)) {
        pixmap = StartFormPicture(drawn);
      }
      break;
    }
  }
  preview_->setPixmap(pixmap);
  preview_->setVisible(!pixmap.isNull());
}

// The maker keeps only the owner pointer and builds a fresh view at each call, so the owner must
// live as long as the maker is in use.
TStartDialogViewMaker QtStartDialogMaker(QWidget* owner) {
  return [owner] { return std::make_unique<start_form::TStartDialogQtView>(owner); };
}

}  // namespace kv
