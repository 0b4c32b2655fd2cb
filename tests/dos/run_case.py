#!/usr/bin/env python3
"""Runs one case of the DOS suite: KESTROVA.COM and KCOMMAND.COM under a
DOSBox with no window, on a FAT floppy image made with mtools (drive C:),
with a host directory as drive D: for the keys fed in and the files that
come back.

    run_case.py --list
    run_case.py --build BUILD_DIR --source SOURCE_DIR --case NAME

Each case writes a DOSBox configuration whose autoexec runs the programs
and ends with EXIT, runs DOSBox with a timeout, and compares what came
back. A failure prints what DOSBox and the programs wrote.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

PROGRAMS = ["KESTROVA.COM", "KCOMMAND.COM"]
HELPERS = ["TYPEKEYS.COM", "SETMODE.COM", "SCREEN.COM", "DOSSTATE.COM"]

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
    r"[0-9A-F]{4}:[0-9A-F]{4}\r\n")

DOSBOX_CONFIG = """[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cycles=max
[render]
frameskip=30
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
[dos]
keyboardlayout=none
[autoexec]
imgmount c "{image}" -t floppy
mount d "{host}" -label KTEST
c:
@echo off
{commands}
exit
"""

CASES = {}


def case(function):
    CASES[function.__name__] = function
    return function


class Failure(Exception):
    pass


class Machine:
    """One DOSBox run: the image, the host directory and the log."""

    def __init__(self, build, work):
        self.build = build
        self.work = work
        self.host = os.path.join(work, "host")
        self.image = os.path.join(work, "c.img")
        self.log = ""
        os.makedirs(self.host)
        self.make_image()

    def mtools(self, *arguments):
        result = subprocess.run(arguments, capture_output=True, text=True,
                                env=dict(os.environ, MTOOLS_NO_VFAT="1"))
        if result.returncode != 0:
            raise Failure(f"{' '.join(arguments)} failed: {result.stderr}")

    def make_image(self):
        self.mtools("mformat", "-C", "-f", "1440", "-v", "KESTROVA",
                    "-i", self.image, "::")
        for name in PROGRAMS + HELPERS:
            path = os.path.join(self.build, name)
            if not os.path.exists(path):
                raise Failure(f"{path} has not been built")
            self.mtools("mcopy", "-i", self.image, path, "::" + name)
        self.mtools("mmd", "-i", self.image, "::DATA", "::MANY")
        for name, attributes, kind in FIXTURE:
            target = "::DATA/" + name
            if kind == "dir":
                self.mtools("mmd", "-i", self.image, target)
            else:
                self.copy_bytes(target, b"fixture " + name.encode() + b"\r\n")
            flags = ["+" + letter for letter in attributes]
            if flags:
                self.mtools("mattrib", "-i", self.image, *flags, target)
        for number in range(MANY_FILES):
            self.copy_bytes(f"::MANY/FILE{number:02d}.TXT", b"x")

    def copy_bytes(self, target, data):
        source = os.path.join(self.work, "fixture.tmp")
        with open(source, "wb") as file:
            file.write(data)
        self.mtools("mcopy", "-o", "-i", self.image, source, target)

    def put(self, name, data):
        with open(os.path.join(self.host, name), "wb") as file:
            file.write(data)

    def read(self, name, missing_ok=False):
        # DOSBox writes the names upper-case on the host.
        for candidate in (name.upper(), name, name.lower()):
            path = os.path.join(self.host, candidate)
            if os.path.exists(path):
                with open(path, "rb") as file:
                    return file.read()
        if missing_ok:
            return None
        raise Failure(f"D:\\{name} was not written")

    def run(self, commands, timeout=45):
        config = os.path.join(self.work, "dosbox.conf")
        with open(config, "w") as file:
            file.write(DOSBOX_CONFIG.format(image=self.image, host=self.host,
                                            commands="\n".join(commands)))
        environment = dict(os.environ, SDL_VIDEODRIVER="dummy",
                           SDL_AUDIODRIVER="dummy")
        try:
            result = subprocess.run(
                ["dosbox", "-conf", config, "-exit", "-noconsole"],
                cwd=self.work, env=environment, capture_output=True,
                timeout=timeout)
            self.log = (result.stdout + result.stderr).decode(errors="replace")
        except subprocess.TimeoutExpired as expired:
            output = (expired.stdout or b"") + (expired.stderr or b"")
            self.log = output.decode(errors="replace")
            raise Failure(f"DOSBox did not end within {timeout} s")

    def describe(self):
        lines = ["--- DOSBox log (tail) ---", self.log[-3000:]]
        for name in sorted(os.listdir(self.host)):
            path = os.path.join(self.host, name)
            if name.endswith(".SCR"):
                lines.append(f"--- {name} ---")
                lines.append(Screen(open(path, "rb").read()).text())
            elif name.endswith(".TXT"):
                lines.append(f"--- {name} ---")
                lines.append(open(path, "rb").read().decode("cp437"))
        return "\n".join(lines)


def errorlevel_lines(tag):
    """Batch lines that leave the exit code of the last program in
    D:\\EL_<tag>.TXT: the highest threshold that IF ERRORLEVEL passes."""
    # DOSBox opens the file of a redirected IF even when the condition
    # fails, so each level is appended and the highest one wins.
    lines = [f"echo 0 >> D:\\EL{tag}.TXT"]
    for level in (1, 2, 3, 253, 254, 255):
        lines.append(f"if errorlevel {level} echo {level} >> D:\\EL{tag}.TXT")
    return lines


def exit_code(machine, tag):
    levels = machine.read(f"EL{tag}.TXT").decode().split()
    expect(levels, f"D:\\EL{tag}.TXT is empty")
    return max(int(level) for level in levels)


def expect(condition, message):
    if not condition:
        raise Failure(message)


class Screen:
    """A file written by SCREEN.COM."""

    def __init__(self, data):
        if len(data) < 10 or data[:4] != b"KSCR":
            raise Failure(f"not a screen dump: {data[:16]!r}")
        (self.mode, self.columns, self.rows, self.page, self.cursor_row,
         self.cursor_column) = data[4:10]
        cells = data[10:]
        expect(len(cells) == 2 * self.columns * self.rows,
               "the screen dump is cut short")
        self.characters = [cells[i] for i in range(0, len(cells), 2)]
        self.attributes = [cells[i] for i in range(1, len(cells), 2)]

    def row(self, row):
        start = row * self.columns
        return bytes(self.characters[start:start + self.columns])

    def text(self):
        rows = [self.row(r).decode("cp437").rstrip() for r in
                range(self.rows)]
        return (f"mode {self.mode:02X}h, {self.columns}x{self.rows}, cursor "
                f"{self.cursor_row + 1},{self.cursor_column + 1}\n" +
                "\n".join(f"{r + 1:2}|{line}" for r, line in enumerate(rows)))


# ---- The title screen, as the documents lay it out -----------------------


def title_texts(source):
    """The lines of the title screen as app/title_screen.cpp holds them:
    the nine title box lines, the three prompt box lines and the notice
    pieces, in the order they are printed."""
    code = open(os.path.join(source, "app", "title_screen.cpp")).read()
    constants = {}
    for name, body in re.findall(r"constexpr TextView (k\w+) =\s*(.*?);",
                                 code, re.S):
        constants[name] = c_string(body)
    box = re.search(r"kTitleBox\[\] = \{(.*?)\};", code, re.S).group(1)
    title = [constants[name] for name in re.findall(r"k\w+", box)]
    prompt_body = re.search(r"kPromptBox\[\] = \{(.*?)\};", code, re.S).group(1)
    prompt = [c_string(piece) for piece in
              re.findall(r'((?:"(?:[^"\\]|\\.)*"\s*)+),', prompt_body)]
    notice = [constants[name] for name in ("kNoticeName", "kNoticeVersion",
                                           "kNoticePurpose", "kNoticeWarning")]
    return title, prompt, notice


def c_string(body):
    """The bytes of adjacent C string literals with \\xHH escapes."""
    result = b""
    for literal in re.findall(r'"((?:[^"\\]|\\.)*)"', body):
        result += re.sub(rb"\\x([0-9A-Fa-f]{2})",
                         lambda m: bytes([int(m.group(1), 16)]),
                         literal.encode("latin-1"))
    return result


class Layout:
    """The documented printing rules on an empty screen: a text longer than
    the rest of its row starts on the next row unless the cursor is in
    column 1, and a new line on the last row of the text view scrolls the
    text view (every row but the last) up one row."""

    def __init__(self, rows, columns):
        self.rows, self.columns = rows, columns
        self.cells = [[0x20] * columns for _ in range(rows)]
        self.row = self.column = 0

    def new_line(self):
        self.column = 0
        if self.row >= self.rows - 2:
            self.cells[:self.rows - 1] = (self.cells[1:self.rows - 1] +
                                          [[0x20] * self.columns])
            self.row = self.rows - 2
        else:
            self.row += 1

    def print_text(self, text, line):
        if self.column > 0 and len(text) > self.columns - self.column:
            self.new_line()
        for byte in text:
            self.cells[self.row][self.column] = byte
            self.column += 1
        if line:
            self.new_line()

    def locate(self, row, column):
        if row is not None:
            self.row = row - 1
        self.column = column - 1


def expected_title_screen(source, rows, columns):
    title, prompt, notice = title_texts(source)
    layout = Layout(rows, columns)
    for box, row, column in ((title, 7, 28), (prompt, 18, 22)):
        layout.locate(row, column)
        for index, line in enumerate(box):
            layout.print_text(line, True)
            if index + 1 < len(box):
                layout.locate(None, column)
    layout.locate(1, 1)
    layout.print_text(notice[0], False)
    layout.print_text(notice[1], False)
    layout.print_text(notice[2], True)
    layout.print_text(notice[3], True)
    return layout


def compare_title_screen(screen, layout, label):
    expect((screen.rows, screen.columns) == (layout.rows, layout.columns),
           f"{label}: the screen is {screen.columns}x{screen.rows}, "
           f"expected {layout.columns}x{layout.rows}")
    for row in range(layout.rows):
        got = screen.row(row)
        want = bytes(layout.cells[row])
        expect(got == want, f"{label}: row {row + 1} is {got!r}, "
                            f"expected {want!r}")
    odd = [i for i, a in enumerate(screen.attributes) if a != 0x07]
    expect(not odd, f"{label}: {len(odd)} cells are not in attribute 07h, "
                    f"the first at row {odd[0] // screen.columns + 1}, "
                    f"column {odd[0] % screen.columns + 1}"
           if odd else "")
    expect((screen.cursor_row, screen.cursor_column) ==
           (layout.row, layout.column),
           f"{label}: the cursor waits at {screen.cursor_row + 1},"
           f"{screen.cursor_column + 1}, expected {layout.row + 1},"
           f"{layout.column + 1}")


def expect_blank_screen(screen, label):
    expect(all(c == 0x20 for c in screen.characters) and
           all(a == 0x07 for a in screen.attributes),
           f"{label}: the screen is not blank in light grey on black")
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
def search_mode_listings(machine, source):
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
    expect(exit_code(machine, "run") == 0, "the exit code is not 0")


@case
def kcommand_dir(machine, source):
    """KCOMMAND on its own: the classic layout, every /A filter, a plain
    DIR without hidden and system entries, File not found, and PAUSE."""
    machine.put("KEYS.TXT", b"x")
    rows = [("PLAIN", "DIR C:\\DATA", "plain"),
            ("HID", "DIR /A:H C:\\DATA", "h"),
            ("SYS", "DIR /AS C:\\DATA", "s"),
            ("RDO", "DIR /A:R C:\\DATA", "r"),
            ("ALL", "DIR /A C:\\DATA", None),
            ("NONE", "DIR C:\\DATA\\NOSUCH.*", "none"),
            ("LABEL", "DIR D:\\KEYS.TXT", "label"),
            ("UP", "DIR DATA\\..\\DATA\\.\\..", "up")]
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
        expect(exit_code(machine, tag) == 0, f"{line}: exit code not 0")
    pause = machine.read("PAUSE.TXT").decode("cp437")
    expect(PAUSE_MESSAGE in pause, f"PAUSE printed {pause!r}")


@case
def kcommand_dir_pages(machine, source):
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
def title_screen_cells(machine, source):
    """The title screen cell for cell while it waits for its key (SCREEN.COM
    copies video memory at the program's first keyboard call, then types
    Enter), and the blank screen after the end."""
    machine.run(["C:\\SCREEN.COM D:\\TITLE.SCR C:\\KESTROVA.COM"] +
                errorlevel_lines("title") +
                ["C:\\SCREEN.COM D:\\AFTER.SCR"])
    expect(exit_code(machine, "title") == 0,
           f"exit code {exit_code(machine, 'title')}, expected 0 "
           "(253: the title screen never asked for a key)")
    layout = expected_title_screen(source, 25, 80)
    title, prompt, _ = title_texts(source)
    # The model must give the documented layout on 80 x 25.
    assert bytes(layout.cells[6][27:49]) == title[0]
    assert bytes(layout.cells[19][21:58]) == prompt[2]
    compare_title_screen(Screen(machine.read("TITLE.SCR")), layout,
                         "title screen")
    expect_blank_screen(Screen(machine.read("AFTER.SCR")), "after the end")


# The start-up mode, the rows asked of SETMODE, and the geometry and mode
# the title screen is drawn in.
#   mode  rows  columns x rows drawn  mode drawn
VIDEO_MODES = [
    (1, "", 40, 25, 1),
    (0, "", 40, 25, 1),
    (2, "", 80, 25, 3),
    (3, "43", 80, 43, 3),
    (3, "50", 80, 50, 3),
]


@case
def video_modes(machine, source):
    """40 columns and 43 or 50 rows: no error, the title screen drawn as the
    printing rules shift it, and the start-up mode set again only where
    the title screen changed it."""
    commands = []
    for index, (mode, rows, _, _, _) in enumerate(VIDEO_MODES):
        commands += [f"C:\\SETMODE.COM {mode} {rows}",
                     f"C:\\SCREEN.COM D:\\T{index}.SCR C:\\KESTROVA.COM"]
        commands += errorlevel_lines(str(index))
        commands.append(f"C:\\SCREEN.COM D:\\E{index}.SCR")
    commands.append("C:\\SETMODE.COM 3")
    machine.run(commands)
    for index, (mode, rows, columns, drawn_rows, drawn_mode) in enumerate(
            VIDEO_MODES):
        label = f"mode {mode} {rows}"
        expect(exit_code(machine, str(index)) == 0,
               f"{label}: exit code {exit_code(machine, str(index))}")
        screen = Screen(machine.read(f"T{index}.SCR"))
        expect(screen.mode == drawn_mode,
               f"{label}: drawn in mode {screen.mode}, expected {drawn_mode}")
        compare_title_screen(screen, expected_title_screen(
            source, drawn_rows, columns), label)
        after = Screen(machine.read(f"E{index}.SCR"))
        expect(after.mode == mode,
               f"{label}: mode {after.mode} after the end, expected {mode}")


@case
def error_report(machine, source):
    """A COMSPEC that names a missing program: the report on standard
    output right after the first announcement, and exit code 1."""
    machine.put("KEYS.TXT", b"C:\\DATA\r12345")
    machine.run(["set COMSPEC=C:\\MISSING.COM",
                 "C:\\KESTROVA.COM /S < D:\\KEYS.TXT > D:\\OUT.TXT"] +
                errorlevel_lines("run"))
    output = machine.read("OUT.TXT").decode("cp437")
    announcement = ANNOUNCEMENTS[0][0] + "\r\n"
    position = output.find(announcement)
    expect(position >= 0, "the first announcement is missing")
    tail = output[position + len(announcement):]
    expect(ERROR_REPORT.fullmatch(tail), f"after it came {tail!r}")
    expect(exit_code(machine, "run") == 1, "the exit code is not 1")


# DOS version set with VER SET, and what the title screen run writes to a
# redirected standard output.
#   major minor  output                                    exit code
DOS_VERSIONS = [
    (2, 0, b"\r\nRequires DOS 2.10 or later\r\n", 1),
    (1, 0, b"", None),
]


@case
def dos_versions(machine, source):
    """DOS 2.0 refuses to run between two new lines; DOS 1.0 ends at once
    with nothing printed."""
    commands = []
    for index, (major, minor, _, _) in enumerate(DOS_VERSIONS):
        commands += [f"ver set {major} {minor}",
                     f"C:\\KESTROVA.COM > D:\\V{index}.TXT"]
        commands += errorlevel_lines(str(index))
    commands.append("ver set 5 0")
    machine.run(commands)
    for index, (major, minor, want, code) in enumerate(DOS_VERSIONS):
        got = machine.read(f"V{index}.TXT")
        expect(got == want, f"DOS {major}.{minor}: printed {got!r}, "
                            f"expected {want!r}")
        if code is not None:
            expect(exit_code(machine, str(index)) == code,
                   f"DOS {major}.{minor}: exit code not {code}")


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
def break_and_vectors(machine, source):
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
            got = exit_code(machine, f"{setting[:2]}{tag[:3]}")
            expect(got == code, f"BREAK {setting}, {tag}: exit code {got}, "
                                f"expected {code}")
    broken = machine.read("BREAK.TXT").decode("cp437")
    expect("*Break*" in broken, f"the break run wrote {broken!r}")


@case
def longest_command_line(machine, source):
    """A directory of 114 characters makes command lines of up to 124, the
    longest handed on; the tail "/C " and 124 characters fills the PSP's
    127 bytes, so the interpreter finds it without its carriage return.
    One of 115 characters is refused after the first key wait."""
    longest = "C:\\" + "X" * 111
    machine.put("KEYS114.TXT", longest.encode() + b"\r")
    machine.put("KEYS115.TXT", longest.encode() + b"Y\r")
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
    expect(exit_code(machine, "114") == 0, "the 114-character run failed")
    expect(labels[between + 1:] == ["/C PAUSE > NUL"],
           f"after the refusal the interpreter ran {labels[between + 1:]}")
    refused = machine.read("OUT115.TXT").decode("cp437")
    expect(re.search(r"Press a key for hidden file list\.\.\.\r\n\r\n"
                     r"Illegal function call in module KESTROVA at address "
                     r"[0-9A-F]{4}:[0-9A-F]{4}\r\n", refused) is not None,
           f"the 115-character run wrote {refused!r}")
    expect(exit_code(machine, "115") == 1, "the 115-character run did not "
                                           "end with exit code 1")


@case
def dosbox_interpreter(machine, source):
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
    expect(exit_code(machine, "run") == 0, "the exit code is not 0")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--build")
    parser.add_argument("--source")
    parser.add_argument("--case")
    parser.add_argument("--keep", action="store_true",
                        help="keep the work directory")
    arguments = parser.parse_args()
    if arguments.list:
        print("\n".join(CASES))
        return 0
    work = tempfile.mkdtemp(prefix=f"kestrova-{arguments.case}-")
    machine = None
    try:
        machine = Machine(arguments.build, work)
        CASES[arguments.case](machine, arguments.source)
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
