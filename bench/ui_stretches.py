#!/usr/bin/env python3
# What the UI thread executed in its long stretches, from a perf recording
# taken beside the dashboard benchmark's trace:
#
#   perf record -k CLOCK_MONOTONIC -e cpu-clock -F 4000 -g -o ui.data -- \
#       env SADORIK_BENCH_TRACE=3 build/bench/bench/dashboard_apply_bench \
#       --benchmark_filter='BM_UiThreadLongestGap/100000/1' 2> trace.txt
#   perf script -i ui.data -F tid,time,event,ip,sym > samples.txt
#   bench/ui_stretches.py samples.txt trace.txt 4000
#
# For each stretch of the trace: its time on the clock, the time the thread's
# own clock says it ran, and the time it was seen executing (its samples at
# the given rate), with the most frequent call chains. On a virtual machine
# that does not report stolen time, a stretch that "ran" far longer than it
# was seen executing is time the host took, not work of the program.
import collections
import re
import sys


def main(samples_path, trace_path, rate):
    main_tid = None
    samples = []
    for block in open(samples_path).read().split('\n\n'):
        lines = block.strip().split('\n')
        head = re.match(r'\s*(\d+)\s+([\d.]+):\s+(\S+)', lines[0]) if lines[0].strip() else None
        if not head or not head.group(3).startswith('cpu-clock'):
            continue
        if main_tid is None:  # the first thread sampled is the program's main thread
            main_tid = head.group(1)
        if head.group(1) != main_tid:
            continue
        frames = [l.strip().split(None, 1)[1].split(' (')[0]
                  for l in lines[1:] if len(l.strip().split(None, 1)) > 1]
        samples.append((float(head.group(2)), frames))
    longest = None
    for line in open(trace_path):
        m = re.match(r'stretch ([\d.]+)-([\d.]+) s: ([\d.]+) ms on the clock, ran ([\d.]+) ms', line)
        if not m:
            continue
        start, end, clock, ran = map(float, m.groups())
        inside = [frames for t, frames in samples if start <= t <= end]
        seen = len(inside) * 1000.0 / rate
        chains = collections.Counter(' <- '.join(frames[:3]) for frames in inside)
        print('stretch %.1f ms on the clock, ran %.2f ms, seen executing %.2f ms' % (clock, ran, seen))
        for chain, count in chains.most_common(4):
            print('    %3d x %s' % (count, chain[:160]))
        if longest is None or seen > longest[0]:
            longest = (seen, clock, ran)
    if longest:
        print('longest seen executing: %.2f ms (%.1f ms on the clock, %.2f ms by the thread clock)'
              % longest)


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit('usage: ui_stretches.py <perf script output> <benchmark stderr> <sampling rate>')
    main(sys.argv[1], sys.argv[2], float(sys.argv[3]))
