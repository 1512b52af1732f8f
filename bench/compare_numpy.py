#!/usr/bin/python3
"""Times the vectorised numpy/scipy form of a processing step on the samples a benchmark wrote.

The steps live in bench/numpy_steps/*.py: each module defines STEPS, a dict from a step name to a
function f(samples, params) -> array, where samples is a [trace][sample] numpy array and params the
dict given with --params. A benchmark or a test runs, for example,

    /usr/bin/python3 bench/compare_numpy.py STEP --input line.f32 --dtype float32 \
        --traces 20000 --samples 512 --params '{"gain": 2}' [--output result.f32] [--repeat 5]

and reads one JSON line from stdout: {"step": ..., "seconds": best of the repeats}. With --output the
result of the last run is written as raw values of its own dtype, [trace][sample], so tests can
compare against the same evaluation the benchmark times.

The step "peer_check" compares two steps on the same samples, for a benchmark that replaces its peer
with a faster form of the same work: params {"old": step, "old_params": {...}, "new": step,
"new_params": {...}}; its result is two float64 values, the largest difference between the two results
(complex values by the modulus of their difference) and the largest magnitude of the old one.
"""
import argparse
import importlib.util
import json
import pathlib
import sys
import time

import numpy as np


def load_steps():
    steps = {}
    folder = pathlib.Path(__file__).resolve().parent / "numpy_steps"
    for path in sorted(folder.glob("*.py")):
        spec = importlib.util.spec_from_file_location("numpy_steps." + path.stem, path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        for name, fn in getattr(module, "STEPS", {}).items():
            if name in steps:
                sys.exit(f"compare_numpy: step {name} is defined twice")
            steps[name] = fn
    steps["peer_check"] = lambda samples, params: peer_check(steps, samples, params)
    return steps


def peer_check(steps, samples, params):
    old = np.asarray(steps[params["old"]](samples, params.get("old_params", {})))
    new = np.asarray(steps[params["new"]](samples, params.get("new_params", {})))
    if old.shape != new.shape:
        sys.exit(f"compare_numpy: {params['new']} gives shape {new.shape}, {params['old']} {old.shape}")
    wide = np.complex128 if np.iscomplexobj(old) or np.iscomplexobj(new) else np.float64
    difference = np.abs(new.astype(wide) - old.astype(wide)).max(initial=0.0)
    return np.array([difference, np.abs(old.astype(wide)).max(initial=0.0)], dtype=np.float64)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("step")
    parser.add_argument("--input", required=True)
    parser.add_argument("--dtype", default="float32")
    parser.add_argument("--traces", type=int, required=True)
    parser.add_argument("--samples", type=int, required=True)
    parser.add_argument("--params", default="{}")
    parser.add_argument("--output")
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()

    steps = load_steps()
    if args.step not in steps:
        sys.exit(f"compare_numpy: unknown step {args.step}; known: {', '.join(sorted(steps))}")
    data = np.fromfile(args.input, dtype=args.dtype)
    if data.size != args.traces * args.samples:
        sys.exit(f"compare_numpy: {args.input} holds {data.size} values, not {args.traces} x {args.samples}")
    data = data.reshape(args.traces, args.samples)
    params = json.loads(args.params)

    best = float("inf")
    result = None
    for _ in range(max(1, args.repeat)):
        start = time.perf_counter()
        result = steps[args.step](data, params)
        best = min(best, time.perf_counter() - start)
    if args.output is not None:
        np.ascontiguousarray(result).tofile(args.output)
    print(json.dumps({"step": args.step, "seconds": best}))


if __name__ == "__main__":
    main()
