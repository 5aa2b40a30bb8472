#!/usr/bin/env python3
"""isamtool export against the importers and against the records.

Run by ctest with the paths of isamtool, cfgdump, rostload and postload
and the source folder. Each list (the sample lists and lists with every
field at its limits) is loaded by its importer; then

  * isamtool check finds the database sound;
  * the lst export, loaded into an empty database and exported again,
    gives the same bytes, and the two databases hold the same records
    byte for byte but for the stored date and time;
  * the csv, json and sqlite exports, read back with Python's own csv,
    json and sqlite3 modules, give every field of every live record as
    this script decodes it from the data file itself.
"""
import csv
import json
import os
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import unittest

ISAMTOOL, CFGDUMP, ROSTLOAD, POSTLOAD, SOURCE = sys.argv[1:6]

# (tag, kind, offset, width): kind t text, f flag, n! hidden flag, h int16,
# i int32, w word.
CALLER = {
    "size": 312, "stamp": (295, 12), "base": "USRSFIL", "list": "CALLERS.LST",
    "fields": [
        ("NAME", "t", 35, 25), ("BUSINESS", "t", 4, 30), ("ADDRESS", "t", 61, 25),
        ("CITY", "t", 99, 25), ("STATE", "t", 125, 18), ("ZIP", "t", 87, 10),
        ("COUNTRY", "t", 144, 18), ("SHOWADDRESS", "!", 98, 1), ("HOMEPHONE", "t", 163, 25),
        ("SHOWHOMEPHONE", "!", 189, 1), ("WORKPHONE", "t", 190, 25),
        ("SHOWWORKPHONE", "!", 216, 1), ("DATAPHONE", "t", 217, 25),
        ("SHOWDATAPHONE", "!", 243, 1), ("PASSWORD", "t", 244, 12), ("SECURITY", "h", 257, 2),
        ("ALLOWEDMINS", "h", 261, 2), ("USEDMINS", "h", 263, 2), ("UPLOADS", "h", 265, 2),
        ("DOWNLOADS", "h", 267, 2), ("LOGONS", "h", 269, 2), ("BADLOGONS", "h", 279, 2),
        ("LASTMSGREAD", "i", 271, 4), ("USERFLAG", "i", 275, 4), ("ANSI", "f", 259, 1),
        ("EXPERT", "f", 260, 1), ("PROTOCOL", "h", 281, 2), ("DATEYEAR", "w", 283, 2),
        ("DATEMONTH", "w", 285, 2), ("DATEDAY", "w", 287, 2), ("DATEHOUR", "w", 289, 2),
        ("DATEMIN", "w", 291, 2), ("DATESEC", "w", 293, 2), ("KEY", "i", 308, 4),
    ],
}
MESSAGE = {
    "size": 2170, "stamp": (131, 12), "base": "MAILFIL", "list": "MESSAGES.LST",
    "fields": [
        ("MSGNBR", "i", 4, 4), ("TO-NAME", "t", 8, 25), ("FROM-NAME", "t", 34, 25),
        ("SUBJECT", "t", 60, 25), ("PRIVATE", "f", 96, 1), ("RECEIVED", "t", 98, 20),
        ("THREAD", "i", 86, 4), ("CHILD", "i", 90, 4), ("CONFERLVL", "h", 94, 2),
        ("DELETED", "f", 97, 1), ("DATEYEAR", "w", 119, 2), ("DATEMONTH", "w", 121, 2),
        ("DATEDAY", "w", 123, 2), ("DATEHOUR", "w", 125, 2), ("DATEMIN", "w", 127, 2),
        ("DATESEC", "w", 129, 2), ("TEXT", "x", 143, 0),
    ],
}
FORMATS = {"h": "<h", "i": "<i", "w": "<H"}


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def text_at(record, offset, width):
    length = min(record[offset], width)
    return record[offset + 1:offset + 1 + length].decode("cp437")


def decode(record, kind):
    """The fields of a record as {tag: value}, straight from its bytes."""
    values = {}
    for tag, k, offset, width in kind["fields"]:
        if k == "t":
            values[tag] = text_at(record, offset, width)
        elif k == "f":
            values[tag] = record[offset] != 0
        elif k == "!":
            values[tag] = record[offset] == 0
        elif k == "x":
            lines = max(0, min(25, struct.unpack_from("<h", record, offset)[0]))
            values[tag] = "\n".join(text_at(record, 145 + 81 * i, 80) for i in range(lines))
        else:
            values[tag] = struct.unpack_from(FORMATS[k], record, offset)[0]
    return values


def live_records(folder, kind):
    data = read_bytes(os.path.join(folder, kind["base"] + ".DAT"))
    size = kind["size"]
    allocated = struct.unpack_from("<i", data, 8)[0]
    records = []
    for n in range(1, allocated + 1):
        record = data[n * size:(n + 1) * size]
        if struct.unpack_from("<i", record, 0)[0] == 0:
            records.append((n, record))
    return records


def without_stamp(record, kind):
    at, length = kind["stamp"]
    return record[:at] + bytes(length) + record[at + length:]


def run(program, args, folder):
    return subprocess.run([program] + args, cwd=folder, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          start_new_session=True, timeout=300)


def load(folder, kind, list_bytes):
    with open(os.path.join(folder, kind["list"]), "wb") as f:
        f.write(list_bytes)
    importer = [ROSTLOAD, ["log"]] if kind is CALLER else [POSTLOAD, []]
    result = run(importer[0], importer[1], folder)
    assert result.returncode == 0, result.stdout.decode("cp437")


def crlf(lines):
    return b"".join(line + b"\r\n" for line in lines)


def caller_block(values):
    tags = [f[0] for f in CALLER["fields"]]
    lines = [b"BEGIN-CALLER-1"]
    for tag in tags:
        if tag in values:
            lines.append(b"   " + tag.encode().ljust(22) + b"[" + values[tag] + b"]")
    return lines + [b"END-CALLER", b""]


CALLER_LIMITS = crlf(
    caller_block({
        "NAME": b"ABCDEFGHIJKLMNOPQRSTUVW Z", "BUSINESS": b"B" * 29 + b"\x8e",
        "ADDRESS": b"A" * 25, "CITY": b"\x8e\x99\x9a" + b"C" * 22, "STATE": b"S" * 18,
        "ZIP": b"9" * 10, "COUNTRY": b"\xe1" * 18, "SHOWADDRESS": b"Y", "HOMEPHONE": b"1" * 25,
        "SHOWHOMEPHONE": b"Y", "WORKPHONE": b"2" * 25, "SHOWWORKPHONE": b"Y",
        "DATAPHONE": b"3" * 25, "SHOWDATAPHONE": b"Y", "PASSWORD": b"P" * 12,
        "SECURITY": b"32767", "ALLOWEDMINS": b"32767", "USEDMINS": b"32767",
        "UPLOADS": b"32767", "DOWNLOADS": b"32767", "LOGONS": b"32767", "BADLOGONS": b"32767",
        "LASTMSGREAD": b"2147483647", "USERFLAG": b"-$80000000", "ANSI": b"Y", "EXPERT": b"Y",
        "PROTOCOL": b"32767", "DATEYEAR": b"65535", "DATEMONTH": b"99", "DATEDAY": b"99",
        "DATEHOUR": b"99", "DATEMIN": b"99", "DATESEC": b"99", "KEY": b"2147483647"})
    + caller_block({
        "NAME": b"Q", "BUSINESS": b" " * 30, "PASSWORD": b"X", "SECURITY": b"-9999",
        "ALLOWEDMINS": b"-9999", "USEDMINS": b"-9999", "UPLOADS": b"-9999",
        "DOWNLOADS": b"-9999", "LOGONS": b"-9999", "BADLOGONS": b"-9999",
        "LASTMSGREAD": b"-999999999", "USERFLAG": b"-2147483647", "PROTOCOL": b"-9999",
        "KEY": b"-$80000000", "SHOWADDRESS": b"N", "ANSI": b"N"})
    + caller_block({"NAME": b"JOHN \"QUOTE, COMMA\" SMITH", "HOMEPHONE": b"555-0100"}))


def message_block(number, tags, body):
    lines = [b"BEGIN-MESSAGE-" + number]
    lines += [b"   " + t.ljust(22) + b"[" + v + b"]" for t, v in tags]
    if body is not None:
        lines += [b"BEGIN-TEXT"] + body + [b"END-TEXT"]
    return lines + [b"END-MESSAGE", b""]


LONG_BODY = [b"      " + (b"line %02d " % i) + b"x" * 71 for i in range(20)] + [
    b"XXXXXXEND-TEXT", b"      Lower case, \x81ber gro\xe1, \"quoted\", [brackets]",
    b"    ", b"      END-MESSAGE", b"      " + b"\xdb" * 80]
MESSAGE_LIMITS = crlf(
    message_block(b"1", [
        (b"MSGNBR", b"2147483647"), (b"TO-NAME", b"T" * 25),
        (b"FROM-NAME", b"F" * 24 + b" " + b"TAIL!"), (b"SUBJECT", b"S" * 24 + b" XYZ"),
        (b"PRIVATE", b"Y"), (b"RECEIVED", b"R" * 19 + b" MORE"), (b"THREAD", b"-$80000000"),
        (b"CHILD", b"2147483647"), (b"CONFERLVL", b"-32768"), (b"DELETED", b"Y"),
        (b"DATEYEAR", b"65535"), (b"DATEMONTH", b"99"), (b"DATEDAY", b"99"),
        (b"DATEHOUR", b"99"), (b"DATEMIN", b"99"), (b"DATESEC", b"99")], LONG_BODY)
    + message_block(b"2", [(b"MSGNBR", b"1"), (b"TO-NAME", b"     ")], [b""])
    + message_block(b"3", [(b"MSGNBR", b"2"), (b"CONFERLVL", b"32767"),
                           (b"THREAD", b"-999999999"), (b"DATESTR", b"12-31-1993 23:59:59"),
                           (b"SUBJECT", b"\x8e\x99\x9a, \"QUOTED\"")], None))


def sample(name):
    return read_bytes(os.path.join(SOURCE, "examples", name))


class ExportTest(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="isamtool_export.")

    def tearDown(self):
        shutil.rmtree(self.top, ignore_errors=True)

    def folder(self, name):
        path = os.path.join(self.top, name)
        os.mkdir(path)
        return path

    def export(self, folder, kind, fmt, output):
        word = "callers" if kind is CALLER else "messages"
        result = run(ISAMTOOL, ["export", word, "--format", fmt, "--output", output], folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, b"")

    def loaded(self, kind, list_bytes):
        first = self.folder("first")
        load(first, kind, list_bytes)
        check = run(ISAMTOOL, ["check"], first)
        self.assertEqual(check.returncode, 0, check.stdout)
        self.assertIn(b"sound", check.stdout)
        return first

    def round_trip(self, kind, list_bytes):
        first = self.loaded(kind, list_bytes)
        self.export(first, kind, "lst", os.path.join(first, "EXPORT.LST"))
        second = self.folder("second")
        exported = read_bytes(os.path.join(first, "EXPORT.LST"))
        load(second, kind, exported)
        self.export(second, kind, "lst", os.path.join(second, "EXPORT.LST"))
        self.assertEqual(read_bytes(os.path.join(second, "EXPORT.LST")), exported)
        before, after = live_records(first, kind), live_records(second, kind)
        self.assertGreater(len(before), 0)
        self.assertEqual([n for n, _ in before], [n for n, _ in after])
        for (n, a), (_, b) in zip(before, after):
            self.assertEqual(without_stamp(a, kind), without_stamp(b, kind), "record %d" % n)
        return first

    def formats(self, kind, folder):
        expected = [(n, decode(r, kind)) for n, r in live_records(folder, kind)]
        tags = [f[0] for f in kind["fields"]]
        self.check_csv(kind, folder, tags, expected)
        self.check_json(kind, folder, tags, expected)
        self.check_sqlite(kind, folder, tags, expected)

    def check_csv(self, kind, folder, tags, expected):
        path = os.path.join(folder, "export.csv")
        self.export(folder, kind, "csv", path)
        raw = read_bytes(path)
        self.assertTrue(raw.endswith(b"\r\n"))
        with open(path, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[0], tags)
        self.assertEqual(len(rows) - 1, len(expected))
        for row, (n, values) in zip(rows[1:], expected):
            for tag, cell in zip(tags, row):
                want = values[tag]
                if isinstance(want, bool):
                    want = "Y" if want else "N"
                self.assertEqual(cell, str(want), "record %d %s" % (n, tag))

    def check_json(self, kind, folder, tags, expected):
        path = os.path.join(folder, "export.jsonl")
        self.export(folder, kind, "json", path)
        with open(path, encoding="utf-8") as f:
            objects = [json.loads(line) for line in f]
        self.assertEqual(len(objects), len(expected))
        for obj, (n, values) in zip(objects, expected):
            self.assertEqual(list(obj), [t.lower().replace("-", "_") for t in tags])
            for tag in tags:
                got = obj[tag.lower().replace("-", "_")]
                self.assertEqual(type(got), type(values[tag]), "record %d %s" % (n, tag))
                self.assertEqual(got, values[tag], "record %d %s" % (n, tag))

    def check_sqlite(self, kind, folder, tags, expected):
        path = os.path.join(folder, "export.db")
        self.export(folder, kind, "sqlite", path)
        table = "callers" if kind is CALLER else "messages"
        db = sqlite3.connect(path)
        cursor = db.execute("SELECT * FROM %s ORDER BY record" % table)
        columns = [d[0] for d in cursor.description]
        self.assertEqual(columns, ["record"] + [t.lower().replace("-", "_") for t in tags])
        rows = cursor.fetchall()
        self.assertEqual(len(rows), len(expected))
        for row, (n, values) in zip(rows, expected):
            self.assertEqual(row[0], n)
            for tag, got in zip(tags, row[1:]):
                want = values[tag]
                if isinstance(want, bool):
                    want = int(want)
                self.assertEqual(type(got), type(want), "record %d %s" % (n, tag))
                self.assertEqual(got, want, "record %d %s" % (n, tag))
        types = {r[1]: r[2] for r in db.execute("PRAGMA table_info(%s)" % table)}
        self.assertEqual(types["record"], "INTEGER")
        db.close()

    def test_sample_callers(self):
        source = self.folder("cfgdump")
        shutil.copy(os.path.join(SOURCE, "examples", "corventa", "CORVENTA.CNF"), source)
        self.assertEqual(run(CFGDUMP, [], source).returncode, 0)
        callers = read_bytes(os.path.join(source, "CALLERS.LST"))
        self.formats(CALLER, self.round_trip(CALLER, callers))

    def test_sample_messages(self):
        messages = sample(os.path.join("messages", "MESSAGES.LST"))
        self.formats(MESSAGE, self.round_trip(MESSAGE, messages))

    def test_callers_at_their_limits(self):
        folder = self.round_trip(CALLER, CALLER_LIMITS)
        self.formats(CALLER, folder)
        values = [decode(r, CALLER) for _, r in live_records(folder, CALLER)]
        self.assertEqual(values[0]["USERFLAG"], -2**31)
        self.assertEqual(values[0]["CITY"][:3], "ÄÖÜ")
        self.assertEqual(values[1]["KEY"], -2**31)

    def test_callers_past_the_rows_stored_at_once(self):
        # 128 rows go into the sqlite file at once: two batches and a rest,
        # each caller different, every field read back.
        blocks = b"".join(crlf(caller_block({
            "NAME": b"CALLER %03d \x8e" % i, "CITY": b"CITY %d" % (i * 7),
            "SECURITY": b"%d" % (i - 60), "LOGONS": b"%d" % i,
            "ANSI": b"Y" if i % 2 else b"N"})) for i in range(259))
        folder = self.loaded(CALLER, blocks)
        self.formats(CALLER, folder)
        self.assertEqual(len(live_records(folder, CALLER)), 259)

    def test_messages_at_their_limits(self):
        folder = self.round_trip(MESSAGE, MESSAGE_LIMITS)
        self.formats(MESSAGE, folder)
        values = [decode(r, MESSAGE) for _, r in live_records(folder, MESSAGE)]
        self.assertEqual(values[0]["FROM-NAME"], "F" * 24 + " ")
        self.assertEqual(values[0]["RECEIVED"], "R" * 19 + " ")
        self.assertEqual(values[0]["THREAD"], -2**31)
        self.assertEqual(len(values[0]["TEXT"].split("\n")), 25)
        self.assertIn("\nEND-TEXT\n", values[0]["TEXT"])
        self.assertEqual(values[1]["TEXT"], "")
        self.assertEqual(struct.unpack_from("<h", live_records(folder, MESSAGE)[1][1], 143)[0], 1)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[6:], verbosity=2)
