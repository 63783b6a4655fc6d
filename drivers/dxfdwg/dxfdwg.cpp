// The converter module's entry points by their names. The reading entries read nothing and answer
// 0; "dxf_dwg_konv" answers -3 (no DWG writer here), or the test answer it was built with.
#include <cstdint>
#include <cstdio>

#ifndef DXFDWG_ANSWER
#define DXFDWG_ANSWER (-3)
#endif

#define KV_EXPORT extern "C" __attribute__((visibility("default")))

#define KV_NOTHING(name) \
  KV_EXPORT std::int32_t name() { return 0; }

KV_NOTHING(MyBeep)
KV_NOTHING(dxf_lesen)
KV_NOTHING(dxf_close)
KV_NOTHING(layer_anz_read)
KV_NOTHING(layer_read)
KV_NOTHING(ltype_anz_read)
KV_NOTHING(ltype_read)
KV_NOTHING(block_anz_read)
KV_NOTHING(block_head_read)
KV_NOTHING(block_ModelSpace_read)
KV_NOTHING(entity_read)
KV_NOTHING(header_read)
KV_NOTHING(header_var_read)
KV_NOTHING(pol_punkt_read)
KV_NOTHING(pol_3punkt_read)
KV_NOTHING(pol_2punkt_read)
KV_NOTHING(view_entity_read)
KV_NOTHING(minmax_lesen)
KV_NOTHING(textlesen)
KV_NOTHING(linienlesen)
KV_NOTHING(kreislesen)
KV_NOTHING(hatch_anz_pol_read)
KV_NOTHING(hatch_anz_seg_read)
KV_NOTHING(hatch_seg_read)
KV_NOTHING(hatch_end_seg)
KV_NOTHING(end_blob_read)

KV_EXPORT std::int32_t dxf_dwg_konv(const char* file, const char* folder) {
  (void)folder;
  if (file == nullptr) return -1;
#if DXFDWG_ANSWER == 0
  // The test converter marks the file it "converted".
  if (std::FILE* f = std::fopen(file, "ab")) {
    std::fputs("999\r\nconverted\r\n", f);
    std::fclose(f);
  }
#endif
  return DXFDWG_ANSWER;
}
