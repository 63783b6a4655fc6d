/* The outside reader of the Paradox tests: prints a table's records as pxlib reads them, one line
   a record, "|" before each value: text as stored, dates as day numbers, short integers, and
   numbers with six decimals; "-" for a blank value. Exit 2 when pxlib cannot open the table, 3
   when it cannot read a record. */
#include <paradox.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  pxdoc_t* doc = PX_new();
  if (doc == NULL || PX_open_file(doc, argv[1]) < 0) return 2;
  const int fields = PX_get_num_fields(doc), records = PX_get_num_records(doc);
  pxfield_t* f = PX_get_fields(doc);
  for (int r = 0; r < records; ++r) {
    pxval_t** v = PX_retrieve_record(doc, r);
    if (v == NULL) return 3;
    for (int i = 0; i < fields; ++i) {
      if (v[i]->isnull) {
        printf("|-");
      } else if (f[i].px_ftype == pxfAlpha) {
        printf("|%.*s", v[i]->value.str.len, v[i]->value.str.val);
      } else if (f[i].px_ftype == pxfDate || f[i].px_ftype == pxfShort) {
        printf("|%ld", v[i]->value.lval);
      } else {
        printf("|%.6f", v[i]->value.dval);
      }
    }
    printf("\n");
  }
  PX_close(doc);
  PX_delete(doc);
  return 0;
}
