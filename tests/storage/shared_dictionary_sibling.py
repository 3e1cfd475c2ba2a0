"""The sibling dictation application's side of the shared dictionary file, written from the file
format alone with the standard library: it migrates a file, checks the rows another program wrote
and holds the write lock on request."""
import json
import re
import sqlite3
import sys
import time
import uuid

DATE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}$")


def connect(path):
    db = sqlite3.connect(path, timeout=10, isolation_level=None)
    db.execute("PRAGMA journal_mode=WAL")
    return db


def migrate(path):
    db = connect(path)
    steps = [
        ("v1", ['CREATE TABLE "term" ("id" TEXT PRIMARY KEY NOT NULL, "term" TEXT NOT NULL, '
                '"aliases" TEXT NOT NULL, "updatedAt" DATETIME NOT NULL, "deleted" BOOLEAN NOT NULL DEFAULT 0)',
                'CREATE TABLE "filler" ("word" TEXT PRIMARY KEY NOT NULL, "updatedAt" DATETIME NOT NULL, '
                '"deleted" BOOLEAN NOT NULL DEFAULT 0)']),
        ("v2_scope", ['ALTER TABLE "term" ADD COLUMN "scopeId" TEXT',
                      'CREATE TABLE "scope" ("id" TEXT PRIMARY KEY NOT NULL, "kind" TEXT NOT NULL, '
                      '"name" TEXT NOT NULL, "parentId" TEXT)',
                      'CREATE TABLE "activeMeeting" ("id" INTEGER PRIMARY KEY, "projectId" TEXT, '
                      '"areaId" TEXT, "startedAt" DATETIME NOT NULL, "endedAt" DATETIME)']),
    ]
    for name, statements in steps:
        db.execute("BEGIN IMMEDIATE")
        db.execute('CREATE TABLE IF NOT EXISTS "schemaMigration" ("identifier" TEXT NOT NULL PRIMARY KEY)')
        if db.execute('SELECT 1 FROM "schemaMigration" WHERE "identifier" = ?', (name,)).fetchone() is None:
            for statement in statements:
                db.execute(statement)
            db.execute('INSERT INTO "schemaMigration" VALUES (?)', (name,))
        db.execute("COMMIT")


def check(path):
    """Prints one line per term: its id, text, aliases and scope as the format defines them."""
    db = connect(path)
    for raw_id, term, aliases, updated, deleted, scope in db.execute(
            'SELECT id, term, aliases, updatedAt, deleted, scopeId FROM term ORDER BY term'):
        assert isinstance(raw_id, bytes) and len(raw_id) == 16, raw_id
        assert scope is None or (isinstance(scope, bytes) and len(scope) == 16), scope
        assert DATE.match(updated), updated
        assert deleted in (0, 1), deleted
        assert aliases == json.dumps(json.loads(aliases), ensure_ascii=False, separators=(",", ":")).replace("/", "\\/"), aliases
        print(uuid.UUID(bytes=raw_id), term, json.loads(aliases), deleted,
              uuid.UUID(bytes=scope) if scope else None, sep="|")


def put(path, term_id, term, aliases, scope="", updated="2026-05-04 10:00:00.000", deleted="0"):
    """Writes one term row as the sibling does: 16-byte ids, compact JSON with "\\/"."""
    db = connect(path)
    text = json.dumps(json.loads(aliases), ensure_ascii=False, separators=(",", ":")).replace("/", "\\/")
    db.execute("BEGIN IMMEDIATE")
    db.execute('INSERT OR REPLACE INTO term (id, term, aliases, updatedAt, deleted, scopeId) VALUES (?, ?, ?, ?, ?, ?)',
               (uuid.UUID(term_id).bytes, term, text, updated, int(deleted), uuid.UUID(scope).bytes if scope else None))
    db.execute("COMMIT")


def row(path, *values):
    """Writes one term row with each column given as an SQL literal (X'..', 'text', 1, NULL),
    for values in forms the format does or does not allow."""
    db = connect(path)
    db.execute("INSERT INTO term (id, term, aliases, updatedAt, deleted, scopeId) VALUES (%s)" % ", ".join(values))


def terms(path):
    """Prints one line per term in the file's natural order: id, text, aliases as stored,
    updatedAt, deleted and scope; 16-byte ids as UUIDs, other values as they are."""
    def shown(value):
        if isinstance(value, bytes):
            return uuid.UUID(bytes=value) if len(value) == 16 else "x'" + value.hex() + "'"
        return value
    db = connect(path)
    for columns in db.execute('SELECT id, term, aliases, updatedAt, deleted, scopeId FROM term ORDER BY rowid'):
        print(*map(shown, columns), sep="|")


def hold(path, seconds):
    db = connect(path)
    db.execute("BEGIN IMMEDIATE")
    print("locked", flush=True)
    time.sleep(float(seconds))
    db.execute("COMMIT")


if __name__ == "__main__":
    {"migrate": migrate, "check": check, "put": put, "row": row, "terms": terms, "hold": hold}[sys.argv[1]](*sys.argv[2:])
