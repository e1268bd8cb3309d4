#!/usr/bin/env python3
"""Writes src/platform/terminal/builtin_table.cpp: the descriptions of the
common terminals that the reader carries for a system without a terminfo
database, made from `infocmp -1 -x` of this machine's database and holding
only the capabilities the reader reads, and the colour capabilities as the
library fills them in for the sixteen colours. Each also names the compiled
entry it was made from by its size and digest, with the database's directories as
`infocmp -D` lists them, so that the reader can tell when a system's entry is
that very file.

    scripts/terminfo-table.py | clang-format --assume-filename=x.cpp \
        > src/platform/terminal/builtin_table.cpp
"""
import json
import os
import re
import subprocess
import sys

TERMINALS = ["xterm-256color", "xterm", "screen-256color", "screen", "tmux-256color", "tmux",
             "linux", "rxvt-unicode-256color", "vt220", "vt100", "ansi"]
STRINGS = ["acsc", "bel", "blink", "bold", "civis", "clear", "cnorm", "cr", "csr", "cub",
           "cub1", "cud1", "cuf", "cuf1", "cup", "cuu", "cuu1", "ech", "el", "enacs", "hpa",
           "ind", "rev", "ri", "rmacs", "rmcup", "rmir", "setab", "setaf", "sgr0", "smacs",
           "smcup", "smul", "vpa"]
NUMBERS = ["colors", "cols", "lines"]
FLAGS = ["am", "bce", "xenl"]

ESCAPES = {"E": "\x1b", "e": "\x1b", "n": "\n", "l": "\n", "r": "\r", "t": "\t", "b": "\b",
           "f": "\f", "s": " ", "0": "\x80", "^": "^", "\\": "\\", ",": ",", ":": ":"}


def decode(text):
    """The bytes of a terminfo string value as infocmp prints it."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "^" and i + 1 < len(text):
            out.append("\x7f" if text[i + 1] == "?" else chr(ord(text[i + 1]) & 0x1f))
            i += 2
        elif c == "\\" and re.match(r"[0-7]{3}", text[i + 1:i + 4]):
            code = int(text[i + 1:i + 4], 8)
            out.append(chr(code or 0x80))
            i += 4
        elif c == "\\" and text[i + 1:i + 2] in ESCAPES:
            out.append(ESCAPES[text[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def literal(value):
    """A C++ string literal for `value`, control bytes in octal."""
    out = []
    for c in value:
        if c in '"\\':
            out.append("\\" + c)
        elif " " <= c <= "~":
            out.append(c)
        else:
            out.append("\\%03o" % ord(c))
    return '"' + "".join(out) + '"'


MASK = (1 << 64) - 1


def mix(x):
    """The 64-bit finaliser the reader's EntryDigest applies to each word."""
    x ^= x >> 33
    x = (x * 0xFF51AFD7ED558CCD) & MASK
    x ^= x >> 33
    x = (x * 0xC4CEB9FE1A85EC53) & MASK
    x ^= x >> 33
    return x


def digest(data):
    """EntryDigest: the size, then each 8 bytes as a little-endian word."""
    h = len(data)
    for at in range(0, len(data), 8):
        h = mix(h ^ int.from_bytes(data[at:at + 8].ljust(8, b"\0"), "little"))
    return h


def database_dirs():
    return subprocess.run(["infocmp", "-D"], capture_output=True, text=True,
                          check=True).stdout.split()


def compiled_entry(name, dirs):
    """The bytes of the first compiled entry of `name` the library finds."""
    for directory in dirs:
        path = os.path.join(directory, name[0], name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                return f.read()
    sys.exit("no compiled entry for " + name)


# Run apart for each terminal: the curses module sets up one terminal only.
FILLS = """
import curses, json, os, sys
curses.setupterm(sys.argv[1], os.open(os.devnull, os.O_WRONLY))
value = curses.tigetstr(sys.argv[2])
print(json.dumps([curses.tparm(value, c).decode("latin-1") for c in range(16)] if value else None))
"""


def colour_fills(name, capability):
    """`capability` as the library fills it in for colours 0..15; none without it."""
    return json.loads(subprocess.run([sys.executable, "-c", FILLS, name, capability],
                                     capture_output=True, text=True, check=True).stdout)


def entry(name):
    text = subprocess.run(["infocmp", "-1", "-x", name], capture_output=True, text=True,
                          check=True).stdout
    strings, numbers, flags = {}, {}, set()
    for line in text.splitlines():
        if not line.startswith("\t"):
            continue
        field = line.strip().rstrip(",")
        if "=" in field:
            key, value = field.split("=", 1)
            strings[key] = decode(value)
        elif "#" in field:
            key, value = field.split("#", 1)
            numbers[key] = int(value, 0)
        else:
            flags.add(field)
    return strings, numbers, flags


def main():
    print("// The common terminals' descriptions, for a system without a terminfo")
    print("// database. Made by scripts/terminfo-table.py from `infocmp -1 -x`; run it")
    print("// again rather than editing this file.")
    print('#include <iterator>\n\n#include "platform/terminal/builtin.h"')
    print()
    print("namespace tome::platform {")
    print()
    dirs = database_dirs()
    print("const char* const kDatabaseDirs[] = {%s};" % ", ".join(literal(d) for d in dirs))
    print("const std::size_t kDatabaseDirCount = std::size(kDatabaseDirs);")
    print()
    print("const BuiltinTerminal kBuiltinTerminals[] = {")
    for name in TERMINALS:
        strings, numbers, flags = entry(name)
        compiled = compiled_entry(name, dirs)
        if len(compiled) > 8192:  # kLargestComparedEntry
            sys.exit("the entry of %s is larger than the reader reads" % name)
        print("    {%s," % literal(name))
        print("     {")
        # In the order of their names: the reader looks them up by halves.
        for key in sorted(STRINGS):
            if key in strings:
                print("         {%s, %s}," % (literal(key), literal(strings[key])))
        print("     },")
        print("     {%s}," % ", ".join("{%s, %d}" % (literal(k), numbers[k])
                                      for k in NUMBERS if k in numbers))
        print("     {%s}," % ", ".join(literal(k) for k in FLAGS if k in flags))
        for capability in ("setaf", "setab"):
            fills = colour_fills(name, capability)
            print("     {%s}," % (", ".join(literal(f) for f in fills) if fills else ""))
        print("     %d," % len(compiled))
        print("     0x%016xu}," % digest(compiled))
    print("};")
    print()
    print("const std::size_t kBuiltinTerminalCount = std::size(kBuiltinTerminals);")
    print()
    print("}  // namespace tome::platform")


if __name__ == "__main__":
    sys.exit(main())
