/*
 * Keeps a text style bar and the current text settings in step: the settings are shown as a style,
 * and clicks and edits in the bar go back into them. Events come in through port handlers, which
 * look up the context's one bar. The bar reaches the settings through slots that are filled once
 * it exists, and publishes what to show in a state record shared with the shell. It holds two
 * styles, the one in use and its stored form; a difference between them greys the style box.
 */
#include "annotation/styles/text_style_bar.h"

#include "annotation/styles/font_lists.h"
#include "annotation/styles/text_style_apply.h"
#include "annotation/styles/text_style_openers.h"
#include "annotation/styles/text_value_checks.h"
#include "annotation/text/text_entry.h"
#include "database/drawing/drawing_settings.h"
#include "engine/ports/annotation.h"
#include "database/drawing/drawing_state.h"
#include "foundation/core/context.h"
#include "shell/ports/annotation.h"
#include "shell/text_style_bar_state.h"

namespace kv {
namespace {
namespace text_style_bar {

// 15 degrees: the slant a Windows font's italic stands for, and the one a vector font is given
// when italic comes over from a Windows font.
constexpr double kItalicRadians = 0.2617994;

struct TBarHolder {
  std::unique_ptr<TTextStyleBar> bar;
};
TBarHolder& Holder() { return Ctx().State<TBarHolder>(); }

// For writing only: each call raises the revision, so reading through it would count as a change.
// Readers use TextStyleBarState() directly.
TTextStyleBarState& State() {
  TTextStyleBarState& state = TextStyleBarState();
  ++state.revision;
  return state;
}

bool IsVectorReference(std::string_view reference) { return !reference.empty() && reference[0] == 'S'; }

class TBarHandlers final : public TTextStyleBarPort {
 public:
  void BarShown() override { ShowTextStyleBar(); }
  void BarHidden() override { HideTextStyleBar(); }
  void StyleChosen(std::string_view name) override {
    if (TTextStyleBar* bar = TextStyleBar()) bar->SelectStyle(name);
  }
  void BoldClicked(bool down) override {
    if (TTextStyleBar* bar = TextStyleBar()) bar->SetBoldDown(down);
  }
  void ItalicClicked(bool down) override {
    if (TTextStyleBar* bar = TextStyleBar()) bar->SetItalicDown(down);
  }
  void AlignmentClicked(int alignment) override {
    if (TTextStyleBar* bar = TextStyleBar()) {
      if (bar->slots.SetAlignment) bar->slots.SetAlignment(static_cast<std::int16_t>(alignment));
      bar->Refresh();
    }
  }
  void FaceChosen(std::string_view reference, bool toWindows, bool toVector) override {
    if (TTextStyleBar* bar = TextStyleBar()) bar->SetFace(reference, toWindows, toVector);
  }
  bool HeightEdited(std::string& text, int& caret) override {
    // The filter works on a copy of text and caret, so both are copied back; the result tells
    // whether it beeped.
    TEditField edit{text, caret};
    platform::THeadlessBeep beep;
    FilterHeightEdit(edit, beep);
    text = edit.text;
    caret = edit.caret;
    return beep.beeps > 0;
  }
  void HeightLeft(std::string_view text) override {
    if (TTextStyleBar* bar = TextStyleBar()) bar->SetHeight(text);
  }
  void DockChanged(std::string_view heightText) override {
    TTextStyleBar* bar = TextStyleBar();
    if (!bar) return;
    // Refilling puts the face choice back to the first entry, so the set-up at the end must follow
    // to select the real one. The height typed so far is stored before that, or the set-up would
    // show the old value again; text that is no height is dropped.
    bar->RefillFonts();
    float height = 0;
    if (ParseTextHeight(heightText, height)) DrawingSettings().SetReal(settings_at::kTextHeight, height);
    SetUpTextStyleBar(CurrentTextSettings());
  }
  void ExpandToDialog() override {
    // The bar is hidden while the dialog edits the same settings, and shows their result after.
    HideTextStyleBar();
    EditTextSettingsDialog(kStyleTargetTexts);
    ShowTextStyleBar();
  }
};

}  // namespace text_style_bar
}  // namespace

using namespace text_style_bar;

TTextStyleBar::TTextStyleBar(std::string styleFile, std::vector<TFontChoiceItem> faces)
    : styleFile_(std::move(styleFile)), givenFaces_(std::move(faces)) {
  names_ = ListTextStyles(styleFile_);
  TTextStyleBarState& state = State();
  state.styleNames = names_;
  saved_.StyleFile = styleFile_;
  saved_.Load(kStandardStyleName);
  current_.StyleFile = styleFile_;
  RefillFonts();
}

void TTextStyleBar::RefillFonts() {
  TTextStyleBarState& state = State();
  state.faces = givenFaces_.empty() ? ChooserFontItems() : givenFaces_;
  state.faceIndex = state.faces.empty() ? -1 : 0;
}

// Overwrites only what the bar has controls for: name, face, height, bold and italic. The face
// becomes a font reference, the kind's letter followed by the name, as in SIso. An index outside
// the list gives the letter for kind -1 and no name.
void TTextStyleBar::ReadControls(TStyleData& style) const {
  const TTextStyleBarState& state = TextStyleBarState();
  style.Name = currentName_;
  const bool chosen = state.faceIndex >= 0 && state.faceIndex < static_cast<int>(state.faces.size());
  style.Face = std::string(1, FontKindLetter(chosen ? state.faces[state.faceIndex].kind : -1)) +
               (chosen ? state.faces[state.faceIndex].name : std::string());
  style.Height = state.heightText;
  style.Bold = state.bold;
  style.Italic = state.italic;
}

void TTextStyleBar::ShowControls(const TStyleData& style) {
  TTextStyleBarState& state = State();
  currentName_ = style.SectionExists(style.Name) ? style.Name : std::string(kStandardStyleName);
  state.styleName = currentName_;
  bool inexact = false;
  const int found = FindFaceInCombo(style.Face, state.faces, inexact);
  state.faceIndex = found >= 0 && !inexact ? found : (state.faces.empty() ? -1 : 0);
  state.heightText = style.Height;
  state.bold = style.Bold;
  state.italic = style.Italic;
}

// While updating_ is set, SelectStyle, SetFace and SetHeight return at once, so filling the
// controls cannot write back into the settings through them.
void TTextStyleBar::ShowSettings(const TStyleData& style) {
  updating_ = true;
  ShowControls(style);
  current_.Assign(style);
  Refresh();
  updating_ = false;
}

// Loads the stored style only when the name has changed, then greys the style box if the style in
// use differs from it. Alignments other than 1 and 2 show as 0.
void TTextStyleBar::Refresh() {
  if (saved_.Name != current_.Name) saved_.Load(current_.Name);
  TTextStyleBarState& state = State();
  state.styleBoxGrey = !current_.SameAs(saved_, kStyleCallerTexts);
  state.bold = current_.Bold;
  state.italic = current_.Italic;
  const std::int16_t alignment = slots.GetAlignment ? slots.GetAlignment() : 0;
  state.alignment = alignment == 1 || alignment == 2 ? alignment : 0;
}

void TTextStyleBar::SelectStyle(std::string_view name) {
  if (updating_ || name.empty()) return;
  current_.Load(name);
  ShowControls(current_);
  saved_.Load(current_.Name);
  if (slots.ApplyStyle) slots.ApplyStyle(current_);
  Refresh();
}

void TTextStyleBar::SetBoldDown(bool down) {
  current_.Bold = down;
  if (slots.SetBold) slots.SetBold(down);
  Refresh();
}

void TTextStyleBar::SetItalicDown(bool down) {
  current_.Italic = down;
  if (slots.SetItalic) slots.SetItalic(down);
  Refresh();
}

// The new face is applied before the adjustment, which reads bold and italic back through the
// slots and applies the style again only if it changed the width or slant.
void TTextStyleBar::SetFace(std::string_view fontReference, bool toWindows, bool toVector) {
  if (updating_) return;
  current_.Face = std::string(fontReference);
  if (slots.ApplyStyle) slots.ApplyStyle(current_);
  AdjustForFontKindChange(toWindows, toVector);
  Refresh();
}

// A bold text that moves to a vector font gets stroke width 3, and one that moves to a Windows
// font gets 1. An italic one gets 15 degrees (about 16.67 in gon) or 0. toWindows wins when both
// flags are set.
void TTextStyleBar::AdjustForFontKindChange(bool toWindows, bool toVector) {
  const bool bold = slots.IsBold && slots.IsBold();
  const bool italic = slots.IsItalic && slots.IsItalic();
  bool changed = false;
  if (toWindows) {
    if (bold) current_.Width = "1", changed = true;
    if (italic) current_.ItalicAngle = "0.0", changed = true;
  } else if (toVector) {
    if (bold) current_.Width = "3", changed = true;
    // The style holds its slant in the drawing's angle unit: 15 degrees written in that unit, not
    // the number 15 (which would be 15 radians or 13.5 degrees in gon).
    if (italic) current_.ItalicAngle = AngleTextFromRadians("0.2617994"), changed = true;
  }
  if (changed && slots.ApplyStyle) slots.ApplyStyle(current_);
}

// Text that fails the check leaves the previous height in current_, which is then applied and
// written back into the box.
void TTextStyleBar::SetHeight(std::string_view text) {
  if (updating_) return;
  std::string message;
  if (CheckTextHeight(text, message)) current_.Height = std::string(text);
  if (slots.ApplyStyle) slots.ApplyStyle(current_);
  State().heightText = current_.Height;
  Refresh();
}

void TTextStyleBar::SetLocked(bool locked) {
  locked_ = locked;
  State().locked = locked;
}

bool TTextStyleBar::ValidateHeight() {
  std::string message;
  const bool valid = CheckTextHeight(TextStyleBarState().heightText, message);
  if (!valid) State().heightText = current_.Height;
  return valid;
}

TTextStyleBar* TextStyleBar() { return Holder().bar.get(); }

// Does nothing when a bar exists, so faces passed then are ignored. The bar must be in the holder
// before the set-up, which looks it up there.
void ShowTextStyleBar(std::vector<TFontChoiceItem> faces) {
  if (Holder().bar) return;
  Holder().bar = std::make_unique<TTextStyleBar>(LoadTextStyleFile(false, true), std::move(faces));
  State().shown = true;
  ConnectTextStyleBar(true);
  SetUpTextStyleBar(CurrentTextSettings());
}

void HideTextStyleBar() {
  if (!Holder().bar) return;
  // Stored while the bar still exists, since StoreTextStyleBar reads its controls and returns at
  // once without one.
  StoreTextStyleBar(CurrentTextSettings());
  ConnectTextStyleBar(false);
  Holder().bar.reset();
  TTextStyleBarState& state = State();
  state.shown = false;
  state.locked = false;
}

// The slots fetch the current settings on each call and do not keep the reference passed in, which
// only fills the style shown here. They are set before ShowSettings, whose Refresh reads the
// alignment through them.
void SetUpTextStyleBar(const TTextSettings& settings) {
  TTextStyleBar* bar = TextStyleBar();
  if (!bar) return;
  TStyleData style;
  style.StyleFile = bar->StyleFile();
  StyleFromTextSettings(style, settings, nullptr);
  TTextStyleBarSlots& s = bar->slots;
  s.IsBold = [] { return CurrentTextSettings().Bold; };
  s.IsItalic = [] { return CurrentTextSettings().Italic; };
  s.GetAlignment = [] { return DrawingSettings().Short(settings_at::kTextAlignment); };
  s.GetFontName = [] { return CurrentTextSettings().FontName.Str(); };
  // A vector font is bold by its stroke width in the drawing, any other by the LOGFONT weight.
  // With BoldWidth 5, down writes 5 and up writes 1, and BoldWidth itself stays for the next time.
  s.SetBold = [](bool down) {
    TTextSettings& t = CurrentTextSettings();
    t.Bold = down;
    if (!IsVectorReference(t.FontName.View()))
      t.LogFont.weight = down ? 700 : 400;
    else
      DrawingSettings().SetShort(settings_at::kTextWidth, down ? t.BoldWidth : std::int16_t{1});
  };
  s.SetItalic = [](bool down) {
    TTextSettings& t = CurrentTextSettings();
    t.Italic = down;
    if (!IsVectorReference(t.FontName.View())) {
      t.LogFont.italic = down ? 1 : 0;
      DrawingSettings().SetReal(settings_at::kTextSlant, down ? static_cast<float>(kItalicRadians) : 0.0f);
    } else {
      DrawingSettings().SetReal(settings_at::kTextSlant, down ? t.ItalicAngle : 0.0f);
    }
  };
  s.SetAlignment = [](std::int16_t alignment) { DrawingSettings().SetShort(settings_at::kTextAlignment, alignment); };
  s.ApplyStyle = [](const TStyleData& style) { ApplyStyleToTextSettings(style, CurrentTextSettings()); };
  bar->ShowSettings(style);
}

// The style is filled from the settings first, so values without a control, such as aspect and
// line spacing, are written back from the settings and not from a blank style.
void StoreTextStyleBar(TTextSettings& settings) {
  TTextStyleBar* bar = TextStyleBar();
  if (!bar) return;
  TStyleData style;
  style.StyleFile = bar->StyleFile();
  StyleFromTextSettings(style, settings, nullptr);
  bar->ReadControls(style);
  ApplyStyleToTextSettings(style, settings);
}

void InstallTextStyleBar() {
  // Static because the port is installed by address and must outlive this function.
  static TBarHandlers handlers;
  InstallTextStyleBarPort(&handlers);
}

}  // namespace kv
