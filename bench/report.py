#!/usr/bin/env python3
"""Writes docs/performance.md from the results of scripts/bench.sh:

    bench/report.py [--fresh=FRESH.json] [--growth-rc=N] RESULTS.json GROWTH.tsv WINDOWS.tsv|- OUT.md

RESULTS.json is Google Benchmark's JSON output of velsum_bench on the warm heap, FRESH.json the
same with fresh blocks above 512 KiB (velsum_bench --heap=fresh), GROWTH.tsv the table that
scripts/growth-check.sh writes and N its exit code, WINDOWS.tsv the output of filter_bench.exe
under Wine ("-" when it was not run).

Every target is decided on its figures as the document shows them (ratios rounded to two
decimals), so that a reader can check each verdict against the figures beside it.
"""
import json
import os
import platform
import sys

CONVERSIONS = ["RemoveHtml", "EncodeHtml", "HtmlToBBCodes", "BBCodesToHtml"]
# The ordinary text of each conversion: what it meets in its own direction.
ORDINARY = {"RemoveHtml": "chat-html", "HtmlToBBCodes": "chat-html",
            "EncodeHtml": "chat-bbcode", "BBCodesToHtml": "chat-bbcode"}
MIB = 1 << 20
SIZES = [1 << 10, 64 << 10, 1 << 20, 16 << 20]


def size_name(s):
    return "%d KiB" % (s >> 10) if s < MIB else "%d MiB" % (s >> 20)


def load_bench(path):
    with open(path) as f:
        data = json.load(f)
    # With repetitions the best one is used (other load on the machine only adds time), or the
    # medians when the best was not reported; without, the single runs.
    names = {b.get("aggregate_name") for b in data["benchmarks"]}
    pick = "min" if "min" in names else "median" if "median" in names else None
    res = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != pick:
            continue
        what, kind, size = b["name"].split("/")[:3]
        size = size.split("_")[0]
        t = b["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        res[(what, kind, int(size))] = {"time": t, "allocs": int(b.get("allocs", 0)),
                                        "out_bytes": int(b.get("out_bytes", 0)),
                                        "peak_bytes": int(b.get("peak_bytes", 0)),
                                        "faults": int(b.get("faults", 0)),
                                        "in_units": int(b.get("in_units", 0)),
                                        "out_units": int(b.get("out_units", 0))}
    return data.get("context", {}), res


def before_labels(context):
    """The earlier commits of the run, in the order they were given."""
    return [c for c in context.get("velsum_before", "").split(";") if c]


# The targets of the comparisons with earlier commits: (commit, heap) -> the most that the current
# time may be of the earlier one, every conversion on every input. The other commits and heap
# modes of a run are shown in the tables, and held to nothing.
BEFORE_LIMITS = {("b60166e", "fresh"): 1.00, ("8806ebc", "warm"): 1.25}
# RemoveHtml against libpurple: the least ratio of throughputs on chat HTML (every input of that
# class), and on every hostile input more than 1.
PURPLE_CHAT_LIMIT = 3.0
HEAP_NAMES = {"warm": "warm heap", "fresh": "fresh blocks above 512 KiB"}
# HtmlToBBCodes on the text with upper-case tags, against the same text in lower case.
MIXED, MIXED_LIMIT = "chat-html-mixed", 1.30


def shown(v, digits=2):
    """A figure as the document shows it; the verdicts are taken on this figure."""
    return round(v, digits)


def judge(items, unit="×"):
    """items: (what, value, limit). Returns (met, the figures that decide): those over their limit
    when any is, else the one nearest its limit."""
    items = [(what, shown(v), lim) for what, v, lim in items if v is not None]
    if not items:
        return False, "no figures"
    over = [(what, v, lim) for what, v, lim in items if v > lim]
    if over:
        return False, "over: " + ", ".join("%s %.2f%s > %.2f%s" % (what, v, unit, lim, unit)
                                           for what, v, lim in over)
    what, v, lim = max(items, key=lambda i: i[1] / i[2])
    return True, "nearest the limit: %s %.2f%s ≤ %.2f%s; %d figures" % (what, v, unit, lim, unit, len(items))


def verdict(ok):
    return "met" if ok else "**not met**"


def mb(n):
    return "%.2f MB" % (n / 1e6)


def peak_items(res, kinds, ref, name):
    """(input, peak bytes, peak over input, limit over input) for one conversion at ref; the limit
    is the result's length plus twice the input's, both in bytes of UTF-16."""
    rows = []
    for k in kinds:
        r = res.get((name, k, ref))
        if not r or not r["in_units"]:
            continue
        inb = 2 * r["in_units"]
        rows.append((k, r["peak_bytes"], r["peak_bytes"] / inb, (2 * r["out_units"] + 2 * inb) / inb))
    return rows


def peak_section(w, res, kinds, ref, labels):
    w("## Peak heap per call at %s" % size_name(ref))
    w("")
    w("The most bytes that one call held on the heap at one moment, over what was live before it: "
      "every block asked of operator new counts at the size asked for, the result's included, so "
      "room that the result reserves and does not use counts too. Each cell: the peak, as a "
      "multiple of the input's UTF-16 bytes, and the target's limit as the same multiple (the "
      "result's UTF-16 bytes plus twice the input's).")
    w("")
    w("| input | " + " | ".join(CONVERSIONS) + " |")
    w("|---|" + "---|" * len(CONVERSIONS))
    cells = {c: {k: (p, m, lim) for k, p, m, lim in peak_items(res, kinds, ref, c)} for c in CONVERSIONS}
    for k in kinds:
        row = []
        for c in CONVERSIONS:
            v = cells[c].get(k)
            row.append("%s · %.2f× (limit %.2f×)" % (mb(v[0]), v[1], v[2]) if v else "–")
        w("| %s | %s |" % (k, " | ".join(row)))
    w("")
    if labels:
        w("The largest peak over all inputs, as a multiple of the input's UTF-16 bytes, now and at "
          "the earlier commits:")
        w("")
        w("| conversion | now | " + " | ".join("`%s`" % l for l in labels) + " |")
        w("|---|---|" + "---|" * len(labels))
        for c in CONVERSIONS:
            row = []
            for name in [c] + ["%s@%s" % (c, l) for l in labels]:
                items = peak_items(res, kinds, ref, name)
                if items:
                    k, p, m, _ = max(items, key=lambda i: i[2])
                    row.append("%.2f× (%s, %s)" % (m, mb(p), k))
                else:
                    row.append("–")
            w("| %s | %s |" % (c, " | ".join(row)))
        w("")


def fresh_section(w, res, fresh, context, fresh_context, kinds, ref):
    w("## Fresh blocks: the conversions at %s with every block above 512 KiB fresh from the system"
      % size_name(ref))
    w("")
    if not fresh:
        w("(Not measured in this run.)")
        w("")
        return
    w("The host's heap on Windows hands out blocks above about 512 KiB straight from virtual memory "
      "and takes them back on free, so every call pays a page fault for each page of them it "
      "touches. The benchmark's second run does the same with glibc (`velsum_bench --heap=fresh`: "
      "`mallopt(M_MMAP_THRESHOLD, 524288)`, so that each such block is mapped on its own and "
      "unmapped on free). Its check before it timed anything: %s (on the warm heap: %s). Each "
      "cell: the throughput with fresh blocks, the time relative to the warm heap, and the page "
      "faults of one call with fresh blocks." % (fresh_context.get("velsum_heap_check", "?"),
                                                 context.get("velsum_heap_check", "?")))
    w("")
    w("| input | " + " | ".join(CONVERSIONS) + " | read-once | copy |")
    w("|---|" + "---|" * (len(CONVERSIONS) + 2))
    for k in kinds:
        row = []
        for c in CONVERSIONS + ["ReadOnce", "Copy"]:
            f, warm = fresh.get((c, k, ref)), res.get((c, k, ref))
            if f and warm:
                row.append("%.0f MiB/s (%.2f×) · %d" % (ref / f["time"] / MIB, f["time"] / warm["time"], f["faults"]))
            else:
                row.append("–")
        w("| %s | %s |" % (k, " | ".join(row)))
    w("")


def before_sections(w, runs, kinds, ref, labels, context):
    """One table per earlier commit and heap mode; runs is [(heap, results)]."""
    w("## Before and after, in the same run")
    w("")
    if not labels:
        w("(Not measured in this run: the benchmark was built without the earlier conversions.)")
        w("")
        return
    w("The conversions as they stood at earlier commits, built from git into the same benchmark "
      "binary (bench/CMakeLists.txt) and timed in the same run: their throughput at %s, the time "
      "relative to the read-once loop, and the current version's time relative to theirs (below 1 "
      "is faster now)." % size_name(ref))
    if context.get("velsum_before_differs"):
        w("")
        w("These earlier conversions give other results than the current ones: %s."
          % context["velsum_before_differs"])
    w("")
    for label in labels:
        for heap, res in runs:
            if not any(what.endswith("@" + label) for (what, _, _) in res):
                continue
            w("### `%s` (%s), %s" % (label, context.get("velsum_before_" + label, "?")[:12], HEAP_NAMES[heap]))
            w("")
            limit = before_limit(context, label, heap)
            if limit is None:
                w("For comparison only: no target holds these figures.")
            else:
                w("Target: every figure after the arrow at most %.2f (see Targets)." % limit)
            w("")
            w("| input | " + " | ".join(CONVERSIONS) + " |")
            w("|---|" + "---|" * len(CONVERSIONS))
            for k in kinds:
                cells = []
                for c in CONVERSIONS:
                    b, a, base = [res.get((x, k, ref), {}).get("time") for x in ("%s@%s" % (c, label), c, "ReadOnce")]
                    cells.append("%.0f MiB/s (%.1f×) → %.2f" % (ref / b / MIB, b / base, a / b) if a and b and base else "–")
                w("| %s | %s |" % (k, " | ".join(cells)))
            w("")


def before_label(context, labels, commit):
    """The label under which the run timed the commit (given by a prefix of its hash), or None."""
    for label in labels:
        full = context.get("velsum_before_" + label, "")
        if label == commit or (full and full.startswith(commit)):
            return label
    return None


def before_limit(context, label, heap):
    """The target's limit for the commit timed under label on the heap mode, or None."""
    for (commit, h), limit in BEFORE_LIMITS.items():
        if h == heap and before_label(context, [label], commit) == label:
            return limit
    return None


def before_targets(w, runs, kinds, ref, labels, context):
    """The targets of the comparisons with earlier commits, each on its own heap mode; a target
    whose commit or heap mode the run did not measure is not met."""
    by_heap = dict(runs)
    for (commit, heap), limit in BEFORE_LIMITS.items():
        label = before_label(context, labels, commit)
        res = by_heap.get(heap)
        items = []
        if label and res:
            for c in CONVERSIONS:
                for k in kinds:
                    b, a = res.get(("%s@%s" % (c, label), k, ref)), res.get((c, k, ref))
                    if a and b:
                        items.append(("%s on %s" % (c, k), a["time"] / b["time"], limit))
        ok, figures = judge(items)
        if not items:
            figures = "not measured in this run"
        w("- %s than at `%s` on any input at %s, %s (current time over earlier time): %s (%s)." % (
            "No conversion slower" if limit == 1 else "No conversion more than %.2f× slower" % limit,
            commit, size_name(ref), HEAP_NAMES[heap], verdict(ok), figures))


def memory_target(w, runs, kinds, ref):
    res = dict(runs)["warm"]
    items = []
    for c in CONVERSIONS:
        for k, p, m, lim in peak_items(res, kinds, ref, c):
            items.append(("%s on %s (%s)" % (c, k, mb(p)), m, lim))
    ok, figures = judge(items)
    w("- Peak heap of one call at %s at most the result's length plus twice the input's (bytes of "
      "UTF-16; figures as multiples of the input's), every conversion on every input: %s (%s)."
      % (size_name(ref), verdict(ok), figures))


def mixed_check(w, runs, ref):
    items = []
    for heap, r in runs:
        a, b = r.get(("HtmlToBBCodes", MIXED, ref)), r.get(("HtmlToBBCodes", "chat-html", ref))
        if a and b:
            items.append((HEAP_NAMES[heap], a["time"] / b["time"], MIXED_LIMIT))
    ok, figures = judge(items)
    w("- HtmlToBBCodes on %s at %s within %.2f× its time on chat-html, the same text in lower case, "
      "on either heap: %s (%s)." % (MIXED, size_name(ref), MIXED_LIMIT, verdict(ok), figures))


def purple_target(w, res, chat_html, hostile, ref):
    """RemoveHtml's throughput over libpurple's: at least PURPLE_CHAT_LIMIT on every chat HTML
    input, above 1 on every hostile input."""
    def ratio(k):
        p, v = res.get(("Purple", k, ref)), res.get(("RemoveHtml", k, ref))
        return shown(p["time"] / v["time"]) if p and v else None
    chat = [(k, ratio(k)) for k in chat_html if ratio(k) is not None]
    rest = [(k, ratio(k)) for k in hostile if ratio(k) is not None]
    if not chat:
        chat_text = "**not met** (not measured in this run)"
    else:
        low = [(k, r) for k, r in chat if r < PURPLE_CHAT_LIMIT]
        chat_text = "%s (%s)" % (verdict(not low), "under the limit: " + ", ".join("%s %.2f×" % kr for kr in low)
                                 if low else "the least: %s %.2f×" % min(chat, key=lambda kr: kr[1]))
    if not rest:
        rest_text = "**not met** (not measured in this run)"
    else:
        slow = [(k, r) for k, r in rest if r <= 1]
        rest_text = "%s (%s)" % (verdict(not slow), "not faster: " + ", ".join("%s %.2f×" % kr for kr in slow)
                                 if slow else "the least: %s %.2f×" % min(rest, key=lambda kr: kr[1]))
    w("- RemoveHtml at least %.0f× libpurple's throughput at %s on chat HTML (%s): %s; faster than "
      "libpurple on every hostile input: %s." % (PURPLE_CHAT_LIMIT, size_name(ref), ", ".join(chat_html),
                                                 chat_text, rest_text))


def build_text(context):
    """The build that the native figures come from, as the benchmark recorded it."""
    if "velsum_build" not in context:
        return "the `bench` preset (its compiler and flags were not recorded in this run)"
    flags = context.get("velsum_flags", "").split()
    align = [f for f in flags if f.startswith("-falign")]
    # The DLL is a Release build (-O3) without alignment flags.
    as_dll = context["velsum_build"] == "Release" and not align
    return ("the `bench` preset, built %s (%s, %s, %s; compiler %s), the conversions of the earlier "
            "commits in the same build" % (
                "as the DLL is" if as_dll else "otherwise than the DLL", context["velsum_build"], "flags `%s`" % " ".join(flags) if flags else "no flags",
                "alignment flags `%s`" % " ".join(align) if align else "no alignment flags",
                context.get("velsum_compiler", "?")))


def load_tsv(path):
    if path == "-" or not os.path.exists(path):
        return []
    with open(path) as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def main():
    options = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--") and "=" in a)
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 4 or set(options) - {"fresh", "growth-rc"}:
        sys.exit(__doc__)
    context, res = load_bench(args[0])
    fresh_context, fresh = ({}, {})
    if options.get("fresh") and os.path.exists(options["fresh"]):
        fresh_context, fresh = load_bench(options["fresh"])
    runs = [("warm", res)] + ([("fresh", fresh)] if fresh else [])
    labels = before_labels(context)
    growth_rc = int(options.get("growth-rc", 0))
    growth_rows = load_tsv(args[1])[1:]
    windows = load_tsv(args[2])
    growth = {(r[0], r[1]): float(r[4]) for r in growth_rows}
    kinds = []
    for (what, kind, size) in res:
        if kind not in kinds:
            kinds.append(kind)
    kinds.sort(key=lambda k: (not k.startswith("chat"), k))
    hostile = [k for k in kinds if not k.startswith("chat")]
    sizes = sorted({s for (_, _, s) in res})
    ref = MIB if MIB in sizes else sizes[-1]

    def t(what, kind, size=ref):
        return res[(what, kind, size)]["time"] if (what, kind, size) in res else None

    def per_byte(c, k, size=ref):
        """Time per byte of k relative to the ordinary text's, per byte of output when the
        result is longer than the input."""
        v, o = t(c, k, size), t(c, ORDINARY[c], size)
        if not v or not o:
            return None
        out = res[(c, k, size)]["out_bytes"]
        return (v / max(size, out)) / (o / size)

    def mibs(what, kind, size=ref):
        v = t(what, kind, size)
        return size / v / MIB if v else None

    out = []
    w = out.append
    w("# Performance")
    w("")
    w("Generated by `scripts/bench.sh` (inputs: `bench/gen_inputs.py`; benchmark: `bench/`; growth "
      "check: `scripts/growth-check.sh`). Native figures: %s, on %s, %s CPUs at "
      "%s MHz; times are the benchmark's real time per call (the best of the repetitions, which are interleaved in random order; the native benchmark runs pinned to a few processors); MiB/s "
      "count the bytes of the UTF-8 input. Times are taken on glibc's warm heap, where a block "
      "freed by one call serves the next, unless a section says they were taken with fresh blocks "
      "above 512 KiB, as the host's heap on Windows gives them. On a shared machine the time ratios move by tens of per "
      "cent from run to run; the instruction counts do not." % (build_text(context), platform.machine(),
                                                              context.get("num_cpus", "?"), context.get("mhz_per_cpu", "?")))
    w("")
    w("## Conversions at %s: throughput, and time relative to the read-once loop" % size_name(ref))
    w("")
    w("The read-once loop counts \"<\" over the same UTF-16 text; the copy is one `std::u16string` copy.")
    w("")
    w("| input | " + " | ".join(CONVERSIONS) + " | read-once | copy |")
    w("|---|" + "---|" * (len(CONVERSIONS) + 2))
    for k in kinds:
        base = t("ReadOnce", k)
        cells = []
        for c in CONVERSIONS:
            v = t(c, k)
            cells.append("%.0f MiB/s (%.1f×)" % (mibs(c, k), v / base) if v and base else "–")
        cells.append("%.0f MiB/s" % mibs("ReadOnce", k) if base else "–")
        cells.append("%.0f MiB/s" % mibs("Copy", k) if t("Copy", k) else "–")
        w("| %s | %s |" % (k, " | ".join(cells)))
    w("")
    fresh_section(w, res, fresh, context, fresh_context, kinds, ref)
    before_sections(w, runs, kinds, ref, labels, context)
    peak_section(w, res, kinds, ref, labels)
    w("## RemoveHtml against libpurple")
    w("")
    w("libpurple's `purple_markup_strip_html` (Pidgin's messaging library, Debian's libpurple-dev), "
      "linked into the benchmark and timed on the UTF-8 bytes of the same inputs in the same run; "
      "RemoveHtml on their UTF-16 text, without the UTF-8 conversion. A timing peer only: its "
      "rules are its own, so the results differ. The ratio is velsum's throughput over "
      "libpurple's (above 1 is faster).")
    w("")
    if any(what == "Purple" for (what, _, _) in res):
        w("| input | RemoveHtml | libpurple | velsum/libpurple |")
        w("|---|---|---|---|")
        for k in kinds:
            v, p = t("RemoveHtml", k), t("Purple", k)
            w("| %s | %s | %s | %s |" % (k, "%.0f MiB/s" % mibs("RemoveHtml", k) if v else "–",
                                         "%.0f MiB/s" % mibs("Purple", k) if p else "–",
                                         "%.2f" % (p / v) if v and p else "–"))
    else:
        w("(Not measured in this run: libpurple was not found when the benchmark was built.)")
    w("")
    w("## Hostile inputs: time per byte relative to ordinary text, and instruction growth")
    w("")
    w("Each cell: the time per byte at %s relative to the conversion's ordinary text (chat-html for "
      "RemoveHtml and HtmlToBBCodes, chat-bbcode for EncodeHtml and BBCodesToHtml), per byte of "
      "output where the result is longer than the input (UTF-8 bytes), then the "
      "instruction count at 16n relative to n (callgrind; linear is about 16, the limit is 20)."
      % size_name(ref))
    w("")
    w("| input | " + " | ".join(CONVERSIONS) + " |")
    w("|---|" + "---|" * len(CONVERSIONS))
    for k in kinds:
        cells = []
        for c in CONVERSIONS:
            r = per_byte(c, k)
            g = growth.get((c, k))
            cells.append("%s · %s" % ("%.1f×" % r if r else "–", "%.1f" % g if g else "–"))
        w("| %s | %s |" % (k, " | ".join(cells)))
    w("")
    w("## Receive and send paths, relative to the UTF-8 conversion alone")
    w("")
    w("A UTF-8 message: decode, the conversions, encode. Natively a plain UTF-8 decoder and encoder "
      "of the benchmark's own stand in for the platform's; under Wine the real velsum.dll is timed "
      "through its filter services, with MultiByteToWideChar and WideCharToMultiByte (best of "
      "repeated calls). Receive is RemoveHtml, ReceiveBBCodes adds HtmlToBBCodes; Send is "
      "EncodeHtml, SendHtml adds BBCodesToHtml.")
    w("")
    w("| path | input | size | native | native ×UTF-8 | Wine | Wine ×UTF-8 |")
    w("|---|---|---|---|---|---|---|")
    win = {(r[0], r[1], int(r[2])): (float(r[3]), float(r[5])) for r in windows}
    for path, kind in [("Receive", "chat-html"), ("ReceiveBBCodes", "chat-html"),
                       ("Send", "chat-bbcode"), ("SendHtml", "chat-bbcode")]:
        for s in sizes:
            if (path, kind, s) not in res and (path, kind, s) not in win:
                continue
            nv, nb = t(path, kind, s), t("Utf8Only", kind, s)
            native = ("%.0f µs" % (nv * 1e6), "%.2f" % (nv / nb)) if nv and nb else ("–", "–")
            wv = win.get((path, kind, s))
            wine = ("%.0f µs" % wv[0], "%.2f" % wv[1]) if wv else ("–", "–")
            w("| %s | %s | %s | %s | %s | %s | %s |" % (path, kind, size_name(s), native[0], native[1], wine[0], wine[1]))
    scope = [r for r in windows if r[0].startswith("Scope")]
    if scope:
        w("")
        w("## Scope per message, through velsum.dll under Wine")
        w("")
        w("The first size's message of each direction, from a contact of the account ICQ or IRC: in "
          "scope by today's rule with no account unchecked (the contact's account is not asked "
          "for); of a checked account while IRC is unchecked (one request for the contact's "
          "account); of the unchecked account; out of scope by today's rule, with the direction's "
          "flag off (the chain call alone) and with ApplyTo 2 and a conversation that is not "
          "encrypted (one database read). Best of batches of calls; the host of our own answers "
          "each request without logging.")
        w("")
        w("| direction | message | size | per message | × today's out of scope (flag off) |")
        w("|---|---|---|---|---|")
        cases = [("InScope", "in scope, no account unchecked"),
                 ("AccountIncluded", "in scope, checked account"),
                 ("AccountExcluded", "unchecked account"),
                 ("OutOfScope", "today's out of scope: flag off"),
                 ("OutOfScopeOtr", "today's out of scope: OTR not encrypted")]
        by = {r[0]: r for r in scope}
        for direction in ["Receive", "Send"]:
            base = by.get("Scope%sOutOfScope" % direction)
            for case, label in cases:
                r = by.get("Scope%s%s" % (direction, case))
                if not r:
                    continue
                ratio = "%.2f" % (float(r[3]) / float(base[3])) if base else "–"
                w("| %s | %s | %s | %.3f µs | %s |" % (direction, label, size_name(int(r[2])), float(r[3]), ratio))
    w("")
    w("## Allocations per call")
    w("")
    w("Calls of operator new made by one call, counted in the benchmark binary; the most over all "
      "inputs at each size.")
    w("")
    w("| operation | " + " | ".join(size_name(s) for s in sizes) + " |")
    w("|---|" + "---|" * len(sizes))
    for what in CONVERSIONS + ["Copy", "Utf8Only", "Receive", "ReceiveBBCodes", "Send", "SendHtml"]:
        cells = []
        for s in sizes:
            vals = [v["allocs"] for (x, _, sz), v in res.items() if x == what and sz == s]
            cells.append(str(max(vals)) if vals else "–")
        w("| %s | %s |" % (what, " | ".join(cells)))
    w("")

    # The targets, checked against the figures above.
    w("## Targets")
    w("")
    w("The targets that the conversions are held to. Each is decided on the figures as they are "
      "shown here (ratios rounded to two decimals); a target that is not met lists every figure "
      "over its limit, one that is met the figure nearest its limit.")
    w("")
    before_targets(w, runs, kinds, ref, labels, context)
    purple_target(w, res, [k for k in kinds if k.startswith("chat-html")], hostile, ref)
    memory_target(w, runs, kinds, ref)
    pairs = [(c, k) for c in CONVERSIONS for k in kinds]
    missing = [(c, k) for c, k in pairs if (c, k) not in growth]
    items = [("%s on %s" % ck, growth[ck], 20.0) for ck in pairs if ck in growth]
    ok, figures = judge(items)
    if missing:
        ok, figures = False, ("no growth figures" if not items else
                              "no count for " + ", ".join("%s on %s" % ck for ck in missing))
    w("- The growth check passes: instructions at 16n within 20× those at n, every conversion on "
      "every input: %s (%s; growth-check.sh exit code %d)." % (verdict(ok and growth_rc == 0), figures, growth_rc))
    w("")
    w("## Earlier limits")
    w("")
    w("Limits that earlier work set, decided the same way on the same figures. They are shown for "
      "comparison and are not among the targets above.")
    w("")
    limit = {"HtmlToBBCodes": 3.0}
    items = [("%s on %s" % (c, ORDINARY[c]), t(c, ORDINARY[c]) / t("ReadOnce", ORDINARY[c]), limit.get(c, 2.0))
             for c in CONVERSIONS if t(c, ORDINARY[c]) and t("ReadOnce", ORDINARY[c])]
    ok, figures = judge(items)
    w("- Each conversion on its ordinary text within 2× the read-once loop, HtmlToBBCodes within 3×: %s (%s)."
      % (verdict(ok), figures))
    items = [("%s on %s" % (c, k), per_byte(c, k), 2.0) for c in CONVERSIONS for k in hostile]
    ok, figures = judge(items)
    w("- On every hostile input within 2× the time per byte on ordinary text (per byte of output "
      "where the result is longer): %s (%s)." % (verdict(ok), figures))
    mixed_check(w, runs, ref)
    items = []
    for path, kind in [("Receive", "chat-html"), ("ReceiveBBCodes", "chat-html"),
                       ("Send", "chat-bbcode"), ("SendHtml", "chat-bbcode")]:
        nv, nb = t(path, kind, MIB), t("Utf8Only", kind, MIB)
        if nv and nb:
            items.append(("%s native" % path, nv / nb, 2.0))
        if (path, kind, MIB) in win:
            items.append(("%s Wine" % path, win[(path, kind, MIB)][1], 2.0))
    ok, figures = judge(items)
    w("- Receive and send paths at 1 MiB within 2× the UTF-8 conversion alone: %s (%s)." % (verdict(ok), figures))
    excluded = []
    for direction in ["Receive", "Send"]:
        by = {r[0]: float(r[3]) for r in windows if r[0].startswith("Scope")}
        e, o, otr = (by.get("Scope%s%s" % (direction, c)) for c in ("AccountExcluded", "OutOfScope", "OutOfScopeOtr"))
        if e and o and otr:
            excluded.append((direction, e, o, otr))
    if excluded:
        w("- A message of an unchecked account costs no more than today's out-of-scope message "
          "under ApplyTo 2, which also makes one request of the host (and the flag-off one, the "
          "chain call alone, plus that request): %s (%s)." % (
              verdict(all(e <= otr for _, e, o, otr in excluded)),
              ", ".join("%s %.3f µs against %.3f µs, flag off %.3f µs" % (d, e, otr, o) for d, e, o, otr in excluded)))
    allocs = {}
    for (x, _, s), v in res.items():
        if x in CONVERSIONS:
            allocs.setdefault(x, {}).setdefault(s, 0)
            allocs[x][s] = max(allocs[x][s], v["allocs"])
    constant = {c: max(by.values()) <= 8 for c, by in allocs.items()}
    w("- A small constant number of buffers per call, at most 8 at every size: %s (the most at each size: %s)." % (
        verdict(bool(constant) and all(constant.values())),
        ", ".join("%s %s" % (c, "/".join(str(allocs[c][s]) for s in sorted(allocs[c]))) for c in CONVERSIONS if c in allocs)))
    w("")
    # The forms kept for speed alone, and what each buys: measured by hand, one form at a time, and
    # kept beside this script, since no single run of the benchmark times a form against its plain
    # replacement.
    forms = os.path.join(os.path.dirname(os.path.abspath(__file__)), "speed_only_forms.md")
    if os.path.exists(forms):
        with open(forms) as f:
            out.append(f.read().rstrip("\n"))
        w("")
    with open(args[3], "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
