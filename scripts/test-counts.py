#!/usr/bin/env python3
"""Counts a CTest run's tests from its JUnit report (ctest --output-junit) and prints a closing
line for each stage: "<stage>: N passed, N failed, N skipped". A stage given as <name>=<regex>
takes the tests whose names match; one given as a plain name takes the rest. A test that did not
run for want of its fixture or its executable counts as failed, one skipped by its own choice
(GTEST_SKIP, a disabled test) as skipped; the display fixtures themselves count only when they
fail. A report that is missing or unreadable (the stage ended before its tests ran, or CTest
crashed), or a stage without tests, counts as one failure. Exits 1 when any stage failed.
  python3 scripts/test-counts.py <junit.xml> <stage>[=<regex>]...
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

SKIPPED_BY_CHOICE = ("SKIP_REGULAR_EXPRESSION_MATCHED", "SKIP_RETURN_CODE")
FIXTURE = re.compile(r"^fixture:")


def outcome(case):
    """passed, failed or skipped, for one <testcase>."""
    status = case.get("status")
    if status == "run":
        return "passed"
    if status == "disabled":
        return "skipped"
    skipped = case.find("skipped")
    if status == "notrun" and skipped is not None:
        if skipped.get("message", "").startswith(SKIPPED_BY_CHOICE):
            return "skipped"
    return "failed"


def main(report, stages):
    parsed = [(stage.partition("=")[0], stage.partition("=")[2]) for stage in stages]
    counts = {name: {"passed": [], "failed": [], "skipped": []} for name, _ in parsed}
    try:
        cases = ElementTree.parse(report).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError) as error:
        for name, _ in parsed:
            print(f"{name}: 0 passed, 1 failed, 0 skipped (no test report: {error})")
        return 1
    rest = next((name for name, pattern in parsed if not pattern), None)
    for case in cases:
        test = case.get("name", "")
        result = outcome(case)
        if FIXTURE.match(test) and result != "failed":
            continue
        stage = next((name for name, pattern in parsed if pattern and re.search(pattern, test)), rest)
        if stage is not None:
            counts[stage][result].append(test)
    status = 0
    for name, _ in parsed:
        stage = counts[name]
        for kind in ("failed", "skipped"):
            for test in stage[kind]:
                print(f"  {kind}: {test}")
        if not any(stage.values()):
            stage["failed"].append("(no tests)")
            print(f"  failed: the report holds no test of {name}")
        print(f"{name}: {len(stage['passed'])} passed, {len(stage['failed'])} failed, "
              f"{len(stage['skipped'])} skipped")
        if stage["failed"]:
            status = 1
    return status


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
