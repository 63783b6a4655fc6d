/* The peer of the Paradox benchmark: pxlib reads every record of a table with its values, as a
   program using the library would. Answers the number of records read, -1 when the table cannot
   be opened or a record not read. */
#include <paradox.h>
#include <stdlib.h>

long PxlibReadAllRecords(const char* path) {
  pxdoc_t* doc = PX_new();
  if (doc == NULL) return -1;
  if (PX_open_file(doc, path) < 0) {
    PX_delete(doc);
    return -1;
  }
  const int fields = PX_get_num_fields(doc), records = PX_get_num_records(doc);
  pxfield_t* f = PX_get_fields(doc);
  long read = 0;
  for (int r = 0; r < records; ++r) {
    pxval_t** v = PX_retrieve_record(doc, r);
    if (v == NULL) {
      read = -1;
      break;
    }
    for (int i = 0; i < fields; ++i) {
      const int text = f[i].px_ftype == pxfAlpha || f[i].px_ftype == pxfMemoBLOb;
      if (!v[i]->isnull && text) doc->free(doc, v[i]->value.str.val);
      doc->free(doc, v[i]);
    }
    doc->free(doc, v);
    ++read;
  }
  PX_close(doc);
  PX_delete(doc);
  return read;
}
