"""The benchmark's printed report: a table of medians per case, the ratios
between our tools and the others, and each target with PASS, FAIL or SKIP.
"""

from dataclasses import dataclass

MIB = 1024 * 1024


@dataclass
class Row:
    group: str          # "validation", "unpacking", "packing", "delivery"
    label: str
    series: object      # timing.Series, or None when the case did not run
    basis_bytes: int    # bytes the case works through, for the MB/s column
    note: str = ""      # why it did not run, or what to know about it


@dataclass
class Target:
    text: str
    status: str         # "PASS", "FAIL" or "SKIP"
    detail: str


def _rate(row):
    t = row.series.median_wall()
    return f"{row.basis_bytes / MIB / t:8.1f}" if t > 0 else "       -"


def print_table(rows, out):
    print(f"{'case':<42} {'median s':>9} {'fastest-slowest':>16} {'CPU s':>7} {'MiB/s':>8} {'max RSS':>11}", file=out)
    group = None
    for row in rows:
        if row.group != group:
            group = row.group
            print(group, file=out)
        if row.series is None or not row.series.samples:
            print(f"  {row.label:<40} {'not run: ' + row.note}", file=out)
            continue
        lo, hi = row.series.spread()
        print(f"  {row.label:<40} {row.series.median_wall():9.3f} {lo:7.3f}-{hi:<8.3f} "
              f"{row.series.median_cpu():7.3f} {_rate(row)} {row.series.max_rss_kb():8,d} KiB", file=out)
        if row.note:
            print(f"  {'':<40} ({row.note})", file=out)


def print_ratios(ratios, out):
    """`ratios`: (text, median wall ratio, median CPU ratio, fastest-run
    ratio, how to read them); a ratio is None when a side did not run. The
    CPU ratio is the steadier one on a machine that other work keeps busy,
    as long as both sides use one core; the fastest runs show what each side
    does when the machine leaves it alone."""
    print(f"ratios{'':<46} {'wall':>6} {'CPU':>6} {'best':>6}", file=out)
    for text, wall, cpu, best, reading in ratios:
        shown = [f"{v:6.2f}" if v is not None else "     -" for v in (wall, cpu, best)]
        print(f"  {text:<50} {' '.join(shown)}  {reading}", file=out)


def print_targets(targets, out):
    print("targets", file=out)
    for t in targets:
        print(f"  {t.status:<4}  {t.text:<58} {t.detail}", file=out)
