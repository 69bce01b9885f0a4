#!/usr/bin/env python3
"""check_import_floor.py CXX START_FLOOR DELAY_FLOOR IMAGE

Fails when IMAGE imports at start a function that Windows START_FLOOR (a
_WIN32_WINNT value such as 0x0501) lacks: the loader would refuse the program
there before its first line; or delay-loads one that Windows DELAY_FLOOR
lacks: its first call would end the program. The answer comes from the
Windows SDK headers themselves: a source that names every imported function
is compiled with _WIN32_WINNT set to the floor, and the headers declare a
function only for the versions that have it. Where the headers declare a
function for every version, or do not declare it at all, the tables below
decide, each entry with its reason.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

HEADERS = """
#define _WIN32_WINNT {floor}
#define WINVER {floor}
#define SECURITY_WIN32
#define MINGW_HAS_SECURE_API 1
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <bcrypt.h>
#include <commctrl.h>
#include <commdlg.h>
#include <iphlpapi.h>
#include <mscat.h>
#include <objbase.h>
#include <oleacc.h>
#include <oleauto.h>
#include <psapi.h>
#include <sddl.h>
#include <security.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <usp10.h>
#include <wincrypt.h>
#include <wininet.h>
#include <winldap.h>
#include <wintrust.h>
#include <softpub.h>
#include <conio.h>
#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <locale.h>
#include <malloc.h>
#include <math.h>
#include <process.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <wchar.h>
#include <wctype.h>
"""

# Functions the headers declare for every version or under another name,
# with the version that brought them.
UNGATED = [
    # psapi.h names the kernel32 "K32" forms only as macros for the psapi
    # names, with PSAPI_VERSION 2 (Windows 7).
    ("kernel32.dll", re.compile(r"K32\w+"), 0x0601),
    # synchapi.h declares these outside its version test.
    ("kernel32.dll", re.compile(r"WaitOnAddress|WakeByAddress(Single|All)"), 0x0602),
    # The secure CRT (the "_s" functions and their "_l" locale forms) came
    # to the system's msvcrt.dll with Vista; XP's msvcrt.dll has none.
    ("msvcrt.dll", re.compile(r"_?\w+_s(_l)?"), 0x0600),
    ("msvcrt.dll", re.compile(r"_\w+_l"), 0x0600),
    # bcrypt.h declares its functions for every version; the DLL came with Vista.
    ("bcrypt.dll", re.compile(r"\w+"), 0x0600),
]
# msvcrt.dll's start-up and runtime-support entries, which no public header
# declares: all in msvcrt.dll since Windows 2000.
RUNTIME_SUPPORT = re.compile(
    r"__(getmainargs|wgetmainargs|set_app_type|setusermatherr|p__\w+|iob_func|dllonexit|C_specific_handler"
    r"|lconv_init|initenv|winitenv|mb_cur_max|pioinfo|badioinfo)|_(amsg_exit|initterm|onexit|cexit|iob|fmode"
    r"|commode|acmdln|wcmdln|errno|lock|unlock|XcptFilter|except_handler\d?|local_unwind\d?|global_unwind\d?"
    r"|setjmp3?|longjmp|CxxThrowException|purecall|assert|wassert|filbuf|flsbuf|ctype|pctype|pwctype"
    r"|mb_cur_max|isctype|EH_prolog|ftol|alldiv|allmul|allrem|aulldiv|aullrem|allshl|allshr|aullshr"
    r"|chkstk|alloca_probe|CIpow|CIsqrt|CIfmod|CIlog|CIexp|CIsin|CIcos|CIatan|CIatan2|CItan)"
    r"|\?\S+")


def imports(path):
    """(dll, function) for the import and the delay-import tables of a PE32
    image, and those delay-loaded functions whose entry is zero."""
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional = pe + 24
    header_size = struct.unpack_from("<H", data, pe + 20)[0]
    directories = optional + 96
    table = [(struct.unpack_from("<I", data, directories + 8 * i)[0]) for i in range(16)]
    spans = []
    for i in range(sections):
        at = optional + header_size + 40 * i
        size, address, raw_size, raw = struct.unpack_from("<IIII", data, at + 8)
        spans.append((address, max(size, raw_size), raw))

    def offset(rva):
        for address, size, raw in spans:
            if address <= rva < address + size:
                return rva - address + raw
        raise ValueError("RVA %#x outside the sections" % rva)

    def text(rva):
        start = offset(rva)
        return data[start:data.index(b"\0", start)].decode("ascii")

    def names(lookup, base=None):
        at, listed = offset(lookup), []
        while True:
            entry = struct.unpack_from("<I", data, at)[0]
            if entry == 0:
                return listed
            listed.append("#%d" % (entry & 0xFFFF) if entry & 0x80000000 else text(entry - (base or 0) + 2))
            at += 4

    at_start, delayed, unbound = [], [], []
    if table[1]:
        at = offset(table[1])
        while True:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", data, at)
            if name == 0:
                break
            at_start += [(text(name).lower(), f) for f in names(lookup or thunks)]
            at += 20
    # GNU ld leaves the delay-import directory empty: the descriptors of
    # dlltool's delay-load libraries are found by the DLL names they point to.
    base = struct.unpack_from("<I", data, optional + 28)[0]
    image_size = struct.unpack_from("<I", data, optional + 56)[0]
    rvas = {}
    for address, size, raw in spans:
        for match in re.finditer(rb"[A-Za-z0-9_.-]+\.dll\0", data[raw:raw + size], re.IGNORECASE):
            rvas[address + match.start()] = match.group()[:-1].decode("ascii").lower()
    for at in range(0, len(data) - 32, 4):
        attributes, name = struct.unpack_from("<II", data, at)
        if attributes > 1:
            continue
        relative = attributes == 1
        dll = rvas.get(name if relative else name - base)
        if dll is None:
            continue
        fields = struct.unpack_from("<IIIIII", data, at + 8)
        module, iat, lookup = [f if relative else f - base for f in fields[:3]]
        if not all(0 < f < image_size for f in (module, iat, lookup)):
            continue
        try:
            listed = names(lookup, None if relative else base)
            entries = struct.unpack_from("<%dI" % len(listed), data, offset(iat))
        except (ValueError, struct.error):
            continue
        delayed += [(dll, f) for f in listed]
        # Each entry starts as the address of the code that loads the DLL on
        # the first call; zero when the linker dropped that code.
        unbound += [(dll, f) for f, entry in zip(listed, entries) if entry == 0]
    return at_start, delayed, unbound


def lacking(compiler, floor, wanted):
    """What of `wanted`, (dll, function) pairs, Windows `floor` lacks."""
    problems, checked = [], []
    for dll, function in wanted:
        newer = [version for where, pattern, version in UNGATED if where == dll and pattern.fullmatch(function)]
        if function.startswith("#"):
            problems.append("%s %s: imported by ordinal, which no header names" % (dll, function))
        elif newer:
            if max(newer) > floor:
                problems.append("%s %s: from Windows %#06x" % (dll, function, max(newer)))
        elif not (dll == "msvcrt.dll" and RUNTIME_SUPPORT.fullmatch(function)):
            checked.append((dll, function))
    source = HEADERS.format(floor="%#06x" % floor) + "namespace floor_check {\n" + "".join(
        "using ::%s;\n" % function for function in sorted({f for _, f in checked})) + "}\n"
    with tempfile.TemporaryDirectory() as work:
        probe = os.path.join(work, "floor_check.cpp")
        with open(probe, "w") as f:
            f.write(source)
        run = subprocess.run([compiler, "-std=gnu++17", "-fsyntax-only", "-w", "-fmax-errors=0", probe],
                             capture_output=True, text=True)
    lines = source.splitlines()
    for match in re.finditer(r":(\d+):\d+: error: ", run.stderr):
        line = lines[int(match.group(1)) - 1]
        function = line[len("using ::"):-1] if line.startswith("using ::") else None
        if function is None:
            sys.exit("the floor check's own source does not compile:\n" + run.stderr)
        dlls = sorted({dll for dll, f in checked if f == function})
        problems.append("%s %s: not declared for Windows %#06x" % (",".join(dlls), function, floor))
    if run.returncode != 0 and not problems:
        sys.exit("the floor check's own source does not compile:\n" + run.stderr)
    return sorted(set(problems))


def main():
    compiler, image = sys.argv[1], sys.argv[4]
    start_floor, delay_floor = int(sys.argv[2], 16), int(sys.argv[3], 16)
    at_start, delayed, unbound = imports(image)
    if not at_start:
        sys.exit("%s: no import table found" % image)
    report = []
    for floor, wanted, effect in ((start_floor, at_start, "at start (the loader refuses the program there)"),
                                  (delay_floor, delayed, "delay-loaded (the first call ends the program)")):
        problems = lacking(compiler, floor, wanted)
        if problems:
            report.append("imports %s what Windows %#06x lacks:\n  %s" % (effect, floor, "\n  ".join(problems)))
    if unbound:
        report.append("delay-loads with a zero entry (a call jumps to address 0):\n  %s"
                      % "\n  ".join("%s %s" % entry for entry in sorted(set(unbound))))
    if report:
        sys.exit("%s %s" % (image, ("\n%s " % image).join(report)))


if __name__ == "__main__":
    main()
