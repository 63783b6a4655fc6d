#include "macro/dialogs/visual_vxal.h"

#include <algorithm>
#include <array>
#include <deque>
#include <cctype>
#include <map>
#include <utility>

#include "foundation/core/context.h"
#include "foundation/text/number_text.h"
#include "foundation/text/short_string.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace {

// The cast to unsigned char matters: OEM letters lie above 0x7F, and tolower has no defined result
// for a negative char.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// "key=value" tokens separated by blanks; keys and values in lower case.
std::vector<std::pair<std::string, std::string>> Tokens(std::string_view options) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  while (i < options.size()) {
    while (i < options.size() && options[i] == ' ') ++i;
    std::size_t end = i;
    while (end < options.size() && options[end] != ' ') ++end;
    // Trailing blanks leave end equal to i at the end of the text, so no empty token is added.
    if (end > i) {
      const std::string_view token = options.substr(i, end - i);
      const std::size_t eq = token.find('=');
      if (eq == std::string_view::npos) {
        out.emplace_back(Lower(token), std::string());
      } else {
        // Only the key is lowered. The value keeps its case, so callers that compare it lower it
        // themselves, and it may hold further '=' signs: "filter=a=b" gives the key "filter" and
        // the value "a=b".
        out.emplace_back(Lower(token.substr(0, eq)), std::string(token.substr(eq + 1)));
      }
    }
    i = end;
  }
  return out;
}

// Without a window (tests, unattended runs): controls are remembered as texts, and a shown form
// closes at once as a cancel would close it, reported at the next message run.
class TScriptedVisualVXalView final : public TVisualVXalView {
 public:
  explicit TScriptedVisualVXalView(TVisualVXal& host) : host_(host) {}
  bool AddControl(const TVxalControl& control) override {
    texts_[control.id] = control.kind == kVxalCheckBox ? (control.checked ? "1" : "0")
                      : control.kind == kVxalComboBox ? control.comboText
                      : control.kind == kVxalEdit || control.kind == kVxalLabel ? control.caption
                                                                          : std::string();
    return true;
  }
  // An id that was not stored yet gets an empty entry here and answers with empty text.
  std::string ControlText(int id, int) override { return texts_[id]; }
  void SetControlText(int id, int kind, std::string_view text) override {
    if (kind == kVxalCheckBox) {
      std::int32_t v = 0;
      ParseInteger(text, v);
      texts_[id] = v != 0 ? "1" : "0";
    } else if (kind == kVxalComboBox || kind == kVxalListBox) {
      // Setting text on a list or combo box means adding an item, and items are not kept here.
      // Only a combo box whose text is still empty takes the item as its text, so adding "a" and
      // then "b" leaves "a".
      if (kind == kVxalComboBox && texts_[id].empty()) texts_[id] = std::string(text);
    } else {
      texts_[id] = std::string(text);
    }
  }
  void ShowForm() override { closing_ = true; }
  void CloseForm() override { closing_ = true; }
  void ProcessMessages() override {
    if (!closing_) return;
    // Cleared before the host is told, so that a form shown again from inside the report sets the
    // flag anew and is not lost.
    closing_ = false;
    host_.CloseWith(kVxalModalCancel);
  }
  bool RunFileDialog(const TVxalFileRequest&, std::string&) override { return false; }

 private:
  TVisualVXal& host_;
  std::map<int, std::string> texts_;
  bool closing_ = false;
};

// Creating or freeing a host leaves the maker in place, while the queue and the registered
// addresses belong to one host and are reset with it.
struct TVxalState {
  TVisualVXalViewMaker maker;
  std::unique_ptr<TVisualVXal> host;
  // The four variables B173 registered last: id, value, event (16-bit each) and flag (a byte).
  bool eventVariables = false;
  std::int32_t idAt = 0, valueAt = 0, eventAt = 0, flagAt = 0;
  // Events not yet handed to the macro: one goes into the variables at each B173, so that an event
  // that comes before the macro registered its variables, or while it polls, is not lost.
  std::deque<std::array<int, 4>> pending;
};
constexpr std::size_t kVxalPendingMax = 64;
TVxalState& VxalState() { return Ctx().State<TVxalState>(); }

// Each write goes through the machine's address check: a variable the macro has since given up
// takes nothing, and nothing outside the macro's memory is ever written.
void WriteEventVariables() {
  TVxalState& s = VxalState();
  // Events wait in the queue until variables are registered. With an empty queue the variables are
  // left untouched, so they still hold the previous event unless the macro has cleared them.
  if (!s.eventVariables || s.pending.empty()) return;
  const std::array<int, 4> e = s.pending.front();
  s.pending.pop_front();
  // The values are narrowed to 16 bits; the largest event code, 10400, fits.
  VmWriteInt16(s.idAt, static_cast<std::int16_t>(e[0]));
  VmWriteInt16(s.valueAt, static_cast<std::int16_t>(e[1]));
  VmWriteInt16(s.eventAt, static_cast<std::int16_t>(e[2]));
  VmWriteByte(s.flagAt, static_cast<std::uint8_t>(e[3]));
}

void QueueEvent(int id, int value, int event, int flag) {
  TVxalState& s = VxalState();
  // When 64 events already wait, the new one is dropped and the older ones keep their order.
  if (s.pending.size() < kVxalPendingMax) s.pending.push_back({id, value, event, flag});
}

}  // namespace

TVisualVXalViewMaker InstallVisualVXalView(TVisualVXalViewMaker maker) {
  // The change reaches hosts constructed from now on; one that exists keeps the view it was built
  // with.
  return std::exchange(VxalState().maker, std::move(maker));
}

TVisualVXal::TVisualVXal() {
  const TVisualVXalViewMaker& maker = VxalState().maker;
  if (maker) view_ = maker(*this);
  // Covers both an empty maker and one that answers null, so view_ is never null and the other
  // methods use it unchecked.
  if (!view_) view_ = std::make_unique<TScriptedVisualVXalView>(*this);
  // The placeholders are not containers, so a control that names 0 or 1 as its parent is refused.
  // A file dialog may still name 0, meaning that no control receives the file name.
  items_.push_back({0, false, false, -1});
  items_.push_back({1, false, false, -1});
}

TVisualVXal::~TVisualVXal() = default;

// Answers -1 for an id outside the list, and 0 or 1 for the two placeholders.
int TVisualVXal::ItemKind(int id) const { return ValidId(id) ? items_[static_cast<std::size_t>(id)].kind : -1; }

int TVisualVXal::AddControl(int kind, int parent, std::string_view caption, std::string_view hint, int left, int top,
                            int width, int height, std::string_view options, std::string_view options2) {
  // File dialogs run at once and return before any item is made, so they use up no id.
  if (kind == kVxalOpenDialog || kind == kVxalSaveDialog) {
    if (!ValidId(parent)) return -1;
    const int parentKind = items_[static_cast<std::size_t>(parent)].kind;
    if (parent != 0 && parentKind != kVxalEdit && parentKind != kVxalLabel) return -1;
    TVxalFileRequest request;
    request.save = kind == kVxalSaveDialog;
    request.title = std::string(caption);
    // Both lists are read in order and a later key wins: a "filename" in options2 replaces one in
    // options.
    for (std::string_view list : {options, options2}) {
      for (const auto& [key, value] : Tokens(list)) {
        if (key == "filename") request.fileName = value;
        if (key == "filter") request.filter = value;
      }
    }
    std::string chosen;
    if (!view_->RunFileDialog(request, chosen)) return -1;
    // The slot is filled whatever the parent is, so the macro can read the name through id 0 even
    // when an edit or label also receives it. It is cut to what a short string can hold.
    fileSlot_ = chosen.substr(0, kShortStringMax);
    if (parent != 0) SetControlText(parent, fileSlot_);
    return parent;
  }
  const bool known = kind == kVxalForm || kind == kVxalPageControl || kind == kVxalTabSheet || kind == kVxalLabel ||
                     kind == kVxalEdit || kind == kVxalButton || kind == kVxalCheckBox || kind == kVxalImage ||
                     kind == kVxalListBox || kind == kVxalComboBox;
  if (!known) return -1;
  if (kind != kVxalForm) {
    if (!ValidId(parent)) return -1;
    // This reference points into items_ and must not be used after the push_back below, which may
    // move the items.
    const TItem& p = items_[static_cast<std::size_t>(parent)];
    // A page control sits directly on a form and a tab sheet directly in a page control; other
    // kinds accept any container. With form 2 and page control 3, a tab sheet naming 2 fails and
    // one naming 3 passes.
    if (kind == kVxalPageControl && p.kind != kVxalForm) return -1;
    if (kind == kVxalTabSheet && p.kind != kVxalPageControl) return -1;
    if (!p.container) return -1;
  }
  TVxalControl control;
  // The id is the index the item will get, so nothing may be added to items_ between here and the
  // push_back.
  control.id = static_cast<int>(items_.size());
  control.kind = kind;
  control.parent = kind == kVxalForm ? 0 : parent;
  control.caption = std::string(caption);
  control.hint = std::string(hint);
  control.left = left;
  control.top = top;
  control.width = width;
  control.height = height;
  TItem item;
  item.kind = kind;
  item.container = kind == kVxalForm || kind == kVxalPageControl || kind == kVxalTabSheet;
  const auto tokens = Tokens(options);
  if (kind == kVxalButton) {
    item.hasOptions = !tokens.empty();
    for (const auto& [key, value] : tokens) {
      if (key != "modalresult") continue;
      const std::string v = Lower(value);
      // An unknown name gives 0, which still closes the form, while a button without the key keeps
      // -1 and does not. "modalResult=mrOK" gives 1.
      item.modalResult = v == "mrok" ? kVxalModalOk : v == "mrcancel" ? kVxalModalCancel : 0;
    }
  }
  if (kind == kVxalCheckBox) {
    for (const auto& [key, value] : tokens) {
      if (key == "checked" && Lower(value) == "true") control.checked = true;
    }
  }
  // A combo box takes the whole options string as its text, without splitting it into tokens.
  if (kind == kVxalComboBox) control.comboText = std::string(options);
  // The item is added only after the view has made the control, so a failure leaves the list and
  // the next id as they were.
  if (!view_->AddControl(control)) return -1;
  items_.push_back(item);
  if (kind == kVxalForm) formAdded_ = true;
  return control.id;
}

std::string TVisualVXal::GetControlText(int id) {
  if (id == 0) return fileSlot_;
  if (id == -1) return spareSlot_;
  if (!ValidId(id) || id < 2) return {};
  const int kind = items_[static_cast<std::size_t>(id)].kind;
  // Labels and list boxes can be set but not read back; they answer with empty text, as an unknown
  // id does.
  if (kind != kVxalEdit && kind != kVxalCheckBox && kind != kVxalComboBox) return {};
  return view_->ControlText(id, kind);
}

bool TVisualVXal::SetControlText(int id, std::string_view text) {
  if (!ValidId(id) || id < 2) return false;
  const int kind = items_[static_cast<std::size_t>(id)].kind;
  switch (kind) {
    case kVxalEdit:
    case kVxalLabel:
    case kVxalListBox:
    case kVxalComboBox:
      view_->SetControlText(id, kind, text);
      return true;
    case kVxalCheckBox: {
      std::int32_t v = 0;
      // Text that is not an integer leaves the box as it was. Other numbers are reduced to two
      // values, so "7" reaches the view as "1".
      if (text.empty() || ParseInteger(text, v) != 0) return false;
      view_->SetControlText(id, kind, v != 0 ? "1" : "0");
      return true;
    }
    default:
      return false;
  }
}

bool TVisualVXal::ShowDialog(TVxalEventWriter writer) {
  if (!writer || !formAdded_) return false;
  // Stored before the form appears, so that an event raised while it is being shown already has a
  // receiver.
  writer_ = std::move(writer);
  view_->ShowForm();
  return true;
}

void TVisualVXal::ProcessMessages() { view_->ProcessMessages(); }

void TVisualVXal::Report(int id, int value, int event) {
  // Until the first successful ShowDialog there is no writer, and events are dropped.
  if (writer_) writer_(id, value, event, 0);
}

void TVisualVXal::ControlClicked(int id) {
  if (!ValidId(id)) return;
  const TItem& item = items_[static_cast<std::size_t>(id)];
  if (item.kind == kVxalButton) {
    if (item.modalResult >= 0) {
      // Must be set before CloseForm: a view may report the close from inside that call, and
      // FormClosed reads the value then.
      pendingModalResult_ = item.modalResult;
      view_->CloseForm();
      return;
    }
    // A button with options but no modal result stays silent: "other=1" neither closes the form
    // nor reports a click.
    if (item.hasOptions) return;
  }
  if (item.kind == kVxalButton || item.kind == kVxalCheckBox || item.kind == kVxalComboBox) {
    Report(id, item.kind, kVxalEventClick);
  }
}

void TVisualVXal::EditLeft(int id) {
  if (ItemKind(id) == kVxalEdit) Report(id, kVxalEdit, kVxalEventEditLeft);
}

void TVisualVXal::FormClosed() {
  // A close that no button caused finds 0 here. The value is reset afterwards so that a later
  // close does not repeat an old button's result.
  Report(0, pendingModalResult_, kVxalEventClosed);
  pendingModalResult_ = 0;
}

void TVisualVXal::CloseWith(int modalResult) {
  pendingModalResult_ = modalResult;
  FormClosed();
}

// The state owns the host, so the pointer is good only until the next B161 or B162.
TVisualVXal* VisualVXalHost() { return VxalState().host.get(); }

// ---- Rows B161, B162, B169 to B173 ------------------------------------------------------------

namespace {

struct TVxalStringVar {
  std::int32_t at = 0;
  std::int16_t lower = 0;
  std::int16_t upper = 0;
};

// The order of the && chain is the order on the stack: address on top, then lower, then upper.
bool PopVxalStringVar(TVxalStringVar& v) { return VmPopAddress(v.at) && VmPopInteger(v.lower) && VmPopInteger(v.upper); }

bool ReadVxalString(const TVxalStringVar& v, std::string& text) {
  TShortString s;
  // A failed read raises the VM error and leaves text unchanged; callers skip the host call but
  // still push their result.
  if (!VmReadString(v.at, kShortStringMax, s)) {
    VmError(kVmAddressMessage);
    return false;
  }
  text = std::string(s.View());
  return true;
}

// B161: a host made while one exists frees the first: its form would otherwise stay on the
// screen with nothing left to reach it.
void VDialogCreate() {
  TVxalState& s = VxalState();
  s.host.reset();
  s.eventVariables = false;
  // Cleared after the old host is gone, so that nothing it reported can reach the new host's
  // macro. The macro must also register its variables again through B173.
  s.pending.clear();
  s.host = std::make_unique<TVisualVXal>();
}

void VDialogFree() {
  TVxalState& s = VxalState();
  s.host.reset();
  s.eventVariables = false;
  s.pending.clear();
}

void VDialogAdd() {
  TVxalStringVar options2, options, hint, caption;
  std::int16_t height = 0, width = 0, top = 0, left = 0, parent = 0, kind = 0;
  // Arguments come off in the reverse of their declared order. If a pop fails, the handler returns
  // without pushing a result.
  if (!PopVxalStringVar(options2) || !PopVxalStringVar(options) || !VmPopInteger(height) || !VmPopInteger(width) ||
      !VmPopInteger(top) || !VmPopInteger(left) || !PopVxalStringVar(hint) || !PopVxalStringVar(caption) ||
      !VmPopInteger(parent) || !VmPopInteger(kind)) {
    return;
  }
  std::string c, h, o, o2;
  int id = -1;
  if (ReadVxalString(caption, c) && ReadVxalString(hint, h) && ReadVxalString(options, o) &&
      ReadVxalString(options2, o2)) {
    if (TVisualVXal* host = VisualVXalHost()) id = host->AddControl(kind, parent, c, h, left, top, width, height, o, o2);
  }
  // A result is pushed on each path that popped all arguments: -1 stands for no host, an
  // unreadable string or a refused control.
  VmPushInteger(static_cast<std::int16_t>(id));
}

void VDialogGetText() {
  TVxalStringVar text;
  std::int16_t id = 0;
  if (!PopVxalStringVar(text) || !VmPopInteger(id)) return;
  std::string value;
  if (TVisualVXal* host = VisualVXalHost()) value = host->GetControlText(id);
  TShortString s(std::string_view(value).substr(0, kShortStringMax));
  // Cuts the text to the size of the macro's variable: with upper 10, a text of 14 characters is
  // stored as its first 10. An upper of zero or less sets no limit.
  if (text.upper > 0 && s.len > text.upper) s.len = static_cast<std::uint8_t>(text.upper);
  if (!VmWriteString(text.at, s)) VmError(kVmAddressMessage);
  // Tells whether any text was stored, not whether a box is checked: an unchecked box reads "0",
  // which is not empty, and so gives 1.
  VmPushByte(s.len > 0 ? 1 : 0);
}

void VDialogSetText() {
  TVxalStringVar text;
  std::int16_t id = 0;
  if (!PopVxalStringVar(text) || !VmPopInteger(id)) return;
  std::string value;
  bool done = false;
  if (ReadVxalString(text, value)) {
    if (TVisualVXal* host = VisualVXalHost()) done = host->SetControlText(id, value);
  }
  VmPushByte(done ? 1 : 0);
}

void VDialogShow() {
  bool shown = false;
  if (TVisualVXal* host = VisualVXalHost()) {
    shown = host->ShowDialog(QueueEvent);
    // Lets the form appear before the macro goes on. With the scripted view this already queues
    // the close, so the first B173 receives id 0, value 2, event 10100 and flag 0.
    host->ProcessMessages();
  }
  VmPushByte(shown ? 1 : 0);
}

void VDialogEvents() {
  std::int32_t flag = 0, event = 0, value = 0, id = 0;
  if (!VmPopAddress(flag) || !VmPopAddress(event) || !VmPopAddress(value) || !VmPopAddress(id)) return;
  TVisualVXal* host = VisualVXalHost();
  if (host == nullptr) return;
  TVxalState& s = VxalState();
  // Registration comes before the message run and the write after it, so an event raised in this
  // call can be delivered by it if none was waiting. Three waiting events need three calls.
  s.eventVariables = true;
  s.idAt = id;
  s.valueAt = value;
  s.eventAt = event;
  s.flagAt = flag;
  host->ProcessMessages();
  WriteEventVariables();
}

}  // namespace

void RegisterVisualVXalRows() {
  constexpr TBuiltinTable b = TBuiltinTable::b;
  RegisterBuiltin(b, 161, VDialogCreate, "");
  RegisterBuiltin(b, 162, VDialogFree, "");
  // The letters follow the handler's arguments from first to last: i a 16-bit integer, s a string
  // variable, l an address, b a byte, with the result after ">". Here they are kind, parent,
  // caption, hint, left, top, width, height, options, options2. Signature and pops must change
  // together.
  RegisterBuiltin(b, 169, VDialogAdd, "iissiiiiss>i");
  RegisterBuiltin(b, 170, VDialogGetText, "is>b");
  RegisterBuiltin(b, 171, VDialogSetText, "is>b");
  RegisterBuiltin(b, 172, VDialogShow, ">b");
  RegisterBuiltin(b, 173, VDialogEvents, "llll");
}

}  // namespace kv
