#!/usr/bin/env python3
"""Checks that a Windows DLL loads on an older Windows: every function it imports, from the import
table and from the delay-load table, by name or by ordinal, must be exported by that system DLL on
that Windows, as the lists of a folder such as tests/release/winapi-nt5/nt51-i386/ say (one name a
line in <dll>.txt; for comctl32, whose ordinals are fixed, also "<ordinal> <name>" lines in
comctl32.ordinals.txt). A DLL without a list fails, and so does an ordinal of any other DLL, since
ordinals differ between releases. The DLL's file is read directly, without objdump.

    scripts/check-imports.py LIST_FOLDER DLL

Exit 0 and one summary line when everything is there; exit 1 and one line for each missing
function (naming the function and the DLL) otherwise; exit 2 when the file is not a PE image.
"""
import os
import struct
import sys


class NotAnImage(Exception):
    pass


class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ" or len(data) < 0x40:
            raise NotAnImage("no MZ header")
        pe = self.u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise NotAnImage("no PE signature")
        sections = self.u16(pe + 6)
        optional_size = self.u16(pe + 20)
        optional = pe + 24
        magic = self.u16(optional)
        if magic == 0x10B:
            self.pe32_plus = False
            self.image_base = self.u32(optional + 28)
            directories = optional + 96
            count = self.u32(optional + 92)
        elif magic == 0x20B:
            self.pe32_plus = True
            self.image_base = self.u64(optional + 24)
            directories = optional + 112
            count = self.u32(optional + 108)
        else:
            raise NotAnImage("unknown optional header magic %#x" % magic)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(min(count, 16))]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            s = table + 40 * i
            virtual_size, address, raw_size, raw = struct.unpack_from("<IIII", data, s + 8)
            self.sections.append((address, max(virtual_size, raw_size), raw, raw_size))

    def u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def u64(self, offset):
        return struct.unpack_from("<Q", self.data, offset)[0]

    def offset(self, rva):
        for address, size, raw, raw_size in self.sections:
            if address <= rva < address + size and rva - address < raw_size:
                return raw + rva - address
        raise NotAnImage("address %#x lies in no section" % rva)

    def text(self, rva):
        start = self.offset(rva)
        end = self.data.index(b"\0", start)
        return self.data[start:end].decode("ascii", "replace")

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def thunks(self, rva):
        """The entries of an import name table: ("name", text) or ("ordinal", number)."""
        width, flag = (8, 1 << 63) if self.pe32_plus else (4, 1 << 31)
        entries = []
        offset = self.offset(rva)
        while True:
            value = struct.unpack_from("<Q" if self.pe32_plus else "<I", self.data, offset)[0]
            if value == 0:
                return entries
            if value & flag:
                entries.append(("ordinal", value & 0xFFFF))
            else:
                entries.append(("name", self.text((value & 0x7FFFFFFF) + 2)))  # after the hint
            offset += width

    def imports(self):
        """(kind, dll, entries) for every imported DLL: kind is "imports" or "delay-loads"."""
        result = []
        rva, size = self.directory(1)
        if rva:
            offset = self.offset(rva)
            while True:
                lookup, _, _, name, address = struct.unpack_from("<IIIII", self.data, offset)
                if name == 0 and address == 0:
                    break
                result.append(("imports", self.text(name), self.thunks(lookup or address)))
                offset += 20
        seen = set()
        rva, size = self.directory(13)
        if rva:
            offset = self.offset(rva)
            while True:
                attributes, name, _, address, lookup = struct.unpack_from("<IIIII", self.data, offset)
                if name == 0:
                    break
                # Attribute bit 0 clear: an old table whose fields are addresses, not offsets.
                base = 0 if attributes & 1 else self.image_base
                result.append(("delay-loads", self.text(name - base), self.thunks(lookup - base)))
                seen.add(offset)
                offset += 32
        # GNU ld does not enter the delay-load descriptors that dlltool makes into the directory;
        # the code that calls the delay-load helper is all that points at them. They are found
        # by their form: attributes 1, then the offsets of a DLL's name, of its handle and of its
        # two tables, the second one of names or ordinals.
        for offset in self.delay_descriptors():
            if offset not in seen:
                _, name, _, _, lookup = struct.unpack_from("<IIIII", self.data, offset)
                result.append(("delay-loads", self.text(name), self.thunks(lookup)))
        return result

    def valid_rva(self, rva):
        try:
            self.offset(rva)
            return True
        except NotAnImage:
            return False

    def delay_descriptors(self):
        found = []
        for address, size, raw, raw_size in self.sections:
            offset = raw
            while raw_size >= 32:
                offset = self.data.find(b"\1\0\0\0", offset, raw + raw_size - 32)
                if offset < 0:
                    break
                if (offset - raw) % 4 == 0 and self.is_delay_descriptor(offset):
                    found.append(offset)
                offset += 1
        return found

    def is_delay_descriptor(self, offset):
        _, name, handle, table, lookup = struct.unpack_from("<IIIII", self.data, offset)
        if not all(rva and self.valid_rva(rva) for rva in (name, handle, table, lookup)):
            return False
        try:
            dll = self.text(name)
            entries = self.thunks(lookup)
        except (NotAnImage, ValueError, struct.error):
            return False
        return bool(entries) and dll.lower().endswith(".dll") and all(c.isalnum() or c in "._-" for c in dll)


# The Windows of each list folder, for the messages.
SYSTEMS = {
    "nt51-i386": "Windows XP (NT 5.1, i386)",
    "nt52-i386": "Windows Server 2003 (NT 5.2, i386)",
    "nt52-x86_64": "Windows XP x64 and Server 2003 x64 (NT 5.2, x86-64)",
}


def read_lists(folder):
    names, ordinals = {}, {}
    for file in sorted(os.listdir(folder)):
        path = os.path.join(folder, file)
        if file.endswith(".ordinals.txt"):
            dll = file[: -len(".ordinals.txt")] + ".dll"
            with open(path) as f:
                ordinals[dll] = {int(n): name for n, name in (line.split() for line in f if line.strip())}
        elif file.endswith(".txt"):
            with open(path) as f:
                names[file[:-4] + ".dll"] = {line.strip() for line in f if line.strip()}
    return names, ordinals


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().split("\n\n")[1].strip(), file=sys.stderr)
        return 2
    folder, path = argv[1], argv[2]
    system = os.path.basename(os.path.normpath(folder))
    system = SYSTEMS.get(system, system)
    names, ordinals = read_lists(folder)
    try:
        with open(path, "rb") as f:
            tables = Image(f.read()).imports()
    except (OSError, NotAnImage, struct.error, ValueError) as error:
        print("check-imports: %s: not a readable PE image: %s" % (path, error), file=sys.stderr)
        return 2
    faults = []
    count = 0
    for kind, dll, entries in tables:
        key = dll.lower()
        if key not in names:
            faults.append("%s %s, which is not a system DLL of %s" % (kind, dll, system))
            continue
        for what, value in entries:
            count += 1
            if what == "ordinal":
                if key not in ordinals:
                    faults.append("%s ordinal %d from %s, whose ordinals are not fixed" % (kind, value, dll))
                elif value not in ordinals[key]:
                    faults.append("%s ordinal %d from %s, which %s lacks" % (kind, value, dll, system))
            elif value not in names[key]:
                faults.append("%s %s from %s, which %s lacks" % (kind, value, dll, system))
    for fault in faults:
        print("check-imports: %s: %s" % (path, fault), file=sys.stderr)
    if faults:
        return 1
    print("check-imports: %s: %d functions from %d DLLs, all in %s" % (path, count, len(tables), system))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
