#!/usr/bin/env python3
"""Reads a settings file as an INI file and prints the keys of one group.

Usage: ini_keys.py FILE GROUP
Prints one line "KEY=VALUE" per key of the group, in file order; exits 2
when the group is missing.
"""
import configparser
import sys


def main():
    path, group = sys.argv[1], sys.argv[2]
    parser = configparser.RawConfigParser(strict=False, interpolation=None)
    parser.optionxform = str  # keys differ in case
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    if not parser.has_section(group):
        print("no group " + group)
        return 2
    for key, value in parser.items(group):
        print(key + "=" + value)
    return 0


if __name__ == "__main__":
    sys.exit(main())
