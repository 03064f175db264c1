#!/usr/bin/env python3
"""Fails when a source file includes a header from a layer above its own, or when headers
include each other in a cycle (which the layers alone cannot rule out inside one layer).

    check-layers.py ROOT       checks the checkout at ROOT
    check-layers.py --self-test

The layers, from the bottom: geometry and resources, view, rulers, settings, and the program
(shell/). A file may include headers of its own layer and of the layers it is allowed to use.
Tests and benchmarks belong to the layer they exercise. Every C++ or resource file must be in a
folder listed here, so that a new folder gets its place in the order before it gets code.
"""
import os
import re
import sys
import tempfile

# What each layer may include from, itself included.
ALLOWED = {
    'geometry': {'geometry'},
    'resources': {'resources'},
    'view': {'geometry', 'resources', 'view'},
    'rulers': {'geometry', 'resources', 'view', 'rulers'},
    # The settings file and dialogs know nothing of rulers or windows of the program.
    'settings': {'geometry', 'resources', 'settings'},
    'program': {'geometry', 'resources', 'view', 'rulers', 'settings', 'program'},
}

# The layer of each folder (the longest matching prefix counts).
FOLDERS = {
    'geometry': 'geometry',
    'resources': 'resources',
    'view': 'view',
    'rulers': 'rulers',
    'shell': 'program',
    'settings': 'settings',
    'tests/native': 'view',  # the geometry, and the read-out format, view/'s one portable file
    'tests/native/settings': 'settings',
    'tests/win/geometry': 'geometry',
    'tests/win/resources': 'resources',
    'tests/win/support': 'view',
    'tests/win/view': 'view',
    'tests/win/rulers': 'rulers',
    'tests/win/app': 'program',
    'tests/win/shell': 'program',
    'tests/e2e': 'program',
    'bench': 'geometry',  # the benchmarks' shared clock and figures, portable
    'bench/geometry': 'geometry',
    'bench/layout': 'rulers',
    'bench/drag': 'rulers',
    'bench/settings': 'settings',
}

# Include paths that name a layer by their first folder; other quoted includes are the
# including file's neighbours.
INCLUDE_ROOTS = {
    'geometry': 'geometry',
    'resources': 'resources',
    'view': 'view',
    'rulers': 'rulers',
    'shell': 'program',
    'settings': 'settings',
    'support': 'view',  # the Windows tests' shared windows (tests/win/support)
    'bench': 'geometry',
}

SOURCE = re.compile(r'\.(h|hpp|c|cpp|rc)$')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SKIP = {'.git', 'build'}


def layer_of(path):
    """The layer of a file given relative to the root, or None."""
    folder = os.path.dirname(path).replace(os.sep, '/')
    best = None
    for prefix, layer in FOLDERS.items():
        if folder == prefix or folder.startswith(prefix + '/'):
            if best is None or len(prefix) > len(best[0]):
                best = (prefix, layer)
    return best[1] if best else None


def resolve(root, path, header):
    """The file a quoted include names, relative to root: from the root when the path exists
    there, else beside the including file; None for a header outside the checkout."""
    for candidate in (header, os.path.join(os.path.dirname(path), header)):
        candidate = os.path.normpath(candidate).replace(os.sep, '/')
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def cycles(includes):
    """One line for each include cycle in the graph {file: [included files]}, each cycle once."""
    found = []
    state = {}  # 1 while on the walk's path, 2 when done
    for start in sorted(includes):
        if state.get(start):
            continue
        # An explicit stack instead of recursion: (file, iterator over what it includes).
        path = [start]
        state[start] = 1
        stack = [iter(includes.get(start, ()))]
        while stack:
            target = next(stack[-1], None)
            if target is None:
                state[path.pop()] = 2
                stack.pop()
                continue
            if state.get(target) == 1:
                loop = path[path.index(target):] + [target]
                found.append(' -> '.join(loop))
            elif not state.get(target):
                state[target] = 1
                path.append(target)
                stack.append(iter(includes.get(target, ())))
    return found


def check(root):
    """Returns the problems found under root, one line each."""
    problems = []
    includes = {}
    for top, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP)
        for name in sorted(files):
            if not SOURCE.search(name):
                continue
            path = os.path.relpath(os.path.join(top, name), root).replace(os.sep, '/')
            layer = layer_of(path)
            if layer is None:
                problems.append(f'{path}: its folder has no layer (add it to {__file__})')
                continue
            with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    header = match.group(1)
                    resolved = resolve(root, path, header)
                    if resolved is not None:
                        includes.setdefault(path, []).append(resolved)
                    target = INCLUDE_ROOTS.get(header.split('/')[0]) if '/' in header else None
                    if target is not None and target not in ALLOWED[layer]:
                        problems.append(f'{path}:{number}: {layer} may not include {header} '
                                        f'({target} is above it)')
    for loop in cycles(includes):
        problems.append(f'{loop.split(" -> ")[0]}: headers include each other: {loop}')
    return problems


def self_test():
    """The check on a small tree: upward includes and unplaced files are found, nothing else."""
    cases = [
        # file, its text, whether it is a problem
        ('geometry/NaturalSpline.h', '#include "geometry/Array.h"\n', False),
        ('geometry/Bad.h', '#include "resources/resource.h"\n', True),
        ('view/Render.cpp', '#include "view/Ruler.h"\n#include "resources/resource.h"\n',
         False),
        ('view/Bad.cpp', '#include <windows.h>\n  #  include "rulers/Scale.h"\n', True),
        ('rulers/Scale.h', '#include "view/Ruler.h"\n#include "Local.h"\n', False),
        ('rulers/Bad.h', '#include "shell/MainWindow.h"\n', True),
        ('settings/Settings.cpp', '#include "resources/resource.h"\n', False),
        ('settings/Bad.cpp', '#include "shell/MainWindow.h"\n', True),
        ('settings/Bad2.cpp', '#include "rulers/Scale.h"\n', True),
        ('shell/MainWnd.cpp', '#include "settings/Settings.h"\n', False),
        ('tests/win/view/Bad.cpp', '#include "support/TestWindow.h"\n#include "rulers/Scale.h"\n',
         True),
        ('tests/win/shell/ScaleWndTest.cpp', '#include "Fixture.h"\n#include "shell/MainWindow.h"\n',
         False),
        ('bench/layout/Bad.cpp', '#include "settings/SettingsDraft.h"\n', True),
        ('newfolder/Thing.cpp', '#include "geometry/NaturalSpline.h"\n', True),
        ('build/win64/Generated.cpp', '#include "shell/MainWindow.h"\n', False),
        # A cycle inside one layer, through a neighbour include, and a file that only joins it.
        ('view/CycleA.h', '#include "view/CycleB.h"\n', True),
        ('view/CycleB.h', '#include "CycleA.h"\n', False),
        ('view/UsesCycle.cpp', '#include "view/CycleA.h"\n', False),
    ]
    with tempfile.TemporaryDirectory() as root:
        for path, text, _ in cases:
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                f.write(text)
        found = {line.split(':')[0] for line in check(root)}
    failures = 0
    for path, _, bad in cases:
        if (path in found) != bad:
            failures += 1
            print(f'self-test: {path} should {"" if bad else "not "}be reported')
    if failures:
        return 1
    print(f'self-test: all {len(cases)} cases as expected')
    return 0


def main(argv):
    if argv[1:] == ['--self-test']:
        return self_test()
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    problems = check(argv[1])
    for line in problems:
        print(line)
    if problems:
        print(f'check-layers: {len(problems)} problem(s); the layers and their order are in '
              'README.md (Source layout)')
        return 1
    print('check-layers: every include points to its own layer or one below, and no headers '
          'include each other')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
