#pragma once
// The change command's text service for its tests: the dialog answers OK unless `confirmed` is
// off, the record then becoming `answer`, and keeps the record each asking showed; texts take the
// values they are given (height, aspect, and the bold weight and italic slant when asked), the
// font's change the name of `fontName`, and each changed text is kept in order.
#include <string>
#include <vector>

#include "commands2d/ports/annotation.h"
#include "foundation/testing/port_fake.h"

namespace kv::testing {

class FakeTextChange final : public TPortFake<TTextChangePort> {
 public:
  bool EditChangeData(TChangeData& data) override {
    shown.push_back(data);
    if (!confirmed) return false;
    data = answer;
    return true;
  }
  void LoadCurrentTextSettings() override { ++loads; }
  bool TakeTextModel(const TEntityRecord& text) override {
    models.push_back(text.txt.Str());
    return true;
  }
  bool ApplyTextChanges(TEntityRecord& text, const TTextChangeValues& v) override {
    applied.push_back(text.txt.Str());
    if (v.changeHeight) text.txtsiz = v.height;
    if (v.changeAspect) text.aspect = v.aspect;
    if (v.changeBold) text.width = v.weight;
    if (v.changeItalic) text.slant = v.slant;
    if (v.changeFont) text.font = TShortString(fontName);
    return true;
  }
  bool confirmed = true;
  TChangeData answer;
  std::vector<TChangeData> shown;
  int loads = 0;
  std::vector<std::string> models;
  std::vector<std::string> applied;
  std::string fontName = "ISO";
};

}  // namespace kv::testing
