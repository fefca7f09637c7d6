#!/usr/bin/env python3
"""Writes the sources of the case tables and the benchmark programs as seed files for the fuzzer.

usage: fuzz_seeds.py OUTPUT_DIRECTORY
"""
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def decode(text):
    # \{N}c is the character c N times (the long names of the length limits).
    text = re.sub(r'\\\{(\d+)\}(.)', lambda m: m.group(2) * int(m.group(1)), text)
    return text.encode('latin-1').decode('unicode_escape').encode('latin-1')


count = 0
for name in sorted(os.listdir(os.path.join(here, 'cases'))):
    for line in open(os.path.join(here, 'cases', name), encoding='latin-1'):
        line = line.rstrip('\n')
        if not line or line.startswith('#') or ' => ' not in line:
            continue
        with open(os.path.join(out, 'case%04d' % count), 'wb') as seed:
            seed.write(decode(line.split(' => ', 1)[0]))
        count += 1
for name in sorted(os.listdir(os.path.join(here, 'programs'))):
    with open(os.path.join(here, 'programs', name), 'rb') as source:
        data = source.read()
    with open(os.path.join(out, 'program_' + name), 'wb') as seed:
        seed.write(data)
print('%d seeds in %s' % (count + len(os.listdir(os.path.join(here, 'programs'))), out))
