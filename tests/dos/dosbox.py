"""The DOSBox driver of the DOS suite: a FAT floppy image made with mtools
as drive C:, a host directory as drive D: for the files fed in and the files
that come back, a configuration whose autoexec runs the commands and ends
with EXIT, and DOSBox run with no window and a timeout.
"""

import os
import subprocess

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


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


class Machine:
    """One DOSBox run: the image, the host directory and the log."""

    def __init__(self, work, programs):
        """`programs`: paths of the files copied to the root of C:."""
        self.work = work
        self.host = os.path.join(work, "host")
        self.image = os.path.join(work, "c.img")
        self.log = ""
        os.makedirs(self.host)
        self.mtools("mformat", "-C", "-f", "1440", "-v", "KESTROVA",
                    "-i", self.image, "::")
        for path in programs:
            if not os.path.exists(path):
                raise Failure(f"{path} has not been built")
            self.mtools("mcopy", "-i", self.image, path,
                        "::" + os.path.basename(path))

    def mtools(self, *arguments):
        result = subprocess.run(arguments, capture_output=True, text=True,
                                env=dict(os.environ, MTOOLS_NO_VFAT="1"))
        if result.returncode != 0:
            raise Failure(f"{' '.join(arguments)} failed: {result.stderr}")

    def make_directory(self, target, attributes=""):
        """A directory on C: ("::DATA/SUB"), with attributes such as "hs"."""
        self.mtools("mmd", "-i", self.image, target)
        self.set_attributes(target, attributes)

    def copy_bytes(self, target, data, attributes=""):
        """A file on C: ("::DATA/A.TXT") holding `data`."""
        source = os.path.join(self.work, "fixture.tmp")
        with open(source, "wb") as file:
            file.write(data)
        self.mtools("mcopy", "-o", "-i", self.image, source, target)
        self.set_attributes(target, attributes)

    def set_attributes(self, target, attributes):
        if attributes:
            self.mtools("mattrib", "-i", self.image,
                        *["+" + letter for letter in attributes], target)

    def put(self, name, data):
        """A file on D:."""
        with open(os.path.join(self.host, name), "wb") as file:
            file.write(data)

    def read(self, name, missing_ok=False):
        """A file that the run wrote on D:."""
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
        """Runs the batch lines `commands` in DOSBox until its EXIT."""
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

    def exit_code(self, tag):
        """The exit code that errorlevel_lines(tag) wrote down."""
        levels = self.read(f"EL{tag}.TXT").decode().split()
        expect(levels, f"D:\\EL{tag}.TXT is empty")
        return max(int(level) for level in levels)

    def describe(self):
        """The log's tail and the screens and texts that came back."""
        lines = ["--- DOSBox log (tail) ---", self.log[-3000:]]
        for name in sorted(os.listdir(self.host)):
            path = os.path.join(self.host, name)
            if name.endswith(".SCR"):
                lines.append(f"--- {name} ---")
                lines.append(Screen.load(path).text())
            elif name.endswith(".TXT"):
                lines.append(f"--- {name} ---")
                lines.append(open(path, "rb").read().decode("cp437"))
        return "\n".join(lines)


def errorlevel_lines(tag):
    """Batch lines that leave the exit code of the last program in
    D:\\EL<tag>.TXT: the highest threshold that IF ERRORLEVEL passes."""
    # DOSBox opens the file of a redirected IF even when the condition
    # fails, so each level is appended and the highest one wins.
    lines = [f"echo 0 >> D:\\EL{tag}.TXT"]
    for level in (1, 2, 3, 253, 254, 255):
        lines.append(f"if errorlevel {level} echo {level} >> D:\\EL{tag}.TXT")
    return lines


class Screen:
    """A screen dump: "KSCR", mode, columns, rows, active page, cursor row
    and column (from 0), then rows x columns cells of character and
    attribute. SCREEN.COM writes it from video memory."""

    def __init__(self, data, origin="screen dump"):
        if len(data) < 10 or data[:4] != b"KSCR":
            raise Failure(f"{origin} is not a screen dump: {data[:16]!r}")
        (self.mode, self.columns, self.rows, self.page, self.cursor_row,
         self.cursor_column) = data[4:10]
        cells = data[10:]
        expect(len(cells) == 2 * self.columns * self.rows,
               f"{origin} is cut short")
        self.characters = cells[0::2]
        self.attributes = cells[1::2]

    @classmethod
    def load(cls, path):
        with open(path, "rb") as file:
            return cls(file.read(), path)

    def row(self, row):
        """The characters of row `row` (from 0)."""
        start = row * self.columns
        return bytes(self.characters[start:start + self.columns])

    def text(self):
        rows = [self.row(r).decode("cp437").rstrip() for r in
                range(self.rows)]
        return (f"mode {self.mode:02X}h, {self.columns}x{self.rows}, cursor "
                f"{self.cursor_row + 1},{self.cursor_column + 1}\n" +
                "\n".join(f"{r + 1:2}|{line}" for r, line in enumerate(rows)))
