#!/usr/bin/env python3
"""isamtool recover, import and dry-run against the importers.

Run by ctest with the paths of isamtool, cfgdump, rostload and postload
and the source folder, as the export test is. Each list it makes is
loaded by the built importer, and what the subcommands write is loaded
again into an empty folder:

  * import: a csv and a json export of hard values, imported back and
    loaded, gives the same records byte for byte but the stored stamp;
    values that the fields or the list cannot hold are named by row and
    column and their rows left out;
  * recover: a data file damaged in each of the ways below gives back
    every record the damage left, and the list loads into a database
    that checks sound;
  * dry-run: its account of a list matches what the importer then does,
    and it writes nothing.
"""
import os
import shutil
import stat
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import export_formats_test as base  # noqa: E402  (takes the same arguments)
from export_formats_test import (CALLER, MESSAGE, ISAMTOOL, ROSTLOAD, POSTLOAD, caller_block,  # noqa: E402
                                 crlf, live_records, load, message_block, read_bytes, run,
                                 without_stamp)

HIGH = bytes(range(0x80, 0x100))

# Values that the list carries exactly: every byte 80h to FFh, quotes,
# commas, formulas, tabs, control bytes, blanks, empty fields, the limits
# of the numbers and 29 February.
HARD_CALLERS = crlf(
    caller_block({
        "NAME": b"=1+1", "BUSINESS": HIGH[0:30], "ADDRESS": HIGH[30:55],
        "CITY": HIGH[55:80], "STATE": HIGH[80:98], "COUNTRY": HIGH[98:116],
        "ZIP": HIGH[116:126], "HOMEPHONE": HIGH[126:128] + b' "QUOTE", COMMA',
        "WORKPHONE": b"TAB\tHERE", "DATAPHONE": b"CTRL\x01\x07\x1b\x7f", "PASSWORD": b"07684",
        "SECURITY": b"32767", "ALLOWEDMINS": b"-9999", "LASTMSGREAD": b"2147483647",
        "USERFLAG": b"-$80000000", "KEY": b"-2147483647", "DATEYEAR": b"2024",
        "DATEMONTH": b"2", "DATEDAY": b"29", "DATEHOUR": b"65535", "ANSI": b"Y",
        "SHOWADDRESS": b"N"})
    + caller_block({
        "NAME": b"+SUM(A1)", "BUSINESS": b"-2+3", "ADDRESS": b"@CMD", "CITY": b"[BRACKET",
        "PASSWORD": b"34E54", "ZIP": b"'0123", "STATE": b" " * 18, "HOMEPHONE": b"555-0100"})
    + caller_block({"NAME": b"Q"}))

HARD_BODY = [b"      lower case, \t tab, \"quoted\", comma, =1+1", b"      " + HIGH[:80],
             b"      " + HIGH[80:], b"      ", b"         indented", b"      trailing blank ",
             b"|     END-TEXT", b"      \x01\x02\x1b control"]
HARD_MESSAGES = crlf(
    message_block(b"1", [
        (b"MSGNBR", b"2147483647"), (b"TO-NAME", b"=1+1"), (b"FROM-NAME", b'"Q", C'),
        (b"SUBJECT", b"TAB\tCTRL\x01\x1b" + HIGH[:10]), (b"RECEIVED", HIGH[100:120]),
        (b"THREAD", b"-$80000000"), (b"CHILD", b"-999999999"), (b"CONFERLVL", b"-32768"),
        (b"PRIVATE", b"Y"), (b"DATEYEAR", b"2024"), (b"DATEMONTH", b"2"), (b"DATEDAY", b"29"),
        (b"DATEHOUR", b"23"), (b"DATESEC", b"59")], HARD_BODY)
    + message_block(b"2", [(b"MSGNBR", b"1"), (b"TO-NAME", b"     "),
                           (b"SUBJECT", b"S" * 24 + b" ")], None))


def word(kind):
    return "callers" if kind is CALLER else "messages"


def names_of(kind, folder):
    """Key 1 of every live record: the name of a caller, the number of a message."""
    at, width = (35, 25) if kind is CALLER else (4, 0)
    out = []
    for _, r in live_records(folder, kind):
        out.append(r[at + 1:at + 1 + r[at]] if width else struct.unpack_from("<i", r, at)[0])
    return out


class Salvage(base.unittest.TestCase):
    setUp, tearDown = base.ExportTest.setUp, base.ExportTest.tearDown
    folder, export, loaded = base.ExportTest.folder, base.ExportTest.export, base.ExportTest.loaded

    def isamtool(self, args, folder, code=0):
        result = run(ISAMTOOL, args, folder)
        self.assertEqual(result.returncode, code, result.stdout + result.stderr)
        return result

    def load_into_new(self, kind, list_path):
        """The list loaded into an empty folder, which then checks sound."""
        folder = self.folder("loaded%d" % len(os.listdir(self.top)))
        load(folder, kind, read_bytes(list_path))
        check = self.isamtool(["check"], folder)
        self.assertIn(b"sound", check.stdout)
        return folder

    def assert_same_records(self, kind, a, b):
        ra, rb = live_records(a, kind), live_records(b, kind)
        self.assertEqual(len(ra), len(rb))
        for (n, x), (_, y) in zip(ra, rb):
            self.assertEqual(without_stamp(x, kind), without_stamp(y, kind), "record %d" % n)

    def assert_private(self, path):
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)


class Import(Salvage):
    def round_trip(self, kind, list_bytes):
        first = self.loaded(kind, list_bytes)
        for fmt, name in (("csv", "export.csv"), ("json", "export.jsonl")):
            exported = os.path.join(first, name)
            self.export(first, kind, fmt, exported)
            back = os.path.join(self.top, fmt + ".lst")
            self.isamtool(["import", word(kind), exported, "--output", back], first)
            self.assert_private(back)
            self.assert_same_records(kind, first, self.load_into_new(kind, back))

    def test_hard_callers_come_back_byte_for_byte(self):
        self.round_trip(CALLER, HARD_CALLERS)

    def test_hard_messages_come_back_byte_for_byte(self):
        self.round_trip(MESSAGE, HARD_MESSAGES)

    def test_columns_in_any_order_and_missing_ones_as_in_a_list(self):
        folder = self.folder("partial")
        table = os.path.join(folder, "in.csv")
        with open(table, "wb") as f:
            f.write(b"security,NAME\r\n7,ANN LEE\r\n")
        self.isamtool(["import", "callers", table, "-o", "A.LST"], folder)
        from_list = self.folder("list")
        load(from_list, CALLER, crlf(caller_block({"NAME": b"ANN LEE", "SECURITY": b"7"})))
        self.assert_same_records(CALLER, from_list,
                                 self.load_into_new(CALLER, os.path.join(folder, "A.LST")))

    def bad_values(self, kind, fmt, text):
        folder = self.folder("bad")
        table = os.path.join(folder, "in." + fmt)
        with open(table, "wb") as f:
            f.write(text)
        result = self.isamtool(["import", word(kind), table, "-o", "OUT.LST"], folder, 1)
        return folder, result.stderr.decode("utf-8")

    def test_each_bad_value_is_named_by_row_and_column_and_its_row_left_out(self):
        rows = [
            ("NAME", "N" * 26, "26 characters, the field holds 25"),
            ("SECURITY", "32768", "32768 lies outside -32768 to 32767"),
            ("DATEMONTH", "-1", "-1 lies outside 0 to 65535"),
            ("SECURITY", "12a", '"12a" is not a whole number'),
            ("ANSI", "X", '"X" is neither Y nor N'),
            ("CITY", "\u20ac", '"\u20ac" is not in the PC character set'),
            ("NAME", "lower", "the list cannot carry it"),
            ("NAME", "A]B", "the list cannot carry it"),
            ("NAME", '"TWO\r\nLINES"', "the list cannot carry it"),
            ("SECURITY", "-32768", "the list cannot carry it"),
        ]
        lines = ["NAME,SECURITY,DATEMONTH,ANSI,CITY", "GOOD ONE,1,2,Y,X"]
        for column, value, _ in rows:
            cells = {"NAME": "FILLER", "SECURITY": "0", "DATEMONTH": "0", "ANSI": "N", "CITY": "C"}
            cells[column] = value
            lines.append(",".join(cells[c] for c in ["NAME", "SECURITY", "DATEMONTH", "ANSI",
                                                     "CITY"]))
        folder, err = self.bad_values(CALLER, "csv", "\r\n".join(lines).encode() + b"\r\n")
        for row, (column, _, why) in enumerate(rows, start=3):
            self.assertIn("row %d column %s: %s" % (row, column, why), err)
        self.assertIn("1 records written, %d rows left out" % len(rows), err)
        loaded = self.load_into_new(CALLER, os.path.join(folder, "OUT.LST"))
        self.assertEqual(names_of(CALLER, loaded), [b"GOOD ONE"])

    def test_json_values_of_the_wrong_type_are_named_by_line(self):
        text = (b'{"msgnbr": 5, "to_name": "ALL"}\n'
                b'{"msgnbr": "x"}\n'
                b'{"private": 1}\n'
                b'{"subject": 7}\n'
                b'{"colour": "RED"}\n'
                b'[1]\n')
        folder, err = self.bad_values(MESSAGE, "json", text)
        self.assertIn('line 2 column MSGNBR: "x" is not a whole number', err)
        self.assertIn("line 3 column PRIVATE: a number value, not true or false", err)
        self.assertIn("line 4 column SUBJECT: a number value, not a string", err)
        self.assertIn("line 5 column colour: no field of the messages", err)
        self.assertIn("line 6 column *: the line is no JSON object", err)
        loaded = self.load_into_new(MESSAGE, os.path.join(folder, "OUT.LST"))
        self.assertEqual(names_of(MESSAGE, loaded), [5])

    def test_refusals_write_nothing(self):
        folder = self.folder("refused")
        table = os.path.join(folder, "in.csv")
        with open(table, "wb") as f:
            f.write(b"NAME,COLOUR\r\nA,RED\r\n")
        result = self.isamtool(["import", "callers", table, "-o", "OUT.LST"], folder, 2)
        self.assertIn(b'column "COLOUR" is no field of the callers', result.stderr)
        with open(table, "wb") as f:
            f.write(b'NAME\r\n"OPEN QUOTE\r\n')
        result = self.isamtool(["import", "callers", table, "-o", "OUT.LST"], folder, 2)
        self.assertIn(b"row 2: a quoted field does not end", result.stderr)
        self.assertEqual(sorted(os.listdir(folder)), ["in.csv"])

    def test_an_existing_output_is_replaced_only_when_told_and_keeps_its_mode(self):
        folder = self.folder("existing")
        table = os.path.join(folder, "in.csv")
        with open(table, "wb") as f:
            f.write(b"NAME\r\nANN\r\n")
        out = os.path.join(folder, "OUT.LST")
        with open(out, "wb") as f:
            f.write(b"old")
        os.chmod(out, 0o640)
        self.isamtool(["import", "callers", table, "-o", out], folder, 2)
        self.assertEqual(read_bytes(out), b"old")
        self.isamtool(["import", "callers", table, "-o", out, "--force"], folder)
        self.assertIn(b"BEGIN-CALLER-1", read_bytes(out))
        self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), 0o640)
        fresh = os.path.join(folder, "NEW.LST")
        result = subprocess.run([ISAMTOOL, "import", "callers", table, "-o", fresh], cwd=folder,
                                preexec_fn=lambda: os.umask(0), stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_private(fresh)


class Recover(Salvage):
    COUNT = 12

    def damaged(self, kind, damage, list_bytes=None):
        """A loaded database, its records as loaded, and the folder after `damage`."""
        if list_bytes is None:
            list_bytes = crlf(sum((caller_block({"NAME": b"CALLER %02d" % i, "LOGONS": b"%d" % i})
                                   for i in range(self.COUNT)), []))
        folder = self.loaded(kind, list_bytes)
        records = live_records(folder, kind)
        path = os.path.join(folder, kind["base"] + ".DAT")
        data = bytearray(read_bytes(path))
        damage(data, kind["size"])
        with open(path, "wb") as f:
            f.write(data)
        return folder, records

    def recovered(self, kind, folder, code, args=()):
        out = os.path.join(self.top, "RECOVER.LST")
        result = self.isamtool(["recover", word(kind), "--output", out] + list(args), folder, code)
        self.assert_private(out)
        return self.load_into_new(kind, out), result

    def assert_survivors(self, kind, loaded, records, lost):
        kept = [r for n, r in records if n not in lost]
        got = [r for _, r in live_records(loaded, kind)]
        self.assertEqual([without_stamp(r, kind) for r in got],
                         [without_stamp(r, kind) for r in kept])

    @staticmethod
    def free_chain(data, size, slots):
        """Erases `slots` as the engine does: each links to the next, the header to the first."""
        for n, link in zip(slots, slots[1:] + [-1]):
            struct.pack_into("<i", data, n * size, link)
        struct.pack_into("<ii", data, 0, slots[0], len(slots))

    def test_each_damage_gives_back_every_record_it_left(self):
        def chain(d, s):
            self.free_chain(d, s, [3, 7])

        def zero_header(d, s):
            chain(d, s)
            d[0:21] = bytes(21)

        def cycle(d, s):
            chain(d, s)
            struct.pack_into("<i", d, 7 * s, 3)

        def garbage(d, s):
            d[5 * s:6 * s] = b"\xff" * s

        def zeros(d, s):
            d[6 * s:7 * s] = bytes(s)

        def cut(d, s):
            del d[len(d) - s // 2:]

        cases = [  # damage, exit code, slots lost, slots named as rejected
            (chain, 0, {3, 7}, []), (zero_header, 0, {3, 7}, []), (cycle, 1, {3, 7}, [3, 7]),
            (garbage, 1, {5}, [5]), (zeros, 1, {6}, [6]), (cut, 1, {self.COUNT}, [self.COUNT]),
        ]
        for damage, code, lost, rejected in cases:
            for name in os.listdir(self.top):
                shutil.rmtree(os.path.join(self.top, name), ignore_errors=True)
                if os.path.exists(os.path.join(self.top, name)):
                    os.remove(os.path.join(self.top, name))
            with self.subTest(damage.__name__):
                folder, records = self.damaged(CALLER, damage)
                loaded, result = self.recovered(CALLER, folder, code)
                self.assert_survivors(CALLER, loaded, records, lost)
                named = [int(w.split(":")[0]) for w in result.stderr.decode().split(" slot ")[1:]]
                self.assertEqual(named, rejected)
                self.assertIn(b"%d records kept" % (self.COUNT - len(lost)), result.stdout)

    def test_messages_of_a_cut_file(self):
        def cut(d, s):
            del d[len(d) - 100:]

        folder, records = self.damaged(MESSAGE, cut, HARD_MESSAGES)
        loaded, result = self.recovered(MESSAGE, folder, 1)
        self.assert_survivors(MESSAGE, loaded, records, {2})
        self.assertIn(b"MAILFIL.DAT: 2 slots read, 1 records kept, 0 free, 1 rejected",
                      result.stdout)

    def test_the_saved_file_of_a_cut_rebuild(self):
        folder, records = self.damaged(CALLER, lambda d, s: None)
        os.rename(os.path.join(folder, "USRSFIL.DAT"), os.path.join(folder, "USRSFIL.SAV"))
        loaded, result = self.recovered(CALLER, folder, 0)
        self.assert_survivors(CALLER, loaded, records, set())
        self.assertIn(b"reading USRSFIL.SAV", result.stderr)
        with open(os.path.join(folder, "USRSFIL.DAT"), "wb") as f:
            f.write(bytes(312))
        os.remove(os.path.join(self.top, "RECOVER.LST"))
        loaded, result = self.recovered(CALLER, folder, 0, ["--saved"])
        self.assert_survivors(CALLER, loaded, records, set())

    def test_a_value_the_list_cannot_carry_is_named_by_slot(self):
        def lower_case(d, s):
            d[2 * s + 36] = ord("a")  # the second letter of the second caller's name

        folder, records = self.damaged(CALLER, lower_case)
        loaded, result = self.recovered(CALLER, folder, 1)
        self.assertIn(b"USRSFIL.DAT slot 2 NAME: the list cannot carry its value as it is stored",
                      result.stderr)
        self.assertIn(b"12 records kept, 0 free, 0 rejected", result.stdout)

    def test_refusals(self):
        folder, _ = self.damaged(CALLER, lambda d, s: None)
        before = {n: read_bytes(os.path.join(folder, n)) for n in os.listdir(folder)}
        for args, why in [
                (["recover", "messages", "USRSFIL", "-o", "X.LST"], b"another kind"),
                (["recover", "callers", "-o", "CALLERS.LST"], b"exists already"),
                (["recover", "callers", "-o", "USRSFIL.IX", "--force"], b"a file of the fileblock"),
                (["recover", "callers", "NOSUCH", "-o", "X.LST"], b"NOSUCH.DAT is missing")]:
            result = self.isamtool(args, folder, 2)
            self.assertIn(why, result.stderr)
        self.assertEqual({n: read_bytes(os.path.join(folder, n)) for n in os.listdir(folder)},
                         before)


class DryRun(Salvage):
    def test_callers_as_the_importer_then_stores_them(self):
        folder = self.loaded(CALLER, crlf(caller_block({"NAME": b"ANN"}) +
                                          caller_block({"NAME": b"BOB"})))
        listed = crlf(caller_block({"NAME": b"BOB", "SECURITY": b"5"})
                      + caller_block({"NAME": b"CY"}) + caller_block({"NAME": b"CY"})
                      + caller_block({"NAME": b"DI", "SECURITY": b"99999",
                                      "CITY": b"C" * 30}))
        with open(os.path.join(folder, "NEW.LST"), "wb") as f:
            f.write(listed)
        before = {n: read_bytes(os.path.join(folder, n)) for n in os.listdir(folder)}
        out = self.isamtool(["dry-run", "callers", "NEW.LST"], folder).stdout.decode()
        self.assertEqual({n: read_bytes(os.path.join(folder, n)) for n in os.listdir(folder)},
                         before)
        self.assertEqual(out.splitlines(), [
            'block 1 "BOB": replaces record 2 "BOB"',
            'block 2 "CY": added as record 3',
            'block 3 "CY": added as record 4',
            'block 4 "DI": added as record 5',
            "block 4 cannot hold CITY [" + "C" * 30 + "]: 25 characters are stored",
            "block 4 cannot hold SECURITY [99999]: -1 is stored",
            'rebuild: record 4 (block 3) "CY" repeats key 1 of record 3: moved to USRSFIL.MSG',
            "dry run of NEW.LST into USRSFIL: 4 blocks, 3 added, 1 replacing, 1 with values the "
            "record cannot hold, 1 to the report file, 0 stopping the rebuild; nothing written"])
        os.replace(os.path.join(folder, "NEW.LST"), os.path.join(folder, "CALLERS.LST"))
        self.assertEqual(run(ROSTLOAD, ["log"], folder).returncode, 0)
        self.assertEqual(names_of(CALLER, folder), [b"ANN", b"BOB", b"CY", b"DI"])
        self.assertEqual(read_bytes(os.path.join(folder, "USRSFIL.MSG")).count(b"duplicate"), 1)

    def test_messages_repeats_of_a_date_and_a_key_too_long(self):
        folder = self.loaded(MESSAGE, crlf(message_block(b"1", [(b"MSGNBR", b"1"),
                                                                (b"DATEYEAR", b"1993")], None)))
        same_date = crlf(message_block(b"1", [(b"MSGNBR", b"2"), (b"DATEYEAR", b"1993")], None))
        path = os.path.join(folder, "MESSAGES.LST")
        with open(path, "wb") as f:
            f.write(same_date)
        out = self.isamtool(["dry-run", "messages"], folder).stdout.decode()
        self.assertIn("rebuild: record 2 (block 1) message 2 repeats key 2 of record 1: moved to "
                      "MAILFIL.MSG", out)
        self.assertEqual(run(POSTLOAD, [], folder).returncode, 0)
        self.assertEqual(names_of(MESSAGE, folder), [1])
        too_long = crlf(message_block(b"1", [(b"MSGNBR", b"3"), (b"DATEYEAR", b"1993"),
                                             (b"DATEMONTH", b"100"), (b"DATEDAY", b"100")], None))
        with open(path, "wb") as f:
            f.write(too_long)
        out = self.isamtool(["dry-run", "messages"], folder).stdout.decode()
        self.assertIn('key 2 "1993100100000000" is longer than 15 characters; the final rebuild '
                      "would stop with IsamErrorNum = 10125", out)
        self.assertNotEqual(run(POSTLOAD, [], folder).returncode, 0)

    def test_a_missing_list_cannot_run(self):
        folder = self.loaded(CALLER, crlf(caller_block({"NAME": b"ANN"})))
        result = self.isamtool(["dry-run", "callers", "NONE.LST"], folder, 2)
        self.assertIn(b"NONE.LST cannot be read", result.stderr)


if __name__ == "__main__":
    base.unittest.main(argv=[sys.argv[0]] + sys.argv[6:], verbosity=2)
