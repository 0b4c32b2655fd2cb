"""What the tests of kcommand on real file-system drivers share.

Each test makes the same small folder on the file system it tries, with the
DOS attributes that Windows would give its files, lists it with the four
filters that Kestrova uses and compares the names with what Windows' DIR
lists there. Everything a test starts is stopped, and everything it makes is
removed, on every way out (an exception, a failed check, SIGTERM, SIGINT).
"""

import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIPPED = 77  # CTest's SKIP_RETURN_CODE for these tests

READ_ONLY, HIDDEN, SYSTEM, DIRECTORY, ARCHIVE = 0x01, 0x02, 0x04, 0x10, 0x20

# The folder each test lists: name, DOS attributes. ".dotfile" is hidden by
# no driver (a dot means nothing to Windows); "listed.txt" is named in the
# folder's ".hidden" list, which kcommand reads on every file system.
FIXTURE = [
    ("plain.txt", ARCHIVE),
    ("hidden.txt", HIDDEN | ARCHIVE),
    ("system.txt", SYSTEM | ARCHIVE),
    ("readonly.txt", READ_ONLY | ARCHIVE),
    ("hidsys.txt", HIDDEN | SYSTEM),
    ("hiddendir", DIRECTORY | HIDDEN),
    ("plaindir", DIRECTORY),
    (".dotfile", ARCHIVE),
    ("listed.txt", ARCHIVE),
    (".hidden", ARCHIVE),
]
HIDDEN_LIST = b"listed.txt\n"
HIDDEN_BY_LIST = {"listed.txt"}

# The four listings of a Kestrova search: the filter and the bit it needs.
FILTERS = [("DIR/A:H", HIDDEN), ("DIR/A:S", SYSTEM), ("DIR/A:R", READ_ONLY),
           ("DIR/A", 0)]

# Where a name starts on a line of kcommand's Linux listing.
NAME_COLUMN = 40


def expected_names(command, left_out=()):
    """What Windows' DIR lists for `command` in the fixture folder (with the
    names of the .hidden list hidden), less the entries that the mount leaves
    out of the folder altogether."""
    bit = dict(FILTERS)[command]
    names = set()
    for name, attributes in FIXTURE:
        if name in left_out:
            continue
        if name in HIDDEN_BY_LIST:
            attributes |= HIDDEN
        if bit == 0 or attributes & bit:
            names.add(name)
    if bit == 0:
        names |= {".", ".."}
    return names


def listed_names(output):
    """The names on the entry lines of a listing."""
    names = set()
    for line in output.splitlines():
        if len(line) > NAME_COLUMN and line[4:5] == "-" and line[7:8] == "-":
            names.add(line[NAME_COLUMN:])
    return names


class Checks:
    """Collects failed comparisons, so that one run reports all of them."""

    def __init__(self):
        self.failures = []

    def listing(self, case, command, output, expected, notice=False):
        got = listed_names(output)
        if got != expected:
            self.failures.append(
                f"{case}: {command}: listed {sorted(got)}, "
                f"expected {sorted(expected)}\n{output}")
        said = "nohidden" in output
        if said != notice:
            self.failures.append(
                f"{case}: {command}: the nohidden notice "
                f"{'is missing' if notice else 'is there'}\n{output}")

    def finish(self, what):
        for failure in self.failures:
            print("FAILED " + failure, file=sys.stderr)
        if self.failures:
            sys.exit(1)
        print(f"{what}: every listing as Windows lists it")


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIPPED)


def require_root():
    if os.geteuid() != 0:
        skip("mounting file systems and serving a share as a guest needs root")


class Cleanup:
    """Undo steps, run last first at the end however the test ends."""

    def __init__(self):
        self.steps = []
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(sig, self._on_signal)

    def _on_signal(self, number, frame):
        raise SystemExit(128 + number)

    def add(self, step):
        self.steps.append(step)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        while self.steps:
            step = self.steps.pop()
            try:
                step()
            except Exception as error:  # the next steps still run
                print(f"cleanup: {error}", file=sys.stderr)
        return False


def run(*command, check=True, **options):
    return subprocess.run(command, check=check, text=True,
                          capture_output=True, **options)


def temporary_folder(cleanup, prefix):
    folder = tempfile.mkdtemp(prefix=prefix)
    cleanup.add(lambda: run("rm", "-rf", folder, check=False))
    return folder


def kcommand(program, command, path):
    return run(program, "/C", f"{command} {path}", check=False).stdout


def wait_until(condition, what, seconds):
    """Polls `condition` until it holds; fails the test after `seconds`."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise RuntimeError(f"gave up waiting for {what}")
        time.sleep(0.05)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def listening(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


def start_smbd(cleanup, share):
    """A real smbd on 127.0.0.1 alone, serving `share` as "share" to guests
    (as root, so that it may write every attribute). It runs in a session
    of its own: smbd signals its whole process group when it ends. Returns
    its port."""
    for program in ("smbd", "smbclient"):
        if not any(os.access(os.path.join(folder, program), os.X_OK)
                   for folder in ("/usr/sbin", "/usr/bin")):
            raise RuntimeError(f"{program} is not installed")
    state = temporary_folder(cleanup, "kestrova-smbd-")
    port = free_port()
    config = os.path.join(state, "smb.conf")
    with open(config, "w") as file:
        file.write(f"""[global]
interfaces = 127.0.0.1
bind interfaces only = yes
smb ports = {port}
disable netbios = yes
server role = standalone server
map to guest = Bad User
guest account = root
load printers = no
disable spoolss = yes
private dir = {state}/private
lock directory = {state}/lock
state directory = {state}/state
cache directory = {state}/cache
pid directory = {state}/pid
ncalrpc dir = {state}/ncalrpc
log file = {state}/log.%m
[share]
path = {share}
read only = no
guest ok = yes
force user = root
store dos attributes = yes
hide dot files = no
""")
    for folder in ("private", "lock", "state", "cache", "pid", "ncalrpc"):
        os.makedirs(os.path.join(state, folder))
    log = open(os.path.join(state, "smbd.out"), "w")
    server = subprocess.Popen(
        ["/usr/sbin/smbd", "--foreground", "--no-process-group",
         "--debug-stdout", f"--configfile={config}"],
        stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
        start_new_session=True)

    def stop():
        try:
            os.killpg(server.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(server.pid, signal.SIGKILL)
            server.wait()
        log.close()

    cleanup.add(stop)

    def up():
        if server.poll() is not None:
            raise RuntimeError("smbd ended at start:\n" +
                               open(os.path.join(state, "smbd.out")).read())
        return listening(port)

    wait_until(up, "smbd to listen", 60)
    return port


def smbclient(port, commands):
    """Runs smbclient's `commands` on the share as a guest."""
    result = run("smbclient", "-N", "-p", str(port), "//127.0.0.1/share",
                 "-c", commands, check=False)
    if result.returncode != 0 or "NT_STATUS" in result.stdout:
        raise RuntimeError(f"smbclient {commands}: {result.stdout}"
                           f"{result.stderr}")
    return result.stdout


def setmode_letters(attributes):
    return "".join(letter for bit, letter in
                   ((READ_ONLY, "r"), (HIDDEN, "h"), (SYSTEM, "s"),
                    (ARCHIVE, "a")) if attributes & bit)


def fill_share(port, source, folder):
    """Makes the fixture folder `folder` on the share through smbd, with
    the attributes set by smbclient's setmode, as a Windows client sets
    them. `source` is a local folder for the files' contents."""
    empty = os.path.join(source, "empty")
    open(empty, "w").close()
    hidden_list = os.path.join(source, "hidden-list")
    with open(hidden_list, "wb") as file:
        file.write(HIDDEN_LIST)
    steps = [f"mkdir {folder}", f"cd {folder}"]
    for name, attributes in FIXTURE:
        if attributes & DIRECTORY:
            steps.append(f"mkdir {name}")
        else:
            content = hidden_list if name == ".hidden" else empty
            steps.append(f"put {content} {name}")
    # setmode adds what "+" names and takes away what "-" names.
    for name, attributes in FIXTURE:
        added = setmode_letters(attributes)
        taken = setmode_letters(~attributes & (READ_ONLY | HIDDEN | SYSTEM |
                                               ARCHIVE))
        if added:
            steps.append(f'setmode "{name}" +{added}')
        if taken:
            steps.append(f'setmode "{name}" -{taken}')
    smbclient(port, "; ".join(steps))


def make_ntfs_image(cleanup, image, mounted_at, size_mib=16):
    """An NTFS volume made by mkntfs, with the fixture folder "t" in it, its
    attributes written through the ntfs-3g driver (FUSE) as
    system.ntfs_attrib_be, and the volume's root marked hidden and system as
    Windows marks a drive's root. Returns with the volume still mounted at
    `mounted_at`; the caller's cleanup unmounts it."""
    with open(image, "wb") as file:
        file.truncate(size_mib << 20)
    run("mkntfs", "-F", "-Q", "-q", "-L", "KESTROVA", image)
    mount_ntfs3g(cleanup, image, mounted_at)
    folder = os.path.join(mounted_at, "t")
    os.mkdir(folder)
    for name, attributes in FIXTURE:
        path = os.path.join(folder, name)
        if attributes & DIRECTORY:
            os.mkdir(path)
        else:
            with open(path, "wb") as file:
                file.write(HIDDEN_LIST if name == ".hidden" else b"")
    for name, attributes in FIXTURE:
        set_ntfs_attributes(os.path.join(folder, name), attributes)
    set_ntfs_attributes(mounted_at, DIRECTORY | HIDDEN | SYSTEM)


def set_ntfs_attributes(path, attributes):
    os.setxattr(path, "system.ntfs_attrib_be", attributes.to_bytes(4, "big"),
                follow_symlinks=False)


def mount_ntfs3g(cleanup, image, mounted_at, *options):
    """Mounts `image` with ntfs-3g, which has mounted it when it returns."""
    if not os.path.exists("/dev/fuse"):
        skip("this machine has no /dev/fuse for ntfs-3g")
    os.makedirs(mounted_at, exist_ok=True)
    result = run("ntfs-3g", *options, image, mounted_at, check=False)
    if result.returncode != 0:
        if "fuse" in (result.stderr + result.stdout).lower():
            skip(f"FUSE cannot run here: {result.stderr.strip()}")
        raise RuntimeError(f"ntfs-3g: {result.stderr}")
    cleanup.add(lambda: unmount(mounted_at))
    if not os.path.ismount(mounted_at):
        raise RuntimeError("ntfs-3g returned without a mount")


def unmount(mounted_at):
    if os.path.ismount(mounted_at):
        # A plain unmount waits until the FUSE daemon has written all out.
        if run("umount", mounted_at, check=False).returncode != 0:
            run("umount", "-l", mounted_at, check=False)
