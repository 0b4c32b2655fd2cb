#!/usr/bin/env python3
"""Builds one package of Kestrova and checks what is in it.

    package_checks.py --build BUILD_DIR --source SOURCE_DIR --cmake CMAKE
                      --cpack CPACK --check dos_zip|deb
"""
import argparse
import gzip
import os
import re
import subprocess
import sys
import tempfile
import zipfile

# ---- KESTROVA.ZIP ------------------------------------------------------------

# Laid out as FreeDOS packages are, in the zip's order.
DOS_ENTRIES = [
    "APPINFO/KESTROVA.LSM",
    "BIN/KCOMMAND.COM",
    "BIN/KESTROVA.COM",
    "DOC/KESTROVA/KESTROVA.TXT",
    "DOC/KESTROVA/LICENSE.TXT",
]
DOS_TEXTS = ["APPINFO/KESTROVA.LSM", "DOC/KESTROVA/KESTROVA.TXT",
             "DOC/KESTROVA/LICENSE.TXT"]
# A DOS name: up to 8 characters, then up to 3 after a dot, upper case.
DOS_NAME = re.compile(r"[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?")
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Keywords",
              "Author", "Maintained-by", "Copying-policy"]


class CheckFailed(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise CheckFailed(message)


def run(command, cwd=None):
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    expect(done.returncode == 0,
           f"{' '.join(command)} failed:\n{done.stdout}")
    return done.stdout


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    raise CheckFailed(f"{name} is not in the CMake cache")


def read(path):
    with open(path, "rb") as file:
        return file.read()


def build_zip(arguments):
    """Builds dos_package from no zip at all; the zip's bytes."""
    path = os.path.join(arguments.build, "KESTROVA.ZIP")
    if os.path.exists(path):
        os.remove(path)
    run([arguments.cmake, "--build", arguments.build, "--target",
         "dos_package"])
    return read(path)


def check_lsm(text, version):
    lines = text.split("\r\n")
    expect(lines[0] == "Begin3", f"the LSM begins with {lines[0]!r}")
    expect(lines[-2:] == ["End", ""], "the LSM does not end with End")
    fields = {}
    for line in lines[1:-2]:
        name, colon, value = line.partition(":")
        expect(colon and value.strip(), f"LSM line {line!r}")
        fields[name] = value.strip()
    for name in LSM_FIELDS:
        expect(name in fields, f"the LSM lacks {name}:")
    expect(fields["Version"] == version,
           f"LSM version {fields['Version']} against {version}")
    expect(re.fullmatch(r"\d{4}-\d\d-\d\d", fields["Entered-date"]),
           f"LSM date {fields['Entered-date']}")


def check_dos_text(name, data):
    """CR LF after every line, and nothing but printable characters."""
    expect(data.endswith(b"\r\n"), f"{name} does not end in CR LF")
    for number, line in enumerate(data.split(b"\r\n")[:-1], 1):
        expect(all(0x20 <= byte < 0x7F for byte in line),
               f"{name} line {number} holds a control or non-ASCII byte "
               f"(or a bare CR or LF): {line!r}")


def check_dos_zip(arguments):
    data = build_zip(arguments)
    expect(build_zip(arguments) == data,
           "two builds of KESTROVA.ZIP differ")
    version = cache_value(arguments.build, "CMAKE_PROJECT_VERSION")
    with tempfile.NamedTemporaryFile(suffix=".zip") as copy:
        copy.write(data)
        copy.flush()
        archive = zipfile.ZipFile(copy.name)
        entries = archive.infolist()
        names = [entry.filename for entry in entries]
        expect(names == DOS_ENTRIES, f"the zip holds {names}")
        for name in names:
            for part in name.split("/"):
                expect(DOS_NAME.fullmatch(part), f"{name}: {part} is not 8.3")
        dates = {entry.date_time for entry in entries}
        expect(len(dates) == 1 and list(dates)[0][3:] == (0, 0, 0),
               f"the entries are dated {sorted(dates)}")
        for program in ("KESTROVA.COM", "KCOMMAND.COM"):
            expect(archive.read("BIN/" + program) ==
                   read(os.path.join(arguments.build, program)),
                   f"BIN/{program} is not the built {program}")
        for name in DOS_TEXTS:
            check_dos_text(name, archive.read(name))
        check_lsm(archive.read("APPINFO/KESTROVA.LSM").decode("ascii"),
                  version)
        license_text = read(os.path.join(arguments.source, "LICENSE"))
        expect(archive.read("DOC/KESTROVA/LICENSE.TXT") ==
               license_text.replace(b"\n", b"\r\n"),
               "LICENSE.TXT is not LICENSE with CR LF")


# ---- The Debian package ------------------------------------------------------

DEB_FILES = {
    "./usr/bin/kcommand": "-rwxr-xr-x",
    "./usr/bin/kestrova": "-rwxr-xr-x",
    "./usr/share/doc/kestrova/README.md": "-rw-r--r--",
    "./usr/share/doc/kestrova/copyright": "-rw-r--r--",
    "./usr/share/man/man1/kcommand.1.gz": "-rw-r--r--",
    "./usr/share/man/man1/kestrova.1.gz": "-rw-r--r--",
}


def check_deb(arguments):
    version = cache_value(arguments.build, "CMAKE_PROJECT_VERSION")
    architecture = run(["dpkg", "--print-architecture"]).strip()
    with tempfile.TemporaryDirectory() as work:
        run([arguments.cpack, "-G", "DEB", "-B", work], cwd=arguments.build)
        deb = os.path.join(work, f"kestrova_{version}_{architecture}.deb")
        expect(os.path.exists(deb), f"no {os.path.basename(deb)} in "
               f"{sorted(os.listdir(work))}")
        files = {}
        for line in run(["dpkg-deb", "-c", deb]).splitlines():
            mode, owner, _, _, _, path = line.split(None, 5)
            expect(owner == "root/root", f"{path} belongs to {owner}")
            if not mode.startswith("d"):
                files[path] = mode
        expect(files == DEB_FILES, f"the package holds {files}")
        depends = run(["dpkg-deb", "-f", deb, "Depends"])
        expect(re.search(r"\blibc6\b", depends) and
               re.search(r"\blibstdc\+\+6\b", depends),
               f"computed dependencies: {depends!r}")
        run(["dpkg-deb", "-x", deb, work])
        for page in ("kestrova.1", "kcommand.1"):
            packed = read(os.path.join(work, "usr/share/man/man1", page + ".gz"))
            expect(gzip.decompress(packed) ==
                   read(os.path.join(arguments.build, "man", page)),
                   f"{page}.gz is not the built {page}")
        copyright_text = read(os.path.join(
            work, "usr/share/doc/kestrova/copyright")).decode()
        expect("License: Expat" in copyright_text and
               "The Kestrova authors" in copyright_text,
               f"copyright file:\n{copyright_text}")


CHECKS = {"dos_zip": check_dos_zip, "deb": check_deb}


def main():
    parser = argparse.ArgumentParser()
    for option in ("--build", "--source", "--cmake", "--cpack"):
        parser.add_argument(option, required=True)
    parser.add_argument("--check", choices=sorted(CHECKS), required=True)
    arguments = parser.parse_args()
    try:
        CHECKS[arguments.check](arguments)
    except CheckFailed as failure:
        print(f"FAILED: {failure}")
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
