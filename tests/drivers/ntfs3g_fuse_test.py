"""NTFS through ntfs-3g (FUSE): a volume made by mkntfs, the attributes set
through the driver, listed by kcommand with the four filters; and the
volume's mount point, listed in the folder that holds it, examined with the
NTFS volume's own attributes."""

import os
import sys

import driverlib as d


def main(kcommand):
    d.require_root()
    with d.Cleanup() as cleanup:
        work = d.temporary_folder(cleanup, "kestrova-ntfs3g-")
        holder = os.path.join(work, "holder")
        mounted_at = os.path.join(holder, "volume")
        os.makedirs(os.path.join(holder, "beside"))
        d.make_ntfs_image(cleanup, os.path.join(work, "ntfs.img"), mounted_at)
        checks = d.Checks()
        for command, _ in d.FILTERS:
            output = d.kcommand(kcommand, command,
                                os.path.join(mounted_at, "t"))
            checks.listing("ntfs-3g", command, output,
                           d.expected_names(command))
        # The root of the volume is hidden and system; "beside" is a plain
        # folder of the file system that holds both.
        holder_expected = {
            "DIR/A:H": {"volume"},
            "DIR/A:S": {"volume"},
            "DIR/A:R": set(),
            "DIR/A": {".", "..", "volume", "beside"},
        }
        for command, expected in holder_expected.items():
            output = d.kcommand(kcommand, command, holder)
            checks.listing("a mount point of ntfs-3g", command, output,
                           expected)
        checks.finish("ntfs-3g")


if __name__ == "__main__":
    main(sys.argv[1])
