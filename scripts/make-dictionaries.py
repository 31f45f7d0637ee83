#!/usr/bin/env python3
"""Builds the dictionaries that an installation ships as data/seed/<TABLE>.csv.

Sources: the territorial register TERC.csv and the budget classification
regulation klasyfikacja-budzetowa.md (both in the shared data folder, given with
--data, default ../shared/data next to the checkout), plus the fixed rows of the
report kinds, kinds due, period order, rights pattern and version row.

CSV: UTF-8, ';' separated, header line, empty field = NULL, ISO dates.
Generated key columns are left out so that the database numbers the rows.

Usage: scripts/make-dictionaries.py [--data DIR] [--out DIR]
"""
import argparse
import csv
import os
import re
import sys
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

DB_VERSION = "3.0"
DB_VERSION_DATE = "2004-07-07"

# Validity of the shipped dictionaries: the whole range of two-digit years the
# program works with; 2080-12-31 is the program's own "open end" date.
VALID_FROM = "2000-01-01"
VALID_TO = "2080-12-31"
UNITS_VALID_FROM = "1999-01-01"   # the three-tier local government exists since 1999

QUARTERS = ["1", "2", "3", "4"]
MONTHS = list("ABCDEFGHIJKL")

# ---------------------------------------------------------------- fixed rows

KINDS = [
    # code, short title, long title
    ("D", "Rb-27S", "Sprawozdanie o dochodach budżetowych"),
    ("W", "Rb-28S", "Sprawozdanie o wydatkach budżetowych"),
    ("F", "Rb-NDS", "Sprawozdanie o nadwyżce/deficycie"),
    ("P", "Rb-PDP", "Sprawozdanie z wykonania podstawowych dochodów podatkowych"),
    ("U", "Dochody utracone", "Wnioski o przyznanie części subwencji rekompensującej utracone dochody"),
    ("Z", "Rb-Z", "Sprawozdanie o stanie zobowiązań wg tytułów dłużnych oraz gwarancji i poręczeń"),
    ("N", "Rb-N", "Sprawozdanie o stanie należności wg tytułów"),
    ("RB30", "Rb-30", "Rb-30 Sprawozdanie z wykonania planów finansowych zakładów budżetowych"),
    ("RB31", "Rb-31", "Rb-31 Sprawozdanie z wykonania planów finansowych gospodarstw pomocniczych"),
    ("RB32", "Rb-32", "Rb-32 Sprawozdanie z wykonania planów finansowych środków specjalnych"),
    ("RB33", "Rb-33",
     "Rb-33 Spr. z wyk. planów finansowych funduszy celowych nie posiadających osobowości prawnej"),
    ("RB50", "Rb-50", "Sprawozdanie Rb-50"),
    ("RBZZ", "Rb-ZZ", "Sprawozdanie Rb-27ZZ"),
    ("PRBN", "Należności (BP)", "Sprawozdanie o stanie należności (BP)"),
    ("PRBZ", "Zobowiązania (BP)",
     "Sprawozdanie o stanie zobowiązań wg tytułów dłużnych, gwarancji i poręczeń (BP)"),
    ("BILJ", "Bilans", "Bilans jednostki"),
    ("BILL", "Bilans", "Bilans łączny"),
]

ALL_TYPES = "GMPWZ"   # commune, city with county rights, county, voivodeship, union

# Kinds due: kind -> (periods, GMPW, PRZEKAZ, OBOW, PRZEKPUSTE).
# "R" in GMPW marks the kinds of groups of units (the combined balance sheet).
DUE = {
    "D": (QUARTERS + MONTHS, ALL_TYPES, "1", "1", "0"),
    "W": (QUARTERS + MONTHS, ALL_TYPES, "1", "1", "0"),
    "P": (["2", "4"], "GM", "1", "1", "0"),
    "U": (["2", "4"], "GM", "1", "1", "0"),
    "Z": (QUARTERS, ALL_TYPES, "1", "1", "1"),
    "N": (QUARTERS, ALL_TYPES, "1", "1", "1"),
    "RB30": (QUARTERS, ALL_TYPES, "1", "1", "0"),
    "RB31": (QUARTERS, ALL_TYPES, "1", "1", "0"),
    "RB32": (QUARTERS, ALL_TYPES, "1", "1", "0"),
    "RB33": (QUARTERS, ALL_TYPES, "1", "1", "0"),
    "RB50": (QUARTERS, ALL_TYPES, "1", "1", "0"),
    "RBZZ": (QUARTERS, ALL_TYPES, "1", "1", "0"),
    "PRBN": (QUARTERS, ALL_TYPES, "1", "1", "1"),
    "PRBZ": (QUARTERS, ALL_TYPES, "1", "1", "1"),
    "BILJ": (["4"], ALL_TYPES, "1", "1", "0"),
    "BILL": (["4"], ALL_TYPES + "R", "1", "1", "0"),
    # F (Rb-NDS) has no input form: it is due nowhere.
}

# Order of the period codes within a year: each quarter after its three months.
PERIOD_ORDER = ["A", "B", "C", "1", "D", "E", "F", "2", "G", "H", "I", "3", "J", "K", "L", "4"]

RIGHTS_PATTERN = [
    ("Administrator", "Nie"),
    ("Inicjalizacja okresu spr.", "Nie"),
    ("Wysyłka", "Tak"),
    ("Przeglądanie", "Tak"),
    ("Modyfikacja", "Tak"),
    ("Wczytywanie danych", "Tak"),
    ("Zamykanie sprawozdań", "Tak"),
    ("Usuwanie sprawozdań", "Nie"),
]

UNIT_KINDS = [
    ("ZQ", "jednostka budżetowa"),
    ("ZB", "zakład budżetowy"),
    ("GP", "gospodarstwo pomocnicze jednostki budżetowej"),
]

COMMUNE_KIND_SHORT = {
    "1": "miejska", "2": "wiejska", "3": "m.-wiejska", "4": "miasto",
    "5": "obsz.wiej.", "8": "dzielnica", "9": "delegat.",
}

PARAGRAPH_TYPES = "GPWZMS"   # every shipped paragraph applies to every unit type and to Rb-3x

# ---------------------------------------------------------------- output


def write_csv(out_dir, table, header, rows):
    path = os.path.join(out_dir, table + ".csv")
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, delimiter=";", quotechar='"', quoting=csv.QUOTE_MINIMAL, lineterminator="\n")
        w.writerow(header)
        for r in rows:
            w.writerow(["" if v is None else str(v) for v in r])
    print(f"{table}: {len(rows)} rows")


# ---------------------------------------------------------------- TERC


def read_terc(path):
    with open(path, encoding="utf-8-sig") as f:
        text = unicodedata.normalize("NFC", f.read())
    rows = [r for r in csv.DictReader(text.splitlines(), delimiter=";") if r.get("WOJ")]
    return rows


def local_units(terc):
    """S_WomWYK rows: voivodeships (W), counties (P), cities with county rights (M)
    and communes (G). Town and rural parts of urban-rural communes and city
    districts and delegations are no local-government units of their own."""
    units = []
    ids = {}

    def uid(wk, pk, gk, gt):
        return int(wk + pk + gk + gt)

    for r in terc:
        wk, pk, gk, rodz = r["WOJ"], r["POW"], r["GMI"], r["RODZ"]
        dod = r["NAZWA_DOD"]
        name = r["NAZWA"].strip()
        if not pk:
            typ, pk, gk, gt, parent = "W", "00", "00", "0", 0
        elif not gk:
            typ = "M" if "na prawach powiatu" in dod else "P"
            gk, gt, parent = "00", "0", ids[(wk, "00")]
        elif rodz in ("1", "2", "3"):
            typ, gt, parent = "G", rodz, ids[(wk, pk)]
        else:
            continue
        ident = uid(wk, pk, gk, gt)
        if typ in ("W", "P", "M"):
            ids[(wk, pk)] = ident
        units.append([ident, None, wk, pk, gk, gt, "0", name, typ, None, parent, None,
                      UNITS_VALID_FROM, VALID_TO])
    return units


def commune_kinds(terc):
    names = {}
    for r in terc:
        if r["RODZ"]:
            names.setdefault(r["RODZ"], {}).setdefault(r["NAZWA_DOD"], 0)
            names[r["RODZ"]][r["NAZWA_DOD"]] += 1
    rows = []
    for gt in sorted(names):
        text = max(names[gt].items(), key=lambda kv: kv[1])[0]
        rows.append([gt, COMMUNE_KIND_SHORT.get(gt, text[:10]), text])
    return rows


# ---------------------------------------------------------------- classification

UPPER = "A-ZĄĆĘŁŃÓŚŹŻ"
LOWER = "a-ząćęłńóśźż"
EXPLANATION = re.compile(
    r"^(W rozdziale|Rozdział ten|W paragrafie|Paragraf |Paragrafu |Paragrafy |Symbol ten|Dotacji |"
    r"Do |Grupa |Wymienione |Zamieszczony|Cyfrę |Klasyfikacja )")
FOOTNOTE_LINE = re.compile(r"^\d{1,3}\)(\s|$)")
NOISE = re.compile(r"^(Dziennik Ustaw|Załącznik|Załączniki|KLASYFIKACJA|\(z objaśnieniami\)|\d{1,3}$)")
REFERENCE = re.compile(r"((?:^|[\s(])(?:rozdzia\w*|paragraf\w*|poz\.|nr|do|i|oraz)|[„\",§])$", re.I)
INLINE_EXPLANATION = re.compile(r"\s(W rozdziale|Rozdział ten|Paragraf |W paragrafie|Symbol ten)")
TRAILING_MARK = re.compile(r"\s*\d{1,3}\)$")


NAME_WIDTH = 252


def clean_name(text):
    text = re.sub(r"\s+", " ", text).strip()
    text = TRAILING_MARK.sub("", text)
    text = re.sub(r"(\w)\d{1,3}\)(?=\s|$)", r"\1", text)   # footnote marks glued to words
    return text.strip().rstrip(",;")[:NAME_WIDTH].rstrip()


def section(lines, start_marker, end_marker=None):
    start = next(i for i, l in enumerate(lines) if start_marker in l)
    end = len(lines)
    if end_marker:
        end = next(i for i, l in enumerate(lines) if end_marker in l and i > start)
    return lines[start:end]


def parse_divisions(lines):
    """Divisions from the headings of the chapter annex: 'Dział 010 – Name'."""
    out = []
    for l in lines:
        m = re.match(r"^\s*Dział (\d{3}) – (.+)$", l)
        if m:
            name = re.split(r"\s%s\d{2}\s" % m.group(1), m.group(2))[0]   # a chapter may follow
            out.append((m.group(1), clean_name(name)))
    return out


def parse_entries(lines, width, accept):
    """Entries 'code Name' where the code has `width` digits (a footnote mark such as
    11) may be glued to it) and the name begins with a capital letter. A line that
    follows an entry and begins with a small letter continues its name; explanatory
    sentences and everything else close it. `accept(code, previous, context)` decides whether
    a code fits (order and range checks keep out numbers that are no entries)."""
    start = re.compile(r"(?<![\d,.–-])(\d{%d})(?:\d{1,2}\))?\s+(?=[%s(])" % (width, UPPER))
    entries = []
    cur = None          # [code, name, open]
    context = {"division": None}

    def close():
        nonlocal cur
        if cur:
            entries.append((cur[0], clean_name(cur[1]), context["division"]))
        cur = None

    for raw in lines:
        line = raw.strip()
        if not line or NOISE.match(line) or FOOTNOTE_LINE.match(line):
            continue
        m = re.match(r"^Dział (\d{3}) – ", line)
        if m:
            close()
            context["division"] = m.group(1)
            rest = re.search(r"\s(%s\d{2}\s.*)$" % m.group(1), line)
            if not rest:
                continue
            line = rest.group(1)
        pieces = []
        pos = 0
        prev = cur[0] if cur else (entries[-1][0] if entries else None)
        # a line that is no explanation and no list of bare codes continues the open name
        first = re.split(r"\s\d{3,5}(?:\d{1,2}\))?\s+[%s]" % UPPER, line)[0].strip()
        if re.match(r"^[%s]" % LOWER, first):
            name_goes_on = bool(cur) and not EXPLANATION.match(line)
        else:
            # a capitalised line continues a name only when it reads like one: no sentence in it
            name_goes_on = (bool(cur) and re.match(r"^[%s]" % UPPER, first) is not None
                            and not EXPLANATION.match(first) and len(first) <= 150
                            and ". " not in first and not first.endswith((".", ":")))
        if re.match(r"^\d{3,5}(\d{1,2}\))?(\s+\d{3,5}(\d{1,2}\))?)*$", line):
            close()     # codes whose names stand elsewhere on the page: not reliable
            continue
        for mm in start.finditer(line):
            before = line[:mm.start()].rstrip()
            if REFERENCE.search(before):   # a code quoted in an explanation
                continue
            # inside an explanation a new entry follows only the end of a sentence
            if before and not pieces and not name_goes_on and not before.endswith("."):
                continue
            if not accept(mm.group(1), prev, context):
                continue
            pieces.append((mm.start(), mm.end(), mm.group(1)))
            prev = mm.group(1)
        head = line[:pieces[0][0]] if pieces else line
        head = head.strip()
        if head:
            if name_goes_on:
                ex = INLINE_EXPLANATION.search(head)
                cur[1] += " " + (head[:ex.start()] if ex else head)
                if ex:
                    close()
            else:
                close()
        for i, (s, e, code) in enumerate(pieces):
            close()
            end = pieces[i + 1][0] if i + 1 < len(pieces) else len(line)
            text = line[e:end].strip()
            ex = INLINE_EXPLANATION.search(text)
            closed = False
            if ex:
                text, closed = text[:ex.start()], True
            cur = [code, text]
            if closed:
                close()
    close()
    return entries


def parse_chapters(lines, divisions):
    known = {d for d, _ in divisions}

    def accept(code, prev, ctx):
        div = ctx["division"]
        return div is not None and code[:3] == div and (prev is None or prev[:3] != div or code > prev)

    rows = []
    for code, name, div in parse_entries(lines, 5, accept):
        if code[:3] in known and not name.startswith("(uchylony"):
            rows.append((code[:3], code, name))
    return rows


def parse_paragraphs(lines):
    def accept(code, prev, ctx):
        return prev is None or code > prev

    seen = set()
    rows = []
    for code, name, _ in parse_entries(lines, 3, accept):
        if code in seen or not name or name.startswith("(uchylony"):
            continue
        seen.add(code)
        rows.append((code, name))
    return rows


def parse_fourth_digits(lines):
    """'N Name' lines between the sentence on the fourth digit and 'Paragrafy'."""
    out = {}
    active = False
    last = None
    for raw in lines:
        line = raw.strip()
        if "Czwartą cyfrą jest" in line:
            active = True
            continue
        if not active:
            continue
        if line == "Paragrafy":
            break
        if not line or NOISE.match(line) or FOOTNOTE_LINE.match(line):
            continue
        m = re.match(r"^([1-9]) ([%s].+)$" % UPPER, line)
        if m and m.group(1) not in out:
            last = m.group(1)
            out[last] = m.group(2)
        elif last and re.match(r"^[%s]" % LOWER, line) and not EXPLANATION.match(line):
            out[last] += " " + line
        else:
            last = None
    rows = [("0", "Bez wyróżnienia źródła finansowania")]
    rows += [(d, clean_name(n)) for d, n in sorted(out.items())]
    return rows


def classification(path):
    with open(path, encoding="utf-8") as f:
        # the extracted text mixes composed and decomposed Polish letters
        lines = unicodedata.normalize("NFC", f.read()).splitlines()
    chapters_part = section(lines, "KLASYFIKACJA ROZDZIAŁÓW", "KLASYFIKACJA PARAGRAFÓW DOCHODÓW")
    income_part = section(lines, "KLASYFIKACJA PARAGRAFÓW DOCHODÓW", "KLASYFIKACJA PARAGRAFÓW WYDATKÓW")
    expend_part = section(lines, "KLASYFIKACJA PARAGRAFÓW WYDATKÓW")
    divisions = parse_divisions(chapters_part)
    chapters = parse_chapters(chapters_part, divisions)

    def after_marker(part):
        i = next(i for i, l in enumerate(part) if l.strip() == "Paragrafy")
        return part[i + 1:]

    income = parse_paragraphs(after_marker(income_part))
    expend = parse_paragraphs(after_marker(expend_part))
    return (divisions, chapters, income, expend,
            parse_fourth_digits(income_part), parse_fourth_digits(expend_part))


# ---------------------------------------------------------------- main


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--data", default=os.path.join(os.path.dirname(ROOT), "shared", "data"))
    ap.add_argument("--out", default=os.path.join(ROOT, "data", "seed"))
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)

    write_csv(args.out, "S_TYPSPR", ["TYPSPR", "NAZWA", "NAZWAS", "GMPW"],
              [(k, long, short, DUE[k][1] if k in DUE else None) for k, short, long in KINDS])
    due_rows = []
    for k, _, _ in KINDS:
        if k not in DUE:
            continue
        periods, gmpw, przekaz, obow, puste = DUE[k]
        for p in periods:
            due_rows.append((k, p, 0, gmpw, przekaz, obow, puste))
    write_csv(args.out, "ZqS_TYPOKR", ["TYPSPR", "OKRES", "OKRES2", "GMPW", "PRZEKAZ", "OBOW", "PRZEKPUSTE"],
              due_rows)
    write_csv(args.out, "S_OKRESNR", ["OKRES", "NUMER"], [(p, i + 1) for i, p in enumerate(PERIOD_ORDER)])
    write_csv(args.out, "RIGHPAT", ["MODUL", "OPCJA", "VAL1"],
              [("Uprawnienia", o, v) for o, v in RIGHTS_PATTERN])
    write_csv(args.out, "CONF", ["KOD", "OPIS", "PARNUM", "PARSTR", "PARDAT"],
              [("WerVd", "Wersja bazy Vardo", None, DB_VERSION, DB_VERSION_DATE)])
    write_csv(args.out, "ZqS_RODZJEDN", ["RODZ_JEDN", "RODZ_JEDN_OPIS"], UNIT_KINDS)

    terc = read_terc(os.path.join(args.data, "TERC.csv"))
    write_csv(args.out, "S_WomWYK", ["ID_Wom", "REGON", "WK", "PK", "GK", "GT", "PT", "NAZWA", "TYPWom", "ZWK",
                                     "PARENT", "GMINAG", "DATA_ROZ", "DATA_ZAK"], local_units(terc))
    write_csv(args.out, "S_TYPGM", ["GT", "SKROT", "TYPGMINY"], commune_kinds(terc))

    div, chap, pard, parw, pard4, parw4 = classification(os.path.join(args.data, "klasyfikacja-budzetowa.md"))
    write_csv(args.out, "S_DZIAL", ["DZIAL", "HISTORIA", "NAZWA", "DPOCZ", "DKON"],
              [(d, 0, n, VALID_FROM, VALID_TO) for d, n in div])
    write_csv(args.out, "S_ROZDZ", ["DZIAL", "ROZDZIAL", "HIST", "NAZWA", "DPOCZ", "DKON"],
              [(d, r, 0, n, VALID_FROM, VALID_TO) for d, r, n in chap])
    write_csv(args.out, "S_PARD", ["PAR", "HIST", "NAZWA", "GPW", "DPOCZ", "DKON"],
              [(p, 0, n, PARAGRAPH_TYPES, VALID_FROM, VALID_TO) for p, n in pard])
    write_csv(args.out, "S_PARW", ["PAR", "HIST", "NAZWA", "GPW", "DPOCZ", "DKON"],
              [(p, 0, n, PARAGRAPH_TYPES, VALID_FROM, VALID_TO) for p, n in parw])
    write_csv(args.out, "S_PARD4", ["PAR4", "NAZWA"], [(d, n) for d, n in pard4])
    write_csv(args.out, "S_PARW4", ["PAR4", "NAZWA"], [(d, n) for d, n in parw4])
    return 0


if __name__ == "__main__":
    sys.exit(main())
