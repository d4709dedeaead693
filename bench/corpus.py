"""The benchmark's product tree: made from fixed seeds, so every machine and
every run measures the same bytes.

A product looks like what vendors ship: a couple of thousand small text-like
files (documents, sources, settings, translations) spread over a few
directories, and a few large files, some of which deflate cannot shrink
(media, already-compressed archives). The tree is made once per size in the
work directory and reused while its marker says it was made by this version
of the recipe.
"""

import hashlib
import os
import random
import shutil
import struct
from dataclasses import dataclass
from pathlib import Path

# Bump when the recipe changes, so an old tree in a work directory is remade.
RECIPE_VERSION = 3

# Every file and directory gets this time, so archives of the tree are
# reproducible (2024-03-05 06:07:08 UTC; an even second, as the packed
# format keeps seconds in units of two).
FIXED_MTIME = 1709618828

# Small files: directory -> (share of the small files, kind of text).
SMALL_DIRS = [
    ("doc", 0.15, "prose"),
    ("doc/guide", 0.10, "prose"),
    ("src", 0.20, "code"),
    ("src/core", 0.15, "code"),
    ("src/net", 0.10, "code"),
    ("config", 0.10, "settings"),
    ("locale", 0.10, "prose"),
    ("data/tables", 0.10, "settings"),
]

# Large files at full size: (path, MiB, kind). Two of them are incompressible.
LARGE_FILES = [
    ("media/intro.bin", 40, "random"),
    ("media/sounds.pak", 20, "random"),
    ("data/catalog.db", 30, "records"),
    ("logs/install-history.log", 25, "prose"),
    ("data/prices.csv", 12, "settings"),
    ("lib/engine.so", 10, "mixed"),
]

SIZES = {
    # name: (number of small files, scale of the large files)
    "full": (2000, 1.0),
    "small": (200, 0.1),
}

MIB = 1024 * 1024


@dataclass
class Corpus:
    """A made tree: where it lies and what it holds."""
    root: Path
    files: int
    bytes: int
    incompressible_bytes: int


def _syllable_words(rng, count):
    """Returns `count` made-up words built from syllables, so text has the
    letter statistics (and the compressibility) of a real language."""
    onsets = ["b", "c", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s",
              "t", "v", "w", "st", "tr", "pl", "gr", "ch", "sh", "th"]
    vowels = ["a", "e", "i", "o", "u", "ea", "ou", "ai", "ie"]
    codas = ["", "", "n", "r", "s", "t", "l", "nd", "st", "ng"]
    words = set()
    while len(words) < count:
        n = rng.choice((1, 1, 2, 2, 2, 3, 3, 4))
        words.add("".join(rng.choice(onsets) + rng.choice(vowels) + rng.choice(codas)
                          for _ in range(n)))
    return sorted(words)


def _line_pools(rng):
    """Returns a pool of lines per kind of text; files are drawn from them."""
    words = _syllable_words(rng, 4000)
    # Zipf-like weights: a few words are very common, as in real text.
    weights = [1.0 / (i + 1) for i in range(len(words))]

    def phrase(lo, hi):
        return rng.choices(words, weights, k=rng.randint(lo, hi))

    prose = []
    for _ in range(12000):
        ws = phrase(6, 16)
        ws[0] = ws[0].capitalize()
        prose.append(" ".join(ws) + rng.choice((".", ".", ".", ",", ";", "?")))
    code = []
    for _ in range(12000):
        indent = "    " * rng.choice((0, 1, 1, 2, 2, 3))
        a, b, c = phrase(3, 3)
        form = rng.randrange(6)
        if form == 0:
            code.append(f"{indent}int {a}_{b} = {c}({rng.randint(0, 4096)});")
        elif form == 1:
            code.append(f"{indent}if ({a} != {b}) {{")
        elif form == 2:
            code.append(f"{indent}return {a}->{b}({c}, {rng.randint(0, 99)});")
        elif form == 3:
            code.append(f"{indent}// " + " ".join(phrase(4, 10)))
        elif form == 4:
            code.append(f"{indent}}}")
        else:
            code.append(f"{indent}{a}.{b} = \"{c}\";")
    settings = []
    for _ in range(12000):
        a, b, c = phrase(3, 3)
        form = rng.randrange(3)
        if form == 0:
            settings.append(f"{a}.{b}={c}")
        elif form == 1:
            settings.append(f"[{a}_{b}]")
        else:
            settings.append(f"{rng.randint(1, 99999)},{a},{b},{rng.randint(0, 9999)}.{rng.randint(0, 99):02d}")
    return {"prose": prose, "code": code, "settings": settings}


def _text(rng, pool, size):
    """Returns exactly `size` bytes of lines drawn from `pool`."""
    out = []
    have = 0
    while have < size:
        chunk = rng.choices(pool, k=max(16, (size - have) // 40))
        block = "\n".join(chunk) + "\n"
        out.append(block)
        have += len(block)
    return "".join(out).encode()[:size]


def _random_bytes(seed, size):
    """Returns `size` bytes that no compressor can shrink, made from `seed`."""
    return hashlib.shake_256(seed.encode()).digest(size)


def _records(rng, size):
    """Returns `size` bytes of fixed-width binary records, as a database
    file has: counters, small numbers, repeated short names."""
    names = [f"item-{rng.randrange(10**6):06d}".encode().ljust(24, b"\0") for _ in range(500)]
    rec = struct.Struct("<IIHHi24s")
    parts = []
    n = size // rec.size + 1
    for i in range(n):
        parts.append(rec.pack(i, rng.randrange(1 << 20), rng.randrange(64), 0,
                              rng.randint(-999, 999), names[rng.randrange(500)]))
    return b"".join(parts)[:size]


def _mixed(rng, pools, seed, size):
    """Returns a file of alternating incompressible and text-like blocks, as
    an executable with code and string tables."""
    block = 64 * 1024
    parts = []
    for i in range(0, size, block):
        n = min(block, size - i)
        if (i // block) % 2:
            parts.append(_random_bytes(f"{seed}/{i}", n))
        else:
            parts.append(_text(rng, pools["code"], n))
    return b"".join(parts)


def _write(root, rel, data, mode=0o644):
    path = root / rel
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    os.chmod(path, mode)
    os.utime(path, (FIXED_MTIME, FIXED_MTIME))


def _make_tree(root, size):
    small_count, scale = SIZES[size]
    rng = random.Random(f"kavel-bench/{RECIPE_VERSION}")
    pools = _line_pools(rng)
    extension = {"prose": ".txt", "code": ".c", "settings": ".ini"}

    made = 0
    incompressible = 0
    total = 0
    for index, (directory, share, kind) in enumerate(SMALL_DIRS):
        count = round(small_count * share)
        if index == len(SMALL_DIRS) - 1:
            count = small_count - made
        for i in range(count):
            nbytes = rng.randint(1024, 64 * 1024)
            name = f"{directory}/{kind}-{i:04d}{extension[kind]}"
            _write(root, name, _text(rng, pools[kind], nbytes))
            total += nbytes
        made += count

    for rel, mib, kind in LARGE_FILES:
        nbytes = int(mib * MIB * scale)
        if kind == "random":
            data = _random_bytes(f"{rel}/{RECIPE_VERSION}", nbytes)
            incompressible += nbytes
        elif kind == "records":
            data = _records(rng, nbytes)
        elif kind == "mixed":
            data = _mixed(rng, pools, rel, nbytes)
            incompressible += nbytes // 2
        else:
            data = _text(rng, pools[kind], nbytes)
        mode = 0o755 if rel.endswith(".so") else 0o644
        _write(root, rel, data, mode)
        total += nbytes
    # An empty directory and an empty file, as real products have.
    (root / "plugins").mkdir(exist_ok=True)
    _write(root, "doc/.keep", b"")

    for dirpath, _, _ in os.walk(root, topdown=False):
        os.chmod(dirpath, 0o755)
        os.utime(dirpath, (FIXED_MTIME, FIXED_MTIME))
    return small_count + len(LARGE_FILES) + 1, total, incompressible


def ensure_corpus(work, size, log):
    """Makes the tree of `size` ("small" or "full") below `work`, or reuses
    the one already there when its marker matches this recipe. Returns the
    Corpus; `log` takes progress lines."""
    root = work / f"corpus-{size}"
    marker = work / f"corpus-{size}.made"
    stamp_prefix = f"recipe {RECIPE_VERSION} size {size}"
    if marker.exists() and root.is_dir():
        fields = marker.read_text().split()
        if " ".join(fields[:4]) == stamp_prefix:
            return Corpus(root, int(fields[5]), int(fields[7]), int(fields[9]))
    log(f"making the {size} corpus in {root} (once; later runs reuse it)")
    if root.exists():
        shutil.rmtree(root)
    marker.unlink(missing_ok=True)
    root.mkdir(parents=True)
    files, total, incompressible = _make_tree(root, size)
    marker.write_text(f"{stamp_prefix} files {files} bytes {total} incompressible {incompressible}\n")
    return Corpus(root, files, total, incompressible)


def ensure_doubled(work, corpus, log):
    """Makes a product twice the size of `corpus` (two hard-linked copies of
    its tree side by side), for checking that the unpacker's memory does not
    grow with the product. Returns its root."""
    return ensure_multiplied(work, corpus, 2, log)


def ensure_multiplied(work, corpus, copies, log):
    """Makes a product of `copies` hard-linked copies of the corpus tree side
    by side (once; reused while the corpus stays). Returns its root."""
    root = work / f"{corpus.root.name}-x{copies}"
    marker = work / f"{corpus.root.name}-x{copies}.made"
    source_stamp = (work / f"{corpus.root.name}.made").read_text()
    if marker.exists() and marker.read_text() == source_stamp and root.is_dir():
        return root
    log(f"making the product of {copies} copies in {root}")
    if root.exists():
        shutil.rmtree(root)
    root.mkdir(parents=True)
    names = ["first", "second"] if copies == 2 else [f"copy-{i:02d}" for i in range(copies)]
    for name in names:
        shutil.copytree(corpus.root, root / name, copy_function=os.link)
    for path in [root] + [root / name for name in names]:
        os.utime(path, (FIXED_MTIME, FIXED_MTIME))
    marker.write_text(source_stamp)
    return root
