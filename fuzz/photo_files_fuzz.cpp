// The photo commands' text files through their readers, chosen by the input's first byte: 0 a
// photo set-up file (read into the image slots of a new drawing), 1 a point list file, 2 an image
// settings file. What must hold for any input: no crash, no undefined behaviour; no slot gets more
// than ten reference points, nothing is read beyond the four slots, a point list keeps within its
// capacity, and a set-up text written from what was read reads back to as many finished slots.
//
// Each test run replays the corpus once; fuzz longer as the other targets describe.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "fuzz/scratch_state.h"
#include "render/images/image_settings.h"
#include "render/images/image_slots.h"
#include "render/photo/rectification.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const std::string& Scratch() {
  static std::string folder;
  if (folder.empty()) {
    kv::fuzz::UseScratchStateFolder("kv_photo_files_fuzz");
    folder = "/tmp/kv_photo_files_fuzz_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
  }
  return folder;
}

kv::testing::TDrawingFixture& Drawing() {
  static kv::testing::TDrawingFixture drawing(1);
  return drawing;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void SetupFile(const std::string& text) {
  Drawing();
  kv::TImageSlotTable slots;
  kv::ClearImageSlots(slots);
  const kv::TPhotoSetupRead read = kv::ReadPhotoSetupText(slots, text);
  Check(read.slotsRead >= 0 && read.slotsRead <= kv::kImageSlots);
  for (const kv::TImageSlot& slot : slots.slots)
    Check(slot.referenceCount >= 0 && slot.referenceCount <= kv::kSlotReferencePoints);
  // What was read writes out and reads back to as many finished slots, with their points.
  const std::string written = kv::PhotoSetupText(slots, kv::TPhotoFileOptions{}, "FUZZ");
  kv::TImageSlotTable again;
  kv::ClearImageSlots(again);
  kv::ReadPhotoSetupText(again, written);
  int used = 0, usedAgain = 0;
  for (int n = 1; n <= kv::kImageSlots; ++n) {
    if (slots.Slot(n)->used) ++used;
    if (again.Slot(n)->used) {
      ++usedAgain;
      Check(again.Slot(n)->referenceCount <= kv::kSlotReferencePoints);
    }
  }
  Check(used == usedAgain);
}

void PointList(const std::string& bytes) {
  const std::string path = Scratch() + "/list.bod";
  Write(path, bytes);
  for (const int max : {kv::kPointListFirstMax, kv::kPointListSecondMax}) {
    std::vector<kv::TPointListEntry> entries;
    kv::ReadPointList(path, max, entries);
    Check(static_cast<int>(entries.size()) <= max);
    for (const kv::TPointListEntry& e : entries)
      Check(static_cast<int>(e.name.size()) <= kv::kPointNameMax &&
            static_cast<int>(e.description.size()) <= kv::kPointDescriptionRead);
  }
}

void Settings(const std::string& bytes) {
  const std::string path = Scratch() + "/SETTINGS.OBN";
  Write(path, bytes);
  kv::TImageSettings settings;
  const bool read = kv::ReadWriteImageSettings(true, path, settings);
  Check(settings.valid == read);
  Check(settings.name.size() <= static_cast<std::size_t>(kv::kImageSettingsNameMax));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Scratch();
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: SetupFile(text); break;
    case 1: PointList(text); break;
    default: Settings(text); break;
  }
  return 0;
}
