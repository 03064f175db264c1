#!/usr/bin/env python3
"""Runs one end-to-end case of orvane.exe: the real program under Wine in a private Xvfb,
driven with real X input from xdotool, watched through the Windows probe (windows, regions,
menus, notification icon) and through screenshots, and judged by its .ini file after exit.

The cases are the functions case_NAME in the area files of cases/ (rulers, program and
settings file, dialog and chooser, icon, read-out, monitors, keyboard, ...); the harness (harness.py) holds
the session, the X servers and the helpers they share. --list prints every case for ctest,
which registers each one as e2e.NAME at configure time, so a case added to an area file is
always run; --check-registered compares that list with what a build tree has registered."""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import argparse  # noqa: E402
import importlib  # noqa: E402
import os  # noqa: E402
import re  # noqa: E402
import subprocess  # noqa: E402
import time  # noqa: E402
import traceback  # noqa: E402

from harness import Failure, Session  # noqa: E402

CASE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cases")
DEFAULT_LIMIT = 240  # seconds of a case under ctest, unless it sets its own
SHARDS = 2  # the cases are dealt to this many shards, which run side by side
SUITE_TESTS = re.compile(r"(setup|stop)\.\d+|list")  # e2e.* tests of the suite itself, not cases


def load_cases():
    """Every case_NAME function of the area files, by NAME, and the file it is in."""
    cases, where = {}, {}
    for file in sorted(os.listdir(CASE_DIR)):
        if not file.endswith(".py") or file.startswith("_"):
            continue
        module = importlib.import_module("cases." + file[:-3])
        for attr, fn in vars(module).items():
            if not attr.startswith("case_") or not callable(fn) or fn.__module__ != module.__name__:
                continue
            name = attr[len("case_"):]
            if name in cases:
                raise SystemExit("run_e2e.py: case %s is in both %s and %s" % (name, where[name], file))
            if not re.fullmatch(r"[a-z0-9_]+", name) or SUITE_TESTS.fullmatch(name):
                raise SystemExit("run_e2e.py: %s in %s is not a usable case name" % (attr, file))
            cases[name], where[name] = fn, file
    return cases


def listing(cases):
    """One line per case for the configure step: NAME LIMIT SHARD, then 'smoke' for the smoke
    set. The cases are dealt to the shards in name order."""
    lines = []
    for i, name in enumerate(sorted(cases)):
        fn = cases[name]
        line = "%s %d %d" % (name, getattr(fn, "time_limit", DEFAULT_LIMIT), i % SHARDS)
        if getattr(fn, "smoke", False):
            line += " smoke"
        lines.append(line)
    return "\n".join(lines)


def check_registered(cases, ctest, tree):
    """Fails when the build tree's e2e.* tests are not exactly the cases of the area files."""
    r = subprocess.run([ctest, "--test-dir", tree, "-N"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    out = r.stdout.decode(errors="replace")
    if r.returncode != 0:
        print("ctest -N failed:\n" + out)
        return 1
    registered = {name for name in re.findall(r"Test +#\d+: e2e\.(\S+)", out) if not SUITE_TESTS.fullmatch(name)}
    missing, stray = sorted(set(cases) - registered), sorted(registered - set(cases))
    for name in missing:
        print("FAIL case %s is in cases/ but not registered: configure %s again" % (name, tree))
    for name in stray:
        print("FAIL e2e.%s is registered but no case_%s is in cases/" % (name, name))
    if missing or stray:
        return 1
    print("PASS %d cases, each registered once" % len(cases))
    return 0


def main():
    # Line by line, so that a case that outlives ctest's limit still shows how far it came.
    sys.stdout.reconfigure(line_buffering=True)
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe", help="orvane.exe to test")
    parser.add_argument("--probe", help="probe.exe (probehook.dll beside it)")
    parser.add_argument("--work", help="folder for the prefixes and the case folders")
    parser.add_argument("--shard", type=int, default=0, choices=range(SHARDS),
                        help="the shard whose prefix, displays and server to use (default 0)")
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--case", help="the case to run")
    what.add_argument("--setup", action="store_true",
                      help="make the prefix and start the display and server, before the first case")
    what.add_argument("--stop", action="store_true", help="end the display and server, after the last case")
    what.add_argument("--list", action="store_true", help="print every case with its time limit and marks")
    what.add_argument("--check-registered", nargs=2, metavar=("CTEST", "TREE"),
                      help="check that TREE registers exactly the cases")
    args = parser.parse_args()
    cases = load_cases()
    if args.list:
        print(listing(cases))
        return 0
    if args.check_registered:
        return check_registered(cases, *args.check_registered)
    if args.case is not None and args.case not in cases:
        parser.error("no case %r; the cases are: %s" % (args.case, " ".join(sorted(cases))))
    for needed in ("exe", "probe", "work"):
        if getattr(args, needed) is None:
            parser.error("--%s is needed" % needed)
    started = time.time()
    if args.stop:
        Session(args).stop_all()
        return 0
    name = args.case or "set-up"
    try:
        with Session(args) as s:
            if args.case:
                cases[args.case](s)
    except Failure as e:
        # The lines of the case files that led to the failure, innermost last.
        where = ["%s:%d" % (os.path.basename(f.filename), f.lineno) for f in traceback.extract_tb(e.__traceback__)
                 if os.path.dirname(os.path.abspath(f.filename)) == CASE_DIR]
        print("FAIL %s: %s (%s, %.1f s)" % (name, e, " ".join(where), time.time() - started))
        return 1
    print("PASS %s (%.1f s)" % (name, time.time() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
