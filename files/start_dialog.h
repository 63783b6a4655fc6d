#pragma once
// The start dialog as the no-drawing root shows it: it names an existing drawing to open, or on its
// new-drawing page the name of a drawing to be made from the prototype.
//
// The dialog is made through a maker, so the core shows it without knowing the toolkit; tests
// install a scripted view. Until the full start dialog exists, the default maker is a plain file
// dialog of the platform: on its open page it takes an existing drawing (which goes through the
// preparation for opening, so that leftovers of an unclean end are dealt with before the drawing
// is taken) or a new name; on its new-drawing page it asks for the new drawing's name.
//
// Names are OEM, as the core keeps them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kv {

// The string-table texts of the stand-in's titles and filter.
inline constexpr int kStartOpenTitleText = 2775;   // "Otevřít výkres"
inline constexpr int kStartNewTitleText = 2776;    // "Nový výkres"
inline constexpr int kStartFilterText = 2777;      // "Kavrel (*.VX6)|*.VX6"

enum class TStartDialogPage { open, newDrawing };

struct TStartDialogRequest {
  TStartDialogPage page = TStartDialogPage::open;
  // The folder the dialog starts in (path slot 0), with its separator.
  std::string folder;
  // The name proposed, without folder and extension.
  std::string name;
  // A drawing file the recovery made of what a dead run left (full name), to be offered first;
  // empty otherwise.
  std::string offered;
};

class TStartDialogView {
 public:
  virtual ~TStartDialogView() = default;
  // Shows the dialog modally: true with `chosen` the full name of the drawing chosen (folder, base
  // name, and an extension or none), false when the user closed it without one.
  virtual bool RunStartDialog(const TStartDialogRequest& request, std::string& chosen) = 0;
};
using TStartDialogViewMaker = std::function<std::unique_ptr<TStartDialogView>()>;

// The maker the no-drawing root uses; answers the one it replaced. An empty maker puts the
// file-dialog stand-in back.
TStartDialogViewMaker InstallStartDialog(TStartDialogViewMaker maker);
// The installed maker, or the stand-in's.
TStartDialogViewMaker StartDialogMaker();

// The stand-in: one file dialog of the platform per run (platform::FileDialog()). An existing
// drawing chosen on the open page is prepared for opening; when that refuses it, the dialog is
// shown again.
std::unique_ptr<TStartDialogView> MakeFileDialogStartView();

// For a run without a user: a dialog that chooses `fullName` (OEM) the first time it is shown and
// is closed without a choice every time after, so that the start loop ends.
TStartDialogViewMaker FixedStartDrawingMaker(std::string fullName);

// The drawing chosen on the open page, before it is taken: a name of which nothing exists is a new
// drawing and accepted as it is; otherwise the preparation for opening decides, and `name` becomes
// the name to open. False when the drawing is not to be opened now.
bool AcceptStartDrawing(std::string& name);

}  // namespace kv
