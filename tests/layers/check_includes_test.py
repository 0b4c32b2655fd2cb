#!/usr/bin/env python3
"""check_includes.py reports exactly the includes planted against its rules
(tests/layers/planted/), and nothing in the tree itself."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
EXPECTED = [
    'app/entry.cpp: includes "platform/linux/terminal.h"',
    'services/screen.cpp: includes "platform/vt/cp437.h"',
    'shell/kcommand.cpp: includes "platform/dos/kcommand/conventions.h"',
    'common/utf8.h: includes "services/text.h"',
    'toolchain/dos/video.h: includes "platform/dos/bios.h"',
    'platform/vt/display.cpp: includes "platform/linux/terminal.h"',
    'platform/windows/dos.cpp: includes "platform/linux/machine.h"',
    'platform/linux/CMakeLists.txt: hands the source root on to the targets '
    'that link it',
]


def run(root):
    result = subprocess.run(
        [sys.executable, os.path.join(HERE, "check_includes.py"), root],
        capture_output=True, text=True)
    return result.returncode, result.stdout.splitlines()


def main(tree):
    failures = []
    code, lines = run(os.path.join(HERE, "planted"))
    if code != 1 or sorted(lines) != sorted(EXPECTED):
        failures.append("planted tree: exit %d, reported:\n  %s" %
                        (code, "\n  ".join(lines)))
    code, lines = run(tree)
    if code != 0 or lines:
        failures.append("the tree breaks its layers:\n  " + "\n  ".join(lines))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
