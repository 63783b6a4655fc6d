// The recording stand-in of OvVisu.dll and PvDlg.dll: handles count up from 1, every call goes to
// the log as one line, and the test marks objects unusable by their number.
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "drivers/ovvisu_abi.h"

// Records calls to the visualisation and preview modules as text, so that a test can compare the
// whole sequence with an expected log. One static record holds the log, the handle counters and
// the object numbers marked unusable; the lm functions and the preview and export functions add
// their lines to it. No geometry is kept and handles are not checked, so a wrong handle is visible
// only in the log. A test resets first, which also restarts the numbering and makes the expected
// handles predictable.
#define KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TRecord {
  std::string log;
  std::int32_t nextArea = 1, nextObject = 1, nextInstance = 1;
  std::set<std::int32_t> unusable;           // object numbers whose result says "not usable"
  // Holds addresses, not contents: two equal records at different addresses count as two, and one
  // buffer refilled with another colour counts as one.
  std::set<const std::uint8_t*> materials;   // distinct material records seen
};
TRecord& R() {
  static TRecord r;
  return r;
}

void Line(const std::string& text) { R().log += text + "\n"; }

// Four fixed decimals keep the log text stable against small float differences: 0.5 reads
// "0.5000". snprintf cuts off what does not fit the buffer.
std::string F(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

}  // namespace

KV_EXPORT void OvVisuTestReset() { R() = TRecord{}; }
// The pointer is valid only until the log grows or is reset.
KV_EXPORT const char* OvVisuTestLog() { return R().log.c_str(); }
// Must be called before the object is made, since lmEndAreaObj looks the number up at that moment.
// After a reset, 2 marks the object of the second lmEndAreaObj call.
KV_EXPORT void OvVisuTestUnusable(std::int32_t object) { R().unusable.insert(object); }
KV_EXPORT std::int32_t OvVisuTestMaterials() { return static_cast<std::int32_t>(R().materials.size()); }

KV_EXPORT void lmBeginAreaObj(std::int32_t zero, float angle, std::int32_t* area) {
  *area = R().nextArea++;
  Line("begin " + std::to_string(zero) + " " + F(angle) + " -> " + std::to_string(*area));
}

// An unusable object still gets a number and uses it up, so the caller has a handle to delete and
// later numbers do not shift. The result record is written without a null check.
KV_EXPORT void lmEndAreaObj(std::int32_t area, std::int32_t* object, std::uint8_t* result) {
  *object = R().nextObject++;
  const bool usable = R().unusable.count(*object) == 0;
  kv::ovabi::PutInt(result + kv::ovabi::kResultUsable, usable ? 1 : 0);
  Line("end " + std::to_string(area) + " -> " + std::to_string(*object) + (usable ? "" : " unusable"));
}

KV_EXPORT void lmAreaObjAddTri(std::int32_t) { Line("tri"); }

// Reads the first vertex of the outer loop and, when there are openings, of the first opening.
// Those loops must not be empty, and counts needs as many entries as the polygon record states.
KV_EXPORT void lmAreaObjAddPol(std::int32_t area, std::int32_t zero, const std::uint8_t* polygon, std::int32_t minusOne,
                               const std::uint8_t* material, std::int32_t zero2, const float* const* loops,
                               const std::int32_t* counts) {
  R().materials.insert(material);
  const std::int32_t n = kv::ovabi::GetInt(polygon);
  std::string text = "pol " + std::to_string(area) + " " + std::to_string(zero) + " " + std::to_string(minusOne) +
                     " " + std::to_string(zero2) + " loops " + std::to_string(n) + " counts";
  for (std::int32_t i = 0; i < n; ++i) text += " " + std::to_string(counts[i]);
  text += " rgb " + F(kv::ovabi::GetFloat(material)) + "," + F(kv::ovabi::GetFloat(material + 4)) + "," +
          F(kv::ovabi::GetFloat(material + 8)) + " tail " + std::to_string(kv::ovabi::GetInt(material + 60));
  text += " first " + F(loops[0][0]) + "," + F(loops[0][1]) + "," + F(loops[0][2]);
  if (n > 1) text += " hole " + F(loops[1][0]) + "," + F(loops[1][1]) + "," + F(loops[1][2]);
  Line(text);
}

KV_EXPORT void lmMakeIObj(std::int32_t object, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t e,
                          std::int32_t f, const float* matrix, std::uint8_t* instance) {
  const std::int32_t handle = R().nextInstance++;
  kv::ovabi::PutInt(instance, handle);
  // A filler other than 0 makes the clearing visible: Instances prints this word after the handle,
  // so instance 1 reads "1/0" when cleared and "1/77" when not.
  kv::ovabi::PutInt(instance + 4, 77);  // the program clears it
  bool identity = true;
  // Of the 16 indexes, 0, 5, 10 and 15 divide by 5, and these are the diagonal of a 4 by 4 matrix.
  // The comparison is exact, so a tiny rounding error already logs "matrix".
  for (int i = 0; i < 16; ++i) identity = identity && matrix[i] == (i % 5 == 0 ? 1.0f : 0.0f);
  Line("make " + std::to_string(object) + " " + std::to_string(e) + " " + std::to_string(f) +
       (identity ? " identity" : " matrix") + " -> " + std::to_string(handle));
}

// Logs the handle and leaves the caller's record as it is, so a second delete of the same record
// shows up as a second line.
KV_EXPORT void lmDelIObj(std::uint8_t* instance, std::int32_t*) {
  Line("delinstance " + std::to_string(kv::ovabi::GetInt(instance)));
}

KV_EXPORT void lmDelObj(std::int32_t* object) { Line("delobject " + std::to_string(*object)); }

namespace {
// Walks the records in steps of 8 bytes and writes handle and second word as a pair: two cleared
// instances give "2 1/0 2/0 scene ...".
std::string Instances(std::int32_t count, const std::uint8_t* instances, const std::uint8_t* scene) {
  std::string text = std::to_string(count);
  for (std::int32_t i = 0; i < count; ++i)
    text += " " + std::to_string(kv::ovabi::GetInt(instances + 8 * i)) + "/" +
            std::to_string(kv::ovabi::GetInt(instances + 8 * i + 4));
  // The two 16-bit values are put together from bytes, low byte first, and print unsigned, so a
  // stored -1 reads 65535. The name from byte 4 on must end in a zero byte.
  text += " scene " + std::to_string(scene[0] | scene[1] << 8) + "," + std::to_string(scene[2] | scene[3] << 8) + " " +
          reinterpret_cast<const char*>(scene + 4);
  return text;
}
}  // namespace

KV_EXPORT std::int32_t ZeigeVorschauDialog(std::int32_t count, const std::uint8_t* instances, std::int32_t one,
                                           const std::uint8_t* scene) {
  Line("preview " + std::to_string(one) + " " + Instances(count, instances, scene));
  return 1;
}

// Unlike the other two calls that take instances, this one leaves the third argument out of its
// line.
KV_EXPORT std::int32_t ExportO2C(std::int32_t count, const std::uint8_t* instances, std::int32_t,
                                 const std::uint8_t* scene) {
  Line("exportdialog " + Instances(count, instances, scene));
  return 1;
}

// Only logs the file name and answers 1; no file is written, so a test cannot look for one.
KV_EXPORT std::int32_t ExportO2C_NoDialog(std::int32_t count, const std::uint8_t* instances, std::int32_t one,
                                          const std::uint8_t* scene, const char* fileName) {
  Line("export " + std::to_string(one) + " " + Instances(count, instances, scene) + " to " + fileName);
  return 1;
}

KV_EXPORT std::int16_t ExportO2C_supported() { return 1; }
