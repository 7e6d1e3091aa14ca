#!/usr/bin/env python3
"""Writes an input directory for `shortest` built from measured human
interactions: BioGRID physical interactions as undirected interactions,
kinase -> substrate pairs as directed arcs (some of them hidden as test
interactions), and knockout pairs from kinases and transcription factors to
proteins 2 to 4 arcs downstream of them.

    human_instance.py [--seed N] [--test N] [--sources N] [--targets N]
                      [--data DIR] OUTDIR

The data files come from DIR (default ../shared/data/human beside the
repository). The same
arguments always give the same files, byte for byte. The line formats are
those of generate_instance.py; the data carry no per-pair confidence, so
every interaction line gets 1.000.
"""

import argparse
import os
import random
import sys
from collections import deque

# The shared data directory beside the repository.
DATA_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "data", "human")
CAPACITY = 10000  # names.txt holds at most this many proteins
MIN_HOPS = 2
MAX_HOPS = 4
CONFIDENCE = "1.000"


def read_pairs(path, first, second):
    """(row[first], row[second]) of every data row of a tab-separated file
    with a header line."""
    pairs = []
    with open(path, encoding="utf-8") as data:
        next(data)
        for number, line in enumerate(data, start=2):
            fields = line.rstrip("\r\n").split("\t")
            if len(fields) <= max(first, second):
                sys.exit("%s:%d: too few columns" % (path, number))
            pairs.append((fields[first].strip(), fields[second].strip()))
    return pairs


def distinct_undirected(pairs):
    """The pairs without self loops and without repeats in either order."""
    seen = set()
    kept = []
    for a, b in pairs:
        key = (min(a, b), max(a, b))
        if a and b and a != b and key not in seen:
            seen.add(key)
            kept.append((a, b))
    return kept


def distinct_directed(pairs, undirected):
    """The arcs without self loops, repeats, or an undirected interaction
    joining the same two proteins."""
    joined = {(min(a, b), max(a, b)) for a, b in undirected}
    seen = set()
    kept = []
    for a, b in pairs:
        if a and b and a != b and (a, b) not in seen and (min(a, b), max(a, b)) not in joined:
            seen.add((a, b))
            kept.append((a, b))
    return kept


def components(pairs):
    """The connected components of the pairs taken as undirected edges,
    largest first (ties by their smallest name)."""
    neighbours = {}
    for a, b in pairs:
        neighbours.setdefault(a, []).append(b)
        neighbours.setdefault(b, []).append(a)
    seen = set()
    found = []
    for start in sorted(neighbours):
        if start in seen:
            continue
        seen.add(start)
        order = [start]
        queue = deque([start])
        while queue:
            for v in neighbours[queue.popleft()]:
                if v not in seen:
                    seen.add(v)
                    order.append(v)
                    queue.append(v)
        found.append(order)
    found.sort(key=lambda c: (-len(c), c[0]))
    return found, neighbours


def kept_proteins(pairs):
    """Every protein of the pairs when they fit the name table; otherwise the
    largest component first, then whole smaller components while they fit.
    A largest component over capacity keeps the proteins a breadth-first
    search from its best-connected protein meets first."""
    found, neighbours = components(pairs)
    if sum(len(c) for c in found) <= CAPACITY:
        return {v for c in found for v in c}
    largest = found[0]
    if len(largest) >= CAPACITY:
        hub = max(largest, key=lambda v: (len(neighbours[v]), v))
        kept = {hub}
        queue = deque([hub])
        while queue and len(kept) < CAPACITY:
            for v in sorted(neighbours[queue.popleft()]):
                if v not in kept and len(kept) < CAPACITY:
                    kept.add(v)
                    queue.append(v)
        return kept
    kept = set(largest)
    for component in found[1:]:
        if len(kept) + len(component) <= CAPACITY:
            kept.update(component)
    return kept


def choose_test(directed, count, rng):
    """count arcs moved from directed to test. An arc whose reverse is also
    directed is not taken: the program turns a test line into both arcs, which
    would then run parallel to the remaining directed one."""
    arcs = set(directed)
    eligible = [i for i, (a, b) in enumerate(directed) if (b, a) not in arcs]
    chosen = set(rng.sample(eligible, min(count, len(eligible))))
    test = [arc for i, arc in enumerate(directed) if i in chosen]
    rest = [arc for i, arc in enumerate(directed) if i not in chosen]
    return test, rest


def at_distance(start, out_arcs):
    """Proteins MIN_HOPS to MAX_HOPS arcs (shortest) from start along the arcs."""
    depth = {start: 0}
    frontier = [start]
    for hop in range(1, MAX_HOPS + 1):
        following = []
        for u in frontier:
            for v in out_arcs.get(u, ()):
                if v not in depth:
                    depth[v] = hop
                    following.append(v)
        frontier = following
    return sorted(v for v, hops in depth.items() if MIN_HOPS <= hops)


def knockout_pairs(regulators, out_arcs, sources, targets_per_source, rng):
    """Sources drawn from the regulators with proteins in reach; for each, up
    to targets_per_source targets drawn from those 2 to 4 arcs downstream."""
    reach = {}
    for regulator in sorted(regulators):
        downstream = at_distance(regulator, out_arcs)
        if downstream:
            reach[regulator] = downstream
    pairs = []
    for source in rng.sample(sorted(reach), min(sources, len(reach))):
        targets = rng.sample(reach[source], min(targets_per_source, len(reach[source])))
        pairs.extend((source, t) for t in targets)
    return pairs


def build(data_dir, seed, test_count, sources, targets_per_source):
    rng = random.Random(seed)
    undirected = distinct_undirected(
        read_pairs(os.path.join(data_dir, "biogrid_hc_ppi.tsv"), 0, 1))
    kinase_arcs = [(kinase, substrate) for substrate, kinase in
                   read_pairs(os.path.join(data_dir, "kinase_substrate.tsv"), 0, 1)]
    directed = distinct_directed(kinase_arcs, undirected)
    tfs = {tf for tf, _ in read_pairs(os.path.join(data_dir, "encode_tf_target.tsv"), 0, 1) if tf}

    kept = kept_proteins(undirected + directed)
    undirected = [p for p in undirected if p[0] in kept and p[1] in kept]
    directed = [p for p in directed if p[0] in kept and p[1] in kept]
    used = {v for pair in undirected + directed for v in pair}

    test, directed = choose_test(directed, test_count, rng)

    out_arcs = {}
    for a, b in undirected:
        out_arcs.setdefault(a, []).append(b)
        out_arcs.setdefault(b, []).append(a)
    for a, b in directed + test:
        out_arcs.setdefault(a, []).append(b)
    regulators = ({kinase for kinase, _ in kinase_arcs} | tfs) & used
    ko = knockout_pairs(regulators, out_arcs, sources, targets_per_source, rng)

    names = sorted(used)
    rng.shuffle(names)
    return {
        "names.txt": ["%s\n" % name for name in names],
        "test": ["%s %s %s\n" % (a, b, CONFIDENCE) for a, b in test],
        "directed": ["%s %s %s\n" % (a, b, CONFIDENCE) for a, b in directed],
        "undirected": ["%s %s %s\n" % (a, b, CONFIDENCE) for a, b in undirected],
        "ko": ["%s %s 1\n" % (s, t) for s, t in ko],
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--test", type=int, default=300, help="kinase arcs hidden as test lines")
    parser.add_argument("--sources", type=int, default=200, help="knockout sources")
    parser.add_argument("--targets", type=int, default=50, help="knockout targets per source")
    parser.add_argument("--data", default=DATA_DIR, help="directory of the .tsv files")
    parser.add_argument("outdir")
    args = parser.parse_args()
    for count in ("test", "sources", "targets"):
        if getattr(args, count) < 0:
            parser.error("--%s must not be negative" % count)

    files = build(args.data, args.seed, args.test, args.sources, args.targets)
    os.makedirs(args.outdir, exist_ok=True)
    for name, lines in files.items():
        with open(os.path.join(args.outdir, name), "w", encoding="utf-8", newline="\n") as out:
            out.writelines(lines)
    print("names %d undirected %d directed %d test %d ko %d" % tuple(
        len(files[name]) for name in ("names.txt", "undirected", "directed", "test", "ko")))


if __name__ == "__main__":
    main()
