#!/usr/bin/env python3
"""Holds the layers of the tree: which folder may include which.

  app/        app/, services/, common/ (and the build's kestrova_version.h)
  services/   services/, common/, and of platform/ only the seam platform.h
  shell/      shell/, common/: kcommand's core knows no machine
  common/     common/
  toolchain/  toolchain/, common/
  platform/<machine>/  anything but another machine's folder; the shared
              layers platform/pc/ and platform/vt/ include no machine's

A machine is a folder under platform/ other than the shared layers. No
CMake file may give the source root to a target as a PUBLIC or INTERFACE
include folder: the root is every target's include folder once, from the
top, so that no target hands it on.

Usage: check_includes.py ROOT. Prints each broken rule, exit code 1 if any.
"""
import os
import re
import sys

SHARED_LAYERS = {"pc", "vt"}
SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
PUBLIC_ROOT = re.compile(
    r"target_include_directories\s*\([^)]*\b(PUBLIC|INTERFACE)\b[^)]*"
    r"\$\{CMAKE_SOURCE_DIR\}\s*\)", re.DOTALL)


def machine_of(path):
    parts = path.split("/")
    if len(parts) > 2 and parts[0] == "platform":
        return parts[1]
    return None


def allowed(source, included):
    top = source.split("/")[0]
    if top == "app":
        return included.split("/")[0] in ("app", "services", "common") or \
            included == "kestrova_version.h"
    if top == "services":
        return included.split("/")[0] in ("services", "common") or \
            included == "platform/platform.h"
    if top == "shell":
        return included.split("/")[0] in ("shell", "common")
    if top == "common":
        return included.startswith("common/")
    if top == "toolchain":
        return included.split("/")[0] in ("toolchain", "common")
    if top == "platform":
        mine, theirs = machine_of(source), machine_of(included)
        if theirs is None or theirs in SHARED_LAYERS or theirs == mine:
            return True
        return False
    return True


def sources(root):
    for top in ("app", "services", "shell", "common", "toolchain", "platform"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    full = os.path.join(folder, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/"), full


def cmake_files(root):
    for folder, subfolders, names in os.walk(root):
        # The planted tree of this check's own test breaks every rule.
        subfolders[:] = [s for s in subfolders
                         if not s.startswith(("build", ".git"))
                         and s != "planted"]
        for name in names:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                full = os.path.join(folder, name)
                yield os.path.relpath(full, root).replace(os.sep, "/"), full


def main(root):
    broken = []
    for path, full in sources(root):
        with open(full, encoding="utf-8", errors="replace") as source:
            for included in INCLUDE.findall(source.read()):
                if not allowed(path, included):
                    broken.append(f'{path}: includes "{included}"')
    for path, full in cmake_files(root):
        with open(full, encoding="utf-8", errors="replace") as cmake:
            if PUBLIC_ROOT.search(cmake.read()):
                broken.append(f"{path}: hands the source root on to "
                              "the targets that link it")
    for line in broken:
        print(line)
    return 1 if broken else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
