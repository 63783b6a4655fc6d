#pragma once
// The macro-module chooser: the compiled macros of the macro folder (path slot 4) in a tree of
// categories the user makes, each macro with its description. The tree has three levels: the root
// "Moduly", the categories (one of them "Ostatní", which can be neither renamed nor deleted and
// takes every macro no other category holds) and the macros, named by their file names without
// extension. It is kept in MODULE.INI in the home folder, one node per line indented by one tab
// per level.
//
// The model runs headless: TModuleTree is the tree and its rules, TModuleChooser the form's
// behaviour (loading, the selection, the description, the choice), and a view shows it. The view is
// made through a maker, as the start dialog is, so the file-name input shows the chooser without
// knowing the toolkit; tests script a headless view that drives the model.
//
// Texts here are UTF-8: node texts are file names as the folder lists them (only names the OEM code
// page can hold, so that the core can take the chosen one), folders and files in the form
// platform/files takes them.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr std::string_view kModuleRootText = "Moduly";
inline constexpr std::string_view kModuleOtherText = "Ostatní";
inline constexpr std::string_view kModuleNewCategoryText = "Nová kategorie";
inline constexpr std::string_view kModuleIniName = "MODULE.INI";
// The description shown for a macro without a description file; "%s" stands for its name.
inline constexpr std::string_view kModuleNoDescriptionText = "Popis pro modul %s není k dispozici.";

// The levels of the tree.
inline constexpr int kModuleRootLevel = 0;
inline constexpr int kModuleCategoryLevel = 1;
inline constexpr int kModuleMacroLevel = 2;

// Nodes are named by ids that stay theirs while they live (0 is no node), so that a view and the
// selection keep them across sorting and moves.
class TModuleTree {
 public:
  bool Empty() const { return root_ == 0; }
  int Root() const { return root_; }
  // The category "Ostatní"; 0 while there is none.
  int Other() const { return other_; }
  // 0 root, 1 category, 2 macro; -1 for no node.
  int Level(int id) const;
  bool IsMacro(int id) const { return Level(id) == kModuleMacroLevel; }
  // Empty for no node.
  std::string_view Text(int id) const;
  int Parent(int id) const;
  std::vector<int> Children(int id) const;
  // Every node, parents before their children, children in their order.
  std::vector<int> Nodes() const;

  void Clear();
  // The root and "Ostatní" under it, made when missing, so that a macro always has a category to
  // go to.
  void MakeRootAndOther();
  // Children of every node in alphabetical order (without case), the order kept among equals.
  void Sort();

  // MODULE.INI's text: one node per line, its level in leading tabs. Lines deeper than the macros
  // are dropped, as are blank lines and macro names that are no plain file name (a macro's name
  // becomes a file name); a macro before any category goes to "Ostatní"; further roots join the
  // first. The root and "Ostatní" are made when the text lacks them.
  void LoadText(std::string_view text);
  std::string SaveText() const;

  // The tree of a macro folder without MODULE.INI: empty when there are no macros; else the root,
  // "Ostatní" and every macro under it, sorted.
  void BuildFromFolder(const std::vector<std::string>& macroNames);
  // Brings a tree loaded from MODULE.INI up to the folder: macros new to it go to "Ostatní" in
  // upper case, macros whose files are gone leave their category; then sorted.
  void MergeMacroFolder(const std::vector<std::string>& macroNames);
  // The first macro node whose text is `name` without regard to case; 0 when none.
  int FindMacro(std::string_view name) const;

  // ---- The category actions ----
  // Only a category other than "Ostatní" is renamed or deleted.
  bool CanEditText(int id) const;
  // "Nová kategorie" under the root; its id (0 without a root).
  int NewCategory();
  // The text trimmed of blanks (control characters, which would break MODULE.INI's lines, dropped);
  // refused for nodes that cannot be edited and for a text that is empty then.
  bool RenameCategory(int id, std::string_view text);
  // The category's macros move to "Ostatní", then it goes; the tree is sorted.
  bool DeleteCategory(int id);
  // Dragging: a macro dropped onto a category (other than its own) becomes its last child.
  bool CanDrop(int id, int target) const;
  bool Drop(int id, int target);

  int AddChild(int parent, std::string_view text);
  void Remove(int id);

 private:
  struct TNode {
    int parent = 0;
    std::string text;
    std::vector<int> children;
  };
  const TNode* Node(int id) const;
  TNode* Node(int id);
  void FindOther();

  std::map<int, TNode> nodes_;
  int root_ = 0;
  int other_ = 0;
  int nextId_ = 1;
};

// The names of the compiled macros ("*.vxx") in a folder, without extension, as listed; names the
// OEM code page cannot hold are left out.
std::vector<std::string> ListMacroModules(std::string_view macroFolder);

// Where the chooser reads and writes: the macro folder (ending in a separator) and MODULE.INI.
struct TModuleChooserPlaces {
  std::string macroFolder;
  std::string moduleIni;
};

// The form's modal results.
inline constexpr int kModuleChooserOk = 1;
inline constexpr int kModuleChooserCancel = 2;

class TModuleChooser {
 public:
  explicit TModuleChooser(TModuleChooserPlaces places) : places_(std::move(places)) {}

  // Loads the tree (MODULE.INI merged with the folder, or the folder alone) and selects the first
  // macro named `previousName` (without case): Result is then its name, else empty.
  void Open(std::string_view previousName);

  TModuleTree& Tree() { return tree_; }
  const TModuleTree& Tree() const { return tree_; }
  int Selected() const { return selected_; }
  void Select(int id) { selected_ = tree_.Level(id) < 0 ? 0 : id; }
  // The selected node's description as plain text: its ".rtf" in the macro folder when there is
  // one, else for a macro the text that none is there, else empty.
  std::string Description() const;

  // The OK button, Enter or a double click: with a macro selected, Result is its full file name,
  // MODULE.INI is written and the answer is kModuleChooserOk; otherwise kModuleChooserCancel.
  int Choose();
  const std::string& Result() const { return result_; }
  // Whether the last choice wrote MODULE.INI; a failed write keeps the old file as it was.
  bool Saved() const { return saved_; }
  const TModuleChooserPlaces& Places() const { return places_; }

 private:
  TModuleChooserPlaces places_;
  TModuleTree tree_;
  int selected_ = 0;
  std::string result_;
  bool saved_ = false;
};

// ---- The view ------------------------------------------------------------------------------------

class TModuleChooserView {
 public:
  virtual ~TModuleChooserView() = default;
  // Shows the opened chooser modally; the modal result (kModuleChooserOk only through Choose).
  virtual int RunModuleChooser(TModuleChooser& chooser) = 0;
};
using TModuleChooserViewMaker = std::function<std::unique_ptr<TModuleChooserView>()>;

// The maker the file-name input uses; answers the one it replaced. An empty maker puts the headless
// chooser back.
TModuleChooserViewMaker InstallModuleChooser(TModuleChooserViewMaker maker);

// The headless chooser: each run plays the next scripted step on the model (which answers the
// modal result), or cancels once the script is used up. What it was shown is recorded.
class THeadlessModuleChooser final : public TModuleChooserView {
 public:
  int RunModuleChooser(TModuleChooser& chooser) override;
  using TStep = std::function<int(TModuleChooser&)>;
  // A step that selects the macro `name` and chooses it.
  void ChooseMacro(std::string name);
  std::deque<TStep> script;
  // The tree's text (SaveText) and the selection at each showing.
  std::vector<std::string> shownTrees;
  std::vector<int> shownSelections;
};
THeadlessModuleChooser& HeadlessModuleChooser();

// ---- The chooser as the file-name input runs it ---------------------------------------------------

// The places of the running program: path slot 4 and MODULE.INI in the home folder.
TModuleChooserPlaces ProgramModuleChooserPlaces();
// Shows the chooser with `proposedName` preselected (the macro chosen last in this run when it is
// empty). True with `fullName` the chosen macro's full name (OEM); false when cancelled.
bool ChooseMacroModule(std::string_view proposedName, std::string& fullName);

}  // namespace kv
