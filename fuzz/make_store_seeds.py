#!/usr/bin/env python3
"""Writes the seed databases of fuzz/corpus/store (small settings files of the store's own layout) and,
with --findings, the databases of tests/data/fuzz/store that hostile files were reduced to."""
import os
import sqlite3
import struct
import sys

LAYOUT = ("CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
          "ival INTEGER, fval REAL, sval TEXT)")


def float_bits(f):
    return struct.unpack("<I", struct.pack("<f", f))[0]


SEEDS = {
    "empty.db": [],
    "progress.db": [
        ("vm_voyageIndex", 1, 3, None, None),
        ("vm_cumulativeVoyages", 1, 12, None, None),
        ("ci_activeShip", 1, 1, None, None),
        ("music_volume", 2, float_bits(0.5), 0.5, None),
        ("captain", 3, None, None, "Ada"),
    ],
    "odd_rows.db": [
        ("wide", 1, 2**40, None, None),
        ("neg_zero", 2, float_bits(-0.0), -0.0, None),
        ("real_only", 2, None, 1.25, None),
        ("unknown_type", 9, 1, 2.0, "x"),
        ("null_string", 3, None, None, None),
    ],
}


# A file of the store's layout carrying a trigger the store never makes: saves must neither hang nor fail.
FINDINGS = {
    "endless_trigger.db": "CREATE TRIGGER t BEFORE INSERT ON kv BEGIN SELECT count(*) FROM "
                          "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END",
    "refusing_trigger.db": "CREATE TRIGGER t BEFORE UPDATE ON kv BEGIN SELECT RAISE(ABORT, 'no'); END",
}


# Keys that compare without case: the store would overwrite "FUZZ.INT" when it saves "fuzz.int".
NOCASE_LAYOUT = LAYOUT.replace("key TEXT PRIMARY KEY NOT NULL", "key TEXT PRIMARY KEY NOT NULL COLLATE NOCASE")


def write_findings(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for name, trigger in FINDINGS.items():
        path = os.path.join(out_dir, name)
        if os.path.exists(path):
            os.remove(path)
        db = sqlite3.connect(path)
        db.execute("PRAGMA page_size=512")
        db.execute(LAYOUT)
        db.execute("INSERT INTO kv VALUES('vm_voyageIndex', 1, 4, NULL, NULL)")
        db.execute(trigger)
        db.commit()
        db.execute("VACUUM")
        db.close()
    path = os.path.join(out_dir, "nocase_keys.db")
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("PRAGMA page_size=512")
    db.execute(NOCASE_LAYOUT)
    db.execute("INSERT INTO kv VALUES('FUZZ.INT', 1, 4, NULL, NULL)")
    db.commit()
    db.execute("VACUUM")
    db.close()


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for name, rows in SEEDS.items():
        path = os.path.join(out_dir, name)
        if os.path.exists(path):
            os.remove(path)
        db = sqlite3.connect(path)
        db.execute("PRAGMA page_size=512")  # small seeds fuzz faster
        db.execute(LAYOUT)
        db.executemany("INSERT INTO kv VALUES(?, ?, ?, ?, ?)", rows)
        db.commit()
        db.execute("VACUUM")
        db.close()


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    if sys.argv[1:2] == ["--findings"]:
        write_findings(os.path.join(here, "..", "tests", "data", "fuzz", "store"))
    else:
        main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus", "store"))
