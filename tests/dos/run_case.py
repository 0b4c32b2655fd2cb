#!/usr/bin/env python3
"""Runs one case of the DOS suite: KESTROVA.COM and KCOMMAND.COM under
DOSBox (see dosbox.py), with the fixture below on drive C:.

    run_case.py --list
    run_case.py --build BUILD_DIR --sim-screen SIM_SCREEN --case NAME

Each case runs its batch lines and compares what came back with the texts
written out here, or with the screens that SIM_SCREEN makes on the
simulated machine. A failure prints what DOSBox and the programs wrote.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

from dosbox import Failure, Machine, Screen, errorlevel_lines, expect

PROGRAMS = ["KESTROVA.COM", "KCOMMAND.COM"]
HELPERS = ["TYPEKEYS.COM", "SETMODE.COM", "SCREEN.COM", "DOSSTATE.COM",
           "RUNCHILD.COM"]

# The fixture directory C:\DATA: name and the attributes mattrib gives it.
#   name          attributes   kind
FIXTURE = [
    ("PLAIN.TXT", "", "file"),
    ("HIDDEN.TXT", "h", "file"),
    ("SYSTEM.SYS", "s", "file"),
    ("RDONLY.TXT", "r", "file"),
    ("HIDSYS.BIN", "hs", "file"),
    ("ALL3.DAT", "hsr", "file"),
    ("SUBDIR", "", "dir"),
    ("HIDDIR", "h", "dir"),
]
# A directory with more entries than any screen has rows, for DIR /P.
MANY_FILES = 60

ANNOUNCEMENTS = [
    ("Press a key for hidden file list...", "h"),
    ("Press a key for system file list...", "s"),
    ("Press a key for read-only file list...", "r"),
    ("Press a key for ALL files list...", None),
]
CLOSING = "Press a key to continue..."
PROMPT = "Enter full directory name to search (i.e. C:\\MYDOCS\\WORK): "
PAUSE_MESSAGE = "Press any key to continue . . ."
ERROR_REPORT = re.compile(
    r"\r\nIllegal function call in module KESTROVA at address "
    r"[0-9A-F]{4}:([0-9A-F]{4})\r\n")
# Where the logic's code of search mode lies in KESTROVA.COM's image.
LISTINGS_FUNCTION = "app::RunAttributeListings()"

CASES = {}


BUILD_DIR = None


def case(function):
    CASES[function.__name__] = function
    return function


def prepare_machine(build, work):
    """A machine whose C: holds the programs, the helpers, the fixture in
    C:\\DATA and MANY_FILES small files in C:\\MANY."""
    machine = Machine(work, [os.path.join(build, name)
                             for name in PROGRAMS + HELPERS])
    machine.make_directory("::DATA")
    machine.make_directory("::MANY")
    for name, attributes, kind in FIXTURE:
        target = "::DATA/" + name
        if kind == "dir":
            machine.make_directory(target, attributes)
        else:
            machine.copy_bytes(target, b"fixture " + name.encode() + b"\r\n",
                               attributes)
    for number in range(MANY_FILES):
        machine.copy_bytes(f"::MANY/FILE{number:02d}.TXT", b"x")
    return machine


# ---- Screens ------------------------------------------------------------


class Simulator:
    """The screens that a run must show, made by sim_screen on the
    simulated machine from the same logic, in SCREEN.COM's format."""

    def __init__(self, program, work):
        self.program = program
        self.work = work
        self.runs = 0

    def title_screens(self, mode=None, rows=None):
        """The screen at Kestrova's first key wait and after it ended on
        Enter, started as SETMODE `mode` `rows` leaves the machine (None:
        as DOSBox starts)."""
        self.runs += 1
        wait = os.path.join(self.work, f"sim{self.runs}-wait.scr")
        end = os.path.join(self.work, f"sim{self.runs}-end.scr")
        start = [str(value) for value in (mode, rows) if value is not None]
        result = subprocess.run([self.program, wait, end] + start,
                                capture_output=True, text=True)
        expect(result.returncode == 0,
               f"sim_screen {' '.join(start)} ended with "
               f"{result.returncode}: {result.stderr}")
        return Screen.load(wait), Screen.load(end)


def compare_screens(got, want, label):
    """Mode, geometry, page, every cell and the cursor."""
    expect((got.mode, got.columns, got.rows, got.page) ==
           (want.mode, want.columns, want.rows, want.page),
           f"{label}: mode {got.mode:02X}h, {got.columns}x{got.rows}, page "
           f"{got.page}; expected mode {want.mode:02X}h, "
           f"{want.columns}x{want.rows}, page {want.page}")
    for row in range(want.rows):
        expect(got.row(row) == want.row(row),
               f"{label}: row {row + 1} is {got.row(row)!r}, "
               f"expected {want.row(row)!r}")
    odd = [i for i, (a, b) in enumerate(zip(got.attributes, want.attributes))
           if a != b]
    if odd:
        first = odd[0]
        raise Failure(f"{label}: {len(odd)} cells differ in attribute, the "
                      f"first at row {first // got.columns + 1}, column "
                      f"{first % got.columns + 1}: "
                      f"{got.attributes[first]:02X}h, expected "
                      f"{want.attributes[first]:02X}h")
    expect((got.cursor_row, got.cursor_column) ==
           (want.cursor_row, want.cursor_column),
           f"{label}: the cursor is at {got.cursor_row + 1},"
           f"{got.cursor_column + 1}, expected {want.cursor_row + 1},"
           f"{want.cursor_column + 1}")


def expect_light_grey(screen, label):
    odd = [i for i, a in enumerate(screen.attributes) if a != 0x07]
    expect(not odd, f"{label}: {len(odd)} cells are not in attribute 07h, "
                    f"the first at row {odd[0] // screen.columns + 1}, "
                    f"column {odd[0] % screen.columns + 1}" if odd else "")


def expect_blank_screen(screen, label):
    expect_light_grey(screen, label)
    expect(all(c == 0x20 for c in screen.characters),
           f"{label}: the screen is not blank")
    expect((screen.cursor_row, screen.cursor_column) == (0, 0),
           f"{label}: the cursor is at {screen.cursor_row + 1},"
           f"{screen.cursor_column + 1}, expected 1,1")


# ---- Listings ------------------------------------------------------------


def expected_names(letter):
    """The entries of C:\\DATA that DIR /A:<letter> lists; None: all of
    them with . and .."""
    if letter is None:
        return {".", ".."} | {name for name, _, _ in FIXTURE}
    return {name for name, attributes, _ in FIXTURE if letter in attributes}


ENTRY = re.compile(r"^(\S{1,8})(?: +(\S{1,3}))? +(<DIR>|\d[\d,]*) ")


def listed_names(text):
    """The entry names of a DIR listing in the DOS layout: 8.3 name and
    extension in columns, then the size or <DIR>."""
    names = set()
    for line in text.split("\r\n"):
        match = ENTRY.match(line)
        if match and not line.startswith(" "):
            name, extension = match.group(1), match.group(2)
            names.add(name + ("." + extension if extension else ""))
    return names


def split_at_announcements(output):
    """The text after each announcement up to the next one, the last up to
    the closing text."""
    markers = [announcement for announcement, _ in ANNOUNCEMENTS] + [CLOSING]
    spans = []
    start = 0
    for marker in markers:
        position = output.find(marker + "\r\n", start)
        expect(position >= 0, f"{marker!r} is missing or out of order")
        start = position + len(marker) + 2
        spans.append((position, start))
    return [output[spans[i][1]:spans[i + 1][0]]
            for i in range(len(ANNOUNCEMENTS))]


# ---- The cases -----------------------------------------------------------


@case
def search_mode_listings(machine, simulator):
    """Search mode with KCOMMAND as COMSPEC, input and output redirected:
    the directory line and five keys come from KEYS.TXT, which KCOMMAND's
    PAUSE inherits; each listing shows exactly the entries that carry its
    attribute."""
    machine.put("KEYS.TXT", b"C:\\DATA\r" + b"12345")
    machine.run(["set COMSPEC=C:\\KCOMMAND.COM",
                 "C:\\KESTROVA.COM /S < D:\\KEYS.TXT > D:\\OUT.TXT"] +
                errorlevel_lines("run"))
    output = machine.read("OUT.TXT").decode("cp437")
    expect(output.startswith(PROMPT), "the prompt does not come first")
    expect(PAUSE_MESSAGE not in output,
           "PAUSE > NUL printed its message")
    for (announcement, letter), section in zip(ANNOUNCEMENTS,
                                               split_at_announcements(output)):
        got = listed_names(section)
        want = expected_names(letter)
        expect(got == want, f"after {announcement!r} DIR listed "
                            f"{sorted(got)}, expected {sorted(want)}")
    expect(machine.exit_code("run") == 0, "the exit code is not 0")


@case
def kcommand_dir(machine, simulator):
    """KCOMMAND on its own: the classic layout, every /A filter, a plain
    DIR without hidden and system entries, File not found, drives that
    do not exist, and PAUSE."""
    machine.put("KEYS.TXT", b"x")
    rows = [("PLAIN", "DIR C:\\DATA", "plain"),
            ("HID", "DIR /A:H C:\\DATA", "h"),
            ("SYS", "DIR /AS C:\\DATA", "s"),
            ("RDO", "DIR /A:R C:\\DATA", "r"),
            ("ALL", "DIR /A C:\\DATA", None),
            ("NONE", "DIR C:\\DATA\\NOSUCH.*", "none"),
            ("LABEL", "DIR D:\\KEYS.TXT", "label"),
            ("UP", "DIR DATA\\..\\DATA\\.\\..", "up"),
            ("QDRIVE", "DIR Q:\\", "invalid drive"),
            # "@" is the drive before A:, which DOS's drive 0 (the current
            # drive) would stand for.
            ("ATDRV", "DIR @:\\", "invalid drive")]
    commands = []
    for tag, line, _ in rows:
        commands.append(f"C:\\KCOMMAND.COM /C {line} > D:\\{tag}.TXT")
        commands += errorlevel_lines(tag)
    commands.append("C:\\KCOMMAND.COM /C PAUSE < D:\\KEYS.TXT > D:\\PAUSE.TXT")
    machine.run(commands)
    for tag, line, letter in rows:
        output = machine.read(tag + ".TXT").decode("cp437")
        if letter == "none":
            expect("File not found" in output,
                   f"{line}: no 'File not found' in {output!r}")
            continue
        if letter == "label":
            expect(" Volume in drive D is KTEST\r\n" in output and
                   " Directory of D:\\\r\n" in output and
                   listed_names(output) == {"KEYS.TXT"},
                   f"{line} printed {output!r}")
            continue
        if letter == "invalid drive":
            expect(output == "Invalid drive specification\r\n",
                   f"{line} printed {output!r}")
            expect(machine.exit_code(tag) == 1, f"{line}: exit code not 1")
            continue
        if letter == "up":
            expect(" Directory of C:\\\r\n" in output and
                   "KESTROVA.COM" in listed_names(output),
                   f"{line} printed {output!r}")
            continue
        if letter == "plain":
            want = {name for name, attributes, _ in FIXTURE
                    if "h" not in attributes and "s" not in attributes}
            want |= {".", ".."}
        else:
            want = expected_names(letter)
        got = listed_names(output)
        expect(got == want, f"{line} listed {sorted(got)}, "
                            f"expected {sorted(want)}")
        # DOSBox 0.74 keeps no label for an image drive.
        expect(" Volume in drive C " in output, f"{line}: no volume line")
        expect(" Directory of C:\\DATA" in output,
               f"{line}: no 'Directory of C:\\DATA'")
        expect(re.search(r"bytes free\r\n", output),
               f"{line}: no bytes free")
        expect(re.search(rf"\b{len(want)} file\(s\)", output),
               f"{line}: the count is not {len(want)} file(s)")
        expect(machine.exit_code(tag) == 0, f"{line}: exit code not 0")
    pause = machine.read("PAUSE.TXT").decode("cp437")
    expect(PAUSE_MESSAGE in pause, f"PAUSE printed {pause!r}")


@case
def kcommand_dir_pages(machine, simulator):
    """DIR /P pauses after each screenful of the BIOS row count: the first
    page prompt comes 25 and 18 lines later on 50 and 43 rows than on 25."""
    machine.put("KEYS.TXT", b"x" * 20)
    commands = []
    for rows in (25, 43, 50):
        commands.append(f"C:\\SETMODE.COM 3 {rows if rows != 25 else ''}")
        commands.append(f"C:\\KCOMMAND.COM /C DIR /P C:\\MANY "
                        f"< D:\\KEYS.TXT > D:\\P{rows}.TXT")
    commands.append("C:\\SETMODE.COM 3")
    machine.run(commands)
    first_prompt = {}
    for rows in (25, 43, 50):
        lines = machine.read(f"P{rows}.TXT").decode("cp437").split("\r\n")
        names = sum(1 for line in lines if line.startswith("FILE"))
        expect(names == MANY_FILES,
               f"{rows} rows: {names} of {MANY_FILES} files listed")
        prompts = [i for i, line in enumerate(lines)
                   if "Press any key" in line]
        expect(prompts, f"{rows} rows: DIR /P never paused")
        first_prompt[rows] = prompts[0]
    expect(first_prompt[50] - first_prompt[25] == 25 and
           first_prompt[43] - first_prompt[25] == 18,
           f"the first page prompt is on lines {first_prompt}")


@case
def title_screen_cells(machine, simulator):
    """The title screen cell for cell while it waits for its key (SCREEN.COM
    copies video memory at the program's first keyboard call, then types
    Enter), and the blank screen after the end."""
    machine.run(["C:\\SCREEN.COM D:\\TITLE.SCR C:\\KESTROVA.COM"] +
                errorlevel_lines("title") +
                ["C:\\SCREEN.COM D:\\AFTER.SCR"])
    expect(machine.exit_code("title") == 0,
           f"exit code {machine.exit_code('title')}, expected 0 "
           "(253: the title screen never asked for a key)")
    title = Screen(machine.read("TITLE.SCR"), "TITLE.SCR")
    after = Screen(machine.read("AFTER.SCR"), "AFTER.SCR")
    expect_light_grey(title, "title screen")
    expect_blank_screen(after, "after the end")
    want_title, want_after = simulator.title_screens()
    compare_screens(title, want_title, "title screen")
    compare_screens(after, want_after, "after the end")


# The start-up mode, the rows asked of SETMODE, and the geometry and mode
# the title screen is drawn in.
#   mode  rows  columns x rows drawn  mode drawn
VIDEO_MODES = [
    (1, None, 40, 25, 1),
    (0, None, 40, 25, 1),
    (2, None, 80, 25, 3),
    (3, 43, 80, 43, 3),
    (3, 50, 80, 50, 3),
    (2, 50, 80, 50, 3),  # colour switched on keeps the 50 rows
]


@case
def video_modes(machine, simulator):
    """40 columns and 43 or 50 rows: no error, the title screen drawn as on
    the simulated machine (on 80 columns, at the rows it has on 25), and
    the start-up mode set again only where the title screen changed it."""
    commands = []
    for index, (mode, rows, _, _, _) in enumerate(VIDEO_MODES):
        commands += [f"C:\\SETMODE.COM {mode} {rows or ''}",
                     f"C:\\SCREEN.COM D:\\T{index}.SCR C:\\KESTROVA.COM"]
        commands += errorlevel_lines(str(index))
        commands.append(f"C:\\SCREEN.COM D:\\E{index}.SCR")
    commands.append("C:\\SETMODE.COM 3")
    machine.run(commands)
    for index, (mode, rows, columns, drawn_rows, drawn_mode) in enumerate(
            VIDEO_MODES):
        label = f"mode {mode} {rows or ''}"
        expect(machine.exit_code(str(index)) == 0,
               f"{label}: exit code {machine.exit_code(str(index))}")
        screen = Screen(machine.read(f"T{index}.SCR"), f"T{index}.SCR")
        expect((screen.mode, screen.columns, screen.rows) ==
               (drawn_mode, columns, drawn_rows),
               f"{label}: drawn in mode {screen.mode} on "
               f"{screen.columns}x{screen.rows}, expected mode {drawn_mode} "
               f"on {columns}x{drawn_rows}")
        expect_light_grey(screen, label)
        after = Screen(machine.read(f"E{index}.SCR"), f"E{index}.SCR")
        expect(after.mode == mode,
               f"{label}: mode {after.mode} after the end, expected {mode}")
        want_title, want_after = simulator.title_screens(mode, rows)
        compare_screens(screen, want_title, label)
        compare_screens(after, want_after, f"{label}, after the end")


# COMSPEC values that cannot be run: a missing program, and a name longer
# than EXEC takes (128 bytes with its NUL), which is refused, never cut.
#   tag      COMSPEC
INTERPRETERS_REFUSED = [
    ("none", "C:\\MISSING.COM"),
    ("long", "C:\\" + "\\".join(["A" * 8] * 14) + "\\KCOMMAND.COM"),
]


@case
def error_report(machine, simulator):
    """A COMSPEC that cannot be run: the report on standard output right
    after the first announcement, and exit code 1."""
    machine.put("KEYS.TXT", b"C:\\DATA\r12345")
    commands = []
    for tag, comspec in INTERPRETERS_REFUSED:
        commands += [f"set COMSPEC={comspec}",
                     f"C:\\KESTROVA.COM /S < D:\\KEYS.TXT > D:\\{tag}.TXT"]
        commands += errorlevel_lines(tag)
    machine.run(commands + ["set COMSPEC=Z:\\COMMAND.COM"])
    start, size = symbol_range(LISTINGS_FUNCTION)
    for tag, comspec in INTERPRETERS_REFUSED:
        output = machine.read(f"{tag}.TXT").decode("cp437")
        announcement = ANNOUNCEMENTS[0][0] + "\r\n"
        position = output.find(announcement)
        expect(position >= 0, f"{tag}: the first announcement is missing")
        tail = output[position + len(announcement):]
        report = ERROR_REPORT.fullmatch(tail)
        expect(report, f"{tag}: after it came {tail!r}")
        expect(machine.exit_code(tag) == 1, f"{tag}: the exit code is not 1")
        # The address points just after the logic's call of RunCommand.
        offset = int(report.group(1), 16)
        expect(start < offset <= start + size,
               f"{tag}: the address {offset:04X} is not inside "
               f"{LISTINGS_FUNCTION} ({start:04X}, {size} bytes)")


def symbol_range(name):
    """Start and size of a function in KESTROVA.COM's linked image."""
    elf = None
    for root, _, files in os.walk(BUILD_DIR):
        if "kestrova_com.elf" in files:
            elf = os.path.join(root, "kestrova_com.elf")
    expect(elf is not None, "kestrova_com.elf is not in the build")
    listing = subprocess.run(["nm", "-S", "-C", elf], check=True,
                             capture_output=True, text=True).stdout
    for line in listing.splitlines():
        fields = line.split(None, 3)
        if len(fields) == 4 and fields[3] == name:
            return int(fields[0], 16), int(fields[1], 16)
    raise Failure(f"{name} is not in {elf}")


# DOS version set with VER SET, the program run, and what it writes to a
# redirected standard output.
#   major minor  command                          output         exit code
DOS_VERSIONS = [
    (2, 0, "C:\\KESTROVA.COM", b"\r\nRequires DOS 2.10 or later\r\n", 1),
    (1, 0, "C:\\KESTROVA.COM", b"", None),
    (1, 0, "C:\\KCOMMAND.COM /C DIR C:\\DATA", b"", None),
]


@case
def dos_versions(machine, simulator):
    """DOS 2.0 refuses to run KESTROVA.COM between two new lines; on DOS
    1.0, which knows no handles and no exit code, both programs end at
    once with nothing printed."""
    commands = []
    for index, (major, minor, command, _, _) in enumerate(DOS_VERSIONS):
        commands += [f"ver set {major} {minor}",
                     f"{command} > D:\\V{index}.TXT"]
        commands += errorlevel_lines(str(index))
    commands.append("ver set 5 0")
    machine.run(commands)
    for index, (major, minor, command, want, code) in enumerate(DOS_VERSIONS):
        got = machine.read(f"V{index}.TXT")
        expect(got == want, f"DOS {major}.{minor}, {command}: printed "
                            f"{got!r}, expected {want!r}")
        if code is not None:
            expect(machine.exit_code(str(index)) == code,
                   f"DOS {major}.{minor}, {command}: exit code not {code}")


# How each run of the state case ends, and what it types ahead.
#   tag    keys typed ahead  COMSPEC          command                     exit code
STATE_RUNS = [
    ("normal", "x", None, "C:\\KESTROVA.COM", 0),
    ("error", "", "C:\\MISSING.COM",
     "C:\\KESTROVA.COM /S < D:\\KEYS.TXT > D:\\ERROR.TXT", 1),
    ("break", "ab^C", None, "C:\\KESTROVA.COM /S > D:\\BREAK.TXT", 1),
    ("child", "", "C:\\DOSSTATE.COM",
     "C:\\KESTROVA.COM /S < D:\\KEYS.TXT > D:\\CHILD.TXT", 0),
]


# What search mode hands the interpreter for the directory C:\DATA.
NINE_COMMANDS = []
for _prefix in ("DIR/A:H/P", "DIR/A:S/P", "DIR/A:R/P", "DIR/A/P"):
    NINE_COMMANDS += ["/C PAUSE > NUL", f"/C {_prefix} C:\\DATA"]
NINE_COMMANDS.append("/C PAUSE > NUL")


@case
def break_and_vectors(machine, simulator):
    """The BREAK setting and the 1Bh, 23h and 24h vectors as found, after a
    normal end, a run-time error and a break, with BREAK on and off; and
    while each of the nine commands runs (DOSSTATE.COM as COMSPEC)."""
    machine.put("KEYS.TXT", b"C:\\DATA\r")
    commands = ["D:"]
    for setting in ("ON", "OFF"):
        for tag, keys, comspec, command, _ in STATE_RUNS:
            commands += [f"C:\\DOSSTATE.COM {setting}",
                         f"C:\\DOSSTATE.COM {tag}-{setting}-before",
                         "set COMSPEC=" + (comspec or "Z:\\COMMAND.COM")]
            if keys:
                commands.append(f"C:\\TYPEKEYS.COM {keys}")
            commands.append(command)
            commands += errorlevel_lines(f"{setting[:2]}{tag[:3]}")
            commands += ["set COMSPEC=Z:\\COMMAND.COM",
                         f"C:\\DOSSTATE.COM {tag}-{setting}-after"]
    machine.run(commands)
    lines = machine.read("STATE.TXT").decode("cp437").split("\r\n")[:-1]
    state = [line.split("|")[0].strip() for line in lines]
    labels = [line.split("|")[1].strip() for line in lines]
    for setting in ("ON", "OFF"):
        for tag, _, comspec, _, code in STATE_RUNS:
            before = labels.index(f"{tag}-{setting}-before")
            after = labels.index(f"{tag}-{setting}-after")
            expect(state[before].startswith(f"BREAK={setting}"),
                   f"DOSSTATE did not set BREAK {setting}")
            for index in range(before + 1, after + 1):
                expect(state[index] == state[before],
                       f"BREAK {setting}, {tag}: {labels[index]!r} saw "
                       f"{state[index]!r}, expected {state[before]!r}")
            if tag == "child":
                got = labels[before + 1:after]
                expect(got == NINE_COMMANDS,
                       f"BREAK {setting}: the interpreter was given {got}, "
                       f"expected {NINE_COMMANDS}")
            got = machine.exit_code(f"{setting[:2]}{tag[:3]}")
            expect(got == code, f"BREAK {setting}, {tag}: exit code {got}, "
                                f"expected {code}")
    broken = machine.read("BREAK.TXT").decode("cp437")
    expect("*Break*" in broken, f"the break run wrote {broken!r}")


@case
def longest_command_line(machine, simulator):
    """A directory of 114 characters makes command lines of up to 124, the
    longest handed on; the tail "/C " and 124 characters fills the PSP's
    127 bytes, so the interpreter finds it without its carriage return.
    One of 115 characters is refused at the prompt, which asks again,
    before anything runs; a redirection or a pipe typed is left out."""
    longest = "C:\\" + "X" * 111
    machine.put("KEYS114.TXT", longest.encode() + b"\r")
    machine.put("KEYS115.TXT", longest.encode() + b"Y\rC:\\DA>T|A<\r")
    machine.run(["D:", "set COMSPEC=C:\\DOSSTATE.COM",
                 "C:\\KESTROVA.COM /S < D:\\KEYS114.TXT > D:\\OUT114.TXT"] +
                errorlevel_lines("114") +
                ["C:\\DOSSTATE.COM between",
                 "C:\\KESTROVA.COM /S < D:\\KEYS115.TXT > D:\\OUT115.TXT"] +
                errorlevel_lines("115") +
                ["set COMSPEC=Z:\\COMMAND.COM"])
    lines = machine.read("STATE.TXT").decode("cp437").split("\r\n")[:-1]
    labels = [line.split("|", 1)[1].strip() for line in lines]
    between = labels.index("between")
    want = [line.replace("C:\\DATA", longest) for line in NINE_COMMANDS]
    expect(labels[:between] == want,
           f"the interpreter was given {labels[:between]}, expected {want}")
    expect(max(len(label) for label in labels[:between]) == 127,
           "no command tail of 127 bytes was handed on")
    expect(machine.exit_code("114") == 0, "the 114-character run failed")
    expect(labels[between + 1:] == NINE_COMMANDS,
           f"after the refusal the interpreter ran {labels[between + 1:]}")
    refused = machine.read("OUT115.TXT").decode("cp437")
    want = (PROMPT + longest + "Y\r\nToo long for the command line: at most "
            "114 characters\r\n" + PROMPT + "C:\\DATA\r\n")
    expect(refused.startswith(want), f"the 115-character run wrote {refused!r}")
    expect(machine.exit_code("115") == 0, "the 115-character run did not "
                                           "end with exit code 0")


@case
def dosbox_interpreter(machine, simulator):
    """DOSBox's own interpreter as COMSPEC: it refuses DIR /A, its complaints
    stay in the output, and the run completes with exit code 0."""
    machine.put("KEYS.TXT", b"C:\\DATA\r12345")
    machine.run(["set COMSPEC=Z:\\COMMAND.COM",
                 "C:\\KESTROVA.COM /S < D:\\KEYS.TXT > D:\\OUT.TXT"] +
                errorlevel_lines("run"))
    output = machine.read("OUT.TXT").decode("cp437")
    for (announcement, _), section in zip(ANNOUNCEMENTS,
                                          split_at_announcements(output)):
        expect(section.strip(), f"nothing from the interpreter after "
                                f"{announcement!r}")
    expect(machine.exit_code("run") == 0, "the exit code is not 0")

@case
def kcommand_break_keys(machine, simulator):
    """Ctrl-Break while KCOMMAND waits for a key, pressed as the BIOS does
    it (SCREEN /B, which types an Enter after it): PAUSE ends on it and
    DIR /P stops with ^C, as on Ctrl-C, and the Enter is still waiting."""
    machine.run(["C:\\SCREEN.COM /B D:\\PAUSE.SCR C:\\KCOMMAND.COM /C PAUSE "
                 "> D:\\PAUSE.TXT"] + errorlevel_lines("pause") +
                ["C:\\TYPEKEYS.COM /W"] + errorlevel_lines("left1") +
                # Ctrl-Break empties the buffer first, the Enter left
                # above included.
                ["C:\\SCREEN.COM /B D:\\PAGE.SCR C:\\KCOMMAND.COM /C DIR /P "
                 "C:\\MANY > D:\\PAGE.TXT"] + errorlevel_lines("page") +
                ["C:\\TYPEKEYS.COM /W"] + errorlevel_lines("left2"))
    pause = machine.read("PAUSE.TXT").decode("cp437")
    expect(pause == PAUSE_MESSAGE + "\r\n", f"PAUSE printed {pause!r}")
    expect(machine.exit_code("pause") == 0,
           f"PAUSE: exit code {machine.exit_code('pause')} (253: it never "
           "asked for a key)")
    page = machine.read("PAGE.TXT").decode("cp437").split("\r\n")
    names = sum(1 for line in page if line.startswith("FILE"))
    expect(PAUSE_MESSAGE + "^C" in page and names < MANY_FILES,
           f"DIR /P went on after Ctrl-Break: {names} names, {page[-3:]}")
    expect(machine.exit_code("page") == 1,
           f"DIR /P: exit code {machine.exit_code('page')}, expected 1")
    for tag in ("left1", "left2"):
        expect(machine.exit_code(tag) == 1,
               f"{tag}: {machine.exit_code(tag)} keys waiting after "
               "Ctrl-Break, expected the Enter")


@case
def child_mode_keeps_rows(machine, simulator):
    """A command that leaves another mode (SETMODE as COMSPEC sets mode 0
    each time): at the end the mode found at start comes back with its 43
    or 50 rows."""
    machine.put("KEYS.TXT", b"C:\\DATA\r12345")
    commands = []
    for rows in (43, 50):
        commands += [f"C:\\SETMODE.COM 3 {rows}",
                     "set COMSPEC=C:\\SETMODE.COM",
                     f"C:\\KESTROVA.COM /S < D:\\KEYS.TXT > D:\\OUT{rows}.TXT"]
        commands += errorlevel_lines(str(rows))
        commands += ["set COMSPEC=Z:\\COMMAND.COM",
                     f"C:\\SCREEN.COM D:\\END{rows}.SCR"]
    commands.append("C:\\SETMODE.COM 3")
    machine.run(commands)
    for rows in (43, 50):
        expect(machine.exit_code(str(rows)) == 0,
               f"{rows} rows: exit code {machine.exit_code(str(rows))}")
        end = Screen(machine.read(f"END{rows}.SCR"), f"END{rows}.SCR")
        expect((end.mode, end.columns, end.rows) == (3, 80, rows),
               f"{rows} rows: mode {end.mode} on {end.columns}x{end.rows} "
               f"after the end, expected mode 3 on 80x{rows}")


# Tails typed after KESTROVA, with the blanks that the interpreter leaves
# before a redirection, and whether they choose search mode.
#   tag  switch as typed  search mode
SWITCH_TAILS = [
    ("one", "/S ", True),
    ("two", "/S  ", True),
    ("word", "/S x", False),
]


@case
def search_switch_blanks(machine, simulator):
    """Blanks after the switch, as MS-DOS's COMMAND.COM leaves one before a
    redirection ("KESTROVA /S > OUT"; RUNCHILD hands the tail on exactly,
    where DOSBox's shell would drop them): search mode all the same; "/S x"
    shows the title screen."""
    machine.put("KEYS.TXT", b"C:\\DATA\r12345")
    commands = ["set COMSPEC=C:\\KCOMMAND.COM"]
    for tag, switch, _ in SWITCH_TAILS:
        commands.append(f'C:\\RUNCHILD.COM C:\\KESTROVA.COM " {switch}" '
                        f'< D:\\KEYS.TXT > D:\\{tag}.TXT')
        commands += errorlevel_lines(tag)
    machine.run(commands)
    for tag, switch, search in SWITCH_TAILS:
        output = machine.read(f"{tag}.TXT").decode("cp437")
        expect(output.startswith(PROMPT) == search,
               f"{switch!r}: search mode expected {search}, the run wrote "
               f"{output[:80]!r}")
        expect(machine.exit_code(tag) == 0, f"{switch!r}: exit code not 0")


# A write fault raised in KESTROVA.COM's first write to standard output
# (RUNCHILD /E), with the answers DOS allows in AH: what its handler
# answers, and how the run ends. Abort, which DOS makes of a Fail that it
# does not allow, would end the program without its handlers taken back.
#   tag     DOS   AH allows             answer  exit code
CRITICAL_ERRORS = [
    ("fail", "5 0", 0x38,  # Fail, Retry, Ignore
     "03", 1),
    ("ignore", "5 0", 0x30,  # Retry, Ignore
     "00", 1),
    ("retry", "5 0", 0x10,  # Retry alone: the write goes through
     "01", 0),
    ("old", "3 0", 0x38,  # DOS 3.0 marks nothing and knows no Fail
     "00", 1),
]


@case
def critical_error_answers(machine, simulator):
    """The critical-error handler answers Fail only where DOS allows it,
    else Ignore, else Retry; a failure it saw ends the run with its report
    (exit code 1), a retried write that goes through does not."""
    machine.put("KEY.TXT", b"x")
    commands = []
    for tag, version, allowed, _, _ in CRITICAL_ERRORS:
        commands += [f"ver set {version}",
                     f'C:\\RUNCHILD.COM /E:{allowed:02X} C:\\KESTROVA.COM "" '
                     f"< D:\\KEY.TXT > D:\\{tag}.TXT"]
        commands += errorlevel_lines(tag)
    commands += ["ver set 5 0", "copy C:\\CRITICAL.TXT D:\\ > NUL"]
    machine.run(commands)
    answers = machine.read("CRITICAL.TXT").decode("cp437").split("\r\n")
    for (tag, version, allowed, answer, code), got in zip(CRITICAL_ERRORS,
                                                          answers):
        label = f"DOS {version}, AH={allowed:02X}h"
        expect(got == f"ANSWER={answer}",
               f"{label}: the handler answered {got!r}, expected {answer}")
        expect(machine.exit_code(tag) == code,
               f"{label}: exit code {machine.exit_code(tag)}, expected {code}")
        if code == 0:
            output = machine.read(f"{tag}.TXT").decode("cp437")
            expect("Use at your own risk" in output,
                   f"{label}: the title texts are missing: {output!r}")


def fill_drive(machine, leave):
    """A file on C: that leaves `leave` bytes free."""
    listing = subprocess.run(["mdir", "-i", machine.image, "::"],
                             capture_output=True, text=True,
                             env=dict(os.environ, MTOOLS_NO_VFAT="1"))
    free = re.search(r"([\d ]+) bytes free", listing.stdout)
    expect(free, f"mdir said {listing.stdout!r}")
    machine.copy_bytes("::FILL.BIN",
                       b"f" * (int(free.group(1).replace(" ", "")) - leave))


@case
def disk_full(machine, simulator):
    """Standard output redirected to a disk with one free cluster: DOS
    writes fewer bytes than asked, and each program says "Disk full" on
    standard error (the console) and ends with exit code 1; KESTROVA.COM
    in its run-time error report."""
    fill_drive(machine, 512)
    machine.put("KEYS.TXT", b"C:\\DATA\r12345")
    machine.run(["C:\\KCOMMAND.COM /C DIR C:\\MANY > C:\\OUT.TXT"] +
                errorlevel_lines("kcm") +
                ["C:\\SCREEN.COM D:\\KCOMMAND.SCR", "cls", "del C:\\OUT.TXT",
                 "set COMSPEC=C:\\KCOMMAND.COM",
                 "C:\\KESTROVA.COM /S < D:\\KEYS.TXT > C:\\OUT.TXT"] +
                errorlevel_lines("kes") +
                ["set COMSPEC=Z:\\COMMAND.COM",
                 "C:\\SCREEN.COM D:\\KESTROVA.SCR"])
    for program, tag, report in (
            ("KCOMMAND", "kcm", "Disk full"),
            ("KESTROVA", "kes", "Disk full in module KESTROVA at address ")):
        screen = Screen(machine.read(f"{program}.SCR"), program)
        expect(report in screen.text(),
               f"{program}: no {report!r} on the screen:\n{screen.text()}")
        expect(machine.exit_code(tag) == 1,
               f"{program}: exit code {machine.exit_code(tag)}, expected 1")


@case
def input_from_nul(machine, simulator):
    """Standard input from DOS's NUL device, which reads as 00h bytes: the
    end of that input, "Input past end of file", exit code 1."""
    machine.run(["C:\\KESTROVA.COM /S < NUL > D:\\OUT.TXT"] +
                errorlevel_lines("run"))
    output = machine.read("OUT.TXT").decode("cp437")
    expect(re.fullmatch(re.escape(PROMPT) + r"\r\nInput past end of file in "
                        r"module KESTROVA at address [0-9A-F]{4}:[0-9A-F]{4}"
                        r"\r\n", output), f"the run wrote {output!r}")
    expect(machine.exit_code("run") == 1, "the exit code is not 1")



def image_paragraphs(elf_name):
    """The paragraphs a .COM program needs to run (PSP, image, data and
    stack: __image_paragraphs of toolchain/dos/com.ld)."""
    for root, _, files in os.walk(BUILD_DIR):
        if elf_name in files:
            listing = subprocess.run(["nm", os.path.join(root, elf_name)],
                                     check=True, capture_output=True,
                                     text=True).stdout
            for line in listing.split("\n"):
                fields = line.split()
                if len(fields) == 3 and fields[2] == "__image_paragraphs":
                    return int(fields[0], 16)
    raise Failure(f"__image_paragraphs of {elf_name} is not in the build")


# Memory left for a program by RUNCHILD /M: paragraphs more or fewer than it
# needs to run, with room for its copy of the environment on top. Short by
# 20h paragraphs, KCOMMAND.COM's block holds its unpacking stub, whose own
# need is lower, and KESTROVA.COM's does not; 100h short, neither does
# (DOS itself refuses a block smaller than the file).
# Just enough, a stub that wrote past its need would break the memory
# chain after the block.
#   tag (six letters at most)  program, tail, input  ELF  more  runs
ENVIRONMENT_ROOM = 0x20
SHORT_MEMORY = [
    ("kefar", "KESTROVA.COM \"/S\" < NUL", "kestrova_com.elf", -0x100, False),
    ("keshrt", "KESTROVA.COM \"/S\" < NUL", "kestrova_com.elf", -0x20, False),
    ("keok", "KESTROVA.COM \"/S\" < NUL", "kestrova_com.elf", 0x4, True),
    ("kcfar", "KCOMMAND.COM \"/C DIR C:\\DATA\"", "kcommand_com.elf", -0x100,
     False),
    ("kcshrt", "KCOMMAND.COM \"/C DIR C:\\DATA\"", "kcommand_com.elf", -0x20,
     False),
    ("kcok", "KCOMMAND.COM \"/C DIR C:\\DATA\"", "kcommand_com.elf", 0x4,
     True),
]


@case
def short_memory(machine, simulator):
    """A block too small for a program: "Out of memory" and exit code 1,
    whether its unpacking stub or its own start-up code finds it; a block
    just large enough: it runs."""
    commands = []
    for tag, program, elf, more, _ in SHORT_MEMORY:
        left = image_paragraphs(elf) + more + ENVIRONMENT_ROOM
        commands.append(f"C:\\RUNCHILD.COM /M:{left:04X} C:\\{program} "
                        f"> D:\\{tag}.TXT")
        commands += errorlevel_lines(tag)
    machine.run(commands)
    for tag, program, _, more, runs in SHORT_MEMORY:
        output = machine.read(f"{tag}.TXT").decode("cp437")
        label = f"{program} with {more:+d} paragraphs"
        if runs:
            expect("Out of memory" not in output and len(output) > 40,
                   f"{label}: did not run, it wrote {output!r}")
        else:
            expect(output == "\r\nOut of memory\r\n",
                   f"{label}: wrote {output!r}, expected Out of memory")
            expect(machine.exit_code(tag) == 1,
                   f"{label}: exit code {machine.exit_code(tag)}, expected 1")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--build")
    parser.add_argument("--sim-screen")
    parser.add_argument("--case")
    parser.add_argument("--keep", action="store_true",
                        help="keep the work directory")
    arguments = parser.parse_args()
    global BUILD_DIR
    BUILD_DIR = arguments.build
    if arguments.list:
        print("\n".join(CASES))
        return 0
    work = tempfile.mkdtemp(prefix=f"kestrova-{arguments.case}-")
    machine = None
    try:
        machine = prepare_machine(arguments.build, work)
        CASES[arguments.case](machine, Simulator(arguments.sim_screen, work))
        print(f"{arguments.case}: passed")
        return 0
    except Failure as failure:
        print(f"{arguments.case}: FAILED: {failure}")
        if machine is not None:
            print(machine.describe())
        return 1
    finally:
        if arguments.keep:
            print(f"work directory: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
