#!/usr/bin/env python3
"""Drags a handle of a curve ruler with real X input and prints what a user feels.

    tools/drag-bench.py [--runs N] [--seconds S] [--dpi D] [--handles LIST] [--rates LIST]
                        [--windows LIST] BUILD_DIR [OTHER_BUILD_DIR]

For rulers of 3, 10, 60 and 255 handles and a steep 10-handle zigzag (`zigzag`), and pointer
moves at a steady 100, 200 and 500 a second
(one pixel each, to and fro along a line), it starts BUILD_DIR/bench/drag/orvane_drag_bench.exe
under Wine on the build tree's Xvfb (tools/wine-run.sh), presses the button on the last handle
with xdotool, streams the moves to one xdotool process at their times, releases, and reads the
program's log. It prints, per case, the layouts a second that the drag completed, and the lag
from each pointer move to the end of the first paint that shows the handle there or further on
(median and 90th percentile), how far the painted handle trailed the pointer, and the time
the program spent in each layout. --windows chooses the windows that each case runs with:
`shaped` (a window region and a paint), `layered` (a picture with per-pixel alpha shown in one
call) and `floor` (the layered ruler's first picture shown again at each move and nothing
else: the platform's part of a frame), side by side in one run.

With a second build tree the two programs run alternately on the same load, case by case, so
that a before and an after can be compared on a shared machine. --dpi lays the ruler out at
that DPI (its band, handles and numbers scaled), as on a monitor at 150 % (144) or 200 % (192).
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_RUN = os.path.join(HERE, "wine-run.sh")
SWEEP = 150  # pixels one way before the moves turn back


def percentile(values, p):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    k = min(len(ordered) - 1, max(0, int(round(p / 100.0 * (len(ordered) - 1)))))
    return ordered[k]


def path(start, moves, screen_width):
    """Pointer positions: one pixel a move along x, SWEEP one way and back, towards the
    middle of the screen."""
    x0, y0 = start
    step = -1 if x0 > screen_width // 2 else 1
    points = []
    for i in range(1, moves + 1):
        phase = i % (2 * SWEEP)
        offset = phase if phase <= SWEEP else 2 * SWEEP - phase
        points.append((x0 + step * offset, y0))
    return points


def run_case(build, handles, rate, seconds, env, dpi, window):
    exe = os.path.join(build, "bench", "drag", "orvane_drag_bench.exe")
    case_env = dict(env, ORVANE_BUILD_DIR=build_env_dir(env, build))
    program = subprocess.Popen([WINE_RUN, exe, str(handles), str(dpi or 0), window], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True, env=case_env)
    line = program.stdout.readline().split()
    if len(line) != 5 or line[0] != "ready":
        program.kill()
        raise RuntimeError("the drag program did not start: %r" % line)
    start = (int(line[1]), int(line[2]))
    offset = (int(line[3]), int(line[4]))
    xdotool = subprocess.Popen([WINE_RUN, "--exec", "xdotool", "-"], stdin=subprocess.PIPE,
                               text=True, env=case_env)

    def send(command):
        xdotool.stdin.write(command + "\n")
        xdotool.stdin.flush()

    send("mousemove %d %d" % start)
    time.sleep(0.3)
    send("mousedown 1")
    time.sleep(0.5)
    moves = path(start, int(rate * seconds), 1280)
    sent = []
    begin = time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW)
    for i, (x, y) in enumerate(moves):
        deadline = begin + int(i * 1e9 / rate)
        now = time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW)
        if deadline > now:
            time.sleep((deadline - now) / 1e9)
        send("mousemove %d %d" % (x, y))
        sent.append((time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW) // 100, x, y))
    finish = time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW) // 100
    time.sleep(0.5)
    send("mouseup 1")
    xdotool.stdin.close()
    xdotool.wait()
    out, _ = program.communicate(timeout=90)
    layouts, paints, received, work = [], [], 0, float("nan")
    for row in out.splitlines():
        parts = row.split()
        if parts and parts[0] in ("layout", "paint"):
            # The pointer position that lays the handle out where the event shows it.
            event = (int(parts[1]), int(parts[2]) + offset[0], int(parts[3]) + offset[1])
            (layouts if parts[0] == "layout" else paints).append(event)
        elif parts and parts[0] == "moves":
            received = int(parts[1])
        elif parts and parts[0] == "work":
            work = float(parts[2])
    result = analyse(sent, finish, layouts, paints, received)
    result["work_ms"] = work
    return result


def build_env_dir(env, build):
    # Every build tree runs on the first tree's prefix and Xvfb, so that alternating runs share
    # one display and one wineserver.
    return env.get("ORVANE_DRAG_BENCH_TREE", build)


def analyse(sent, finish, layouts, paints, received):
    first = sent[0][0]
    # Each paint shows the latest move sent before it with the painted position.
    index_of = {}
    matched = []
    j = 0
    for t, x, y in paints:
        while j < len(sent) and sent[j][0] <= t:
            index_of[(sent[j][1], sent[j][2])] = j
            j += 1
        if (x, y) in index_of and t >= first:
            matched.append((t, index_of[(x, y)], x))
    lags = []
    trails = []
    k = 0
    best = -1
    for i, (t, x, _) in enumerate(sent):
        while k < len(matched) and matched[k][1] < i:
            k += 1
        if k < len(matched):
            lags.append((matched[k][0] - t) / 1e4)
        # Where the screen shows the handle when this move is sent.
        while best + 1 < len(matched) and matched[best + 1][0] <= t:
            best += 1
        if best >= 0:
            trails.append(abs(x - matched[best][2]))
    during = [e for e in layouts if first <= e[0] <= finish]
    duration = (finish - first) / 1e7
    return {
        "layouts_per_s": len(during) / duration if duration > 0 else 0.0,
        "lag_median": statistics.median(lags) if lags else float("nan"),
        "lag_p90": percentile(lags, 90),
        "trail_median": statistics.median(trails) if trails else float("nan"),
        "trail_p90": percentile(trails, 90),
        "moves_sent": len(sent),
        "moves_received": received,
        "unshown": len(sent) - len(lags),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("other", nargs="?")
    parser.add_argument("--runs", type=int, default=1, help="runs of each case and program")
    parser.add_argument("--seconds", type=float, default=2.0, help="length of each drag")
    parser.add_argument("--handles", default="3,10,60,zigzag,255")
    parser.add_argument("--windows", default="shaped")
    parser.add_argument("--rates", default="100,200,500")
    parser.add_argument("--dpi", type=int, default=0, help="the DPI the ruler is laid out at")
    args = parser.parse_args()
    builds = [os.path.abspath(args.build)] + ([os.path.abspath(args.other)] if args.other else [])
    env = dict(os.environ, ORVANE_DRAG_BENCH_TREE=builds[0])
    subprocess.run([WINE_RUN, "--setup"], env=dict(env, ORVANE_BUILD_DIR=builds[0]), check=True)
    print("drag benchmark: moves of one pixel at a steady rate; lag from a move to the end of the "
          "paint that first shows it")
    windows = args.windows.split(",")
    runs = [(b, w) for b in builds for w in windows]
    for handles in args.handles.split(","):
        for rate in [int(r) for r in args.rates.split(",")]:
            results = {k: [] for k in runs}
            for _ in range(args.runs):
                for b, w in runs:
                    results[(b, w)].append(run_case(b, handles, rate, args.seconds, env, args.dpi, w))
            for b, w in runs:
                rs = results[(b, w)]
                med = lambda key: statistics.median(r[key] for r in rs)
                label = " %-7s" % w + ("" if len(builds) == 1 else " [%s]" % os.path.relpath(b))
                print("%6s handles, %3d moves/s%s: %5.1f layouts/s, lag median %6.1f ms, p90 %6.1f "
                      "ms, trail median %4.1f px, p90 %4.1f px, %6.2f ms a layout (%d of %d moves "
                      "received)"
                      % (handles, rate, label, med("layouts_per_s"), med("lag_median"),
                         med("lag_p90"), med("trail_median"), med("trail_p90"), med("work_ms"),
                         rs[-1]["moves_received"], rs[-1]["moves_sent"]))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
