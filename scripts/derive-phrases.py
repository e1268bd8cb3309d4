#!/usr/bin/env python3
"""Derives the reader's phrase table and writes it as src/viewer/phrase_table.h.

Corpus: the Info manuals of Debian's essential packages coreutils, diffutils,
findutils, grep, sed and gzip, as every Debian system installs them under
/usr/share/info: English technical prose in plain text lines of at most 79
columns, about 1.2 MB once the licence, copying and index nodes, the menus
and the underlines of headings are left out. Cross references read "See" as
in print, curly quotes become straight ones, and any other character outside
printable ASCII stays in the text as a character that no phrase may hold.

Method: a phrase is 2 to 6 characters from 32..125 (no tilde, no control
codes, nothing above 126), so that any text line can hold it. A line's coded
size is the length of its optimal parse: the fewest codes (single characters
or phrases) that spell it, found by dynamic programming, as the writer codes
it. Starting from an empty table, each round estimates for every candidate
substring the bytes it would save in the current optimal parses (from the
prefix and suffix costs of each line), measures the exact saving of the best
few estimates, and adds the best. Once the table holds 128 entries, swap
rounds drop the entry that saves least and add the best new candidate while
the corpus gets smaller. The result depends only on the corpus.

Rerun (Python 3 standard library only; about three minutes):
    scripts/derive-phrases.py > src/viewer/phrase_table.h
Measure a table on other text (coded bytes / plain bytes, optimal and greedy):
    scripts/derive-phrases.py --measure bench/prose/xz-utils-docs.txt
"""

import argparse
import collections
import gzip
import os
import re
import sys

INFO_DIR = "/usr/share/info"
CORPUS = [  # (package, file)
    ("coreutils", "coreutils.info.gz"),
    ("diffutils", "diffutils.info.gz"),
    ("findutils", "find.info-1.gz"),
    ("findutils", "find.info-2.gz"),
    ("grep", "grep.info.gz"),
    ("sed", "sed.info.gz"),
    ("gzip", "gzip.info.gz"),
]
SKIPPED_NODES = re.compile(
    r"(index|GNU Free Documentation License|Copying This Manual|Copying)$", re.I
)
TABLE_SIZE = 128
MIN_LEN, MAX_LEN = 2, 6
OPAQUE = "\x00"  # stands for characters no phrase may hold
EXACT_TRIES = 6  # best estimates measured exactly each round
MAX_SWAPS = 64

TABLE_FILE = "src/viewer/phrase_table.h"


def phrase_char(c):
    return " " <= c <= "}"


def plain_line(line):
    line = line.translate({0x2018: "'", 0x2019: "'", 0x201C: '"', 0x201D: '"'})
    line = line.replace("*Note ", "See ").replace("*note ", "see ")
    return "".join(c if c == "\t" or phrase_char(c) or c == "~" else OPAQUE for c in line)


def info_lines(text):
    """The text lines of an Info file, without its bookkeeping."""
    for chunk in text.split("\x1f")[1:]:
        head, _, body = chunk.lstrip("\n").partition("\n")
        node = re.search(r"Node: ([^,]*)", head)
        if not head.startswith("File:") or not node or SKIPPED_NODES.search(node.group(1)):
            continue
        for line in body.split("\n"):
            if line.startswith("* ") and ":" in line:  # a menu
                continue
            if re.fullmatch(r"(\*+|=+|-+|\.+)", line):  # a heading's underline
                continue
            yield plain_line(line)


def read_corpus():
    lines = collections.Counter()
    for package, name in CORPUS:
        path = os.path.join(INFO_DIR, name)
        if not os.path.exists(path):
            sys.exit(f"derive-phrases: {path} is missing (Debian package {package})")
        with gzip.open(path, "rt", encoding="utf-8", errors="replace") as f:
            lines.update(info_lines(f.read()))
    return lines


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [plain_line(line.rstrip("\n")) for line in f]


def greedy_cost(table, line):
    """Codes of the longest-match-first parse, for comparison."""
    i, codes = 0, 0
    while i < len(line):
        step = 1
        for k in range(min(len(line), i + MAX_LEN), i + MIN_LEN - 1, -1):
            if line[i:k] in table:
                step = k - i
                break
        i += step
        codes += 1
    return codes


def occurrences(line, pool):
    """For each position of line, the (end, substring) pairs of pool entries there."""
    n = len(line)
    return [
        [(k, line[i:k]) for k in range(i + MIN_LEN, min(n, i + MAX_LEN) + 1) if line[i:k] in pool]
        for i in range(n)
    ]


def suffix_costs(occ, table):
    n = len(occ)
    g = [0] * (n + 1)
    for i in range(n - 1, -1, -1):
        best = g[i + 1]
        for k, s in occ[i]:
            if g[k] < best and s in table:
                best = g[k]
        g[i] = best + 1
    return g


def prefix_costs(occ, table):
    n = len(occ)
    f = list(range(n + 1))
    for i in range(n):
        here = f[i] + 1
        if f[i + 1] > here:
            f[i + 1] = here
        for k, s in occ[i]:
            if f[k] > here and s in table:
                f[k] = here
    return f


def used_entries(occ, table, g):
    """The table entries in one optimal parse."""
    used, i = set(), 0
    while i < len(occ):
        step = i + 1
        for k, s in occ[i]:
            if s in table and g[k] + 1 == g[i]:
                used.add(s)
                step = k
                break
        i = step
    return used


def line_estimates(occ, table):
    """Estimated savings in one line of each pool entry not in table."""
    f, g = prefix_costs(occ, table), suffix_costs(occ, table)
    base = g[0]
    estimates, taken_until = {}, {}
    for i, here in enumerate(occ):
        for k, s in here:
            if s in table or taken_until.get(s, 0) > i:
                continue
            saving = base - (f[i] + 1 + g[k])
            if saving > 0:
                estimates[s] = estimates.get(s, 0) + saving
                taken_until[s] = k
    return base, estimates


class Corpus:
    """The distinct corpus lines with their counts, the current table, each
    line's optimal cost under it and the estimated savings of the candidates."""

    def __init__(self, lines, pool):
        self.weights = list(lines.values())
        self.occ = [occurrences(line, pool) for line in lines]
        self.holders = collections.defaultdict(list)
        for lid, occ in enumerate(self.occ):
            for s in {s for here in occ for _, s in here}:
                self.holders[s].append(lid)
        self.table = set()
        self.costs = [len(occ) for occ in self.occ]
        self.line_est = [{} for _ in self.occ]
        self.estimates = collections.Counter()
        for lid in range(len(self.occ)):
            self.refresh(lid)

    def total(self):
        return sum(c * w for c, w in zip(self.costs, self.weights))

    def refresh(self, lid):
        w = self.weights[lid]
        for s, saving in self.line_est[lid].items():
            self.estimates[s] -= saving * w
        self.costs[lid], self.line_est[lid] = line_estimates(self.occ[lid], self.table)
        for s, saving in self.line_est[lid].items():
            self.estimates[s] += saving * w

    def change(self, s, add):
        if add:
            self.table.add(s)
        else:
            self.table.discard(s)
        for lid in self.holders[s]:
            self.refresh(lid)

    def saving_of(self, s):
        """Exact bytes saved by adding s to the table."""
        table = self.table | {s}
        return sum(
            (self.costs[lid] - suffix_costs(self.occ[lid], table)[0]) * self.weights[lid]
            for lid in self.holders[s]
        )

    def losses(self):
        """Exact bytes each entry saves: the growth of the corpus without it."""
        losses = dict.fromkeys(self.table, 0)
        for lid, occ in enumerate(self.occ):
            for e in used_entries(occ, self.table, suffix_costs(occ, self.table)):
                without = suffix_costs(occ, self.table - {e})[0]
                losses[e] += (without - self.costs[lid]) * self.weights[lid]
        return losses

    def best_addition(self):
        shortlist = sorted(
            (s for s in self.estimates if s not in self.table and self.estimates[s] > 0),
            key=lambda s: (-self.estimates[s], s),
        )[:EXACT_TRIES]
        return max(((self.saving_of(s), s) for s in shortlist), default=(0, None))


def candidates(lines, limit=6000):
    """The substrings worth considering, by their raw savings."""
    counts = collections.Counter()
    for line, weight in lines.items():
        for i in range(len(line)):
            for k in range(i + MIN_LEN, min(len(line), i + MAX_LEN) + 1):
                s = line[i:k]
                if not phrase_char(s[-1]):
                    break
                if phrase_char(s[0]):
                    counts[s] += weight
    scored = sorted(counts, key=lambda s: (-(counts[s] * (len(s) - 1)), s))
    return set(scored[:limit])


def derive(lines, log):
    corpus = Corpus(lines, candidates(lines))
    total = corpus.total()
    log(f"plain {total} bytes in {sum(lines.values())} lines")
    while len(corpus.table) < TABLE_SIZE:
        saving, s = corpus.best_addition()
        if s is None:
            break
        corpus.change(s, True)
        total -= saving
        log(f"{len(corpus.table):3} {s!r:10} saves {saving:6}  total {total}")

    for _ in range(MAX_SWAPS):
        losses = corpus.losses()
        weakest = min(corpus.table, key=lambda e: (losses[e], e))
        corpus.change(weakest, False)
        saving, s = corpus.best_addition()
        if s is None or saving <= losses[weakest]:
            corpus.change(weakest, True)
            break
        corpus.change(s, True)
        total += losses[weakest] - saving
        log(f"swap {weakest!r} ({losses[weakest]}) for {s!r} ({saving})  total {total}")
    return sorted(corpus.table, key=lambda e: (-len(e), e))


def cpp_literal(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_table(table, out):
    out.write(
        "// The phrase table: 128 entries of 2 to 6 characters; code 127 + k stands for\n"
        "// entry k in phrase-coded text lines. The reader and the writer share it.\n"
        "// Generated by scripts/derive-phrases.py from English technical prose (see\n"
        "// the script for the corpus and the method); rerun the script rather than\n"
        "// editing the entries by hand. Known at compile time, so that tables made\n"
        "// from it (the columns a coded byte takes) are too.\n"
        "#pragma once\n\n"
        "#include <array>\n"
        "#include <string_view>\n\n"
        "namespace tome::viewer {\n\n"
        "constexpr int kPhraseCount = 128;\n\n"
        "// clang-format off\n"
        "inline constexpr std::array<std::string_view, kPhraseCount> kPhrases = {\n"
    )
    for row in range(0, len(table), 8):
        out.write("    " + " ".join(cpp_literal(e) + "," for e in table[row : row + 8]) + "\n")
    out.write("};\n// clang-format on\n\n")
    out.write("// Entry k (0..127).\n"
              "constexpr std::string_view Phrase(int k) {\n    return kPhrases[k];\n}\n\n")
    out.write("}  // namespace tome::viewer\n")


def read_table(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    body = text[text.index("kPhrases = {") : text.index("};")]
    return [
        m.group(1).replace('\\"', '"').replace("\\\\", "\\")
        for m in re.finditer(r'"((?:[^"\\]|\\.)*)"', body)
    ]


def measure(table, paths):
    table = set(table)
    for path in paths:
        lines = read_text(path)
        plain = sum(len(l) + 1 for l in lines)
        optimal = sum(suffix_costs(occurrences(l, table), table)[0] + 1 for l in lines)
        greedy = sum(greedy_cost(table, l) + 1 for l in lines)
        print(
            f"{path}: {plain} plain bytes, optimal {optimal} ({optimal / plain:.3f}), "
            f"greedy {greedy} ({greedy / plain:.3f})"
        )


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--measure", nargs="+", metavar="TEXT",
                        help="report the coding ratio of the committed table on TEXT files")
    parser.add_argument("--verbose", action="store_true", help="log each round on stderr")
    args = parser.parse_args()
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    if args.measure:
        measure(read_table(os.path.join(root, TABLE_FILE)), args.measure)
        return
    log = (lambda m: print(m, file=sys.stderr)) if args.verbose else (lambda m: None)
    table = derive(read_corpus(), log)
    if len(table) != TABLE_SIZE:
        sys.exit("derive-phrases: too few candidates for a full table")
    write_table(table, sys.stdout)


if __name__ == "__main__":
    main()
