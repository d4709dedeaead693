"""Checking that an unpacked tree is the product, before its time is counted.

A tool that unpacks wrongly must not look fast. Every tool's first (untimed)
run is compared with the source tree: the same files with the same sizes.
Our own unpacker is held to more: the same bytes, permission bits and
modification times.
"""

import filecmp
import os
import stat
from pathlib import Path


def manifest(root):
    """Returns {relative path: (kind, size, mode bits, mtime)} of the tree
    below `root`, directories included, the root itself left out."""
    entries = {}
    root = Path(root)
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            path = Path(dirpath) / name
            st = path.lstat()
            kind = "dir" if stat.S_ISDIR(st.st_mode) else "file" if stat.S_ISREG(st.st_mode) else "other"
            size = st.st_size if kind == "file" else 0
            entries[str(path.relative_to(root))] = (kind, size, stat.S_IMODE(st.st_mode), int(st.st_mtime))
    return entries


def compare_trees(source_manifest, source_root, out_root, strict):
    """Compares the tree at `out_root` with the source. Returns (errors,
    warnings): lists of short texts. Missing, extra or differently sized
    files are errors; with `strict`, so are differing bytes, and a file's
    differing permission bits or modification time are warnings."""
    errors, warnings = [], []
    out = manifest(out_root)
    missing = sorted(set(source_manifest) - set(out))
    extra = sorted(set(out) - set(source_manifest))
    if missing:
        errors.append(f"{len(missing)} missing, e.g. {missing[0]}")
    if extra:
        errors.append(f"{len(extra)} unexpected, e.g. {extra[0]}")
    wrong_size, wrong_bytes, wrong_mode, wrong_time = [], [], [], []
    for rel, (kind, size, mode, mtime) in sorted(source_manifest.items()):
        got = out.get(rel)
        if got is None:
            continue
        if got[0] != kind or got[1] != size:
            wrong_size.append(rel)
            continue
        if not strict:
            continue
        if kind == "file" and not filecmp.cmp(Path(source_root) / rel, Path(out_root) / rel, shallow=False):
            wrong_bytes.append(rel)
        if kind == "file" and got[2] != mode:
            wrong_mode.append(f"{rel} {got[2]:o} not {mode:o}")
        if kind == "file" and got[3] != mtime:
            wrong_time.append(f"{rel} {got[3]} not {mtime}")
    if wrong_size:
        errors.append(f"{len(wrong_size)} of the wrong kind or size, e.g. {wrong_size[0]}")
    if wrong_bytes:
        errors.append(f"{len(wrong_bytes)} with different bytes, e.g. {wrong_bytes[0]}")
    if wrong_mode:
        warnings.append(f"{len(wrong_mode)} with other permission bits, e.g. {wrong_mode[0]}")
    if wrong_time:
        warnings.append(f"{len(wrong_time)} with another modification time, e.g. {wrong_time[0]}")
    return errors, warnings
