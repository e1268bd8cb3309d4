#!/usr/bin/env python3
"""Writes the text layer's Unicode property tables as C++ from the Unicode
Character Database files (Debian's unicode-data package).

usage: unicode_tables.py UCD_DIR OUTPUT.cpp

Every table is a sorted list of ranges or entries searched by binary search
in src/text/unicode.cpp.
"""

import os
import re
import sys

MAX = 0x110000


def read_ranges(path, keep=None):
    """(first, last, value) for each data line of a UCD property file."""
    ranges = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [x.strip() for x in line.split(";")]
            span, value = fields[0], fields[1]
            if keep is not None and value not in keep:
                continue
            first, _, last = span.partition("..")
            ranges.append((int(first, 16), int(last or first, 16), value))
    return ranges


def read_unicode_data(path):
    """The general category and canonical decomposition of each character."""
    category, decomposition = {}, {}
    with open(path, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split(";") for line in f if line.strip()]
    for i, row in enumerate(rows):
        code = int(row[0], 16)
        if row[1].endswith(", Last>"):
            first = int(rows[i - 1][0], 16)
            for c in range(first, code + 1):
                category[c] = row[2]
            continue
        category[code] = row[2]
        if row[5] and not row[5].startswith("<"):
            decomposition[code] = [int(x, 16) for x in row[5].split()]
    return category, decomposition


def merge(values):
    """Runs of equal values, (first, last, value), leaving out None."""
    runs = []
    start = None
    for c in range(MAX + 1):
        v = values[c] if c < MAX else None
        if start is not None and (v != values[start]):
            runs.append((start, c - 1, values[start]))
            start = None
        if start is None and v is not None:
            start = c
    return runs


def unicode_version(ucd):
    with open(os.path.join(ucd, "DerivedAge.txt"), encoding="utf-8") as f:
        match = re.search(r"DerivedAge-(\d+\.\d+\.\d+)\.txt", f.readline())
    return match.group(1) if match else "unknown"


def widths(ucd, category):
    values = [None] * MAX
    for first, last, w in read_ranges(os.path.join(ucd, "EastAsianWidth.txt"), {"W", "F"}):
        for c in range(first, last + 1):
            values[c] = 2
    emoji = os.path.join(ucd, "emoji", "emoji-data.txt")
    for first, last, _ in read_ranges(emoji, {"Emoji_Presentation"}):
        for c in range(first, last + 1):
            values[c] = 2
    for c, cat in category.items():
        if cat in ("Mn", "Me") or (cat == "Cf" and c != 0xAD):
            values[c] = 0
        elif cat == "Cc":
            values[c] = -1
    return merge(values)


GRAPHEME_CLASSES = ["Other", "CR", "LF", "Control", "Extend", "ZWJ", "Regional_Indicator",
                    "Prepend", "SpacingMark", "L", "V", "T", "LV", "LVT",
                    "Extended_Pictographic"]


def graphemes(ucd):
    values = [None] * MAX
    path = os.path.join(ucd, "auxiliary", "GraphemeBreakProperty.txt")
    for first, last, value in read_ranges(path):
        for c in range(first, last + 1):
            values[c] = value
    emoji = os.path.join(ucd, "emoji", "emoji-data.txt")
    for first, last, _ in read_ranges(emoji, {"Extended_Pictographic"}):
        for c in range(first, last + 1):
            if values[c] is not None:
                sys.exit("U+%04X is both Extended_Pictographic and %s" % (c, values[c]))
            values[c] = "Extended_Pictographic"
    return merge(values)


def emoji_ranges(ucd):
    """The characters that are emoji, shown as text unless asked otherwise."""
    values = [None] * MAX
    for first, last, _ in read_ranges(os.path.join(ucd, "emoji", "emoji-data.txt"), {"Emoji"}):
        for c in range(first, last + 1):
            values[c] = True
    return merge(values)


def case_folds(ucd):
    folds = []
    with open(os.path.join(ucd, "CaseFolding.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            code, status, mapping = [x.strip() for x in line.split(";")[:3]]
            if status in ("C", "F"):
                chars = [int(x, 16) for x in mapping.split()]
                folds.append((int(code, 16), chars))
    return sorted(folds)


def letter_bases(category, decomposition):
    """A letter written as another letter and marks: the letter and its base."""
    bases = []
    for code, parts in sorted(decomposition.items()):
        if not category.get(code, "").startswith("L"):
            continue
        if not category.get(parts[0], "").startswith("L"):
            continue
        if all(category.get(p) == "Mn" for p in parts[1:]) and len(parts) > 1:
            bases.append((code, parts[0]))
    return bases


def compositions(ucd, decomposition):
    """The pairs that canonical composition joins: first, second, the one."""
    excluded = set()
    path = os.path.join(ucd, "DerivedNormalizationProps.txt")
    for first, last, _ in read_ranges(path, keep={"Full_Composition_Exclusion"}):
        excluded.update(range(first, last + 1))
    return sorted((parts[0], parts[1], code) for code, parts in decomposition.items()
                  if len(parts) == 2 and code not in excluded)


def hexes(chars):
    return ", ".join("0x%X" % c for c in chars)


def table(out, kind, name, count_name, rows):
    """A C++ array of `kind` entries, and its length."""
    out.append("const %s %s[] = {" % (kind, name))
    out += ["    {%s}," % row for row in rows]
    out.append("};")
    out.append("const std::size_t %s = %d;" % (count_name, len(rows)))
    out.append("")


def main():
    ucd, output = sys.argv[1], sys.argv[2]
    category, decomposition = read_unicode_data(os.path.join(ucd, "UnicodeData.txt"))
    version = unicode_version(ucd)
    out = [
        "// Written by scripts/unicode_tables.py from the Unicode Character Database",
        "// %s; not to be edited." % version,
        '#include "text/unicode_tables.h"',
        "",
        "namespace tome::text::tables {",
        "",
        'const char kUnicodeVersion[] = "%s";' % version,
        "",
    ]
    table(out, "WidthRange", "kWidths", "kWidthCount",
          ["0x%X, 0x%X, %d" % r for r in widths(ucd, category)])
    table(out, "GraphemeRange", "kGraphemeClasses", "kGraphemeClassCount",
          ["0x%X, 0x%X, GraphemeClass::k%s" % (a, b, v.replace("_", ""))
           for a, b, v in graphemes(ucd)])
    table(out, "Range", "kEmoji", "kEmojiCount",
          ["0x%X, 0x%X" % (a, b) for a, b, _ in emoji_ranges(ucd)])
    table(out, "CaseFold", "kCaseFolds", "kCaseFoldCount",
          ["0x%X, {%s}" % (c, hexes(chars)) for c, chars in case_folds(ucd)])
    table(out, "LetterBase", "kLetterBases", "kLetterBaseCount",
          ["0x%X, 0x%X" % pair for pair in letter_bases(category, decomposition)])
    table(out, "Composition", "kCompositions", "kCompositionCount",
          ["0x%X, 0x%X, 0x%X" % c for c in compositions(ucd, decomposition)])
    out.append("}  // namespace tome::text::tables")

    text = "\n".join(out) + "\n"
    old = None
    if os.path.exists(output):
        with open(output, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        with open(output, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
