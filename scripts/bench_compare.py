#!/usr/bin/env python3
"""Puts the runs of scripts/bench.sh --against side by side: for every figure of both trees, the
median over the rounds of each and their ratio (this tree / the other).

Google Benchmark programs are read from their JSON (real time, CPU time and counters a
benchmark); the others from their printed lines, where a line's figures pair with the line of the
other tree that reads the same once its numbers are left out."""
import json
import re
import statistics
import sys
from collections import defaultdict
from pathlib import Path

NUMBER = re.compile(r"-?\d+(?:\.\d+)?")


def json_figures(path):
    figures = {}
    for bench in json.loads(path.read_text()).get("benchmarks", []):
        if bench.get("run_type") == "aggregate":
            continue
        # How the iterations were counted is no part of what is measured.
        name = bench["name"].removesuffix("/real_time")
        unit = bench.get("time_unit", "ns")
        figures[f"{name} real {unit}"] = bench["real_time"]
        figures[f"{name} cpu {unit}"] = bench["cpu_time"]
        skip = {"name", "run_name", "run_type", "family_index", "per_family_instance_index",
                "repetitions", "repetition_index", "threads", "iterations", "real_time",
                "cpu_time", "time_unit", "label", "error_occurred", "error_message", "aggregate_name"}
        for key, value in bench.items():
            if key not in skip and isinstance(value, (int, float)):
                figures[f"{name} {key}"] = value
    return figures


def text_figures(path):
    figures = {}
    seen = defaultdict(int)
    for line in path.read_text(errors="replace").splitlines():
        numbers = NUMBER.findall(line)
        if not numbers:
            continue
        template = " ".join(NUMBER.sub("#", line).split())
        seen[template] += 1
        if seen[template] > 1:
            template += f" [{seen[template]}]"
        for index, number in enumerate(numbers):
            figures[f"{template} #{index + 1}"] = float(number)
    return figures


def main():
    results, this_name, other_name = Path(sys.argv[1]), sys.argv[2], sys.argv[3]
    runs = defaultdict(lambda: defaultdict(lambda: defaultdict(list)))
    for text in sorted(results.glob("*.txt")):
        program, side, _round = text.stem.split(".")
        data = text.with_suffix(".json")
        figures = json_figures(data) if data.exists() and data.stat().st_size else text_figures(text)
        for key, value in figures.items():
            runs[program][key][side].append(value)
    print(f"\n{'figure':<78} {this_name:>12} {other_name:>12} {'ratio':>7}")
    for program in sorted(runs):
        print(f"[{program}]")
        for key, sides in runs[program].items():
            if not sides["this"] or not sides["other"]:
                continue
            this, other = statistics.median(sides["this"]), statistics.median(sides["other"])
            if this == other and all(v == this for v in sides["this"] + sides["other"]):
                continue
            ratio = f"{this / other:7.2f}" if other else "      -"
            print(f"  {key[:76]:<76} {this:12.4g} {other:12.4g} {ratio}")


if __name__ == "__main__":
    main()
