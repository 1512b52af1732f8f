#!/usr/bin/python3
"""Gathers the verdicts of the benchmarks' JSON outputs into one table.

Every benchmark states a comparison in its label as "ours / peer = 0.00623 (goal 0.33, met)"
(bench/verdict.h); several are joined by "; ". scripts/bench writes each program's output with
--benchmark_out=<folder>/<program>.json and then runs

    /usr/bin/python3 bench/verdict_table.py <folder>

which prints one row per comparison (benchmark, what is measured, its peer, ratio, goal, met or
missed; a ratio shown without a goal has "-" for both), then every benchmark that stopped with an
error or whose new peer gave another result than the old one, then the misses. The exit status is 0 unless
the folder cannot be read: a miss is news for the reader, not a failure of the run.
"""
import json
import pathlib
import re
import sys

NUMBER = r"-?[0-9.]+|inf|nan"
VERDICT = re.compile(rf"(?P<what>.+?) = (?P<ratio>{NUMBER}) \(goal (?P<goal>[^,()]+), (?P<result>met|missed)\)")
SHOWN = re.compile(rf"(?P<what>.+?) = (?P<ratio>{NUMBER})")


def rows_of(path):
    """(benchmark, measured, peer, ratio, goal, result) of each verdict and of each ratio shown without
    a goal (goal and result "-"), and (benchmark, message) of each benchmark that stopped or whose peer
    check found a difference."""
    data = json.loads(path.read_text())
    rows, errors = [], []
    for run in data.get("benchmarks", []):
        # The row's name without what the library appends of how it ran ("/iterations:5", "/real_time").
        row = re.sub(r"/(iterations:\d+|repeats:\d+|min_time:[0-9.]+|manual_time|real_time)", "",
                     run.get("run_name") or run.get("name", "?"))
        name = f"{path.stem.removeprefix('bench_')} {row}"
        if run.get("error_occurred"):
            errors.append((name, run.get("error_message", "")))
            continue
        parts = run.get("label", "").split("; ")
        matches = [VERDICT.fullmatch(part) or SHOWN.fullmatch(part) for part in parts]
        # Other text of the label (the case a row stands for) goes beside what it measures.
        context = ", ".join(p for p, m in zip(parts, matches) if not m and p and not p.startswith("check:"))
        for part, m in zip(parts, matches):
            if m:
                measured, _, peer = m["what"].strip().partition(" / ")
                groups = m.groupdict()
                rows.append((name, f"{measured} ({context})" if context else measured, peer, m["ratio"],
                             groups.get("goal", "-"), groups.get("result", "-")))
            elif part.startswith("check:") and "DIFFERS" in part:
                errors.append((name, part))
    return rows, errors


def table(lines):
    widths = [max(len(line[i]) for line in lines) for i in range(len(lines[0]))]
    return "\n".join("  ".join(cell.ljust(w) for cell, w in zip(line, widths)).rstrip() for line in lines)


def main():
    folder = pathlib.Path(sys.argv[1])
    rows, errors = [], []
    for path in sorted(folder.glob("*.json")):
        try:
            r, e = rows_of(path)
        except (OSError, ValueError) as failure:
            r, e = [], [(path.stem, f"no readable output ({failure})")]
        rows += r
        errors += e
    header = ("benchmark", "measured", "peer", "ratio", "goal", "result")
    print(table([header] + rows) if rows else "No verdicts were printed.")
    for name, message in errors:
        print(f"not measured as it should be: {name}: {message}")
    goals = [r for r in rows if r[5] != "-"]
    misses = [r for r in goals if r[5] == "missed"]
    print(f"{len(goals) - len(misses)} of {len(goals)} goals met, {len(misses)} missed"
          + (f", {len(errors)} benchmarks not measured as they should be" if errors else "") + ".")
    for r in misses:
        print(f"missed: {r[0]}: {r[1]} / {r[2]} = {r[3]} (goal {r[4]})")


if __name__ == "__main__":
    main()
