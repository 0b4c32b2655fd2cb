"""Samba's own stored attributes: a real smbd on 127.0.0.1 writes
user.DOSATTRIB as smbclient's setmode asks, and kcommand lists the shared
folder on this machine with the four filters."""

import os
import sys

import driverlib as d


def main(kcommand):
    d.require_root()
    with d.Cleanup() as cleanup:
        share = d.temporary_folder(cleanup, "kestrova-share-")
        source = d.temporary_folder(cleanup, "kestrova-source-")
        try:
            os.setxattr(share, "user.kestrova-probe", b"1")
        except OSError:
            d.skip(f"{share} has no user extended attributes for Samba")
        port = d.start_smbd(cleanup, share)
        d.fill_share(port, source, "t")
        checks = d.Checks()
        for command, _ in d.FILTERS:
            output = d.kcommand(kcommand, command, os.path.join(share, "t"))
            checks.listing("Samba", command, output,
                           d.expected_names(command))
        checks.finish("Samba's user.DOSATTRIB")


if __name__ == "__main__":
    main(sys.argv[1])
