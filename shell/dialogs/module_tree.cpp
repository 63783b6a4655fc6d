/*
 * Keeps the macros of a folder in a three-level tree stored as tab-indented text, and runs the
 * choice of one of them. ChooseMacroModule opens a chooser, which loads the tree and merges it
 * with the folder; a view then changes tree and selection, and Choose turns the selection into a
 * path and writes the tree back. Nodes sit in a map by id and are linked both ways, parent to
 * children and back, so a change to one link has to change the other. The view maker and the last
 * chosen name outlive a run in one static state.
 */
#include "shell/dialogs/module_tree.h"

#include <algorithm>
#include <utility>

#include "foundation/files/file_names.h"
#include "foundation/files/paths.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "shell/dialogs/rtf_text.h"

namespace kv {
namespace {

// Works by code point. In Latin-1 the two cases lie 0x20 apart, except the division sign 0xF7,
// which has no case, and 0xFF, whose capital is 0x178. Above that, capital and small letter are
// neighbours, but which of them is odd changes between the ranges: U+0159 (ř) is odd and becomes
// U+0158, while U+017E (ž) is even and becomes U+017D. Other characters come back unchanged.
char32_t ModuleUpperChar(char32_t u) {
  if (u >= U'a' && u <= U'z') return u - 32;
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return u - 0x20;
  if (u == 0xFF) return 0x178;
  if (u >= 0x100 && u <= 0x137 && (u & 1)) return u - 1;
  if (u >= 0x139 && u <= 0x148 && !(u & 1)) return u - 1;
  if (u >= 0x14A && u <= 0x177 && (u & 1)) return u - 1;
  if (u >= 0x179 && u <= 0x17E && !(u & 1)) return u - 1;
  return u;
}

// Upper case of the letters the macro names can hold (the OEM page's: ASCII and Latin).
std::string ModuleUpper(std::string_view text) {
  std::string out;
  // DecodeUtf8 moves `at` past the character it reads, which is why the loop has no step of its
  // own.
  for (std::size_t at = 0; at < text.size();) platform::AppendUtf8(out, ModuleUpperChar(platform::DecodeUtf8(text, at)));
  return out;
}

bool ModuleSameText(std::string_view a, std::string_view b) { return platform::CompareCaseFree(a, b) == 0; }

// The carriage return is trimmed only at the end, where splitting a CRLF text at the line feed
// leaves it.
std::string_view ModuleTrim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

struct TModuleChooserState {
  std::string previousName;
  TModuleChooserViewMaker maker;
};
TModuleChooserState& ModuleChooserState() {
  // Built on the first call, so a maker can be installed even while other statics are still being
  // initialized.
  static TModuleChooserState state;
  return state;
}

// ChooseMacroModule owns and destroys its view, but the headless chooser is one lasting object
// whose script and records must survive the run. This throwaway view forwards to it.
class THeadlessModuleChooserProxy final : public TModuleChooserView {
 public:
  int RunModuleChooser(TModuleChooser& chooser) override { return HeadlessModuleChooser().RunModuleChooser(chooser); }
};

}  // namespace

// ---- TModuleTree ---------------------------------------------------------------------------------

const TModuleTree::TNode* TModuleTree::Node(int id) const {
  const auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}
TModuleTree::TNode* TModuleTree::Node(int id) {
  const auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}

int TModuleTree::Level(int id) const {
  const TNode* node = Node(id);
  if (node == nullptr) return -1;
  int level = 0;
  // Each parent id on the way up is looked up without a null check. That relies on Remove taking a
  // node's whole subtree with it, so that no node outlives its parent.
  for (int parent = node->parent; parent != 0; parent = Node(parent)->parent) ++level;
  return level;
}

std::string_view TModuleTree::Text(int id) const {
  const TNode* node = Node(id);
  return node ? std::string_view(node->text) : std::string_view();
}

int TModuleTree::Parent(int id) const {
  const TNode* node = Node(id);
  return node ? node->parent : 0;
}

std::vector<int> TModuleTree::Children(int id) const {
  const TNode* node = Node(id);
  return node ? node->children : std::vector<int>();
}

std::vector<int> TModuleTree::Nodes() const {
  std::vector<int> order;
  if (root_ == 0) return order;
  // An explicit stack walks the tree depth first. Children are pushed in reverse, so the first
  // child is popped first and its subtree is finished before the next sibling. SaveText and the
  // searches for the first match depend on this order.
  std::vector<int> stack{root_};
  while (!stack.empty()) {
    const int id = stack.back();
    stack.pop_back();
    order.push_back(id);
    const std::vector<int>& children = Node(id)->children;
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return order;
}

void TModuleTree::Clear() {
  // nextId_ is not reset, so an id from before the clearing never comes to name a new node.
  nodes_.clear();
  root_ = other_ = 0;
}

int TModuleTree::AddChild(int parent, std::string_view text) {
  // Answers 0, which is no node, when the parent does not exist or a second root is asked for.
  TNode* owner = Node(parent);
  if (parent != 0 && owner == nullptr) return 0;
  if (parent == 0 && root_ != 0) return 0;  // one root
  const int id = nextId_++;
  nodes_[id] = TNode{parent, std::string(text), {}};
  if (parent == 0) {
    root_ = id;
  } else {
    Node(parent)->children.push_back(id);
  }
  return id;
}

void TModuleTree::Remove(int id) {
  TNode* node = Node(id);
  if (node == nullptr) return;
  // Iterates over a copy, because each nested call erases its own id from this node's child list.
  for (const int child : std::vector<int>(node->children)) Remove(child);
  if (node->parent != 0) {
    std::vector<int>& siblings = Node(node->parent)->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
  }
  nodes_.erase(id);
  // Root() and Other() must not go on naming a node that is gone.
  if (id == root_) root_ = 0;
  if (id == other_) other_ = 0;
}

void TModuleTree::FindOther() {
  other_ = 0;
  // The last category of that name is the one macros go to, as the loaded tree names it.
  for (const int id : Children(root_))
    if (Text(id) == kModuleOtherText) other_ = id;
}

void TModuleTree::MakeRootAndOther() {
  if (root_ == 0) AddChild(0, kModuleRootText);
  FindOther();
  if (other_ == 0) other_ = AddChild(root_, kModuleOtherText);
}

void TModuleTree::Sort() {
  for (auto& [id, node] : nodes_) {
    // Only the order inside the child lists changes. Ids and map keys stay, so a selection held by
    // id still names the same node.
    std::stable_sort(node.children.begin(), node.children.end(), [this](int a, int b) {
      return platform::CompareCaseFree(Node(a)->text, Node(b)->text) < 0;
    });
  }
}

void TModuleTree::LoadText(std::string_view text) {
  Clear();
  int category = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a line feed runs to the end of the text; `at` then lands past the size
    // and ends the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // Tabs are counted before trimming, which would otherwise strip them and lose the level.
    int level = 0;
    while (!line.empty() && line.front() == '\t') {
      ++level;
      line.remove_prefix(1);
    }
    line = ModuleTrim(line);
    if (line.empty() || level > kModuleMacroLevel) continue;
    if (level == kModuleRootLevel) {
      if (root_ == 0) AddChild(0, line);
      // Macros following a root line belong to no category until the next one is named, so they go
      // to "Ostatní".
      category = 0;
    } else if (level == kModuleCategoryLevel) {
      if (root_ == 0) AddChild(0, kModuleRootText);
      // A second "Ostatní" would be a category that nothing can tell from the first: one holds both.
      category = line == kModuleOtherText && other_ != 0 ? other_ : AddChild(root_, line);
      if (line == kModuleOtherText) other_ = category;
    } else if (IsPlainFileName(line)) {
      // For "Moduly", then "\t\tX", then "\tOkna", no category is open at X: "Ostatní" is made at
      // once, X goes under it, and Okna becomes the second category.
      if (category == 0) {
        MakeRootAndOther();
        category = other_;
      }
      AddChild(category, line);
    }
  }
  MakeRootAndOther();
}

std::string TModuleTree::SaveText() const {
  std::string out;
  // Parents come before their children here, so the tab count alone is enough for LoadText to find
  // each node's parent again.
  for (const int id : Nodes()) {
    out.append(static_cast<std::size_t>(Level(id)), '\t');
    out += Text(id);
    out += "\r\n";
  }
  return out;
}

void TModuleTree::BuildFromFolder(const std::vector<std::string>& macroNames) {
  Clear();
  if (macroNames.empty()) return;
  MakeRootAndOther();
  for (const std::string& name : macroNames) AddChild(other_, name);
  Sort();
}

void TModuleTree::MergeMacroFolder(const std::vector<std::string>& macroNames) {
  MakeRootAndOther();
  // One entry per macro node, duplicates included. Each file strikes out one entry, and a file
  // that finds none is new. With OKNO, STARY and DVERE listed and the files okno, dvere and novy,
  // NOVY is added and STARY is left over. A macro listed twice with a single file also leaves one
  // entry over.
  std::vector<std::string> listed;
  for (const int id : Nodes())
    if (IsMacro(id)) listed.push_back(ModuleUpper(Text(id)));
  for (const std::string& name : macroNames) {
    const std::string upper = ModuleUpper(name);
    const auto it = std::find(listed.begin(), listed.end(), upper);
    if (it != listed.end()) {
      listed.erase(it);
    } else {
      AddChild(other_, upper);
    }
  }
  // What is left names macros whose files are gone: each name's first node goes.
  for (const std::string& gone : listed) {
    // Nodes() is taken afresh for each name, since the previous removal changed the tree. The
    // break removes one node per leftover entry, so a macro listed twice keeps its later node.
    for (const int id : Nodes()) {
      if (IsMacro(id) && ModuleUpper(Text(id)) == gone) {
        Remove(id);
        break;
      }
    }
  }
  Sort();
}

int TModuleTree::FindMacro(std::string_view name) const {
  for (const int id : Nodes())
    if (IsMacro(id) && ModuleSameText(Text(id), name)) return id;
  return 0;
}

// An unknown id has level -1 and fails the level test too, so callers need no check of their own.
bool TModuleTree::CanEditText(int id) const { return Level(id) == kModuleCategoryLevel && id != other_; }

int TModuleTree::NewCategory() { return root_ == 0 ? 0 : AddChild(root_, kModuleNewCategoryText); }

bool TModuleTree::RenameCategory(int id, std::string_view text) {
  if (!CanEditText(id)) return false;
  std::string clean;
  // The cast matters: where char is signed, the bytes of a letter such as "ř" are negative and
  // would be dropped as control characters. "  Dve\tře  " loses its tab here and its outer blanks
  // in the trim, giving "Dveře".
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 32) clean += c;
  const std::string_view trimmed = ModuleTrim(clean);
  if (trimmed.empty()) return false;
  Node(id)->text = std::string(trimmed);
  return true;
}

bool TModuleTree::DeleteCategory(int id) {
  if (!CanEditText(id)) return false;
  // The macros get new nodes, and so new ids, under "Ostatní"; Remove then takes the old ones away
  // together with the category.
  for (const int macro : Children(id)) AddChild(other_, Text(macro));
  Remove(id);
  Sort();
  return true;
}

bool TModuleTree::CanDrop(int id, int target) const {
  return IsMacro(id) && Level(target) == kModuleCategoryLevel && Parent(id) != target;
}

bool TModuleTree::Drop(int id, int target) {
  if (!CanDrop(id, target)) return false;
  std::vector<int>& siblings = Node(Parent(id))->children;
  // The node is relinked rather than recreated, so its id and any selection of it stay valid. The
  // old parent's list has to be edited before the parent field is overwritten, as Parent(id) is
  // what finds it.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
  Node(id)->parent = target;
  Node(target)->children.push_back(id);
  return true;
}

// ---- The macro folder ----------------------------------------------------------------------------

std::vector<std::string> ListMacroModules(std::string_view macroFolder) {
  std::vector<platform::TFolderEntry> entries;
  std::vector<std::string> names;
  // The pattern is appended directly, so the folder must end in a separator. A search that fails
  // gives an empty list, the same as a folder without macros.
  if (!platform::FindFiles(std::string(macroFolder) + "*.vxx", 0, entries)) return names;
  for (const platform::TFolderEntry& entry : entries) {
    std::string name = entry.name;
    // Only the last extension goes: "a.b.vxx" becomes "a.b".
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    // The core takes the chosen name in the OEM page: a name it cannot hold could never be opened.
    if (name.empty() || platform::OemToUtf8(platform::Utf8ToOem(name)) != name) continue;
    names.push_back(std::move(name));
  }
  return names;
}

// ---- TModuleChooser ------------------------------------------------------------------------------

void TModuleChooser::Open(std::string_view previousName) {
  std::string text;
  const std::vector<std::string> macros = ListMacroModules(places_.macroFolder);
  // A MODULE.INI that exists but cannot be read is treated like a missing one, and the tree is
  // built from the folder alone.
  if (platform::FileExists(places_.moduleIni) && platform::ReadWholeFile(places_.moduleIni, text)) {
    tree_.LoadText(text);
    tree_.MergeMacroFolder(macros);
  } else {
    tree_.BuildFromFolder(macros);
  }
  selected_ = previousName.empty() ? 0 : tree_.FindMacro(previousName);
  result_ = selected_ != 0 ? std::string(tree_.Text(selected_)) : std::string();
  saved_ = false;
}

std::string TModuleChooser::Description() const {
  if (selected_ == 0) return {};
  const std::string_view name = tree_.Text(selected_);
  std::string text;
  // Categories and the root may have a description file too, and their texts are free: one such as
  // "a/b" must not become part of a path.
  if (IsPlainFileName(name)) {
    const std::string file = places_.macroFolder + std::string(name) + ".rtf";
    if (platform::FileExists(file) && ReadRtfDescription(file, text)) return text;
  }
  if (!tree_.IsMacro(selected_)) return {};
  text = kModuleNoDescriptionText;
  text.replace(text.find("%s"), 2, name);
  return text;
}

int TModuleChooser::Choose() {
  // Reset first, so that a cancelled choice does not report the success of an earlier one.
  saved_ = false;
  if (!tree_.IsMacro(selected_)) return kModuleChooserCancel;
  result_ = places_.macroFolder + std::string(tree_.Text(selected_)) + ".vxx";
  // Written beside the old file and renamed over it: a failed write keeps the old tree.
  saved_ = platform::WriteWholeFile(places_.moduleIni, tree_.SaveText());
  // A failed write does not undo the choice: the macro's path is already in result_, and only
  // Saved() tells that the tree was not stored.
  return kModuleChooserOk;
}

// ---- The view ------------------------------------------------------------------------------------

TModuleChooserViewMaker InstallModuleChooser(TModuleChooserViewMaker maker) {
  return std::exchange(ModuleChooserState().maker, std::move(maker));
}

int THeadlessModuleChooser::RunModuleChooser(TModuleChooser& chooser) {
  // Recorded before the step runs, so the records show what the view was given and not what the
  // step made of it.
  shownTrees.push_back(chooser.Tree().SaveText());
  shownSelections.push_back(chooser.Selected());
  if (script.empty()) return kModuleChooserCancel;
  // Taken off the queue before it runs, so a step that appends to the script or runs the chooser
  // again does not meet itself.
  const TStep step = std::move(script.front());
  script.pop_front();
  return step(chooser);
}

void THeadlessModuleChooser::ChooseMacro(std::string name) {
  script.push_back([name = std::move(name)](TModuleChooser& chooser) {
    // The name is looked up when the step runs, as ids are known only once the tree is loaded. A
    // name not found selects 0, and Choose then cancels.
    chooser.Select(chooser.Tree().FindMacro(name));
    return chooser.Choose();
  });
}

THeadlessModuleChooser& HeadlessModuleChooser() {
  static THeadlessModuleChooser chooser;
  return chooser;
}

TModuleChooserPlaces ProgramModuleChooserPlaces() {
  constexpr int kMacroPathSlot = 4;
  TModuleChooserPlaces places;
  places.macroFolder = platform::OemToUtf8(GetPath(kMacroPathSlot));
  if (!places.macroFolder.empty() && places.macroFolder.back() != '/' && places.macroFolder.back() != '\\')
    places.macroFolder += '/';
  // No separator is added here, so the home directory has to come with one at its end.
  places.moduleIni = platform::OemToUtf8(HomeDirectory()) + std::string(kModuleIniName);
  return places;
}

bool ChooseMacroModule(std::string_view proposedName, std::string& fullName) {
  TModuleChooserState& state = ModuleChooserState();
  TModuleChooser chooser(ProgramModuleChooserPlaces());
  chooser.Open(proposedName.empty() ? std::string_view(state.previousName) : proposedName);
  const std::unique_ptr<TModuleChooserView> view =
      state.maker ? state.maker() : std::make_unique<THeadlessModuleChooserProxy>();
  // A maker that answers no view counts as a cancel. On this path neither fullName nor the
  // remembered name is touched.
  if (!view || view->RunModuleChooser(chooser) != kModuleChooserOk || chooser.Result().empty()) return false;
  const std::string_view chosen = chooser.Tree().Text(chooser.Selected());
  // The bare node text is remembered, not the path, because Open looks the name up in the tree.
  state.previousName = chosen;
  fullName = platform::Utf8ToOem(chooser.Result());
  return true;
}

}  // namespace kv
