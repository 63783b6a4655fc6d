#include "shell/dialogs/colour_dialog_qt.h"

#include <QtWidgets/QColorDialog>

#include "foundation/files/paths.h"
#include "platform/files/ini_file.h"
#include "shell/dialogs/custom_colours.h"

namespace kv {

TFrmColorDlg::TFrmColorDlg(QWidget* owner, std::string iniFileName)
    : owner_(owner),
      iniFileName_(iniFileName.empty() ? IniFileName() : std::move(iniFileName)),
      section_(kColourDialogSection),
      ident_(kCustomColourCountKey) {
  LoadCustomColours();
}

TFrmColorDlg::~TFrmColorDlg() { SaveCustomColours(); }

void TFrmColorDlg::LoadCustomColours() {
  platform::TIniFile ini;
  stored_.clear();
  // An INI file that cannot be read gives no stored colours, as a missing section does.
  if (!ini.Load(iniFileName_)) return;
  stored_ = kv::LoadCustomColours(ini, section_, ident_);
}

void TFrmColorDlg::SaveCustomColours() {
  platform::TIniFile ini;
  if (!ini.Load(iniFileName_)) return;
  kv::SaveCustomColours(ini, section_, ident_, stored_);
  ini.Save();
}

bool TFrmColorDlg::Execute() {
  // A line that does not read leaves its slot white: the dialog opens all the same, as the
  // platform's dialog did when it was tried again without the custom colours.
  const std::array<TRgb, kCustomColourCount> slots = CustomColourSlots(stored_);
  for (int i = 0; i < kCustomColourCount; ++i)
    QColorDialog::setCustomColor(i, QColor(slots[i].red, slots[i].green, slots[i].blue));
  QColorDialog dialog(ActColor, owner_);
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  dialog_ = &dialog;
  const bool chosen = dialog.exec() == QDialog::Accepted;
  dialog_ = nullptr;
  if (chosen) ActColor = dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor();
  std::array<TRgb, kCustomColourCount> back{};
  for (int i = 0; i < kCustomColourCount; ++i) {
    const QColor c = QColorDialog::customColor(i);
    back[i] = {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue())};
  }
  stored_ = CustomColourLines(back);
  return chosen;
}

}  // namespace kv
