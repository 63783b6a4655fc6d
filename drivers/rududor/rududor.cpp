// The DXF reader module: its twenty-seven entries over one TDxfFile, the file of the import that
// runs. Only these are exported. Every block handed out is remembered until its Free entry takes
// it back, so that a pointer the module did not give (or gave and took back) is left alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "drivers/dxf_groups/dxf_groups.h"
#include "drivers/dxf_reader_abi.h"
#include "drivers/rududor/dxf_file.h"
#include "drivers/rududor/dxf_text.h"

#define RUDUDOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace kv::dxfin;

std::unique_ptr<kv::dxf::TDxfFile> file;
// Only the pointer given to the program is kept, the head for a list, so the single free in
// TakeBack has to release the whole list.
std::set<const void*> handedOut;
// These outlive the file object: OpenDxfBytes passes them to the new TDxfFile. InitAcad first sets
// them back to 1 and 0, so a factor or move meant for an import has to come after InitAcad.
double pendingFactor = 1.0;
double pendingMove[3] = {0, 0, 0};

// The module's texts are Czech, written here in UTF-8 and handed over in CP1250 as every text.
void Report(char* error, std::string_view utf8) {
  // A null pointer drops the message; otherwise the buffer must hold kErrorBufferSize bytes, the
  // last of which is kept for the closing zero.
  if (!error) return;
  kv::dxf::TTextDecoder decoder;
  decoder.SetSource("UTF-8");
  const std::string text = decoder.Decode(utf8, kErrorBufferSize - 1);
  const std::size_t length = std::min<std::size_t>(text.size(), kErrorBufferSize - 1);
  std::memcpy(error, text.data(), length);
  error[length] = 0;
}

// Why a file could not be opened, in the user's words for the usual reasons.
std::string OpenFailure(const std::string& name, int code) {
  const char* why = code == ENOENT ? "neexistuje"
                    : code == EACCES || code == EPERM ? "není přístupný"
                    : code == EISDIR ? "je složka"
                                     : "nelze otevřít";
  return "Soubor " + name + " " + why;
}

template <class T>
T* HandOut(T* block) {
  // The block must come from the malloc family, because TakeBack ends in std::free. A null result
  // is passed on unrecorded.
  if (block) handedOut.insert(block);
  return block;
}

void TakeBack(const void* block) {
  if (!block || handedOut.erase(block) == 0) return;
  std::free(const_cast<void*>(block));
}

void WriteOutput(std::uint8_t* out, const std::string& text) {
  if (!out) return;
  // The buffer takes a length byte, the text and a zero, so two of its kOutputStringSize bytes are
  // not available for text, and longer text is cut.
  const std::size_t length = std::min<std::size_t>(text.size(), kOutputStringSize - 2);
  out[0] = static_cast<std::uint8_t>(length);
  std::memcpy(out + 1, text.data(), length);
  out[length + 1] = 0;
}

bool ReadWhole(const std::string& name, kv::dxf::TFileBytes& bytes, std::string& error) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  // A folder can be opened read-only, so the file type is checked as well. Anything but a regular
  // file is refused, since st_size gives the length to read only for those. The errno is read
  // before close can change it.
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = OpenFailure(name, fd < 0 ? errno : EISDIR);
    if (fd >= 0) ::close(fd);
    return false;
  }
  // The file's size read in one piece, straight into the bytes (left unset until read).
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    // A read broken off by a signal is tried again. End of file or another error leaves the loop
    // with done short of the size, which is reported below. An empty file skips the loop and
    // succeeds with no bytes.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  if (done < bytes.size()) {
    error = "Soubor " + name + " nelze přečíst celý";
    return false;
  }
  return true;
}

}  // namespace

namespace kv::dxf {

// The module's work on bytes already read: what InitAcad does after reading the file, and what
// the fuzz target calls.
std::int32_t OpenDxfBytes(std::string bytes, char* error) {
  return OpenDxfBytes(TFileBytes(bytes.begin(), bytes.end()), error);
}

std::int32_t OpenDxfBytes(TFileBytes bytes, char* error) {
  // The old file goes first, so a failed open leaves none behind and the entries answer as they do
  // with no file open.
  file.reset();
  auto opened = std::make_unique<TDxfFile>();
  std::string text;
  if (!opened->Open(std::move(bytes), text)) {
    Report(error, text);
    return -1;
  }
  opened->SetFactor(pendingFactor);
  opened->SetMove(pendingMove[0], pendingMove[1], pendingMove[2]);
  // A file cut short is read as far as it goes; the note tells the program where it stopped.
  if (opened->StopLine() != 0) {
    // The return value is still 0 in this case: a caller that wants to know about a shortened file
    // has to look at the error text too.
    Report(error,
           "Soubor DXF je neúplný nebo poškozený, čtení skončilo na řádku " + std::to_string(opened->StopLine()));
  }
  file = std::move(opened);
  return 0;
}

}  // namespace kv::dxf

RUDUDOR_EXPORT std::int32_t InitAcad(const std::uint8_t* fileName, const std::uint8_t*, char* error) {
  file.reset();
  pendingFactor = 1.0;
  std::fill(pendingMove, pendingMove + 3, 0.0);
  const std::string name = kv::dxf::PrefixedText(fileName);
  if (name.empty()) {
    Report(error, "Chybí jméno souboru DXF");
    return -1;
  }
  kv::dxf::TFileBytes bytes;
  std::string text;
  if (!ReadWhole(name, bytes, text)) {
    Report(error, text);
    return -1;
  }
  return kv::dxf::OpenDxfBytes(std::move(bytes), error);
}

// Closing frees no block already handed out; these stay in handedOut and their Free entries still
// work afterwards. The pending factor and move keep their values too.
RUDUDOR_EXPORT std::int32_t CloseAll(char*) {
  file.reset();
  return 0;
}

RUDUDOR_EXPORT std::int32_t ReadHeaderInfo(char* error, TDxfHeaderInfo* header) {
  if (!file) {
    Report(error, "Žádný soubor DXF není otevřen");
    return -1;
  }
  if (header) {
    double extents[6];
    file->FileExtents(extents);
    TDxfHeaderInfo info{};
    info.version = static_cast<std::int16_t>(file->Version());
    // The limit lies just under the largest float, about 3.4e38, so the cast stays in range: 1e39,
    // infinity and NaN all become 0.
    const auto f = [](double v) { return std::isfinite(v) && std::fabs(v) < 3e38 ? static_cast<float>(v) : 0.0f; };
    // The extents hold the minimum's x, y, z and then the maximum's, so 3 and 4 are the maximum's
    // x and y. The z values are not passed on.
    info.extMin[0] = f(extents[0]);
    info.extMin[1] = f(extents[1]);
    info.extMax[0] = f(extents[3]);
    info.extMax[1] = f(extents[4]);
    std::memcpy(header, &info, sizeof info);
  }
  return file->EntityCount();
}

// Nothing is read here; the result only tells whether a file is open.
RUDUDOR_EXPORT std::int32_t ReadBlocks(std::int16_t*) { return file ? 0 : -1; }

RUDUDOR_EXPORT std::int32_t ReadSpace(const std::uint8_t* space, char* error) {
  const std::string name = kv::dxf::PrefixedText(space);
  if (!file || !file->StartSpace(name)) {
    Report(error, file ? "Prostor " + name + " soubor DXF nemá" : "Žádný soubor DXF není otevřen");
    return -1;
  }
  return 0;
}

// A record belongs to the caller until it is passed to FreeEntity. Null comes back with no file
// open or when NextEntity gives none.
RUDUDOR_EXPORT TDxfEntityRecord* GetEntity(std::int16_t*) { return file ? HandOut(file->NextEntity()) : nullptr; }

RUDUDOR_EXPORT void FreeEntity(TDxfEntityRecord* record) { TakeBack(record); }

RUDUDOR_EXPORT std::int16_t GetAcadLayers(TDxfLayerRecord** head) {
  if (!head) return -1;
  *head = file ? HandOut(file->Layers()) : nullptr;
  return file ? 0 : -1;
}

RUDUDOR_EXPORT void FreeLayerMem(TDxfLayerRecord* head) { TakeBack(head); }

RUDUDOR_EXPORT std::int16_t GetAcadLineTypes(TDxfLineTypeRecord** head) {
  if (!head) return -1;
  *head = file ? HandOut(file->LineTypes()) : nullptr;
  return file ? 0 : -1;
}

RUDUDOR_EXPORT void FreeLineTypeMem(TDxfLineTypeRecord* head) { TakeBack(head); }

RUDUDOR_EXPORT TDxfFontRecord* GetFontList() { return file ? HandOut(file->Fonts()) : nullptr; }

RUDUDOR_EXPORT void FreeFontList(TDxfFontRecord* head) { TakeBack(head); }

RUDUDOR_EXPORT TDxfHatchRecord* GetHatchList() { return file ? HandOut(file->HatchPatterns()) : nullptr; }

RUDUDOR_EXPORT void FreeHatchList(TDxfHatchRecord* head) { TakeBack(head); }

RUDUDOR_EXPORT void SetDxfFactor(float factor) {
  // Zero, negative and non-finite factors count as 1. The value is kept even with no file open,
  // while SetLtScale below then drops its value, and ignores a bad one.
  pendingFactor = std::isfinite(factor) && factor > 0.0f ? factor : 1.0;
  if (file) file->SetFactor(pendingFactor);
}

RUDUDOR_EXPORT void SetLtScale(float scale) {
  if (file && std::isfinite(scale) && scale > 0.0f) file->SetLtScale(scale);
}

RUDUDOR_EXPORT double GetLtScale() { return file ? file->LtScale() : 1.0; }

RUDUDOR_EXPORT void GetMoveVec(double* vector) {
  if (!vector) return;
  if (file)
    file->ProposedMove(vector);
  else
    std::fill(vector, vector + 3, 0.0);
}

RUDUDOR_EXPORT void SetMoveVec(double x, double y, double z) {
  const double v[3] = {x, y, z};
  // Each axis is checked alone: (5, NaN, 2) becomes (5, 0, 2).
  for (int axis = 0; axis < 3; ++axis) pendingMove[axis] = std::isfinite(v[axis]) ? v[axis] : 0.0;
  if (file) file->SetMove(pendingMove[0], pendingMove[1], pendingMove[2]);
}

RUDUDOR_EXPORT void GetMinMax(double* extents, std::int32_t selector) {
  if (!extents) return;
  // Zeros are the answer with no file open and for a selector other than 1 or 2.
  std::fill(extents, extents + 6, 0.0);
  if (!file) return;
  if (selector == 1)
    file->FileExtents(extents);
  else if (selector == 2)
    file->ComputedExtents(extents);
}

RUDUDOR_EXPORT void ReadBlockBase(float* base, const std::uint8_t* name) {
  if (!base) return;
  std::fill(base, base + 3, 0.0f);
  if (file) file->BlockBase(kv::dxf::PrefixedText(name), base);
}

RUDUDOR_EXPORT void GetLtypeSeg(const std::uint8_t* name, std::uint8_t* text) {
  WriteOutput(text, file ? file->LineTypeSegments(kv::dxf::PrefixedText(name)) : std::string());
}

RUDUDOR_EXPORT void GetStyleFont(const std::uint8_t* font, std::uint8_t* style) {
  WriteOutput(style, file ? file->StyleOfFont(kv::dxf::PrefixedText(font)) : std::string());
}

RUDUDOR_EXPORT TDxfEntityNode* hasAssociativeHatch() { return file ? HandOut(file->BoundHatches()) : nullptr; }

#ifndef RUDUDOR_WITHOUT_LWHATCH
RUDUDOR_EXPORT void FreeLwHatch(TDxfEntityNode* head) { TakeBack(head); }
#endif

// Present because the program's binding asks for it by name; the program never calls it.
RUDUDOR_EXPORT std::int32_t getcenterradius() { return -1; }
