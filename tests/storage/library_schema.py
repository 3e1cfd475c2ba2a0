"""Describes a library database file as JSON, read with Python's own sqlite3 module.

Usage: library_schema.py <database file> <migration bookkeeping table>

The description holds, per ordinary table, its columns (name, declared type, NOT NULL, default,
primary-key position), its indexes and its foreign keys; per FTS5 table its columns and options;
every trigger with its timing and table; the FTS5 integrity check of each full-text table
against its content table; and the applied migrations in the order they were recorded.

The custom tag collation is not available here: only PRAGMAs and statements that never compare
tag names run.
"""

import json
import re
import sqlite3
import sys


def rows(db, sql, *args):
    return db.execute(sql, args).fetchall()


def index_terms(db, index):
    """The terms of the index's column list as its CREATE INDEX statement writes them."""
    (sql,) = rows(db, "SELECT sql FROM sqlite_schema WHERE type = 'index' AND name = ?", index)[0]
    inner = sql[sql.index("(") + 1:]
    terms, depth, current = [], 0, ""
    for character in inner:
        if character == "(":
            depth += 1
        elif character == ")":
            if depth == 0:
                break
            depth -= 1
        if character == "," and depth == 0:
            terms.append(current.strip())
            current = ""
        else:
            current += character
    terms.append(current.strip())
    return terms


def describe_table(db, table):
    columns = [[name, declared, notnull, default, pk]
               for _, name, declared, notnull, default, pk, _hidden
               in rows(db, "SELECT * FROM pragma_table_xinfo(?)", table)]

    indexes = {}
    for _, name, unique, origin, partial in rows(db, "SELECT * FROM pragma_index_list(?)", table):
        keys = []
        for _, _, column, desc, collation, key in rows(db, "SELECT * FROM pragma_index_xinfo(?) ORDER BY seqno",
                                                       name):
            if not key:
                continue
            # An expression has no column name; its text is the index's own.
            text = column if column is not None else index_terms(db, name)[len(keys)]
            if collation.upper() != "BINARY":
                text += " COLLATE " + collation
            if desc:
                text += " DESC"
            keys.append(text)
        text = ("UNIQUE " if unique else "") + "(" + ", ".join(keys) + ")"
        if partial:
            (sql,) = rows(db, "SELECT sql FROM sqlite_schema WHERE type = 'index' AND name = ?", name)[0]
            text += " WHERE " + re.split(r"\sWHERE\s", sql, maxsplit=1, flags=re.IGNORECASE)[1].strip()
        # SQLite names the indexes of PRIMARY KEY and UNIQUE constraints itself.
        key = {"pk": "<primary key>", "u": "<unique>"}.get(origin, name)
        assert key not in indexes, (table, key)
        indexes[key] = text

    references = {}
    by_id = {}
    for fk_id, _, target, source, to, on_update, on_delete, _match in rows(
            db, "SELECT * FROM pragma_foreign_key_list(?) ORDER BY id, seq", table):
        entry = by_id.setdefault(fk_id, {"from": [], "to": [], "table": target,
                                         "actions": f"ON DELETE {on_delete} ON UPDATE {on_update}"})
        entry["from"].append(source)
        entry["to"].append(to if to is not None else "<primary key>")
    for entry in by_id.values():
        references[", ".join(entry["from"])] = f"{entry['table']}({', '.join(entry['to'])}) {entry['actions']}"

    return {"columns": columns, "indexes": indexes, "foreignKeys": references}


def split_arguments(text):
    """Splits a module argument list at the commas outside quotes."""
    parts, current, quote = [], "", None
    for ch in text:
        if quote:
            current += ch
            if ch == quote:
                quote = None
        elif ch in "'\"":
            quote = ch
            current += ch
        elif ch == ",":
            parts.append(current.strip())
            current = ""
        else:
            current += ch
    if current.strip():
        parts.append(current.strip())
    return parts


def unquote(text):
    text = text.strip()
    if len(text) >= 2 and text[0] == text[-1] and text[0] in "'\"":
        return text[1:-1]
    return text


def describe_virtual_table(db, table):
    (sql,) = rows(db, "SELECT sql FROM sqlite_schema WHERE name = ?", table)[0]
    match = re.search(r"USING\s+(\w+)\s*\((.*)\)\s*$", sql, flags=re.IGNORECASE | re.DOTALL)
    options = {}
    for argument in split_arguments(match.group(2)):
        if "=" in argument:
            key, value = argument.split("=", 1)
            options[key.strip()] = unquote(value)
    columns = [name for _, name, _, _, _, _, hidden in rows(db, "SELECT * FROM pragma_table_xinfo(?)", table)
               if not hidden]
    return {"module": match.group(1).lower(), "columns": columns, "options": options}


def integrity(db, table):
    # rank 1: also compare the index with the external content table.
    try:
        db.execute(f'INSERT INTO "{table}"("{table}", rank) VALUES (\'integrity-check\', 1)')
        return "ok"
    except sqlite3.DatabaseError as error:
        return str(error)


def main():
    path, bookkeeping = sys.argv[1], sys.argv[2]
    db = sqlite3.connect(f"file:{path}?mode=rw", uri=True, isolation_level=None)

    tables, virtual_tables, fts = {}, {}, {}
    for _, name, kind, _, _, _ in rows(db, "SELECT * FROM pragma_table_list WHERE schema = 'main'"):
        if name.startswith("sqlite_") or kind == "shadow":
            continue
        if kind == "virtual":
            virtual_tables[name] = describe_virtual_table(db, name)
            if virtual_tables[name]["module"] == "fts5":
                fts[name] = integrity(db, name)
        else:
            tables[name] = describe_table(db, name)

    triggers = {}
    for name, table, sql in rows(db, "SELECT name, tbl_name, sql FROM sqlite_schema WHERE type = 'trigger'"):
        timing = re.search(r"\b(BEFORE|AFTER|INSTEAD\s+OF)\s+(INSERT|DELETE|UPDATE)\b", sql, flags=re.IGNORECASE)
        triggers[name] = f"{timing.group(1).upper()} {timing.group(2).upper()} ON {table}"

    migrations = [identifier for (identifier,) in rows(db, f'SELECT identifier FROM "{bookkeeping}" ORDER BY rowid')]

    json.dump({"tables": tables, "virtualTables": virtual_tables, "triggers": triggers,
               "ftsIntegrity": fts, "migrations": migrations}, sys.stdout, sort_keys=True)


if __name__ == "__main__":
    main()
