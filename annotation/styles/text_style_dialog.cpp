/*
 * Keeps the text style dialog's state and rules without any widgets. Events change the controls in
 * c_ and the edited style in edit_, then RefreshControls compares edit_ with saved_, its twin from
 * the style file, and works out which controls are enabled and visible. ShowControls copies a
 * style into the controls and ReadControls copies them back, with currentName_ carrying the name.
 * Open must run its steps in order, since loading a style file resets the offered weight and
 * slant. Boxes, focus and repainting go through view_, which may be null.
 */
#include "annotation/styles/text_style_dialog.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "annotation/styles/font_lists.h"
#include "engine/ports/shell.h"
#include "foundation/core/context.h"
#include "foundation/text/number_text.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/dialogs/message_box.h"
#include "platform/text/string_table.h"

namespace kv {
namespace {
namespace text_style_dialog {

// Both ends are included: Bits(9, 12) sets bits 9, 10, 11 and 12, which is 0x1E00. A range with
// from above to gives 0.
constexpr std::uint32_t Bits(int from, int to) {
  std::uint32_t mask = 0;
  for (int bit = from; bit <= to; ++bit) mask |= 1u << bit;
  return mask;
}
constexpr std::uint32_t Bit(int bit) { return 1u << bit; }

// Without the form there is nobody to confirm: every opening is cancelled.
class TCancelledDialog final : public TTextStyleDialogView {
 public:
  bool RunTextStyleDialog(const TTextStyleDialogInput&, TTextStyleDialogOutput&) override { return false; }
};

struct TTextStyleDialogState {
  // Not owned: whoever installs a view keeps it alive until it is replaced.
  TTextStyleDialogView* view = nullptr;
};
TTextStyleDialogState& DialogState() { return Ctx().State<TTextStyleDialogState>(); }

std::string Resource(int id) { return std::string(platform::ResourceString(id)); }

// The first character of a face is its kind letter; an empty face counts as not vector.
bool IsVectorFace(std::string_view face) { return !face.empty() && face[0] == 'S'; }

// Strips spaces and tabs at both ends only, so a text of nothing but blanks becomes empty.
std::string StyleTrimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// Number of fixed line distance steps; valid indexes run from 0 to 4.
constexpr int kLineSteps = 5;

}  // namespace text_style_dialog
}  // namespace

using namespace text_style_dialog;

// The macro language and unknown callers reach the default case and get empty masks, with nothing
// hidden or disabled.
TStyleControlMasks InitialControlMasks(std::int16_t caller) {
  TStyleControlMasks masks;
  const std::uint32_t lineSpacing = Bits(kStyleBitLineDistFixed, kStyleBitLineDistance);
  switch (caller) {
    case kStyleCallerTexts:
      // The two ranges leave out bit 26, so the line distance label stays visible for this caller.
      masks.hidden = Bits(kStyleBitChangeFontname, kStyleBitChangeAspect) | Bits(kStyleBitChangeHint, kStyleBitBevel2);
      break;
    case kStyleCallerChange:
    case kStyleCallerChangeToo:
      // The change boxes, bits 21 to 25, are left out here because these callers work through
      // them.
      masks.hidden = Bit(kStyleBitByPlotScale) | lineSpacing | Bits(kStyleBitSave, kStyleBitDelete) |
                     Bit(kStyleBitHelp) | Bit(kStyleBitLineDistLabel);
      break;
    case kStyleCallerDimensions:
      // One range from 21 to 29 hides the change boxes, the hint and the bevels, and the line
      // distance label with them.
      masks.hidden = Bits(kStyleBitChangeFontname, kStyleBitBevel2);
      masks.disabled = Bit(kStyleBitByPlotScale);
      break;
    case kStyleCallerWallDimensions:
      masks.hidden = Bits(kStyleBitChangeFontname, kStyleBitBevel2);
      masks.disabled = Bit(kStyleBitByPlotScale) | lineSpacing;
      break;
    case kStyleCallerRoomLabels:
      masks.hidden = Bits(kStyleBitChangeFontname, kStyleBitBevel2);
      masks.disabled = Bit(kStyleBitByPlotScale) | Bit(kStyleBitBold) | Bit(kStyleBitWidth);
      break;
    default:
      break;
  }
  return masks;
}

void TTextStyleDialogInput::SetBoldItalicDefault(std::int16_t weight, double slant) {
  if (weight > 1) lastWeight = std::to_string(weight);
  // The weight has already been taken at this point; only the slant is skipped when it is infinite
  // or not a number.
  if (!std::isfinite(slant)) return;
  char buf[32];
  // to_chars ignores the locale, so the decimal sign is a point. Nine significant digits with sign
  // and exponent need about 16 characters, so the buffer cannot run out.
  const auto r = std::to_chars(buf, buf + sizeof buf, slant, std::chars_format::general, 9);
  const std::string text = AngleTextFromRadians(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  double shown = 0;
  // The slant is offered as the drawing's angle unit shows it, and only when it reads back as a
  // slant at all.
  if (!text.empty() && !ParseDouble(text, shown) && shown > 1e-6) lastSlant = text;
}

// The previous view is handed back so that a caller can put it in again later.
TTextStyleDialogView* InstallTextStyleDialogView(TTextStyleDialogView* view) {
  TTextStyleDialogView* previous = DialogState().view;
  DialogState().view = view;
  return previous;
}

TTextStyleDialogView& TextStyleDialogView() {
  // Holds no state, so one shared object can stand in whenever no view is installed, and the
  // returned reference is valid in both cases.
  static TCancelledDialog cancelled;
  TTextStyleDialogView* view = DialogState().view;
  return view ? *view : cancelled;
}

}  // namespace kv

namespace kv {

TTextStyleDialog::TTextStyleDialog(std::vector<TFontChoiceItem> faces) {
  if (faces.empty())
    faces = ChooserFontItems();
  c_.faces = std::move(faces);
  // -1 stands for no face at all; ReadControls copes with it.
  c_.faceIndex = c_.faces.empty() ? -1 : 0;
  c_.italicAngle = "0";
  // edit_ and saved_ are both still default here, so their names agree and the refresh loads
  // nothing from a file.
  RefreshControls(false);
}

void TTextStyleDialog::Open(const TTextStyleDialogInput& input) {
  // Comes first because each refresh below compares and enables by caller_.
  SetCaller(input.caller);
  InitialControlStateSettings(input.caller);
  // The macro language brings its own masks; the other callers' are the table's.
  if (input.caller == kStyleCallerMacro) masks_ = input.masks;
  // Puts the offered weight and slant back to "4" and "0", so the caller's offer has to follow it.
  SetStyleFile(input.styleFile);
  SetBoldItalicDefault(input.lastWeight, input.lastSlant);
  TStyleData shown = input.shownStyle;
  shown.StyleFile = styleFileName_;
  // Comes last, over the STANDARD style that SetStyleFile has just selected, so the caller's
  // values are what the user sees.
  ShowStyle(shown);
}

void TTextStyleDialog::Close(TTextStyleDialogOutput& output) {
  output.styleFile = styleFileName_;
  // Reads the controls, not edit_, so a value that so far stands only in a field is included.
  // ReadControls leaves StyleFile alone, which is why it is set separately.
  GetEditedStyle(output.editedStyle);
  output.editedStyle.StyleFile = styleFileName_;
  output.changes = c_.changes;
}

void TTextStyleDialog::InitialControlStateSettings(std::int16_t caller) {
  masks_ = InitialControlMasks(caller);
  RefreshControls(false);
}

// Drops unsaved edits: the new file opens with STANDARD selected.
void TTextStyleDialog::SetStyleFile(std::string_view path) {
  c_.styleFile = std::string(path);
  styleFileName_ = c_.styleFile;
  LoadStyleFileIntoDialog();
}

void TTextStyleDialog::LoadStyleFileIntoDialog() {
  currentName_ = kStandardStyleName;
  names_ = ListTextStyles(styleFileName_);
  c_.styleItems = names_;
  SelectNameInBox();
  // StyleFile has to be set before Load, for the saved twin and for the edited style alike.
  saved_.StyleFile = styleFileName_;
  saved_.Load(kStandardStyleName);
  edit_.StyleFile = styleFileName_;
  lastWeight_ = "4";
  lastSlant_ = "0";
  SelectStyle(currentName_);
}

// Texts that do not read as a weight above 1 or a slant above zero leave the earlier offer in
// place.
void TTextStyleDialog::SetBoldItalicDefault(std::string_view weight, std::string_view slant) {
  RememberWeight(weight);
  RememberSlant(slant);
}

void TTextStyleDialog::SelectStyle(const std::string& name) {
  if (name.empty()) return;
  edit_.Load(name);
  ShowControls(edit_);
  // Uses edit_.Name, not name: callers pass currentName_ by reference, and ShowControls has just
  // assigned to it.
  saved_.Load(edit_.Name);
  RefreshControls(true);
}

// Compares names exactly, unlike IndexOfName. When the file lacks the name, the index stays -1 and
// the text alone shows it.
void TTextStyleDialog::SelectNameInBox() {
  c_.styleText = currentName_;
  c_.styleIndex = -1;
  for (std::size_t i = 0; i < c_.styleItems.size(); ++i)
    if (c_.styleItems[i] == currentName_) c_.styleIndex = static_cast<int>(i);
}

// Fills only the controls and currentName_. edit_ stays as it was, so a caller that shows another
// style has to read the controls back, as ShowStyle does.
void TTextStyleDialog::ShowControls(const TStyleData& style) {
  currentName_ = style.Name;
  SelectNameInBox();
  bool inexact = false;
  c_.faceIndex = FindFaceInCombo(style.Face, c_.faces, inexact);
  c_.height = style.Height;
  c_.width = style.Width;
  c_.italicAngle = style.ItalicAngle;
  c_.aspect = style.Aspect;
  c_.lineDistance = style.LineDistance;
  c_.byPlotScale = style.ByPlotScale;
  c_.bold = style.Bold;
  c_.italic = style.Italic;
  c_.lineDistFixed = style.LineDistFixed;
  // A step outside 0 to 4 is pulled to the nearest end: 7 shows as 4.
  c_.lineDistIndex = std::clamp<int>(style.LineDistFix, 0, kLineSteps - 1);
}

// The name comes from currentName_, not from the box's text, so code that wants another name must
// set it after this call.
void TTextStyleDialog::ReadControls(TStyleData& style) {
  style.Name = currentName_;
  const bool chosen = c_.faceIndex >= 0 && c_.faceIndex < static_cast<int>(c_.faces.size());
  // A face is stored as its kind letter followed by its name, the form that IsVectorFace reads.
  // With no face chosen, kind -1 and an empty name are used.
  style.Face = std::string(1, FontKindLetter(chosen ? c_.faces[c_.faceIndex].kind : -1)) +
               (chosen ? c_.faces[c_.faceIndex].name : std::string());
  style.Height = c_.height;
  style.Width = c_.width;
  style.ItalicAngle = c_.italicAngle;
  style.Aspect = c_.aspect;
  style.LineDistance = c_.lineDistance;
  style.ByPlotScale = c_.byPlotScale;
  style.Bold = c_.bold;
  style.Italic = c_.italic;
  style.LineDistFixed = c_.lineDistFixed;
  style.LineDistFix = c_.lineDistIndex;
}

// The style reaches edit_ by way of the controls, so edit_ holds the face as the chooser has it
// and the line step as clamped. The refresh then compares it with the saved style of the same
// name.
void TTextStyleDialog::ShowStyle(const TStyleData& style) {
  ShowControls(style);
  currentName_ = style.Name;
  ReadControls(edit_);
  SelectNameInBox();
  RefreshControls(true);
}

void TTextStyleDialog::RefreshControls(bool invalidatePreview) {
  // Keeps the twin on the same name as the edited style; otherwise the grey box would compare two
  // different styles.
  if (saved_.Name != edit_.Name) saved_.Load(edit_.Name);
  c_.styleBoxGrey = !edit_.SameAs(saved_, caller_);
  const bool vector = IsVectorFace(edit_.Face);
  // Bits 0 to 29, one for each control, all enabled until a rule below clears one.
  std::uint32_t enabled = 0x3FFFFFFFu;
  auto set = [&enabled](int bit, bool on) { enabled = on ? enabled | (1u << bit) : enabled & ~(1u << bit); };
  if (caller_ == kStyleCallerChange || caller_ == kStyleCallerChangeToo) {
    // The change commands change only what is ticked: a value control waits for its box.
    set(kStyleBitFaceName, c_.changes.fontName);
    set(kStyleBitHeight, c_.changes.height);
    set(kStyleBitBold, c_.changes.weight);
    set(kStyleBitItalic, c_.changes.slant);
    set(kStyleBitWidth, vector && c_.bold && c_.changes.weight);
    set(kStyleBitItalicAngle, vector && c_.italic && c_.changes.slant);
    set(kStyleBitAspect, c_.changes.aspect);
  } else {
    set(kStyleBitWidth, vector && c_.bold);
    set(kStyleBitItalicAngle, vector && c_.italic);
  }
  // The edited style decides here, so a handler must write LineDistFixed into edit_ before
  // refreshing or its change is undone. The step list and the free distance field are enabled in
  // turn, never together.
  c_.lineDistFixed = edit_.LineDistFixed;
  set(kStyleBitLineDistCombo, c_.lineDistFixed);
  set(kStyleBitLineDistance, !c_.lineDistFixed);
  // The caller's mask can only take controls away, and only up to bit 20; the change boxes above
  // it stay enabled whatever the mask holds.
  c_.enabled = enabled & ~(masks_.disabled & Bits(0, kStyleBitHelp));
  c_.visible = 0x3FFFFFFFu & ~masks_.hidden;
  if (invalidatePreview && view_) view_->RepaintPreview();
}

// Loads the style from the file, so unsaved edits of the one shown before are lost.
void TTextStyleDialog::ChooseStyle(int index) {
  if (index < 0 || index >= static_cast<int>(c_.styleItems.size())) return;
  currentName_ = c_.styleItems[index];
  SelectStyle(currentName_);
}

void TTextStyleDialog::ChooseFace(int index) {
  if (index < 0 || index >= static_cast<int>(c_.faces.size())) return;
  // Has to be read before ReadControls replaces edit_.Face with the new face.
  const bool wasVector = IsVectorFace(edit_.Face);
  const bool isVector = c_.faces[index].kind == kFontKindVector;
  c_.faceIndex = index;
  ReadControls(edit_);
  AdjustForFontKindChange(edit_, wasVector && !isVector, !wasVector && isVector);
  RefreshControls(true);
}

// Acts only when the kind really changes, and only on values whose bold or italic is on. A bold
// vector width of "5" is remembered and shown as "1" for a Windows face; switching back to a
// vector face shows "5" again. Only the controls change here; edit_ follows at the next
// ReadControls.
void TTextStyleDialog::AdjustForFontKindChange(const TStyleData& style, bool toWindows, bool toVector) {
  if (toWindows) {
    if (c_.bold) {
      RememberWeight(style.Width);
      c_.width = "1";
    }
    if (c_.italic) {
      RememberSlant(style.ItalicAngle);
      c_.italicAngle = "0";
    }
  } else if (toVector) {
    if (c_.bold) c_.width = lastWeight_;
    if (c_.italic) c_.italicAngle = lastSlant_;
  }
}

// Parses without the surrounding blanks but keeps the text as typed. ParseInteger answers 0 on
// success; unreadable text and weights of 1 or less change nothing, so the "1" shown for a Windows
// face never replaces a real stroke width.
void TTextStyleDialog::RememberWeight(std::string_view text) {
  std::int32_t weight = 0;
  if (ParseInteger(StyleTrimmed(text), weight) == 0 && weight > 1) lastWeight_ = std::string(text);
}

// ParseDouble answers true on failure. The small threshold keeps "0" or "0.0" from replacing a
// real slant.
void TTextStyleDialog::RememberSlant(std::string_view text) {
  double slant = 0;
  if (!ParseDouble(StyleTrimmed(text), slant) && slant > 1e-6) lastSlant_ = std::string(text);
}

void TTextStyleDialog::ClickBold(bool down) {
  // The field's state from before the click decides: the refresh comes last.
  const bool widthEnabled = c_.Enabled(kStyleBitWidth);
  c_.bold = down;
  edit_.Bold = down;
  if (down) {
    if (widthEnabled) c_.width = lastWeight_;
  } else {
    // Remembers the width before the field may turn to "1". A vector face goes on showing its own
    // width after release, now in a disabled field.
    RememberWeight(edit_.Width);
    c_.width = IsVectorFace(edit_.Face) ? edit_.Width : "1";
  }
  RefreshControls(true);
}

void TTextStyleDialog::ClickItalic(bool down) {
  const bool angleEnabled = c_.Enabled(kStyleBitItalicAngle);
  c_.italic = down;
  edit_.Italic = down;
  if (down) {
    if (angleEnabled) c_.italicAngle = lastSlant_;
  } else {
    // As with bold: the slant is remembered first, then a vector face keeps showing it and any
    // other face shows "0".
    RememberSlant(edit_.ItalicAngle);
    c_.italicAngle = IsVectorFace(edit_.Face) ? edit_.ItalicAngle : "0";
  }
  RefreshControls(true);
}

void TTextStyleDialog::ClickByPlotScale(bool down) {
  c_.byPlotScale = down;
  edit_.ByPlotScale = down;
  RefreshControls(false);
}

void TTextStyleDialog::ClickLineDistFixed(bool fixed) {
  c_.lineDistFixed = fixed;
  // Without this line the refresh would set the control back from the edited style.
  edit_.LineDistFixed = fixed;
  RefreshControls(true);
}

// Reads the controls twice on purpose: first so that LineFactorText works on a style with the new
// step, then to bring the resulting distance text into edit_.
void TTextStyleDialog::ChooseLineDist(int index) {
  if (index < 0 || index >= kLineSteps) return;
  c_.lineDistIndex = index;
  ReadControls(edit_);
  c_.lineDistance = edit_.LineFactorText();
  ReadControls(edit_);
  RefreshControls(true);
}

// The ticks live in c_.changes, where RefreshControls uses them to enable the value controls and
// Close hands them to the caller. Other bits are ignored without a refresh.
void TTextStyleDialog::ClickChange(int bit, bool down) {
  switch (bit) {
    case kStyleBitChangeFontname: c_.changes.fontName = down; break;
    case kStyleBitChangeHeight: c_.changes.height = down; break;
    case kStyleBitChangeWeight: c_.changes.weight = down; break;
    case kStyleBitChangeSlant: c_.changes.slant = down; break;
    case kStyleBitChangeAspect: c_.changes.aspect = down; break;
    default: return;
  }
  RefreshControls(false);
}

// Points straight into c_, so writing through it changes what the form shows. Bits that are not
// value fields give nullptr, which callers must check.
std::string* TTextStyleDialog::Field(int bit) {
  switch (bit) {
    case kStyleBitHeight: return &c_.height;
    case kStyleBitWidth: return &c_.width;
    case kStyleBitItalicAngle: return &c_.italicAngle;
    case kStyleBitAspect: return &c_.aspect;
    case kStyleBitLineDistance: return &c_.lineDistance;
    default: return nullptr;
  }
}

// edit is both input and output: the filter corrects its text, which then becomes the field's.
// edit_ and the grey box wait until the field is left.
bool TTextStyleDialog::EditField(int bit, TEditField& edit) {
  std::string* field = Field(bit);
  if (!field) return false;
  // Counts the filter's beeps, one way to learn that a character was refused without making a
  // sound here.
  platform::THeadlessBeep beep;
  if (bit == kStyleBitHeight)
    FilterHeightEdit(edit, beep);
  else if (bit == kStyleBitWidth)
    FilterWeightEdit(edit, beep);
  else
    FilterNumberEdit(edit, beep);
  *field = edit.text;
  return beep.beeps > 0;
}

void TTextStyleDialog::SetFieldText(int bit, std::string_view text) {
  if (std::string* field = Field(bit)) *field = std::string(text);
}

void TTextStyleDialog::EnterField(int bit) {
  // There is one remembered text for all fields, so EscapeField is right only for the field
  // entered last.
  if (const std::string* field = Field(bit)) fieldTextOnEnter_ = *field;
}

void TTextStyleDialog::EscapeField(int bit) {
  if (std::string* field = Field(bit)) *field = fieldTextOnEnter_;
}

bool TTextStyleDialog::LeaveField(int bit, bool toCancel) {
  std::string* field = Field(bit);
  if (!field) return true;
  // On the way to Cancel the check is skipped, so a bad value cannot hold the user in the dialog.
  if (!toCancel) {
    std::string message;
    bool accepted = true;
    int caption = 0;
    switch (bit) {
      // The comma runs the check first and then picks the caption, so both are set before the
      // break.
      case kStyleBitHeight: accepted = CheckTextHeight(*field, message), caption = kStyleHeightCaptionText; break;
      case kStyleBitLineDistance:
        accepted = CheckLineDistance(*field, message), caption = kStyleLineDistCaptionText;
        break;
      case kStyleBitWidth: accepted = CheckTextWeight(*field, message), caption = kStyleWeightCaptionText; break;
      case kStyleBitItalicAngle: accepted = CheckSlantAngle(*field, message), caption = kStyleSlantCaptionText; break;
      default: accepted = CheckAspect(*field, message), caption = kStyleAspectCaptionText; break;
    }
    if (!accepted) {
      Box(message, caption, platform::kMbOk);
      if (view_) view_->FocusStyleField(bit);
      // Returns before ReadControls, so the refused text stays in the field but does not reach
      // edit_ here.
      return false;
    }
  }
  ReadControls(edit_);
  // A new height alone does not repaint the preview.
  RefreshControls(bit != kStyleBitHeight);
  return true;
}

int TTextStyleDialog::Box(std::string_view text, int caption, unsigned style) {
  // Without a form nobody answers: what would have been asked is declined.
  return view_ ? view_->ShowStyleBox(text, Resource(caption), style) : platform::kIdCancel;
}

// Ignores case, so "plan" finds "PLAN"; -1 when the file has no such name.
int TTextStyleDialog::IndexOfName(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (platform::CompareCaseFree(names_[i], name) == 0) return static_cast<int>(i);
  return -1;
}

// Positions found earlier are out of date after this, and the box's index too, so callers run
// SelectNameInBox afterwards.
void TTextStyleDialog::SortNames() {
  std::stable_sort(names_.begin(), names_.end(),
                   [](const std::string& a, const std::string& b) { return platform::CompareCaseFree(a, b) < 0; });
  c_.styleItems = names_;
}

// Changes edit_ without a refresh. The reference is to edit_ itself, so later events alter what it
// shows.
const TStyleData& TTextStyleDialog::StyleForPreview() {
  ReadControls(edit_);
  return edit_;
}

void TTextStyleDialog::Save() {
  ReadControls(edit_);
  edit_.Save();
  // Reads the style back from the file, so the comparison is with what was stored and not with a
  // copy of the controls.
  saved_.Load(edit_.Name);
  RefreshControls(false);
}

void TTextStyleDialog::SaveAs() {
  if (!view_) return;
  std::string name;
  if (!view_->AskStyleName(Resource(kStyleSaveAsText), Resource(kStyleNewNamePromptText), name)) return;
  // The form speaks ANSI while style names are kept in OEM, so the name is converted here and back
  // again for the box.
  name = platform::AnsiToOem(name);
  if (StyleTrimmed(name).empty()) return;
  if (IndexOfName(name) >= 0 &&
      Box(platform::OemToAnsi(name) + Resource(kStyleExistsText), kStyleSaveAsText, platform::kMbOkCancel) !=
          platform::kIdOk)
    return;
  ReadControls(edit_);
  // Must follow ReadControls, which has just put the current name into the style.
  edit_.Name = name;
  edit_.Save();
  // Looked up again before the list changes. Typing "plan" over an existing "PLAN" adds no entry
  // and takes the listed spelling.
  const int existing = IndexOfName(name);
  // An overwritten style keeps its place under the name the file has for it.
  if (existing >= 0)
    name = names_[existing];
  else
    names_.push_back(name);
  SortNames();
  currentName_ = name;
  edit_.Name = name;
  SelectNameInBox();
  saved_.Load(name);
  RefreshControls(false);
}

void TTextStyleDialog::Help() {
  if (caller_ >= kStyleCallerTexts && caller_ <= kStyleCallerRoomLabels) HelpViewerPort().ShowContextHelp(kStyleHelpPage);
}

void TTextStyleDialog::Delete() {
  if (currentName_ == kStandardStyleName) {
    Box(Resource(kStyleDeleteStandardText), kStyleDeleteCaptionText, platform::kMbOk);
    return;
  }
  if (Box(platform::OemToAnsi(currentName_) + Resource(kStyleWillBeDeletedText), kStyleDeleteCaptionText,
          platform::kMbOkCancel) != platform::kIdOk)
    return;
  // Also sets edit_.Name to the current name, so Erase removes the style that is shown.
  ReadControls(edit_);
  edit_.Erase();
  const int i = IndexOfName(currentName_);
  if (i >= 0) names_.erase(names_.begin() + i);
  c_.styleItems = names_;
  if (names_.empty()) return;
  // Moves to the neighbour above: with A, B, C and B deleted, i is 1 and A is shown. When the
  // first was deleted, or the name was not listed, the new first one is taken.
  currentName_ = i - 1 >= 0 ? names_[i - 1] : names_.front();
  SelectNameInBox();
  SelectStyle(currentName_);
}

void TTextStyleDialog::Rename() {
  if (currentName_ == kStandardStyleName) {
    Box(Resource(kStyleCannotRenameText).insert(0, kStandardStyleName), kStyleRenameText, platform::kMbOk);
    return;
  }
  if (!view_) return;
  std::string name = platform::OemToAnsi(currentName_);
  if (!view_->AskStyleName(Resource(kStyleRenameText), Resource(kStyleNewNamePromptText), name)) return;
  name = platform::AnsiToOem(name);
  // Silently does nothing for a blank or taken name. The current name counts as taken and case is
  // ignored, so changing only the case of a name is refused as well.
  if (StyleTrimmed(name).empty() || IndexOfName(name) >= 0) return;
  // Takes the controls along, so unsaved edits are stored under the new name.
  ReadControls(edit_);
  // Erases while edit_ still carries the old name; only then is the name changed and the style
  // saved.
  edit_.Erase();
  edit_.Name = name;
  edit_.Save();
  // currentName_ is still the old name here; it changes only after the list entry has been
  // replaced and sorted.
  const int old = IndexOfName(currentName_);
  if (old >= 0) names_[old] = name;
  SortNames();
  currentName_ = name;
  SelectNameInBox();
  saved_.Load(name);
  RefreshControls(false);
}

}  // namespace kv
