// The Qt file dialog as the user meets it: Qt's own widgets, the request's texts and filter, and the
// checks it makes before it closes.
#include "platform/dialogs/file_dialog.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QMessageBox>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/toolkit_translation.h"

namespace kv::platform {
namespace {

// Runs the Qt dialog and `act` on it once it is up, and `onBox` on each box it raises; a dialog that
// stays after its box was answered is cancelled.
TFileDialogAnswer RunAndAct(const TFileDialogRequest& request, const std::function<void(QFileDialog&)>& act,
                            const std::function<void(QMessageBox&)>& onBox = {}) {
  // A null owner leaves the dialog without a parent widget, so no window has to be built around
  // the run.
  const std::unique_ptr<TFileDialog> dialog = MakeQtFileDialog(nullptr);
  bool acted = false;
  bool boxSeen = false;
  // Declared after the flags its handler refers to, so the timer is destroyed before them.
  QTimer poll;
  poll.setInterval(1);
  // RunFileDialog blocks in exec, and a box blocks in a loop nested inside that one. The timer
  // fires in both loops, so a tick looks at the current modal widget and then answers a box, acts
  // on the dialog, or cancels a dialog that outlived its box.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal); box && onBox) {
      if (box->isVisible() && !boxSeen) {
        // Limits onBox to one call per run, and lets a later tick recognise a dialog whose box has
        // already been answered.
        boxSeen = true;
        onBox(*box);
      }
    } else if (auto* shown = qobject_cast<QFileDialog*>(modal); shown && !acted) {
      acted = true;
      act(*shown);
    } else if (shown && boxSeen) {
      // Reached when the dialog is modal again after its box, as after No or a refused folder;
      // without the cancel, exec would go on waiting.
      shown->reject();
    }
  });
  poll.start();
  const TFileDialogAnswer answer = dialog->RunFileDialog(request);
  // If the poll never met the dialog, the expectations inside act would be skipped unnoticed; this
  // makes such a run fail.
  EXPECT_TRUE(acted);
  return answer;
}

// QFileDialog declares accept protected, so it is invoked by name through the meta-object. The
// call is still virtual and lands in the override that checks the folder and asks about replacing.
void TypeAndAccept(QFileDialog& dialog, const QString& name) {
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(name);
  // Queued: the box it may raise needs the poll, which does not run again inside its own call.
  QMetaObject::invokeMethod(&dialog, "accept", Qt::QueuedConnection);
}

// The folder comes in the system's own form ("\" separators, any case) and is the one shown; Qt's
// own texts speak Czech.
TEST(QtFileDialog, ShowsTheRequestInQtsOwnDialog) {
  // Has to come before the dialog is built: the button texts compared below are the Czech ones.
  ASSERT_TRUE(LoadToolkitTranslation()) << "Qt's Czech translation (qt6-translations-l10n) is missing";
  testing::TTempFolder folder("kv_qt_file_dialog");
  std::filesystem::create_directory(folder.Path("Drw"));
  TFileDialogRequest request;
  request.title = "Vytvoření kopie";
  // The folder on disk is "Drw" and the request says "DRW\". The dialog must resolve this to the
  // real spelling, since the check below compares with Path("Drw") exactly.
  request.initialFolder = folder.Path("") + "DRW\\";
  request.fileName = "neu";
  request.filter = "Kavrel (*.VX6)|*.VX6|Vše|*.*";
  request.defaultExtension = "VX6";
  // The kind is left unset, so the AcceptSave check below also relies on save being the request's
  // default.
  request.options = kFileDialogOverwritePrompt | kFileDialogPathMustExist;
  const TFileDialogAnswer answer = RunAndAct(request, [&](QFileDialog& dialog) {
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.directory().absolutePath().toStdString(), folder.Path("Drw"));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Vytvoření kopie");
    // The description's own parenthesis is cut and the patterns are appended: "Kavrel (*.VX6)"
    // becomes "Kavrel" and then "Kavrel (*.VX6)" again, while "Vše", which has none, gains
    // "(*.*)".
    EXPECT_EQ(dialog.nameFilters(), (QStringList{"Kavrel (*.VX6)", "Vše (*.*)"}));
    EXPECT_EQ(dialog.selectedNameFilter().toStdString(), "Kavrel (*.VX6)");
    EXPECT_EQ(dialog.defaultSuffix().toStdString(), "VX6");
    EXPECT_FALSE(dialog.filter().testFlag(QDir::CaseSensitive));
    QStringList buttons;
    // Buttons without text, such as those with just an icon, are passed over. The '&' that marks a
    // shortcut letter is removed so that plain words are compared.
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
      if (!button->text().isEmpty()) buttons << button->text().remove('&');
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("Uložit"))) << buttons.join('|').toStdString();
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("Zrušit"))) << buttons.join('|').toStdString();
    dialog.resize(640, 420);
    // The result of save is not looked at, so a picture that cannot be written does not fail the
    // test.
    dialog.grab().save(QStringLiteral("/tmp/kv_file_dialog.png"));
    TypeAndAccept(dialog, QStringLiteral("neu"));
  });
  EXPECT_TRUE(answer.accepted);
  // The typed "neu" has no suffix, so Qt adds the default one. No such file is in the folder, so
  // the replace question does not come up.
  EXPECT_EQ(answer.fileName, folder.Path("Drw/neu.VX6"));
  EXPECT_EQ(answer.filterIndex, 1);
}

// Replacing a file is asked, the file found without case; a folder that does not exist is refused
// and the dialog stays until it is cancelled.
TEST(QtFileDialog, AsksBeforeReplacingAndRefusesAMissingFolder) {
  testing::TTempFolder folder("kv_qt_file_dialog");
  folder.Write("PLAN.VX6", "x");
  TFileDialogRequest request;
  request.initialFolder = folder.Path("");
  request.filter = "Kavrel (*.VX6)|*.VX6";
  request.defaultExtension = "VX6";
  request.options = kFileDialogOverwritePrompt | kFileDialogPathMustExist;
  // Both passes find PLAN.VX6 in place because nothing here writes the chosen file. After No,
  // accept returns early and the poll cancels the dialog; after Yes, it closes as accepted.
  for (QMessageBox::StandardButton reply : {QMessageBox::No, QMessageBox::Yes}) {
    int boxes = 0;
    const TFileDialogAnswer answer = RunAndAct(
        request,
        [&](QFileDialog& dialog) {
          TypeAndAccept(dialog, QStringLiteral("plan.vx6"));
        },
        [&](QMessageBox& box) {
          ++boxes;
          box.button(reply)->click();
        });
    // RunAndAct calls onBox at most once per run, so the count tells whether a box came up at all.
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(answer.accepted, reply == QMessageBox::Yes);
  }
  int boxes = 0;
  const TFileDialogAnswer answer = RunAndAct(
      request,
      [&](QFileDialog& dialog) {
        // The folder part is what fails. It is checked before the search for a file to replace, so
        // the box raised is the one with an OK button.
        TypeAndAccept(dialog, QString::fromStdString(folder.Path("missing/neu")));
      },
      [&](QMessageBox& box) {
        ++boxes;
        EXPECT_NE(box.text().toStdString().find("missing"), std::string::npos);
        box.button(QMessageBox::Ok)->click();
      });
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(answer.accepted);
}

// Recognised characters reach the name box of the dialog that shows, which stays open for the
// user to confirm.
TEST(QtFileDialog, TakesRecognisedCharactersIntoItsNameBoxAndStaysOpen) {
  testing::TTempFolder folder("kv_qt_file_dialog");
  TFileDialogRequest request;
  request.initialFolder = folder.Path("");
  bool stillOpen = false;
  const TFileDialogAnswer answer = RunAndAct(request, [&](QFileDialog& dialog) {
    // The dialog announces itself in showEvent, and this runs inside exec after the showing, so
    // the target is already set.
    TRecognizedCharTarget* target = RecognizerTarget();
    ASSERT_NE(target, nullptr) << "a shown dialog announces itself";
    // The list type is spelled out because char and int elements together would not deduce one.
    // The letters wait in the collector until Enter, which converts the CP1250 bytes to UTF-8 and
    // sets the name box in one go.
    for (int code : std::initializer_list<int>{'P', 'L', 0xE1 /* a with acute in CP1250 */, 'N', kRecognizedEnter}) target->RecognizedChar(code);
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), "PLáN");
    // Read before the reject below, which hides the dialog.
    stillOpen = dialog.isVisible();
    dialog.reject();
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(answer.accepted);
  // The dialog is a local of RunFileDialog, so its destructor has cleared the target by the time
  // the answer is returned.
  EXPECT_EQ(RecognizerTarget(), nullptr) << "a closed dialog withdraws itself";
}

TEST(QtFileDialog, ChoosesAFolderAndPreviewsTheCurrentFile) {
  testing::TTempFolder folder("kv_qt_file_dialog");
  std::filesystem::create_directory(folder.Path("sub"));
  folder.Write("sub/plan.bmp", "x");
  TFileDialogRequest request;
  request.kind = TFileDialogKind::folder;
  request.initialFolder = folder.Path("");
  TFileDialogAnswer answer = RunAndAct(request, [&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
    // A chosen directory skips the folder and replace checks and goes straight to Qt's own accept.
    TypeAndAccept(dialog, QString::fromStdString(folder.Path("sub")));
  });
  EXPECT_TRUE(answer.accepted);
  EXPECT_EQ(answer.fileName, folder.Path("sub"));

  request.kind = TFileDialogKind::open;
  request.initialFolder = folder.Path("sub");
  // Answers by name alone; the file's content "x" is not read. The six pixels fill 3 by 2 and are
  // opaque red in ARGB order.
  request.preview = [](const std::string& name) -> std::optional<TFileDialogPreviewPicture> {
    if (!name.ends_with("plan.bmp")) return std::nullopt;
    return TFileDialogPreviewPicture{3, 2, std::vector<std::uint32_t>(6, 0xFFFF0000u)};
  };
  answer = RunAndAct(request, [&](QFileDialog& dialog) {
    auto* picture = dialog.findChild<QLabel*>(QStringLiteral("KvFileDialogPreviewPicture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->pixmap().isNull());
    // Emitting the signal stands in for moving the cursor in the list. The connection is direct,
    // so ShowPreview has finished when the next line looks at the label.
    Q_EMIT dialog.currentChanged(QString::fromStdString(folder.Path("sub/plan.bmp")));
    ASSERT_FALSE(picture->pixmap().isNull());
    // Smaller than the 100 by 132 label, so nothing is cut or scaled: min(3, 100) by min(2, 132).
    EXPECT_EQ(picture->pixmap().size(), QSize(3, 2));
    EXPECT_EQ(picture->pixmap().toImage().pixel(2, 1), 0xFFFF0000u);
    Q_EMIT dialog.currentChanged(QString::fromStdString(folder.Path("sub/other.bmp")));
    EXPECT_TRUE(picture->pixmap().isNull()) << "no picture clears the panel";
    dialog.reject();
  });
  EXPECT_FALSE(answer.accepted);
}

// The caller's panel stands in the dialog beside the file list, right of a preview, hears the file
// under the cursor and can close the dialog with a name of its own; both dialog kinds carry one.
TEST(QtFileDialog, CarriesTheCallersSidePanel) {
  testing::TTempFolder folder("kv_qt_file_dialog");
  folder.Write("a.dxf", "x");
  folder.Write("b.dxf", "y");
  TFileDialogRequest request;
  request.kind = TFileDialogKind::open;
  request.initialFolder = folder.Path("");
  request.filter = "AutoCad (*.DXF)|*.DXF";
  // Gives no picture, yet the preview frame is still built, because the dialog tests just whether
  // a handler is set.
  request.preview = [](const std::string&) { return std::nullopt; };
  int made = 0;
  // Called from the dialog's constructor. The panel is made without a parent; the dialog then
  // becomes its parent and deletes it.
  request.sidePanel = [&](QFileDialog& dialog) -> QWidget* {
    ++made;
    auto* panel = new QWidget;
    auto* heard = new QLineEdit(panel);
    heard->setObjectName(QStringLiteral("heard"));
    auto* take = new QPushButton(QStringLiteral("b"), panel);
    take->setObjectName(QStringLiteral("take"));
    QObject::connect(&dialog, &QFileDialog::currentChanged, heard, &QLineEdit::setText);
    QObject::connect(take, &QPushButton::clicked, &dialog, [&dialog, &folder] {
      dialog.selectFile(QString::fromStdString(folder.Path("b.dxf")));
      // Queued, so the click handler returns before accept begins to close the dialog that holds
      // the button.
      QMetaObject::invokeMethod(&dialog, "accept", Qt::QueuedConnection);
    });
    return panel;
  };
  TFileDialogAnswer answer = RunAndAct(request, [&](QFileDialog& dialog) {
    auto* panel = dialog.findChild<QWidget*>(QStringLiteral("KvFileDialogSidePanel"));
    auto* preview = dialog.findChild<QWidget*>(QStringLiteral("KvFileDialogPreview"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(preview, nullptr);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    ASSERT_NE(grid, nullptr);
    int row = 0, column = 0, rows = 0, columns = 0, previewColumn = 0;
    grid->getItemPosition(grid->indexOf(panel), &row, &column, &rows, &columns);
    grid->getItemPosition(grid->indexOf(preview), &row, &previewColumn, &rows, &columns);
    // The constructor adds the preview first and then the panel, each in a new last column: with n
    // columns before, the preview gets column n and the panel n + 1.
    EXPECT_GT(column, previewColumn);
    EXPECT_EQ(column, grid->columnCount() - 1);
    Q_EMIT dialog.currentChanged(QString::fromStdString(folder.Path("a.dxf")));
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("heard"))->text().toStdString(), folder.Path("a.dxf"));
    dialog.findChild<QPushButton*>(QStringLiteral("take"))->click();
  });
  EXPECT_EQ(made, 1);
  ASSERT_TRUE(answer.accepted);
  EXPECT_EQ(answer.fileName, folder.Path("b.dxf"));

  request.kind = TFileDialogKind::save;
  // An empty handler builds no preview frame, so here the panel stands without one.
  request.preview = nullptr;
  answer = RunAndAct(request, [&](QFileDialog& dialog) {
    EXPECT_NE(dialog.findChild<QWidget*>(QStringLiteral("KvFileDialogSidePanel")), nullptr);
    dialog.reject();
  });
  EXPECT_EQ(made, 2) << "made anew at each showing";
  EXPECT_FALSE(answer.accepted);
}

}  // namespace
}  // namespace kv::platform
