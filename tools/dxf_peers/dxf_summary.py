#!/usr/bin/python3
"""Reads a DXF file with ezdxf and writes what the writer's tests compare, one fact a line:
the release ezdxf holds it as, the audit's error count (then its errors), the $ACADVER the file
itself names (ezdxf takes 13 and 14 up to 2000), entity counts by type (model space, then each
block), the model space's counts by type and layer, its inserts by block and layer, layers with their colours, texts as Unicode,
and the coordinates of every LINE.

Usage: dxf_summary.py DRAWING.dxf SUMMARY.txt   (run with Debian's python3, where python3-ezdxf lives)
"""
import sys

import ezdxf


def main(source, target):
    doc = ezdxf.readfile(source)
    auditor = doc.audit()
    lines = [f"version {doc.acad_release}", f"errors {len(auditor.errors)}"]
    for error in auditor.errors:
        lines.append(f"error {error.message}")
    lines.append(f"loaded {doc.loaded_dxfversion}")
    counts = {}
    layered = {}
    for entity in doc.modelspace():
        counts[entity.dxftype()] = counts.get(entity.dxftype(), 0) + 1
        key = (entity.dxftype(), entity.dxf.layer)
        layered[key] = layered.get(key, 0) + 1
    lines += [f"model {kind} {count}" for kind, count in sorted(counts.items())]
    lines += [f"layered {kind} {layer} {count}" for (kind, layer), count in sorted(layered.items())]
    lines += [f"insert {ref.dxf.name} {ref.dxf.layer}" for ref in doc.modelspace().query("INSERT")]
    for block in doc.blocks:
        if block.name.startswith("*Model") or block.name.startswith("*Paper"):
            continue
        kinds = sorted(entity.dxftype() for entity in block)
        lines.append(f"block {block.name} {' '.join(kinds)}")
    for layer in doc.layers:
        lines.append(f"layer {layer.dxf.name} {layer.dxf.color}")
    for entity in doc.entitydb.values():
        if entity.dxftype() in ("TEXT", "ATTRIB", "ATTDEF", "MTEXT"):
            lines.append(f"text {entity.dxftype()} {entity.dxf.text}")
    for entity in doc.modelspace().query("LINE"):
        s, e = entity.dxf.start, entity.dxf.end
        lines.append(f"line {s.x!r} {s.y!r} {s.z!r} {e.x!r} {e.y!r} {e.z!r}")
    with open(target, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
