#pragma once
// The ground of the parameters menu's tests: a new drawing in the engine harness with the
// parameters, units, password and value-list modes, lengths typed in millimetres.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "commands2d/parameters/parameters_menu.h"
#include "commands2d/parameters/password_mode.h"
#include "commands2d/parameters/unit_modes.h"
#include "commands2d/parameters/value_lists.h"
#include "commands2d/testing/construction_fixture.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/text/length_format.h"

namespace kv::testing {

class TParametersFixture : public TConstructionFixture {
 protected:
  TParametersFixture() { Fresh(); }

  void Fresh() {
    TConstructionFixture::Fresh();
    RegisterParametersMenuMode();
    RegisterUnitModes();
    RegisterPasswordMode();
    RegisterValueListModes();
    DrawingSettings().SetLengthUnitSystem(kUnitsMillimetres);
  }

  static constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
  static constexpr std::int16_t S(int n) { return FunctionKeyCode(10 + n); }

  // The keys given, then the script run.
  void Press(std::initializer_list<std::int16_t> keys) {
    for (std::int16_t k : keys) h().Key(k);
    h().Run();
  }
  void Back(int times = 1) {
    for (int i = 0; i < times; ++i) h().Key(kBackKey);
    h().Run();
  }

  std::string LastInfo() {
    const std::vector<std::string> infos = h().InfoTexts();
    return infos.empty() ? std::string() : infos.back();
  }
  static std::string Shown(int message) { return "{" + std::to_string(message) + "}"; }

  bool KeyOffered(int n) {
    const TBtnState* key = GetKey(n);
    return key && key->set;
  }
  bool KeyOn(int n) {
    const TBtnState* key = GetKey(n);
    return key && key->toggle && key->on;
  }
};

}  // namespace kv::testing
