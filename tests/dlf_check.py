#!/usr/bin/env python3
"""Reads what dlf made with Python's own json, csv and html parsers and checks
it against the data-log files it came from (see dlf_tool_test.cpp).

usage: dlf_check.py DIR   (DIR holds out.json, out.csv, out.html and the inputs)
"""
import csv
import html.parser
import json
import os
import sys
import xml.etree.ElementTree as ET


def fail(msg):
    print("dlf_check: " + msg)
    sys.exit(1)


def check(cond, msg):
    if not cond:
        fail(msg)


def main(d):
    with open(os.path.join(d, "out.json"), encoding="utf-8") as f:
        doc = json.load(f)
    check(doc["format"] == "dlf" and doc["version"] == 1, "format header")
    files = doc["files"]
    check(len(files) == 3, "three files, got %d" % len(files))
    plain, crlf, cut = files
    check(plain["path"].endswith("B012345.DLF"), "first path")
    check(crlf["path"].endswith('unit "7", copy.DLF'), "second path: " + crlf["path"])

    # The same file with DOS line ends reads the same.
    a = json.dumps(plain["runs"], sort_keys=True)
    b = json.dumps(crlf["runs"], sort_keys=True)
    check(a == b, "CR LF file reads differently")

    runs = plain["runs"]
    check(len(runs) == 2, "two runs in the file")
    r = runs[0]
    check(r["complete"] is True and r["problem"] is None, "first run complete")
    check(r["dut"] == "VDX540" and r["serial"] == "B012345", "unit")
    check(r["start"] == "2025-01-03T10:15:00", "start " + str(r["start"]))
    check(r["status"] == "0:SYSTEM INTERRUPT" and r["status_code"] == 0, "run status")
    check(r["temperature"] == 23.5 and r["humidity"] == 45.0, "environment")
    check(r["station"]["number"] == 1 and isinstance(r["station"]["number"], int), "station")
    tests = r["tests"]
    check([t["name"] for t in tests] == ["DC_GAINS", "HF_CAL", "LF_CAL"], "test names")
    check([t["status_code"] for t in tests] == [0, 2, 0], "test codes")
    check(tests[1]["status"] == "2:OPERATOR INTERRUPT", "interrupted test")
    steps = tests[0]["steps"]
    check(len(steps) == 4, "steps of DC_GAINS")
    s = steps[1]
    check(s["kind"] == "C" and s["result"] == "F" and s["passed"] is False, "step 2 verdict")
    check(s["value"] == 0.953 and s["low"] == 0.99 and s["high"] == 1.01, "step 2 numbers")
    check(s["advertised_low"] == 0.98 and s["advertised_high"] == 1.02, "advertised limits")
    check(s["comment"] == "gain 0.953; retried", "comment with a semicolon")
    check(s["unit"] == "V" and s["section"] == "CH1", "unit and section")
    check(steps[3]["low"] is None and steps[3]["high"] == 0.005, "one-sided limits")
    check(steps[2]["step"] == 3 and isinstance(steps[2]["step"], int), "whole step number")
    check(len(tests[0]["characterization"]) == 2, "characterization records")
    check(tests[0]["characterization"][1]["data_path"] == "C:\\KOVMOSK\\FILES\\sg2.tbl", "HCDPA")
    eq = {e["name"]: e for e in r["equipment"]}
    check(eq["Sg"]["due"] is None, "an n/a due date is no date")
    check(eq["Dm"]["due"] == "03/15/49", "Dm due date")
    check(runs[1]["complete"] and runs[1]["status_code"] == 1, "second run")

    # A run cut short: given as far as it goes and marked.
    cr = cut["runs"]
    check(len(cr) == 2, "runs of the cut file")
    check(cr[0]["complete"] and not cr[1]["complete"], "cut run marked")
    check("SPDAT" in cr[1]["problem"], "problem names the torn record: " + cr[1]["problem"])
    check(cr[1]["status"] is None and cr[1]["end"] is None, "no footer")

    # CSV: one row per step of every file, read back by the csv module.
    with open(os.path.join(d, "out.csv"), newline="", encoding="utf-8") as f:
        raw = f.read()
    check("\r\n" in raw and raw.count("\r\n") == raw.count("\n"), "CR LF record ends")
    rows = list(csv.DictReader(raw.splitlines(keepends=True)))
    n_steps = sum(len(t["steps"]) for fl in files for run in fl["runs"] for t in run["tests"])
    check(len(rows) == n_steps, "rows %d, steps %d" % (len(rows), n_steps))
    second = [x for x in rows if x["file"].endswith('unit "7", copy.DLF')]
    check(len(second) == len([x for x in rows if x["file"].endswith("B012345.DLF")]),
          "quoted file name read back")
    row = rows[1]
    check(row["comment"] == "gain 0.953; retried" and row["value"] == "0.953", "csv step 2")
    check(row["test"] == "DC_GAINS" and row["section"] == "CH1" and row["result"] == "F", "csv ids")
    check(rows[0]["description"] == "CH1 GAIN, FULL SCALE", "comma in a description")

    # HTML: parses, one plot per test with two-sided steps, each plot valid SVG.
    with open(os.path.join(d, "out.html"), encoding="utf-8") as f:
        page = f.read()

    class Svgs(html.parser.HTMLParser):
        def __init__(self):
            super().__init__()
            self.depth = 0
            self.count = 0

        def handle_starttag(self, tag, attrs):
            if tag == "svg":
                self.count += 1

    p = Svgs()
    p.feed(page)
    check(p.count >= 4, "plots in the report: %d" % p.count)
    start = page.find("<svg")
    ET.fromstring(page[start:page.find("</svg>", start) + 6])
    check("could not be read to its end" in page, "cut run named in the report")
    print("ok")


if __name__ == "__main__":
    main(sys.argv[1])
