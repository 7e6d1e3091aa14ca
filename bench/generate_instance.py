#!/usr/bin/env python3
"""Writes a deterministic input directory for `shortest` that looks like a
yeast interaction network: a scale-free network grown by preferential
attachment, yeast-style protein names, arcs of known direction, test
interactions and knockout pairs whose targets lie mostly 1 to 4 hops
downstream of their source.

    generate_instance.py [--size S|M|L] [--proteins N] [--undirected N]
                         [--directed N] [--test N] [--sources N]
                         [--targets N] [--seed N] OUTDIR

A size name gives all counts; an explicit count overrides that one count.
The same arguments always give the same files, byte for byte.
"""

import argparse
import os
import random
import sys

SIZES = {
    "S": dict(proteins=1000, undirected=5000, directed=500, test=50, sources=20, targets=20),
    "M": dict(proteins=6000, undirected=40000, directed=4000, test=300, sources=200, targets=50),
    "L": dict(proteins=10000, undirected=100000, directed=10000, test=500, sources=500,
              targets=100),
}

# Share of the targets of a source taken from the vertices downstream of it;
# the rest are drawn from the whole network and may be out of its reach.
DOWNSTREAM_SHARE = 0.9
MAX_HOPS = 4
GENE_NAME_SHARE = 0.15
GENE_PREFIXES = [
    "ACT", "ADE", "ARG", "ATG", "BUD", "CDC", "CLN", "CYC", "DNA", "ERG", "FUS", "GAL", "GCN",
    "HIS", "HSP", "KAR", "LEU", "MAT", "MCM", "MET", "MSN", "PHO", "PKC", "RAD", "RAS", "RPL",
    "RPS", "SEC", "SIR", "SNF", "SPO", "STE", "SWI", "TEF", "TOR", "TRP", "UBC", "URA", "VPS",
    "YPT",
]


def protein_names(count, rng):
    """Distinct names: mostly systematic ORF names such as YBR160W, some gene
    names such as CDC28."""
    names = []
    seen = set()
    while len(names) < count:
        if rng.random() < GENE_NAME_SHARE:
            name = "%s%d" % (rng.choice(GENE_PREFIXES), rng.randint(1, 99))
        else:
            name = "Y%s%s%03d%s" % (rng.choice("ABCDEFGHIJKLMNOP"), rng.choice("LR"),
                                    rng.randint(1, 999), rng.choice("CW"))
        if name not in seen:
            seen.add(name)
            names.append(name)
    return names


def scale_free_pairs(n, count, rng):
    """count distinct unordered pairs of vertices 0..n-1, without self loops,
    grown by preferential attachment: a new vertex links to earlier vertices
    with a chance that grows with their degree."""
    pairs = []
    seen = set()
    urn = []  # every vertex once, plus once per link it has

    def link(u, v):
        key = (min(u, v), max(u, v))
        if u == v or key in seen:
            return False
        seen.add(key)
        pairs.append(key)
        urn.append(u)
        urn.append(v)
        return True

    # Link counts vary from vertex to vertex (exponential, mean count / n),
    # so that many proteins have few partners, as in measured networks.
    mean_links = count / n
    for v in range(n):
        urn.append(v)
        wanted = min(max(1, round(rng.expovariate(1.0 / mean_links))) if mean_links else 0, v)
        linked = 0
        attempts = 0
        while linked < wanted and attempts < 20 * wanted:
            attempts += 1
            if link(v, rng.choice(urn)):
                linked += 1
    while len(pairs) < count:  # what the first vertices could not take
        link(rng.randrange(n), rng.choice(urn))
    return pairs[:count]


def downstream(start, out_arcs, max_hops):
    """Vertices 1 to max_hops arcs away from start along the arcs."""
    depth = {start: 0}
    frontier = [start]
    for hop in range(1, max_hops + 1):
        following = []
        for u in frontier:
            for v in out_arcs[u]:
                if v not in depth:
                    depth[v] = hop
                    following.append(v)
        frontier = following
    return sorted(v for v, hops in depth.items() if hops > 0)


def knockout_pairs(n, out_arcs, sources, targets_per_source, rng):
    pairs = []
    with_arcs = [v for v in range(n) if out_arcs[v]]
    for source in rng.sample(with_arcs, min(sources, len(with_arcs))):
        reach = downstream(source, out_arcs, MAX_HOPS)
        wanted = min(targets_per_source, n - 1)
        from_reach = min(len(reach), round(wanted * DOWNSTREAM_SHARE))
        chosen = rng.sample(reach, from_reach)
        taken = set(chosen)
        taken.add(source)
        while len(chosen) < wanted:
            v = rng.randrange(n)
            if v not in taken:
                taken.add(v)
                chosen.append(v)
        rng.shuffle(chosen)
        pairs.extend((source, t) for t in chosen)
    return pairs


def confidence(rng):
    return "%.3f" % rng.uniform(0.3, 1.0)


def generate(counts, seed):
    rng = random.Random(seed)
    n = counts["proteins"]
    names = protein_names(n, rng)
    interactions = counts["test"] + counts["directed"] + counts["undirected"]
    if interactions > n * (n - 1) // 2:
        sys.exit("too many interactions for %d proteins" % n)
    pairs = scale_free_pairs(n, interactions, rng)
    rng.shuffle(pairs)

    test = pairs[:counts["test"]]
    directed = pairs[counts["test"]:counts["test"] + counts["directed"]]
    undirected = pairs[counts["test"] + counts["directed"]:]
    # Each line names its two proteins in a random order; a directed line
    # points from its first to its second protein.
    test = [p if rng.random() < 0.5 else (p[1], p[0]) for p in test]
    directed = [p if rng.random() < 0.5 else (p[1], p[0]) for p in directed]
    undirected = [p if rng.random() < 0.5 else (p[1], p[0]) for p in undirected]

    out_arcs = [[] for _ in range(n)]
    for u, v in directed:
        out_arcs[u].append(v)
    for u, v in test + undirected:
        out_arcs[u].append(v)
        out_arcs[v].append(u)
    ko = knockout_pairs(n, out_arcs, counts["sources"], counts["targets"], rng)

    order = list(range(n))
    rng.shuffle(order)  # the order of names.txt, which numbers the vertices
    return {
        "names.txt": ["%s\n" % names[v] for v in order],
        "test": ["%s %s %s\n" % (names[u], names[v], confidence(rng)) for u, v in test],
        "directed": ["%s %s %s\n" % (names[u], names[v], confidence(rng)) for u, v in directed],
        "undirected": ["%s %s %s\n" % (names[u], names[v], confidence(rng))
                       for u, v in undirected],
        "ko": ["%s %s 1\n" % (names[s], names[t]) for s, t in ko],
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", choices=sorted(SIZES), default="S")
    for count in SIZES["S"]:
        parser.add_argument("--" + count, type=int, help="overrides the size's count")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("outdir")
    args = parser.parse_args()

    counts = dict(SIZES[args.size])
    for count in counts:
        value = getattr(args, count)
        if value is not None:
            if value < 0:
                parser.error("--%s must not be negative" % count)
            counts[count] = value
    if counts["proteins"] > 10000:
        parser.error("at most 10000 proteins fit the name table")
    if counts["proteins"] < 2 and counts["test"] + counts["directed"] + counts["undirected"] > 0:
        parser.error("interactions need at least 2 proteins")

    files = generate(counts, args.seed)
    os.makedirs(args.outdir, exist_ok=True)
    for name, lines in files.items():
        with open(os.path.join(args.outdir, name), "w", newline="\n") as out:
            out.writelines(lines)


if __name__ == "__main__":
    main()
