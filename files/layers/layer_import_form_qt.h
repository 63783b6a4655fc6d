#pragma once
// The layer import and export form TFLyrImport and its name dialog TFInputDlg. The form shows the
// folder's layer files beside the drawing's layers and hands every click, drop and button to its
// model (layer_import_form.h): a file dragged onto the layer list is read, a layer dragged onto the
// file list is written. Each list takes drops from the other list only.
#include <QtWidgets/QDialog>
#include <QtWidgets/QListWidget>
#include <memory>
#include <string>
#include <string_view>

#include "files/layers/layer_import_form.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kv {

// TFInputDlg: a message, the name edit and OK ("OK", disabled until the text is changed to one not
// empty), "Storno" (2) and, when asked, "Přepsat" (6). OK answers 1 for a name other than the one
// offered (case aside), else 5.
class TFInputDlg final : public QDialog {
 public:
  TFInputDlg(QWidget* owner, const QString& caption, const QString& message, bool allowOverwrite, int maxLength,
             const QString& name, const QString& inputLabel);
  QString Name() const;
  QLineEdit* EdInput() const { return edit_; }
  QPushButton* BtnOk() const { return ok_; }
  QPushButton* BtnCancel() const { return cancel_; }
  QPushButton* BtnOvrWrite() const { return overwrite_; }

 private:
  QString offered_;
  QLineEdit* edit_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* overwrite_;
};

// The form's dialogs as the program shows them: TFInputDlg centred over the form (or the screen),
// errors in the program's message box.
class TQtLayerNameAsker final : public TLayerNameAsker {
 public:
  explicit TQtLayerNameAsker(QWidget* owner) : owner_(owner) {}
  int AskLayerName(std::string_view caption, std::string_view message, bool allowOverwrite, int maxLength,
                   std::string& name, std::string_view inputLabel) override;
  void ShowError(std::string_view text) override;

 private:
  QWidget* owner_;
};

// One of the form's two lists: it drags its rows out as its own kind and takes drops of the other
// kind only.
class TLayerDropList final : public QListWidget {
 public:
  TLayerDropList(const char* ownKind, const char* acceptedKind, QWidget* parent);
  // A drop of the accepted kind hands its row here.
  std::function<void(int row)> dropped;
  // A right button press (the layer list switches its rows).
  std::function<void()> rightPressed;
  // The first key pressed in the list.
  std::function<void()> keyPressed;
  // The drag data of a row of this list, as a drag carries it.
  QMimeData* RowData(int row) const;
  // What a drop onto the list does with its data: false for a kind it does not take.
  bool TakeDrop(const QMimeData& data);

 protected:
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString own_, accepted_;
};

class TFLyrImport final : public QDialog {
 public:
  // asker nullptr: the form's own dialogs (TQtLayerNameAsker).
  explicit TFLyrImport(QWidget* owner = nullptr, TLayerNameAsker* asker = nullptr);
  ~TFLyrImport() override;

  TLayerImportForm& Model() { return *model_; }
  QLineEdit* EdDir() const { return folder_; }
  QToolButton* SBSelDir() const { return browse_; }
  TLayerDropList* LBLyrDevice() const { return files_; }
  TLayerDropList* LBLyrDwg() const { return layers_; }
  QGroupBox* GBDwg() const { return layerBox_; }
  QToolButton* SBImport() const { return import_; }
  QToolButton* SBExport() const { return export_; }
  QPushButton* BtnOk() const { return ok_; }
  // The lists shown again from the model.
  void Refill();

 private:
  void FolderLeft();

  std::unique_ptr<TQtLayerNameAsker> ownAsker_;
  std::unique_ptr<TLayerImportForm> model_;
  QLineEdit* folder_;
  QToolButton* browse_;
  TLayerDropList* files_;
  TLayerDropList* layers_;
  QGroupBox* layerBox_;
  QToolButton* import_;
  QToolButton* export_;
  QPushButton* ok_;
};

// What the program installs with InstallLayerImportForm: the form made over the owner, shown
// modally and freed.
std::function<void()> LayerImportFormRunner(QWidget* owner);

}  // namespace kv
