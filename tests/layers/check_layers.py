#!/usr/bin/env python3
"""Checks that the source folders keep their layers.

Every folder of src/ belongs to a layer: core, widgets, windows, programs. A file may include
headers of its own layer and of the layers below it, never of a layer above; and no two folders
include each other, whatever their layers. Headers are included by file name (each library puts
its folder on the include path), so a name is found through the folder that holds it.

Usage: check_layers.py SRC_DIR    (prints every offence; exit status 1 when there is one)
"""
import pathlib
import re
import sys

LAYERS = ["core", "widgets", "windows", "programs"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path, src):
    """The folder a file belongs to, as a path below src ("core/send", "cli", "." for main)."""
    return str(path.parent.relative_to(src))


def layer_of(folder):
    top = folder.split("/")[0]
    if top in ("core", "widgets", "windows"):
        return LAYERS.index(top)
    return LAYERS.index("programs")  # cli/, the program's own main.cpp


def main():
    src = pathlib.Path(sys.argv[1]).resolve()
    files = [p for p in src.rglob("*") if p.suffix in (".h", ".cpp") and "xls_reader" not in p.parts]
    home = {}  # header name -> folders that hold one of that name
    for p in files:
        if p.suffix == ".h":
            home.setdefault(p.name, set()).add(folder_of(p, src))
    offences = []
    edges = {}
    for p in files:
        here = folder_of(p, src)
        for name in INCLUDE.findall(p.read_text(encoding="utf-8")):
            folders = home.get(pathlib.PurePath(name).name)
            if not folders:
                continue  # a generated header (moc, ui) or one of another project
            if here in folders:
                continue
            if len(folders) > 1:
                offences.append(f"{p.relative_to(src)}: {name} is in several folders: {sorted(folders)}")
                continue
            there = next(iter(folders))
            edges.setdefault(here, set()).add(there)
            if layer_of(there) > layer_of(here):
                offences.append(f"{p.relative_to(src)} ({LAYERS[layer_of(here)]}) includes {name} "
                                f"of {there} ({LAYERS[layer_of(there)]})")
    for a, targets in sorted(edges.items()):
        for b in sorted(targets):
            if a < b and a in edges.get(b, set()):
                offences.append(f"{a} and {b} include each other")
    for offence in offences:
        print(offence)
    if not files:
        print(f"no sources under {src}")
        return 1
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
