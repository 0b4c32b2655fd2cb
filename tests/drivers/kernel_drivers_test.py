"""The kernel's own drivers: Debian's packaged 6.12 kernel boots under
qemu-system-x86_64 (TCG, never KVM) with a busybox initramfs made here, and
runs kcommand on disk images made on this machine: vfat (mkfs.vfat and
mattrib), exFAT (mkfs.exfat, files through exfat-fuse on a loop device, attributes written
into the directory entries here), NTFS (mkntfs, attributes through ntfs-3g)
read through ntfs3, also mounted with nohidden, and an SMB share of a real
smbd on this machine's loopback, mounted with the kernel's CIFS client
through qemu's user network (the host is 10.0.2.2 there). One boot runs
every case; the listings come back on a second serial port."""

import glob
import re
import os
import shutil
import signal
import struct
import subprocess
import sys
import time

import driverlib as d

MODULES = ["virtio_blk", "virtio_net", "vfat", "nls_cp437", "nls_ascii",
           "nls_utf8", "exfat", "ntfs3",
           # gcm(aes) and ccm(aes), which cifs asks the crypto API for
           "ghash_generic", "seqiv", "cifs"]
GUEST_IP, HOST_IP = "10.0.2.15", "10.0.2.2"
BOOT_LIMIT_SECONDS = 600


def kernel():
    kernels = sorted(path for path in glob.glob("/boot/vmlinuz-6.12.*-amd64")
                     if re.fullmatch(r"/boot/vmlinuz-6\.12\.[0-9.]+\+deb12-amd64",
                                     path))
    if not kernels:
        raise RuntimeError("no linux-image-6.12.*-amd64-unsigned installed")
    image = kernels[-1]
    return image, image[len("/boot/vmlinuz-"):]


def module_files(version):
    """The modules and all they need, soft dependencies too, in the order
    they load (modprobe --show-depends)."""
    files = []
    wanted = list(MODULES)
    # modprobe leaves the soft dependencies out: cifs needs its ciphers
    # (cmac, ccm, gcm...) to sign and encrypt.
    for module in MODULES:
        for word in d.run("modinfo", "-k", version, "-F", "softdep",
                          module).stdout.split():
            if not word.endswith(":") and word not in wanted:
                wanted.insert(wanted.index(module), word)
    for module in wanted:
        # A soft dependency may be built in, or a name no module has.
        listing = d.run("modprobe", "-S", version, "--show-depends",
                        module, check=False).stdout
        for line in listing.splitlines():
            words = line.split()
            if words and words[0] == "insmod" and words[1] not in files:
                files.append(words[1])
    return files


def add_program(root, program):
    """`program` and the shared libraries it loads, at the same paths."""
    paths = [program]
    for line in d.run("ldd", program).stdout.splitlines():
        for word in line.split():
            if word.startswith("/"):
                paths.append(word)
    for path in paths:
        target = root + os.path.realpath(path) if path != program else \
            os.path.join(root, "kcommand")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.realpath(path), target)
        if path != program and os.path.realpath(path) != path:
            link = root + path
            os.makedirs(os.path.dirname(link), exist_ok=True)
            if not os.path.lexists(link):
                os.symlink(os.path.realpath(path), link)


GUEST_INIT = """#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for module in $(cat /modules); do insmod /lib/modules/$module; done
ip link set lo up
ip addr add {guest}/24 dev eth0
ip link set eth0 up
exec 3>/dev/ttyS1
listings() {{
  for filter in DIR/A:H DIR/A:S DIR/A:R DIR/A; do
    echo "=== $1 $filter" >&3
    /kcommand /C "$filter $2" >&3 2>&1
    echo "=== end" >&3
  done
}}
mkdir -p /mnt/vfat /mnt/exfat /mnt/ntfs3 /mnt/cifs
mount -t vfat /dev/vda /mnt/vfat && listings vfat /mnt/vfat/t
mount -t exfat /dev/vdb /mnt/exfat && listings exfat /mnt/exfat/t
mount -t ntfs3 -o ro /dev/vdc /mnt/ntfs3 && listings ntfs3 /mnt/ntfs3/t
listings mount-points /mnt
umount /mnt/ntfs3
mount -t ntfs3 -o ro,nohidden /dev/vdc /mnt/ntfs3 && \\
  listings ntfs3-nohidden /mnt/ntfs3/t
mount -t cifs //{host}/share /mnt/cifs \\
  -o ip={host},port={port},guest,vers=3.1.1,noserverino && \\
  listings cifs /mnt/cifs/t
echo "=== done" >&3
sync
poweroff -f
"""


def make_initramfs(work, kcommand, version, port):
    root = os.path.join(work, "root")
    for folder in ("bin", "proc", "sys", "dev", "mnt", "lib/modules"):
        os.makedirs(os.path.join(root, folder))
    shutil.copy2("/bin/busybox", os.path.join(root, "bin/busybox"))
    add_program(root, kcommand)
    names = []
    for path in module_files(version):
        name = os.path.basename(path)
        target = os.path.join(root, "lib/modules", name)
        if name.endswith(".xz"):
            name = name[:-3]
            with open(target[:-3], "wb") as out:
                subprocess.run(["xz", "-dc", path], stdout=out, check=True)
        else:
            shutil.copy2(path, target)
        names.append(name)
    with open(os.path.join(root, "modules"), "w") as file:
        file.write("\n".join(names) + "\n")
    init = os.path.join(root, "init")
    with open(init, "w") as file:
        file.write(GUEST_INIT.format(guest=GUEST_IP, host=HOST_IP, port=port))
    os.chmod(init, 0o755)
    image = os.path.join(work, "initramfs.cpio.gz")
    files = d.run("find", ".", cwd=root).stdout
    with open(image, "wb") as out:
        cpio = subprocess.Popen(["cpio", "-o", "-H", "newc", "--quiet"],
                                cwd=root, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE)
        gzip = subprocess.Popen(["gzip", "-1"], stdin=cpio.stdout, stdout=out)
        cpio.stdout.close()
        cpio.communicate(files.encode())
        gzip.wait()
    return image


def make_vfat(image):
    d.run("mkfs.vfat", "-C", image, "8192")
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    target = f"-i{image}"
    d.run("mmd", target, "::/t", env=env)
    for name, attributes in d.FIXTURE:
        path = f"::/t/{name}"
        if attributes & d.DIRECTORY:
            d.run("mmd", target, path, env=env)
        else:
            source = image + ".content"
            with open(source, "wb") as file:
                file.write(d.HIDDEN_LIST if name == ".hidden" else b"")
            d.run("mcopy", target, source, path, env=env)
        letters = []
        for bit, letter in ((d.READ_ONLY, "r"), (d.HIDDEN, "h"),
                            (d.SYSTEM, "s"), (d.ARCHIVE, "a")):
            letters.append(("+" if attributes & bit else "-") + letter)
        d.run("mattrib", target, *letters, path, env=env)


def make_exfat(cleanup, work, image):
    with open(image, "wb") as file:
        file.truncate(16 << 20)
    d.run("mkfs.exfat", image)
    mounted_at = os.path.join(work, "exfat")
    os.makedirs(mounted_at)
    if not os.path.exists("/dev/fuse"):
        d.skip("this machine has no /dev/fuse for exfat-fuse")
    # exfat-fuse mounts block devices only.
    device = d.run("losetup", "--find", "--show", image).stdout.strip()
    cleanup.add(lambda: d.run("losetup", "-d", device, check=False))
    d.run("mount.exfat-fuse", device, mounted_at)
    try:
        folder = os.path.join(mounted_at, "t")
        os.mkdir(folder)
        for name, attributes in d.FIXTURE:
            path = os.path.join(folder, name)
            if attributes & d.DIRECTORY:
                os.mkdir(path)
            else:
                with open(path, "wb") as file:
                    file.write(d.HIDDEN_LIST if name == ".hidden" else b"")
    finally:
        d.unmount(mounted_at)
        d.run("losetup", "-d", device, check=False)
    set_exfat_attributes(image, dict(d.FIXTURE))


def set_exfat_attributes(image, wanted):
    """Writes the attributes into each named file's directory entry set
    (a file entry 85h, a stream entry C0h, name entries C1h) and mends the
    set's checksum."""
    with open(image, "r+b") as file:
        data = bytearray(file.read())
    found = set()
    for at in range(0, len(data) - 96, 32):
        if data[at] != 0x85 or data[at + 32] != 0xC0:
            continue
        secondaries = data[at + 1]
        length = data[at + 32 + 3]
        name = b"".join(data[at + 64 + 32 * i + 2:at + 96 + 32 * i]
                        for i in range(secondaries - 1))
        name = name.decode("utf-16-le")[:length]
        if name not in wanted:
            continue
        old = struct.unpack_from("<H", data, at + 4)[0]
        new = (old & d.DIRECTORY) | (wanted[name] & ~d.DIRECTORY)
        struct.pack_into("<H", data, at + 4, new)
        checksum = 0
        for i in range(32 * (secondaries + 1)):
            if i in (2, 3):
                continue
            checksum = ((checksum >> 1) | ((checksum & 1) << 15)) + \
                data[at + i]
            checksum &= 0xFFFF
        struct.pack_into("<H", data, at + 2, checksum)
        found.add(name)
    if found != set(wanted):
        raise RuntimeError(f"exFAT entries not found: {set(wanted) - found}")
    with open(image, "wb") as file:
        file.write(data)


def boot(cleanup, work, kernel_image, initramfs, disks):
    console = os.path.join(work, "console.log")
    results = os.path.join(work, "results.txt")
    command = ["qemu-system-x86_64", "-accel", "tcg", "-m", "512",
               "-nodefaults", "-display", "none", "-no-reboot",
               "-kernel", kernel_image, "-initrd", initramfs,
               "-append", "console=ttyS0 panic=-1 quiet",
               "-serial", f"file:{console}", "-serial", f"file:{results}",
               "-netdev", "user,id=net", "-device",
               "virtio-net-pci,netdev=net"]
    for disk in disks:
        command += ["-drive", f"file={disk},format=raw,if=virtio"]
    started = time.monotonic()
    guest = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             start_new_session=True)

    def stop():
        if guest.poll() is None:
            os.killpg(guest.pid, signal.SIGKILL)
            guest.wait()

    cleanup.add(stop)
    try:
        said, _ = guest.communicate(timeout=BOOT_LIMIT_SECONDS)
    except subprocess.TimeoutExpired:
        stop()
        raise RuntimeError("the guest did not power off in time:\n" +
                           open(console, errors="replace").read()[-4000:])
    print(f"the guest ran for {time.monotonic() - started:.1f} s")
    if guest.returncode != 0:
        raise RuntimeError(f"qemu failed: {said.decode(errors='replace')}")
    return open(results, errors="replace").read(), console


def listings_of(results):
    """{(case, filter): output} from the guest's results."""
    found = {}
    current = None
    for line in results.splitlines():
        if line.startswith("=== end"):
            current = None
        elif line.startswith("=== ") and line != "=== done":
            case, command = line[4:].split(" ", 1)
            current = (case, command)
            found[current] = ""
        elif current is not None:
            found[current] += line + "\n"
    return found


LEFT_OUT_BY_NOHIDDEN = {name for name, attributes in d.FIXTURE
                        if attributes & d.HIDDEN}


def main(kcommand):
    d.require_root()
    if not shutil.which("qemu-system-x86_64"):
        d.skip("qemu-system-x86_64 is not installed")
    kernel_image, version = kernel()
    with d.Cleanup() as cleanup:
        work = d.temporary_folder(cleanup, "kestrova-vm-")
        share = os.path.join(work, "share")
        source = os.path.join(work, "source")
        os.makedirs(share)
        os.makedirs(source)
        port = d.start_smbd(cleanup, share)
        d.fill_share(port, source, "t")
        vfat = os.path.join(work, "vfat.img")
        exfat = os.path.join(work, "exfat.img")
        ntfs = os.path.join(work, "ntfs.img")
        make_vfat(vfat)
        make_exfat(cleanup, work, exfat)
        ntfs_at = os.path.join(work, "ntfs")
        d.make_ntfs_image(cleanup, ntfs, ntfs_at)
        d.unmount(ntfs_at)
        initramfs = make_initramfs(work, kcommand, version, port)
        results, console = boot(cleanup, work, kernel_image, initramfs,
                                [vfat, exfat, ntfs])
        found = listings_of(results)
        checks = d.Checks()
        cases = [("vfat", set(), False), ("exfat", set(), False),
                 ("ntfs3", set(), False),
                 ("ntfs3-nohidden", LEFT_OUT_BY_NOHIDDEN, True),
                 ("cifs", set(), False)]
        for case, left_out, notice in cases:
            for command, _ in d.FILTERS:
                output = found.get((case, command))
                if output is None:
                    checks.failures.append(f"{case}: {command} did not run")
                    continue
                checks.listing(case, command, output,
                               d.expected_names(command, left_out),
                               notice and command in ("DIR/A:H", "DIR/A"))
        # /mnt of the guest holds the mount points; the NTFS volume's root
        # is hidden and system, as mkntfs makes it.
        mount_points = {"DIR/A:H": {"ntfs3"}, "DIR/A:S": {"ntfs3"},
                        "DIR/A:R": set(),
                        "DIR/A": {".", "..", "vfat", "exfat", "ntfs3",
                                  "cifs"}}
        for command, expected in mount_points.items():
            checks.listing("mount points", command,
                           found.get(("mount-points", command), ""), expected)
        if checks.failures:
            print(open(console, errors="replace").read()[-3000:],
                  file=sys.stderr)
        checks.finish("vfat, exFAT, ntfs3, CIFS under the 6.12 kernel")


if __name__ == "__main__":
    main(sys.argv[1])
