#!/usr/bin/env python3
"""How deep KCOMMAND.COM's stack can go, counted from its code: while the
command line is parsed, with the parser's code still in the stack's far
end (toolchain/dos/com.ld), and over the whole run. Each phase must leave
INTERRUPT_ROOM bytes for the BIOS and hardware interrupts that borrow the
stack, and nothing but the parse may reach the parser's code, which the
command's stack overwrites.

A chain's depth is the sum along its calls of what each function has on
the stack at the call: its return address (calll: 4 bytes), the registers
it saved, its frame and the arguments it pushed. A jump to another
function (a tail call) has left its own frame. Any call that cannot be followed (through a register, or a
function calling itself) fails the check, since its depth is not known.

  stack_depths.py OBJDUMP NM KCOMMAND_ELF
"""
import re
import subprocess
import sys

INTERRUPT_ROOM = 256

FUNCTION = re.compile(r"^([0-9a-f]+) <(.+)>:$")
CALL = re.compile(r"\tcall[lw]?\s+(\S+)(?: <(.+)>)?")
BRANCH = re.compile(r"\t(?:call|j)\S*\s+([0-9a-f]+) <")
ADJUST = re.compile(r"\t(sub|add)\s+\$0x([0-9a-f]+),%esp")
PUSH = re.compile(r"\tpush([lw]?)\s")
POP = re.compile(r"\tpop([lw]?)\s")


def functions(objdump, elf):
    """name -> (address, {called name: bytes on the stack at the call},
    bytes on the stack at its deepest without a call, a call not followed,
    the addresses it calls or jumps to).

    The stack is followed through the code in its order: pushes, pops and
    changes of ESP by a constant. Arguments pushed before a call count at
    that call; a function's epilogue in the middle of its code does not
    lower what is counted after it below the frame of its prologue."""
    listing = subprocess.run(
        [objdump, "-d", "-mi386", "-Maddr16,data16", elf],
        check=True, capture_output=True, text=True).stdout
    found = {}
    name = None
    for line in listing.splitlines():
        start = FUNCTION.match(line)
        if start:
            name = start.group(2)
            # Its return address (calll), the prologue not yet ended.
            state = {"on_stack": 4, "frame": 4, "prologue": True}
            found[name] = [int(start.group(1), 16), {}, 4, None, state, set()]
            continue
        if name is None or "\t" not in line:
            continue
        entry = found[name]
        state = entry[4]
        size = 4
        if PUSH.search(line):
            size = 2 if PUSH.search(line).group(1) == "w" else 4
            state["on_stack"] += size
        elif POP.search(line):
            size = 2 if POP.search(line).group(1) == "w" else 4
            state["on_stack"] -= size
        elif ADJUST.search(line):
            kind, amount = ADJUST.search(line).groups()
            state["on_stack"] += int(amount, 16) * (1 if kind == "sub" else -1)
            if kind == "sub" and state["prologue"]:
                state["frame"] = state["on_stack"]
                state["prologue"] = False
        else:
            if state["prologue"]:
                state["frame"] = state["on_stack"]
            state["prologue"] = False
        if state["prologue"]:
            state["frame"] = state["on_stack"]
        state["on_stack"] = max(state["on_stack"], state["frame"])
        entry[2] = max(entry[2], state["on_stack"])
        branch = BRANCH.search(line)
        if branch:
            entry[5].add(int(branch.group(1), 16))
        called = CALL.search(line)
        if called:
            if called.group(2) is None or "+" in called.group(2):
                entry[3] = line.strip()
            else:
                callee = called.group(2)
                entry[1][callee] = max(entry[1].get(callee, 0),
                                       state["on_stack"])
    return {n: tuple(e[:4]) + (e[5],) for n, e in found.items()}


def deepest(table, name, within=None, seen=()):
    """The depth of the deepest chain from `name`; with `within`, only its
    calls to functions for which within(address) holds are followed."""
    if name in seen:
        sys.exit(f"{name} calls itself: its depth is not known")
    _, calls, alone, unknown, _ = table[name]
    if unknown:
        sys.exit(f"{name}: a call that cannot be followed: {unknown}")
    below = [at + deepest(table, c, None, seen + (name,))
             for c, at in calls.items()
             if within is None or within(table[c][0])]
    return max([alone] + below)


def main(objdump, nm, elf):
    symbols = {}
    for line in subprocess.run([nm, elf], check=True, capture_output=True,
                               text=True).stdout.splitlines():
        parts = line.split()
        if len(parts) == 3:
            symbols[parts[2]] = int(parts[0], 16)
    table = functions(objdump, elf)
    parser = (symbols["__parser_start"], symbols["__parser_end"])
    in_parser = lambda address: parser[0] <= address < parser[1]
    # The parse is DosMain's: no code of the command may reach the parser's
    # (as when two functions of the same code are made one).
    for name, (address, _, _, _, targets) in table.items():
        if name != "DosMain" and not in_parser(address) and any(
                in_parser(target) for target in targets):
            sys.exit(f"{name}, which runs after the parse, reaches the "
                     "parser's code")
    parse = deepest(table, "DosMain", in_parser)
    run = deepest(table, "DosMain")
    top = symbols["__stack_top"]
    parse_room = top - parser[1]
    headers = subprocess.run([objdump, "-h", elf], check=True,
                             capture_output=True, text=True).stdout
    after_parse = next((int(line.split()[2], 16) for line in
                        headers.splitlines()
                        if line.split()[1:2] == [".after_parse"]), 0)
    run_room = top - parser[0] - after_parse
    print(f"parse: {parse} bytes deep, {parse_room} above the parser's code")
    print(f"run: {run} bytes deep, {run_room} above the objects over it")
    failed = False
    for phase, depth, room in (("parse", parse, parse_room),
                               ("run", run, run_room)):
        if depth + INTERRUPT_ROOM > room:
            print(f"the {phase} leaves interrupts {room - depth} bytes, "
                  f"not {INTERRUPT_ROOM}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
