#!/usr/bin/env python3
"""Writes the seeds of every harness into OUTPUT_DIRECTORY/HARNESS/: the project's own case
tables, example programs and the code blocks of its documents, each input in a file of its own.

usage: fuzz_seeds.py OUTPUT_DIRECTORY
"""
import os
import re
import shutil
import sys

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
out = sys.argv[1]


def decode(text):
    # \{N}c is the character c N times (the long names of the length limits).
    text = re.sub(r'\\\{(\d+)\}(.)', lambda m: m.group(2) * int(m.group(1)), text)
    return text.encode('latin-1').decode('unicode_escape').encode('latin-1')


def case_sources(path, split=None):
    """The left side of each 'SOURCE => RESULT' row of a case table."""
    sources = []
    for line in open(path, encoding='utf-8', errors='surrogateescape'):
        line = line.rstrip('\n')
        if not line or line.startswith('#') or ' => ' not in line:
            continue
        left = line.split(' => ', 1)[0]
        sources.append(left if split is None else '\n'.join(left.split(split)))
    return sources


def files(folder, suffixes):
    folder = os.path.join(root, folder)
    return [os.path.join(folder, name) for name in sorted(os.listdir(folder)) if name.endswith(suffixes)]


def code_blocks(path, kinds):
    """The fenced blocks of a Markdown file whose language is one of `kinds`."""
    text = open(path, encoding='utf-8').read()
    return [m.group(2) for m in re.finditer(r'```(\w*)\n(.*?)```', text, re.S) if m.group(1) in kinds]


seeds = {name: [] for name in ('assembler', 'reload_text', 'input_script', 'options')}
for path in files('tests/assembler/cases', '.txt'):
    for line in open(path, encoding='latin-1'):
        line = line.rstrip('\n')
        if line and not line.startswith('#') and ' => ' in line:
            seeds['assembler'].append(decode(line.split(' => ', 1)[0]))
programs = files('tests/assembler/programs', '.s') + files('examples', '.s') + files('tests/record/programs', '.s')
for path in programs:
    seeds['assembler'].append(open(path, 'rb').read())
for document in ('docs/syntax.md', 'docs/guest.md', 'README.md'):
    for block in code_blocks(os.path.join(root, document), ('asm', 'nasm', 'x86asm')):
        seeds['assembler'].append(block.encode())

# The reload reads whole files: the programs as saved, with a byte-order mark, with CR LF, and
# one past the size limit; the diagnostics' sources give notices of every kind.
for path in programs:
    data = open(path, 'rb').read()
    seeds['reload_text'] += [data, b'\xef\xbb\xbf' + data, data.replace(b'\n', b'\r\n')]
seeds['reload_text'].append(b'nop\n' * 2048)
for line in open(os.path.join(root, 'tests/assembler/diagnostics.txt'), encoding='latin-1'):
    if line.strip() and not line.startswith('#') and ' => ' in line:
        seeds['reload_text'].append(decode(line.split(' => ', 1)[0]))
for name in ('notice_wrap_cases.txt',):
    for line in open(os.path.join(root, 'tests/display', name), encoding='utf-8'):
        if line.strip() and not line.startswith('#'):
            seeds['reload_text'].append(line.split('|')[1].encode())

for name in ('script_cases.txt', 'recorded_cases.txt'):
    for source in case_sources(os.path.join(root, 'tests/record', name), ' ; '):
        seeds['input_script'].append(source.encode('utf-8', 'surrogateescape'))
for path in files('examples', '.txt'):
    seeds['input_script'].append(open(path, 'rb').read())

# Command lines: the first byte picks the tool (0 zuno-as, 1 zuno-run, 2 zuno), one argument a line.
command_lines = [
    (0, ['--quiet', '--hex', 'kelp.s']), (0, ['--list', '-l', 'out.lst', '-o', 'code.bin', '--elf', '--', '-x.s']),
    (0, ['-l', '-', 'prog.s']), (0, ['-o', '-', 'prog.s']), (0, ['--elf', 'prog.s']), (0, ['--help']),
    (0, ['--version']), (0, ['a.s', 'b.s']), (0, ['-l']), (0, ['-']),
    (1, ['--ticks', '100000000', '--png', 'a.png', '--gif=a.gif', '--scale=64', 'prog.s']),
    (1, ['--ticks=0', '--scale', '1', '--input', 'events.txt', '--', '-prog.s']), (1, ['--input=rec.txt']),
    (1, ['--ticks', '-1', 'p.s']), (1, ['--scale', '65', 'p.s']), (1, ['--png=', 'p.s']), (1, ['--ticks']),
    (2, ['--record', 'a.gif', '--captures=dir', '--record-input', 'in.txt', 'prog.s']), (2, ['--record=']),
    (2, ['--record-inputs', 'x']), (2, ['--captures']),
]
for tool, words in command_lines:
    seeds['options'].append(bytes([tool]) + '\n'.join(words).encode())

for name, inputs in seeds.items():
    folder = os.path.join(out, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for i, data in enumerate(inputs):
        with open(os.path.join(folder, 'seed%04d' % i), 'wb') as seed:
            seed.write(data if isinstance(data, bytes) else data.encode('latin-1'))
print(', '.join('%d %s seeds' % (len(inputs), name) for name, inputs in seeds.items()) + ' in ' + out)
