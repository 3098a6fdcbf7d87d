#!/usr/bin/env python3
"""Print the table of our time / GMP's time from OperationsBench's results.

    python3 bench/ratio_table.py build-bench/bench/OperationsBench [benchmark options...]
        runs the benchmark (its console output as it goes), then prints the table;
    python3 bench/ratio_table.py results.json
        reads results written with --benchmark_out=results.json --benchmark_out_format=json.

Benchmarks are named <operation>/<FGInt|GMP>/<bits>. With --benchmark_repetitions the median is
used. A cell reads "error" when the FGInt result differed from GMP's, "-" when a side is missing.
"""

import json
import os
import subprocess
import sys
import tempfile

NANOSECONDS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def run_benchmark(executable, options):
    with tempfile.TemporaryDirectory() as directory:
        out = os.path.join(directory, "results.json")
        # Our output options come last, so that they win over any given.
        subprocess.run([executable, *options, f"--benchmark_out={out}", "--benchmark_out_format=json"],
                       check=True)
        with open(out, encoding="utf-8") as results:
            return json.load(results)


def load(arguments):
    if not arguments:
        sys.exit(__doc__)
    path, options = arguments[0], arguments[1:]
    if path.endswith(".json"):
        with open(path, encoding="utf-8") as results:
            return json.load(results)
    return run_benchmark(path, options)


def times(results):
    """{(operation, side, bits): nanoseconds, None for an error}, medians preferred; and whether
    any median was there."""
    plain, medians = {}, {}
    for entry in results["benchmarks"]:
        operation, side, bits = entry.get("run_name", entry["name"]).split("/")[:3]
        key = (operation, side, int(bits))
        value = None if entry.get("error_occurred") else entry["real_time"] * NANOSECONDS[entry["time_unit"]]
        if entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") == "median":
                medians[key] = value
        elif key not in plain or value is None:
            plain[key] = value  # the first repetition, or any that failed
    plain.update(medians)
    return plain, bool(medians)


def readable(nanoseconds):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if nanoseconds >= scale:
            return f"{nanoseconds / scale:.3g} {unit}"
    return f"{nanoseconds:.3g} ns"


def table(measured, of_medians):
    operations = list(dict.fromkeys(operation for operation, _, _ in measured))
    sizes = sorted({bits for _, _, bits in measured})

    def cell(operation, bits):
        ours, gmps = measured.get((operation, "FGInt", bits), 0), measured.get((operation, "GMP", bits), 0)
        if ours is None:
            return "error"
        if not ours or not gmps:
            return "-"
        return f"{ours / gmps:.2f}"

    def times_cell(operation, bits):
        ours, gmps = measured.get((operation, "FGInt", bits)), measured.get((operation, "GMP", bits))
        if ours is None or gmps is None:
            return "-"
        return f"{readable(ours)} / {readable(gmps)}"

    lines = ["Our time / GMP's time" + (" (medians of the repetitions)" if of_medians else ""), ""]
    for title, render in (("operation", cell), ("FGInt / GMP", times_cell)):
        lines.append("| " + " | ".join([title] + [f"{bits} bits" for bits in sizes]) + " |")
        lines.append("|" + "---|" * (len(sizes) + 1))
        for operation in operations:
            lines.append("| " + " | ".join([operation] + [render(operation, bits) for bits in sizes]) + " |")
        lines.append("")
    return "\n".join(lines)


if __name__ == "__main__":
    print(table(*times(load(sys.argv[1:]))))
