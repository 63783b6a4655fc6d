#pragma once
// A drawing in metres with the shipped unit words, a recording message box and the new zone
// dialog answered by a script: what the zone dialogs' tests share.
#include <functional>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "building/zones/new_zone_dialog.h"
#include "building/zones/zone_table_editor.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "platform/text/codepages.h"

namespace kv::testing {

class TZoneEditorFixture {
 public:
  TZoneEditorFixture() {
    Hooks().messageText = [names = ShippedMessageTexts()](int n) {
      const auto it = names.find(n);
      return it != names.end() ? it->second : "{" + std::to_string(n) + "}";
    };
    DrawingSettings().SetLengthUnitSystem(kUnitsMetres);
    SetUnitSymbolsOff(false);
    replacedRunner_ = InstallNewZoneRunner([this](TFrmNeueZone& form) {
      dialogStarts.push_back({form.Name(), form.Base(), form.Top(), form.IsNew() ? "new" : "rename"});
      return answerDialog ? answerDialog(form) : false;
    });
  }
  ~TZoneEditorFixture() { InstallNewZoneRunner(std::move(replacedRunner_)); }

  // Metres in drawing units.
  static float M(double metres) { return static_cast<float>(metres * 1000.0 / kMillimetresPerUnit); }
  // Three zones as the change command fills them, in the order of their layers: EG 0 to 2.5 m,
  // DG 5.2 to 8 m with a ceiling of 0.25 m, OG 2.5 to 5.2 m.
  static void FillThree(TFZoneEdit& e) {
    e.FillZoneRow("EG", 0, M(2.5), 0);
    e.FillZoneRow("DG", M(0.25), M(8), M(5.2));
    e.FillZoneRow("OG", 0, M(5.2), M(2.5));
    e.RemoveLastRow();
    e.SortAndAddTotal();
    e.PrepareShow();
  }
  // The texts of the boxes shown, in UTF-8.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& b : boxes.boxes) texts.push_back(platform::AnsiToUtf8(b.text));
    return texts;
  }

  TDrawingFixture drawing{1};
  FakeMessageBoxes boxes;
  // Each start of the new zone dialog: name, base, top, "new" or "rename".
  std::vector<std::vector<std::string>> dialogStarts;
  std::function<bool(TFrmNeueZone&)> answerDialog;

 private:
  TNewZoneRunner replacedRunner_;
};

}  // namespace kv::testing
