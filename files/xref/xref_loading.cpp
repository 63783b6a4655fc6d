/*
 * Finds, copies and opens the drawings that reference entities name. A stored name is resolved to
 * the file or its in-use twin, copied under a free name into the swap folder, and the copy is
 * opened as the entity's store; OpenReferenceCopy does this for loading, reloading and relinking
 * alike. LoadNestedXrefs then repeats it for the references inside that store. A chain of names,
 * started afresh with StartXrefChain for each reference of the drawing, stops files that lead back
 * to themselves.
 */
#include "files/xref/xref_loading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/layers/layers.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/store/reference_stores.h"
#include "database/undo/entity_journal.h"
#include "database/ports/display.h"
#include "files/drawing_files.h"
#include "files/xref/xref_attributes.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "shell/dialogs/warnbox.h"

namespace kv {
namespace {
namespace xref_loading {

// Kept in the context, not in a plain global; loading a reference overwrites it, so callers that
// need their name afterwards keep a copy.
struct TXrefLoadingState {
  TShortString currentFileName;
};

TXrefLoadingState& State() { return Ctx().State<TXrefLoadingState>(); }

// Names compare without case and with either separator.
std::string ChainKey(std::string_view name) {
  // "C:\Refs\A.VX6" and "c:/refs/a.vx6" get the same key. Only the spelling counts: a relative and
  // a full path to one file stay different.
  std::string key(name);
  for (char& c : key) {
    if (c == '\\') c = '/';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return key;
}

// An empty result stands for a name that cannot be resolved, and IsCopyableFile takes it as no
// file.
std::string SystemPath(std::string_view oemName) {
  std::string path;
  if (platform::ResolvePath(OemNameToSystem(oemName), path) != 0) return {};
  return path;
}

// An empty file and one that ends inside a block are both refused, as neither can be a whole
// drawing.
bool IsCopyableSize(std::int64_t size) {
  return size > 0 && size <= kMaxXrefFileSize && size % kXrefFileBlock == 0;
}

// A regular file of whole blocks within the limit, followed through links.
bool IsCopyableFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IsCopyableSize(st.st_size);
}

std::string TwinName(std::string_view name) { return CutFileExtension(name) + ".vx$"; }

// The file name without its folder.
std::string_view FilePart(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/:");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The file name without folder up to, not including, its first ".".
std::string BasePart(std::string_view path) {
  // Cuts at the first dot, so "A.B.VX6" gives "A". A name without a dot gives an empty text, which
  // MakeXrefSwapName has to allow for.
  const std::string_view file = FilePart(path);
  const std::size_t dot = file.find('.');
  return std::string(dot == std::string_view::npos ? std::string_view() : file.substr(0, dot));
}

std::string Ansi(std::string_view utf8) { return platform::Utf8ToAnsi(utf8); }

void ShowError(std::string_view ansiText, std::string_view utf8Caption) {
  MessageBoxPort().ShowMessageBox(ansiText, Ansi(utf8Caption), kMbOk | kMbIconError);
}

// Writes the record as well, so that the stored entity does not go on naming a store that is gone.
void ClearHandle(TEntityRecord& entity) {
  SetLoadedReferenceStore(entity, nullptr);
  WriteEntityRecord(entity);
}

// Copies the reference into a new swap copy and opens it as the entity's store; false (handle
// none, nothing left behind) on any failure. writeSwapName: the swap name goes into SWAPNAME.
bool OpenReferenceCopy(TEntityRecord& entity, std::string_view fileName, bool writeSwapName) {
  TAttributeRecord swap;
  // The swap attribute must already exist, even when its text is not to be rewritten; the
  // attribute is only looked up here, not added.
  if (LoadedReferenceStoreCount() >= kMaxLoadedXrefStores || !FindXrefAttribute(entity, kXrefSwapAttribute, swap)) {
    ClearHandle(entity);
    return false;
  }
  const std::string swapName = MakeXrefSwapName(fileName);
  if (swapName.empty() || !CopyXrefToSwap(fileName, swapName)) {
    ClearHandle(entity);
    return false;
  }
  if (writeSwapName) {
    swap.str = TShortString(std::string_view(swapName).substr(0, kXrefFileNameMax));
    WriteAttribute(swap);
  }
  TRecordStore* store = nullptr;
  if (!AllocRecordStore(store)) {
    platform::DeleteFile(OemNameToSystem(swapName));
    ClearHandle(entity);
    return false;
  }
  // A failed open may leave the store half set up, so it is closed and freed before its file is
  // deleted.
  if (OpenRecordStore(swapName, *store) != kOpenStoreOk) {
    CloseRecordStore(*store, true);
    FreeRecordStore(store);
    platform::DeleteFile(OemNameToSystem(swapName));
    ClearHandle(entity);
    return false;
  }
  // Both the record in memory and the stored one must name the new store, because later walks read
  // the entity again.
  SetLoadedReferenceStore(entity, store);
  WriteEntityRecord(entity);
  return true;
}

// Lasts for one walk over the drawing, so that many missing references raise a single box.
struct TWalkReports {
  bool missingShown = false;
};

}  // namespace xref_loading
}  // namespace

using namespace xref_loading;

// Names are kept as they were given and reduced to keys only for comparing, which leaves the
// original spelling for file access.
bool TXrefChainList::Holds(std::string_view name) const {
  const std::string key = ChainKey(name);
  for (const std::string& n : names)
    if (ChainKey(n) == key) return true;
  return false;
}

void TXrefChainList::Add(std::string_view name) {
  if (!Holds(name)) names.emplace_back(name);
}

// The drawing path is held without its ending, so this is added to match the names that references
// store.
std::string DrawingChainName() { return DrawingFileState().drawingPath.Str() + ".VX6"; }

// The drawing itself and the file being attached are in the chain from the start. A file that
// refers to itself is thus loaded once and refused at the first nested level. The depth must be 0,
// since LoadNestedXrefs counts itself in.
void StartXrefChain(TXrefChainList& chain, std::int16_t& depth, std::string_view fileName) {
  chain.names.clear();
  chain.names.push_back(DrawingChainName());
  chain.names.emplace_back(fileName);
  depth = 0;
}

void StartXrefChain(TXrefChainList& chain, std::string_view fileName) { StartXrefChain(chain, chain.depth, fileName); }

TShortString& CurrentXrefFileName() { return State().currentFileName; }

// The file under its own name wins over the twin, which is tried only when the first is missing or
// not copyable. The result tells which of the two to copy: "A.VX6" may give "A.vx$".
std::string XrefSourceName(std::string_view name) {
  if (name.empty()) return {};
  if (IsCopyableFile(SystemPath(name))) return std::string(name);
  const std::string twin = TwinName(name);
  if (IsCopyableFile(SystemPath(twin))) return twin;
  return {};
}

bool XrefFileExists(std::string_view name) { return !XrefSourceName(name).empty(); }

// Leaves either a complete copy or no file of its own; a target that already exists is not
// touched.
bool CopyXrefToSwap(std::string_view name, std::string_view swapName) {
  const std::string source = SystemPath(XrefSourceName(name));
  if (source.empty()) return false;
  // Non-blocking, so that a FIFO put in the file's place after the check does not hang the open.
  const int in = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  // Checked again on the open file, because the path may lead to something else than it did when
  // the name was resolved.
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || !IsCopyableSize(st.st_size)) {
    close(in);
    return false;
  }
  const std::string target = OemNameToSystem(swapName);
  // Exclusive creation refuses an existing name, so a copy in use by another reference is not
  // overwritten. It also closes the gap between choosing a free name and creating it.
  const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    close(in);
    return false;
  }
  std::vector<char> buffer(64 * 1024);
  // The size at opening fixes how much is copied. A file that grows meanwhile still gives a copy
  // of whole blocks.
  std::int64_t left = st.st_size;
  bool ok = true;
  while (ok && left > 0) {
    const ssize_t got = read(in, buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, buffer.size())));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = false;  // the file shrank under us: not a whole drawing
      break;
    }
    // A write may take only part of the data: if 40 KiB of 64 KiB go out, the next round sends the
    // remaining 24 KiB.
    for (ssize_t done = 0; ok && done < got;) {
      const ssize_t put = write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) ok = false;
      else done += put;
    }
    left -= got;
  }
  close(in);
  // Some write errors show up only on closing, so its result decides about the copy too.
  if (close(out) != 0) ok = false;
  if (!ok) unlink(target.c_str());
  return ok;
}

// Tries "NOVY.A", then "NOVY.A(1)" and so on. After 99999 numbers the last candidate is returned
// even if taken, and the exclusive creation in CopyXrefToSwap then fails.
std::string MakeUniqueFileName(std::string_view name) {
  const auto taken = [](const std::string& oem) {
    struct stat st {};
    // Looks at the link itself, so a link that leads nowhere also counts as taken; creating a file
    // under its name would fail.
    return lstat(OemNameToSystem(oem).c_str(), &st) == 0;
  };
  std::string candidate(name);
  for (int n = 1; taken(candidate) && n < 100000; ++n) candidate = std::string(name) + "(" + std::to_string(n) + ")";
  return candidate;
}

// Joins the temporary folder, the drawing's base name and the reference's base name: drawing
// "NOVY.VX6" and reference "A.VX6" give "NOVY.A". Empty when there is no folder or the name would
// not fit a short string.
std::string MakeXrefSwapName(std::string_view referenceName) {
  std::string folder = GetPath(kPathSlotTemp);
  if (folder.empty()) folder = GetTempFolderText();
  if (folder.empty()) return {};
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  const std::string_view drawing = Sys().drawingName.View();
  // A drawing name without a dot is used whole, because BasePart would give nothing for it.
  const std::string drawingBase = drawing.find('.') == std::string_view::npos ? std::string(FilePart(drawing))
                                                                              : BasePart(drawing);
  const std::string name = folder + drawingBase + "." + BasePart(referenceName);
  if (name.size() > kShortStringMax) return {};
  return MakeUniqueFileName(name);
}

// Works for an entity without a store as well; its handle is then just written as none.
void DropXrefStore(TEntityRecord& entity) {
  if (LoadedReferenceStore(entity)) CloseReferenceStore(entity);
  ClearHandle(entity);
}

// An entity without a file name is left as it is, whereas one whose file is missing gets its
// handle cleared.
int LoadXref(TEntityRecord& entity) {
  std::string fileName;
  if (!XrefFileName(entity, fileName)) return kXrefNotLoaded;
  CurrentXrefFileName() = TShortString(fileName);
  if (!XrefFileExists(fileName)) {
    ClearHandle(entity);
    return kXrefNotLoaded;
  }
  return OpenReferenceCopy(entity, fileName, true) ? kXrefLoaded : kXrefNotLoaded;
}

// Calls itself for each nested reference it manages to load. For A holding B holding A, the first
// level finds B new and loads it; the second finds A in the chain, marks that reference refused
// and reports B as the drawing that holds it.
int LoadNestedXrefs(TEntityRecord& entity, TXrefChainList& chain) {
  // The first call runs at depth 1. The count is taken back at the end, so it gives the current
  // nesting and not the number of references met.
  ++chain.depth;
  std::string own;
  XrefFileName(entity, own);
  int outcome = kXrefLoaded;
  TRecordStore* store = XrefStore(entity);
  if (store) {
    WalkStoreLayers(*store, [&](TLayerRecord& layer) {
      WalkLayerEntities(*store, layer, [&](TEntityRecord& nested) {
        std::string name;
        if (nested.type != TEntityType::xref || !XrefFileName(nested, name)) return true;
        if (!chain.Holds(name)) {
          // At depth 1 the entity's own name is already in the chain from StartXrefChain; deeper
          // levels have to add theirs before going further down.
          if (chain.depth > 1) chain.Add(own);
          // Limits the nesting even when all names differ, which the chain alone would not stop.
          if (chain.depth >= kMaxReferenceDepth) {
            ClearHandle(nested);
            outcome = kXrefNotLoaded;
          } else if (LoadXref(nested) == kXrefLoaded) {
            outcome = LoadNestedXrefs(nested, chain);
          } else {
            outcome = kXrefNotLoaded;
          }
        } else {
          // The mark goes into the store the nested entity lives in, which is a swap copy; the
          // referenced drawing on disk is not changed.
          SetRefusedReference(nested);
          WriteEntityRecord(nested);
          outcome = kXrefRefused;
          ReportXrefCycle(own);
        }
        return true;
      });
      return true;
    });
  }
  --chain.depth;
  return outcome;
}

// The result speaks only of the drawing's direct references whose file was not found. Nested ones
// that are missing are reported by the box instead.
bool LoadAllXrefs() {
  bool allFound = true;
  TWalkReports reports;
  TRecordStore& drawing = DrawingStore();
  // Every drawing opened is walked for its references: a large one without any would pay for
  // reading all its entities whole.
  WalkStoreLayers(drawing, [&](TLayerRecord& layer) {
    WalkLayerReferences(drawing, layer, [&](TEntityRecord& entity) {
      std::string fileName;
      if (entity.type != TEntityType::xref || !XrefFileName(entity, fileName)) return true;
      // The handle is reset without closing a store, so this walk belongs before any reference of
      // the drawing has been loaded.
      SetLoadedReferenceStore(entity, nullptr);
      if (!XrefFileExists(fileName)) {
        ClearHandle(entity);
        allFound = false;
        return true;
      }
      CurrentXrefFileName() = TShortString(fileName);
      if (!OpenReferenceCopy(entity, fileName, true)) return true;
      ComputeXrefExtents(entity);
      // A new chain for each reference lets two entities of the drawing refer to the same file
      // without being taken for a cycle.
      TXrefChainList chain;
      StartXrefChain(chain, fileName);
      const int outcome = LoadNestedXrefs(entity, chain);
      if (outcome == kXrefNotLoaded && !reports.missingShown) {
        reports.missingShown = true;
        WarnMissingXrefs();
      } else if (outcome == kXrefRefused) {
        ReportXrefCycle(fileName);
      }
      return true;
    });
    return true;
  });
  return allFound;
}

// Handles references that are loaded or were refused; those simply not loaded are left to
// RelinkXref.
void ReloadXref(TEntityRecord& entity, bool keepLayers) {
  if (!LoadedReferenceStore(entity) && !IsRefusedReference(entity)) return;
  std::string fileName;
  if (!XrefFileName(entity, fileName)) return;
  CloseReferenceStore(entity);
  SetLoadedReferenceStore(entity, nullptr);
  if (!XrefFileExists(fileName)) {
    ClearHandle(entity);
    return;
  }
  CurrentXrefFileName() = TShortString(fileName);
  if (!OpenReferenceCopy(entity, fileName, true)) return;
  // The old layer entries must go before the visible layers are listed anew, and the extents
  // follow from the new contents. With keepLayers the present selection stays.
  if (!keepLayers) {
    DeleteXrefAttributes(entity, kXrefLayerAttribute);
    ListVisibleXrefLayers(entity);
    ComputeXrefExtents(entity);
  }
  TXrefChainList chain;
  StartXrefChain(chain, fileName);
  LoadNestedXrefs(entity, chain);
}

// Each visible reference is erased while its old store is still open and drawn again from the new
// one. References on hidden layers are reloaded without drawing; layers that cannot be edited are
// passed over.
void ReloadAllXrefs(bool keepLayers) {
  TRecordStore& drawing = DrawingStore();
  WalkStoreLayers(drawing, [&](TLayerRecord& layer) {
    if (!IsLayerEditable(layer)) return true;
    WalkLayerEntities(drawing, layer, [&](TEntityRecord& entity) {
      if (entity.type != TEntityType::xref) return true;
      if (layer.Visible) EditDisplayPort().DrawEntity(entity, kDrawErase);
      ReloadXref(entity, keepLayers);
      if (layer.Visible) EditDisplayPort().DrawEntity(entity, kDrawDraw);
      return true;
    });
    return true;
  });
}

// The counterpart of ReloadXref: it takes only references that are neither loaded nor refused.
void RelinkXref(TEntityRecord& entity, std::string_view folder, bool keepName) {
  if (LoadedReferenceStore(entity) || IsRefusedReference(entity)) return;
  std::string stored;
  if (!XrefFileName(entity, stored)) return;
  // The folder is put in front unchanged, so it must end with a separator: "D:/REFS/" and a stored
  // "C:\OLD\A.VX6" give "D:/REFS/A.VX6".
  const std::string newName = keepName ? stored : std::string(folder) + std::string(FilePart(stored));
  if (!XrefFileExists(newName)) return;
  if (!OpenReferenceCopy(entity, newName, !keepName)) return;
  if (!keepName) {
    // The new name is stored only after its copy has been opened, so a failed attempt keeps the
    // old one.
    SetXrefString(entity, kXrefFileAttribute, std::string_view(newName).substr(0, kXrefFileNameMax));
    WriteEntityRecord(entity);
  }
  TXrefChainList chain;
  StartXrefChain(chain, newName);
  if (LoadNestedXrefs(entity, chain) == kXrefRefused) ReportXrefCycle(newName);
}

bool DrawingHasNoXrefs() { return !DrawingHoldsReference(); }

void WarnMissingXrefs() {
  ShowError(Ansi("K tomuto výkresu je připojen jeden nebo více referenčních výkresů, které nebyly nalezeny!"),
            "Referenční výkresy nenalezeny");
}

// The name arrives in the OEM code page and the fixed text is UTF-8; both are converted to ANSI
// before they are joined.
void ReportXrefCycle(std::string_view name) {
  const std::string text =
      Ansi("Výkres \"") + platform::OemToAnsi(name) +
      Ansi("\" obsahuje referenci, přes kterou přímo nebo nepřímo odkazuje sám na sebe. Teoreticky by z toho "
           "mohl vzniknout nekonečný řetěz vzájemných referencí.");
  ShowError(text, "Nekonečný referenční řetězec");
}

// Stays silent while the drawing holds no reference, so it has to be called after the entity was
// added.
void WarnXrefIncompatible() {
  if (!DrawingHoldsReference()) return;
  const std::string text = Ansi(
      "Do tohoto výkresu byl vložen odkaz na referenční výkres.\r\n"
      "To je umožněno novými funkcemi KAVRELu od verze 10.\r\n"
      "Aby bylo možné takový výkres otevřít ve starších verzích,\r\n"
      "KAVRELu, je nutné referenční výkresy rozpadnout.");
  ShowWarnbox("Hinweis", text, "XREF_WARN_DRAWING_INCOMPATIBLE");
}

}  // namespace kv
