#pragma once
// The options dialog TFOptions ("KAVREL volby", kept above the other windows): the snap option
// for virtual intersections, the display options (bubble help, reference point, snap marker), the
// background colour with the marker's preview and size, and the palette-adjust switch, over
// TOptionsModel. Its place on the screen is kept in Kavrel32.ini [OPTIONS]. When it goes after
// OK it stores the palette switch and applies a changed background colour; after Storno nothing.
#include <QtWidgets/QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/dialogs/options_model.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace kv {

class TFrmColorDlg;
struct TMainWindowOptions;

class TFOptions final : public QDialog {
 public:
  explicit TFOptions(QWidget* owner = nullptr,
                     std::int16_t paletteCapability = TOptionsModel::QueryPaletteCapability());
  ~TFOptions() override;

  // The published properties.
  bool InfoAnzeigen() const;
  void SetInfoAnzeigen(bool on);
  bool ReferencePunktAnzeigen() const;
  void SetReferencePunktAnzeigen(bool on);
  bool FangTypAnzeigen() const;
  void SetFangTypAnzeigen(bool on);
  bool VirtuelleSchnittpunkte() const;
  void SetVirtuelleSchnittpunkte(bool on);
  int FangMarkSize() const { return model_.FangMarkSize(); }
  void SetFangMarkSize(int size);
  std::string SnapMarkColor() const { return model_.SnapMarkColor(); }
  std::uint32_t AktuelleColor() const { return model_.AktuelleColor(); }

  const TOptionsModel& Model() const { return model_; }
  // The colour dialog, made on the first click of "Barva pozadí"; nullptr before.
  TFrmColorDlg* ColourDialog() const { return colourDialog_.get(); }
  // The preview as drawn.
  QLabel* Preview() const { return preview_; }
  // "Barva pozadí": the colour dialog opened on the background colour; a colour chosen becomes it.
  // The dialog stays open whatever the colour dialog's end.
  void ChooseBackground();

 private:
  void DrawPreview();

  TOptionsModel model_;
  QCheckBox* virtualIntersections_;
  QCheckBox* info_;
  QCheckBox* referencePoint_;
  QCheckBox* snapMarker_;
  QCheckBox* paletteAdjust_;
  QPushButton* background_;
  QLabel* preview_;
  QSlider* sizeBar_;
  std::unique_ptr<TFrmColorDlg> colourDialog_;
};

// "Nástroje > Volby": the dialog filled from the main window's options, shown modally, the five
// values taken back on OK; then Esc pushed so that the engine refreshes (also when the dialog
// throws). pushEscape pushes it.
void RunOptionsDialog(QWidget* owner, TMainWindowOptions& options, const std::function<void()>& pushEscape);

}  // namespace kv
