#!/usr/bin/python3
# The peer of dbase_bench's MacroAppends: python3-dbf appends the same 10,000 records ("okno", 42)
# to a table of a text and a number field and prints its records per second (best of five).
import os
import tempfile
import time

import dbf

RECORDS = 10000


def run(folder):
    path = os.path.join(folder, "appends.dbf")
    if os.path.exists(path):
        os.remove(path)
    table = dbf.Table(path, "NAZEV C(10); POCET N(5,0)", dbf_type="db3")
    table.open(mode=dbf.READ_WRITE)
    start = time.perf_counter()
    for _ in range(RECORDS):
        table.append(("okno", 42))
    table.close()
    return RECORDS / (time.perf_counter() - start)


with tempfile.TemporaryDirectory() as folder:
    print("python3-dbf: %.0f records per second" % max(run(folder) for _ in range(5)))
