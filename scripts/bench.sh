#!/bin/sh
# Runs every benchmark on the Release preset (build-release, -O3) and prints the
# performance table: medians of BENCH_REPETITIONS runs (5), each benchmark program pinned
# to core BENCH_CORE (2) with taskset, the ratios taken within this one run.
#   scripts/bench.sh            build, run, print
#   BENCH_CORE=5 BENCH_REPETITIONS=9 scripts/bench.sh
# The idle figures need Xvfb and xdotool (bench/idle_cpu.sh, pinned to the same core with
# the Xvfb it starts); BENCH_IDLE=0 leaves them out.
# Start-up and peak memory of the whole process (bench/startup_bench.sh, memory_bench.sh),
# the time of `mirlpack publish` of the sample issue and the archive size of the build's
# MIRL#CD.EXE come last; BENCH_PROCESS=0 leaves them out.
set -eu
cd "$(dirname "$0")/.."
core=${BENCH_CORE:-2}
repetitions=${BENCH_REPETITIONS:-5}
idle=${BENCH_IDLE:-1}
process=${BENCH_PROCESS:-1}
build=build-release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --preset release >/dev/null
cmake --build --preset release -j "${BENCH_JOBS:-6}" >/dev/null

run() {   # run PROGRAM OUTPUT [FILTER]
  taskset -c "$core" "$build/bench/$1" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_format=json \
    ${3:+--benchmark_filter="$3"} >"$2" 2>/dev/null
}
echo "running dcl_bench and reader_bench on core $core, $repetitions repetitions ..." >&2
run dcl_bench "$work/dcl.json"
run reader_bench "$work/reader.json"
if [ "$idle" = 1 ]; then
  echo "idle menu under Xvfb (2 x 10 s) ..." >&2
  taskset -c "$core" bench/idle_cpu.sh "$build/MIRL#CD.EXE" "$work/idle.txt" >/dev/null
else
  : >"$work/idle.txt"
fi
: >"$work/process.txt"
if [ "$process" = 1 ]; then
  echo "start-up and peak memory of the whole process ..." >&2
  taskset -c "$core" bench/startup_bench.sh "$build/MIRL#CD.EXE" 2>/dev/null | grep -v '^Warning' >>"$work/process.txt"
  bench/memory_bench.sh "$build/MIRL#CD.EXE" >>"$work/process.txt" 2>&1
  /usr/bin/time -f "mirlpack publish of the sample issue, one core: %e s wall, %U s user" \
    taskset -c "$core" "$build/mirlpack" publish issue "$work/published.exe" 2>&1 >/dev/null |
    grep '^mirlpack publish' >>"$work/process.txt"
  "$build/mirlpack" verify "$build/MIRL#CD.EXE" |
    sed -n 's/^OK: \([0-9]*\) items, archive of \([0-9]*\) bytes.*/archive of build-release\/MIRL#CD.EXE: \2 bytes (\1 items)/p' \
    >>"$work/process.txt"
fi

python3 - "$work/dcl.json" "$work/reader.json" "$work/idle.txt" "$core" "$repetitions" "$work/process.txt" <<'EOF'
import json, re, sys

def medians(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median":
            out[b["run_name"]] = b
    return data["context"], out

context, dcl = medians(sys.argv[1])
_, reader = medians(sys.argv[2])
idle = open(sys.argv[3]).read()

def cpu_us(b):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    return b["cpu_time"] * scale

def mbps(b):
    return b["bytes_per_second"] / 1e6

def row(*cells):
    print("| " + " | ".join(str(c) for c in cells) + " |")

def met(ok):
    return "yes" if ok else "**no**"

print(f"Release preset (build-release, -O3 -DNDEBUG), one core (taskset -c {sys.argv[4]}), medians of"
      f" {sys.argv[5]} repetitions, ratios within this one run; {context.get('date', '')},"
      f" load average {', '.join(f'{x:.1f}' for x in context.get('load_avg', []))}")
print()
inputs = ["PCX 640x480", "text (CP852 prose)", "MOD module", "CEL 162x200"]
kinds = ["article", "CEL picture", "PCX menu backdrop", "PCX title", "module"]

print("Explode beside zlib inflate (-9), unpacked bytes per second:")
print()
row("input", "explode (level 2 stream)", "explode (best level stream)", "inflate", "explode / inflate")
row(*["---"] * 5)
for i, name in enumerate(inputs):
    e2 = dcl[f"BM_Explode/input:{i}/level:2"]
    e5 = dcl[f"BM_Explode/input:{i}/level:5"]
    inf = dcl[f"BM_Inflate/input:{i}"]
    row(name, f"{mbps(e2):.0f} MB/s", f"{mbps(e5):.0f} MB/s", f"{mbps(inf):.0f} MB/s",
        f"{mbps(e5) / mbps(inf):.2f}")
for k, name in enumerate(kinds):
    e = reader[f"BM_ExplodeItems/kind:{k}"]
    inf = reader[f"BM_InflateItems/kind:{k}"]
    row(f"sample issue: {name} ({int(e['items'])})", "", f"{mbps(e):.0f} MB/s", f"{mbps(inf):.0f} MB/s",
        f"{mbps(e) / mbps(inf):.2f}")
print()

print("Implode, unpacked bytes per second and packed size:")
print()
row("input", "level 0", "level 2 (default)", "level 3", "level 4", "level 5 (best)", "deflate -9")
row(*["---"] * 7)
for i, name in enumerate(inputs):
    cells = [name]
    for level in (0, 2, 3, 4, 5):
        b = dcl[f"BM_Implode/input:{i}/level:{level}"]
        cells.append(f"{mbps(b):.1f} MB/s, {int(b['packed']):,} B")
    d = dcl[f"BM_Deflate/input:{i}"]
    cells.append(f"{mbps(d):.1f} MB/s, {int(d['packed']):,} B")
    row(*cells)
def items(k, level, header):
    return reader[f"BM_ImplodeItems/kind:{k}/level:{level}/header:{header}"]

for k, name in enumerate(kinds):
    d = items(k, 2, 0)
    b = items(k, 5, 0)
    c = items(k, 5, 1)
    row(f"sample issue: {name}", "", f"{mbps(d):.1f} MB/s, {int(d['packed']):,} B", "", "",
        f"{mbps(b):.1f} MB/s, {int(b['packed']):,} B; header chosen: {mbps(c):.1f} MB/s, {int(c['packed']):,} B", "")
print()

pack = reader["BM_PackIssue"]
optimum = reader["BM_ExactOptimum/iterations:1"]
floor = optimum["optimum"]
level2 = sum(items(k, 2, 0)["packed"] for k in range(5))
print("The sample issue's 78 items packed, beside the exact optimum (BM_ExactOptimum: each item")
print("packed with the exact parse under each of the six headers in turn, the smallest kept):")
print()
row("packing", "bytes", "/ exact optimum")
row(*["---"] * 3)
row("the packer (BM_PackIssue: the best level, each item's header chosen)", f"{int(pack['packed']):,}",
    f"{pack['packed'] / floor:.4f}")
row("exact optimum, each item's best header", f"{int(floor):,}", "1.0000")
row("exact optimum with binary literals and 4 KB on every item", f"{int(optimum['optimum_00_06']):,}",
    f"{optimum['optimum_00_06'] / floor:.4f}")
row("level 2 (default), binary literals and 4 KB", f"{int(level2):,}", f"{level2 / floor:.4f}")
print()
small16 = dcl["BM_ImplodeSmall/bytes:16"]
small1k = dcl["BM_ImplodeSmall/bytes:1024"]
lin = reader["BM_LinearBlitTextPage"]
text = reader["BM_PageTurnTextOnly"]
pics = reader["BM_PageTurnMostPictures"]
menu = reader["BM_MenuReturn"]
best_min = min(mbps(dcl[f"BM_Implode/input:{i}/level:5"]) for i in range(4))
best_min = min([best_min] + [mbps(items(k, 5, 0)) for k in range(5)])
chosen_min = min(mbps(items(k, 5, 1)) for k in range(5))
default_min = min(mbps(dcl[f"BM_Implode/input:{i}/level:2"]) for i in range(4))
prose = mbps(dcl["BM_Explode/input:1/level:5"]) / mbps(dcl["BM_Inflate/input:1"])
articles = mbps(reader["BM_ExplodeItems/kind:0"]) / mbps(reader["BM_InflateItems/kind:0"])

print("Targets:")
print()
row("what is measured", "figure", "target", "met")
row(*["---"] * 4)
row("the sample issue's 78 items packed as the packer does (BM_PackIssue)",
    f"{int(pack['packed']):,} B ({pack['packed'] / floor:.4f} x the exact optimum) in {cpu_us(pack) / 1e3:.0f} ms",
    "<= 334,600 B", met(pack["packed"] <= 334600))
row("implode, default level, slowest input", f"{default_min:.1f} MB/s", ">= 40 MB/s", met(default_min >= 40))
row("implode, best level (exact), header fixed, slowest input kind", f"{best_min:.1f} MB/s", ">= 5 MB/s",
    met(best_min >= 5))
row("implode, best level, header chosen (the packer), slowest kind of the sample's items",
    f"{chosen_min:.1f} MB/s", ">= 5 MB/s", met(chosen_min >= 5))
row("implode fixed cost: one call on 16 bytes (1 KB)", f"{cpu_us(small16):.2f} us ({cpu_us(small1k):.1f} us)",
    "<= 3 us", met(cpu_us(small16) <= 3))
row("explode / inflate on prose (generated text; the sample's articles)", f"{prose:.2f} ({articles:.2f})",
    ">= 1.3", met(prose >= 1.3 and articles >= 1.3))
row("text page turn / linear glyph blitter on the same page",
    f"{cpu_us(text):.1f} us / {cpu_us(lin):.1f} us = {cpu_us(text) / cpu_us(lin):.2f}", "<= 2.5",
    met(cpu_us(text) / cpu_us(lin) <= 2.5))
row("page turn, the page with the most pictures", f"{cpu_us(pics):.0f} us", "", "")
row("menu's return from the reader", f"{cpu_us(menu):.0f} us", "", "")
row("hover move (EraseHighlight + DrawHighlight)", f"{cpu_us(reader['BM_HoverMove']):.1f} us", "", "")
row("one pointer update (DrawPointer)", f"{cpu_us(reader['BM_DrawPointer']):.2f} us", "", "")
unpack = reader["BM_UnpackLongestArticle"]
row("UnpackArticle of the longest article (31,816 bytes)", f"{cpu_us(unpack):.0f} us ({mbps(unpack):.0f} MB/s)", "", "")
m_off = re.search(r"music off.*?([0-9.]+) %", idle)
m_on = re.search(r"music on.*?([0-9.]+) %", idle)
if m_off and m_on:
    row("idle window menu under Xvfb, music off", f"{m_off.group(1)} % of one core", "< 0.5 %",
        met(float(m_off.group(1)) < 0.5))
    row("idle window menu under Xvfb, music on", f"{m_on.group(1)} % of one core", "< 1.2 %",
        met(float(m_on.group(1)) < 1.2))
disc = reader.get("BM_RecogniseDocumentedDiscFile")
if disc:
    row("recognising the disc's DOS program file laid out to the documented figures "
        f"({int(disc['file_bytes']):,} bytes; BM_RecogniseDocumentedDiscFile), one core",
        f"{cpu_us(disc) / 1e3:.2f} ms", "< 50 ms", met(cpu_us(disc) < 50e3))
process = open(sys.argv[6]).read().strip()
m_publish = re.search(r"mirlpack publish.*?([0-9.]+) s wall", process)
m_archive = re.search(r"archive of build-release/MIRL#CD.EXE: ([0-9]+) bytes", process)
if m_publish:
    row("`mirlpack publish` of the sample issue, one core (wall)", f"{m_publish.group(1)} s", "< 1 s",
        met(float(m_publish.group(1)) < 1))
if m_archive:
    row("archive of build-release/MIRL#CD.EXE (the items and two \"TN\" markers)",
        f"{int(m_archive.group(1)):,} B", "<= 334,600 B", met(int(m_archive.group(1)) <= 334600))
if process:
    print()
    print("Whole processes: start-up, peak memory (bench/startup_bench.sh, bench/memory_bench.sh), packing:")
    print()
    print("```")
    print(process)
    print("```")
EOF
