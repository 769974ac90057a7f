#!/usr/bin/env python3
"""Checks that programs are hardened, from their ELF headers: position-independent (an ELF of
type DYN with an interpreter, or marked PIE), a read-only relocation table (a GNU_RELRO
segment), bound at start-up (BIND_NOW in FLAGS or NOW in FLAGS_1) and a stack that is not
executable (a GNU_STACK segment without the execute flag).

    check_elf.py [--release-dir DIR] PROGRAM...

Each PROGRAM given is checked, and with --release-dir also the program of the same name under
DIR (the release build), found by the PROGRAM's path below its own build folder (--build-dir).
A release program that is not there is named as not checked. Exit status 1 when a program
read fails a check or none was read.
"""
import argparse
import os
import struct
import sys

PT_DYNAMIC, PT_INTERP = 2, 3
PT_GNU_STACK, PT_GNU_RELRO = 0x6474E551, 0x6474E552
PF_X = 1
DT_NULL, DT_FLAGS, DT_FLAGS_1 = 0, 30, 0x6FFFFFFB
DF_BIND_NOW, DF_1_NOW, DF_1_PIE = 0x8, 0x1, 0x08000000
ET_DYN = 3


def faults(path):
    """The checks the ELF file at path fails (an empty list when none)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF":
        return ["not an ELF file"]
    if data[4] != 2 or data[5] != 1:
        return ["not a 64-bit little-endian ELF file"]
    e_type, = struct.unpack_from("<H", data, 16)
    e_phoff, = struct.unpack_from("<Q", data, 32)
    e_phentsize, e_phnum = struct.unpack_from("<HH", data, 54)
    segments = []
    for i in range(e_phnum):
        at = e_phoff + i * e_phentsize
        p_type, p_flags, p_offset = struct.unpack_from("<IIQ", data, at)
        p_filesz, = struct.unpack_from("<Q", data, at + 32)
        segments.append((p_type, p_flags, p_offset, p_filesz))
    flags = flags1 = 0
    for p_type, _, offset, size in segments:
        if p_type != PT_DYNAMIC:
            continue
        for at in range(offset, offset + size, 16):
            tag, value = struct.unpack_from("<qQ", data, at)
            if tag == DT_NULL:
                break
            if tag == DT_FLAGS:
                flags = value
            elif tag == DT_FLAGS_1:
                flags1 = value
    kinds = {s[0] for s in segments}
    found = []
    if e_type != ET_DYN or (PT_INTERP not in kinds and not flags1 & DF_1_PIE):
        found.append("not position-independent (no PIE)")
    if PT_GNU_RELRO not in kinds:
        found.append("no RELRO segment")
    if not (flags & DF_BIND_NOW or flags1 & DF_1_NOW):
        found.append("no BIND_NOW (RELRO only partial)")
    stacks = [s for s in segments if s[0] == PT_GNU_STACK]
    if not stacks or stacks[0][1] & PF_X:
        found.append("executable stack")
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--release-dir")
    parser.add_argument("--build-dir")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    paths = list(args.programs)
    missing = []
    if args.release_dir and args.build_dir:
        for p in args.programs:
            release = os.path.join(args.release_dir, os.path.relpath(p, args.build_dir))
            (paths if os.path.exists(release) else missing).append(release)
    read = failed = 0
    for p in paths:
        if not os.path.exists(p):
            missing.append(p)
            continue
        read += 1
        found = faults(p)
        if found:
            failed += 1
            print("%s: %s" % (p, ", ".join(found)))
    for p in missing:
        print("%s: not built, not checked" % p)
    print("%d programs read, %d not hardened, %d not there" % (read, failed, len(missing)))
    return 1 if failed or read == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
