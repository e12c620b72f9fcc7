#!/usr/bin/env python3
"""Reads a settings file as an INI file and prints keys of a group.

Usage: ini_check.py FILE GROUP [KEY...]
Prints one line "KEY=VALUE" per asked key, or "KEY=<missing>"; with no key
asked, every key of the group in file order. Exits 2 when the group is
missing.
"""
import configparser
import sys


def main():
    path, group, keys = sys.argv[1], sys.argv[2], sys.argv[3:]
    parser = configparser.RawConfigParser(strict=False)
    parser.optionxform = str  # keys differ in case
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    if not parser.has_section(group):
        print("no group " + group)
        return 2
    if not keys:
        for key, value in parser.items(group):
            print(key + "=" + value)
        return 0
    for key in keys:
        value = parser.get(group, key, fallback="<missing>")
        print(key + "=" + value)
    return 0


if __name__ == "__main__":
    sys.exit(main())
