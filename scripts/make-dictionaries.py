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

# The program's own lists (no published source holds them in this form).

# Parts of the state budget as the budget act names them, typed by the developers;
# the voivodeships' parts 85/02..85/32 come from TERC. Parts whose name we could not
# confirm are left out: 48, 51, 52, 63, 69, 70, 71, 78.
STATE_BUDGET_PARTS = [
    ("01", "Kancelaria Prezydenta Rzeczypospolitej Polskiej"), ("02", "Kancelaria Sejmu"),
    ("03", "Kancelaria Senatu"), ("04", "Sąd Najwyższy"), ("05", "Naczelny Sąd Administracyjny"),
    ("06", "Trybunał Konstytucyjny"), ("07", "Najwyższa Izba Kontroli"),
    ("08", "Rzecznik Praw Obywatelskich"), ("09", "Krajowa Rada Radiofonii i Telewizji"),
    ("10", "Urząd Ochrony Danych Osobowych"), ("11", "Krajowe Biuro Wyborcze"),
    ("12", "Państwowa Inspekcja Pracy"),
    ("13", "Instytut Pamięci Narodowej – Komisja Ścigania Zbrodni przeciwko Narodowi Polskiemu"),
    ("14", "Rzecznik Praw Dziecka"), ("15", "Sądy powszechne"), ("16", "Kancelaria Prezesa Rady Ministrów"),
    ("17", "Administracja publiczna"),
    ("18", "Budownictwo, planowanie i zagospodarowanie przestrzenne oraz mieszkalnictwo"),
    ("19", "Budżet, finanse publiczne i instytucje finansowe"), ("20", "Gospodarka"),
    ("21", "Gospodarka morska"), ("22", "Gospodarka wodna"),
    ("23", "Członkostwo Rzeczypospolitej Polskiej w Unii Europejskiej"),
    ("24", "Kultura i ochrona dziedzictwa narodowego"), ("25", "Kultura fizyczna"), ("26", "Łączność"),
    ("27", "Informatyzacja"), ("28", "Nauka"), ("29", "Obrona narodowa"), ("30", "Oświata i wychowanie"),
    ("31", "Praca"), ("32", "Rolnictwo"), ("33", "Rozwój wsi"), ("34", "Rozwój regionalny"),
    ("35", "Rynki rolne"), ("36", "Skarb Państwa"), ("37", "Sprawiedliwość"), ("38", "Szkolnictwo wyższe"),
    ("39", "Transport"), ("40", "Turystyka"), ("41", "Środowisko"), ("42", "Sprawy wewnętrzne"),
    ("43", "Wyznania religijne oraz mniejszości narodowe i etniczne"), ("44", "Zabezpieczenie społeczne"),
    ("45", "Sprawy zagraniczne"), ("46", "Zdrowie"), ("47", "Energia"),
    ("49", "Urząd Zamówień Publicznych"), ("50", "Urząd Regulacji Energetyki"),
    ("53", "Urząd Ochrony Konkurencji i Konsumentów"),
    ("54", "Urząd do Spraw Kombatantów i Osób Represjonowanych"),
    ("55", "Urząd Patentowy Rzeczypospolitej Polskiej"), ("56", "Centralne Biuro Antykorupcyjne"),
    ("57", "Agencja Bezpieczeństwa Wewnętrznego"), ("58", "Główny Urząd Statystyczny"),
    ("59", "Agencja Wywiadu"), ("60", "Wyższy Urząd Górniczy"),
    ("61", "Urząd Rejestracji Produktów Leczniczych, Wyrobów Medycznych i Produktów Biobójczych"),
    ("62", "Rybołówstwo"), ("64", "Główny Urząd Miar"), ("65", "Polski Komitet Normalizacyjny"),
    ("66", "Rzecznik Praw Pacjenta"), ("67", "Polska Akademia Nauk"), ("68", "Państwowa Agencja Atomistyki"),
    ("72", "Kasa Rolniczego Ubezpieczenia Społecznego"), ("73", "Zakład Ubezpieczeń Społecznych"),
    ("74", "Prokuratoria Generalna Rzeczypospolitej Polskiej"), ("75", "Rządowe Centrum Legislacji"),
    ("76", "Urząd Komunikacji Elektronicznej"), ("77", "Podatki i inne wpłaty na rzecz budżetu państwa"),
    ("79", "Obsługa długu Skarbu Państwa"), ("80", "Regionalne izby obrachunkowe"), ("81", "Rezerwa ogólna"),
    ("82", "Subwencje ogólne dla jednostek samorządu terytorialnego"), ("83", "Rezerwy celowe"),
]

# Groups of units of the public-debt reports: the entities of a local-government unit
# as the public finance act names them; the codes are ours.
DEBT_UNIT_GROUPS = [
    ("01", "Jednostki samorządu terytorialnego oraz ich związki", "JST i ich związki"),
    ("02", "Jednostki budżetowe", "Jednostki budżetowe"),
    ("03", "Samorządowe zakłady budżetowe", "Samorządowe zakłady budżetowe"),
    ("04", "Samodzielne publiczne zakłady opieki zdrowotnej", "SPZOZ"),
    ("05", "Samorządowe instytucje kultury", "Samorządowe instytucje kultury"),
    ("06", "Inne samorządowe osoby prawne utworzone na podstawie odrębnych ustaw w celu wykonywania "
           "zadań publicznych", "Inne samorządowe osoby prawne"),
]

# Symbols of Rb-33 plan entries: "300" and the earmarked funds without legal
# personality a local-government unit keeps; the other symbols are ours.
RB33_SYMBOLS = [
    ("300", "Fundusz celowy nieposiadający osobowości prawnej"),
    ("301", "Gminny fundusz ochrony środowiska i gospodarki wodnej"),
    ("302", "Powiatowy fundusz ochrony środowiska i gospodarki wodnej"),
    ("303", "Powiatowy fundusz gospodarki zasobem geodezyjnym i kartograficznym"),
    ("304", "Wojewódzki fundusz gospodarki zasobem geodezyjnym i kartograficznym"),
]


def budget_parts(terc):
    rows = [(code, name, None) for code, name in STATE_BUDGET_PARTS]
    for r in terc:
        if not r["POW"]:
            rows.append(("85/" + r["WOJ"], "Województwo " + r["NAZWA"].strip().lower(), None))
    return rows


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

# Words the extraction of the text glued to the preposition or conjunction before them.
GLUED_WORDS = {
    "dlasamorządowego": "dla samorządowego",
    "dosektora": "do sektora",
    "dozryczałtowanej": "do zryczałtowanej",
    "imetod": "i metod",
    "lubdofinansowanie": "lub dofinansowanie",
    "nafinansowanie": "na finansowanie",
    "nainwestycje": "na inwestycje",
    "naurlopach": "na urlopach",
    "orazzaliczki": "oraz zaliczki",
    "przezSkarb": "przez Skarb",
    "wwysokości": "w wysokości",
    "zzakresu": "z zakresu",
}
GLUED_WORD = re.compile(r"\b(" + "|".join(GLUED_WORDS) + r")\b")


def clean_name(text):
    text = re.sub(r"\s+", " ", text).strip()
    text = GLUED_WORD.sub(lambda m: GLUED_WORDS[m.group(1)], text)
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


def division_marks(lines, divisions):
    """Division code -> its footnote mark in the table of divisions, where the mark is glued
    to the code ('8558) Rodzina')."""
    known = {d for d, _ in divisions}
    marks = {}
    for l in lines:
        for code, mark in re.findall(r"(?:^|\s)(\d{3})(\d{1,2})\)(?=\s|$)", l):
            if code in known:
                marks.setdefault(code, mark)
    return marks


def parse_entries(lines, width, accept):
    """Entries 'code Name' where the code has `width` digits (a footnote mark such as
    11) may be glued to it) and the name begins with a capital letter. A line that
    follows an entry and begins with a small letter continues its name; explanatory
    sentences and everything else close it. `accept(code, previous, context)` decides whether
    a code fits (order and range checks keep out numbers that are no entries)."""
    start = re.compile(r"(?<![\d,.–-])(\d{%d})(?:(\d{1,2})\))?\s+(?=[%s(])" % (width, UPPER))
    entries = []
    cur = None          # [code, name, footnote mark]
    context = {"division": None}

    def close():
        nonlocal cur
        if cur:
            entries.append((cur[0], clean_name(cur[1]), context["division"], cur[2]))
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
            pieces.append((mm.start(), mm.end(), mm.group(1), mm.group(2)))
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
        for i, (s, e, code, mark) in enumerate(pieces):
            close()
            end = pieces[i + 1][0] if i + 1 < len(pieces) else len(line)
            text = line[e:end].strip()
            ex = INLINE_EXPLANATION.search(text)
            closed = False
            if ex:
                text, closed = text[:ex.start()], True
            cur = [code, text, mark]
            if closed:
                close()
    close()
    return entries


# Where the printed text glues several names into one line, each name after the
# first begins with one of these words, typed from the text. Only lines inside the blocks where the printed page
# parts the codes from their names need this.
GLUED_NAMES = [
    # chapters
    "Drogi publiczne wojewódzkie", "Cyberbezpieczeństwo i wsparcie kryptologiczne",
    "Pozostałe wydatki obronne", "Wykonywanie funkcji Państwa Gospodarza",
    "Komenda Główna Policji", "Jednostki terenowe Policji", "Komendy wojewódzkie Policji",
    "Komendy powiatowe Policji", "Straż Graniczna", "Usuwanie skutków klęsk żywiołowych",
    "Udziały powiatów w podatkach", "Udziały województw w podatkach", "Dywidendy",
    "Wpływy z podatku akcyzowego od preparatów smarowych",
    "Wpływy z podatku akcyzowego od płynu do papierosów", "Wpływy z podatku akcyzowego od wyrobów nowatorskich",
    "Pozostałe wpłaty z podatku od towarów i usług", "Część wyrównawcza subwencji ogólnej dla powiatów",
    "Kwoty ujmowane w tym", "Szpitale kliniczne", "Sanatoria", "Placówki wychowania pozaszkolnego",
    # income paragraphs
    "Wpływy z opłaty restrukturyzacyjnej", "Wpłaty od jednostek na państwowy fundusz celowy na finansowanie",
]



def split_glued(line):
    cuts = sorted({line.find(" " + p) for p in GLUED_NAMES if line.find(" " + p) > 0})
    parts, start = [], 0
    for c in cuts:
        parts.append(line[start:c].strip())
        start = c + 1
    parts.append(line[start:].strip())
    return parts


# Sentences of explanation inside a block of names (they belong to no code).
BLOCK_EXPLANATION = re.compile(
    r"^(Rozdział ten|W rozdziale|W budżecie|Kwoty|Paragraf|W paragrafie|Paragrafu|Dotyczy|Do )")


def paired_blocks(lines, width):
    """Where the page puts a column of bare codes apart from the column of their names,
    the codes of one run (until the next ordinary entry or division heading) are paired
    in order with the names of that run. Returns [(code, name or None if repealed, mark)]
    and fails on a run whose names and codes do not match in number."""
    code_line = re.compile(r"^(?:(?:\d{1,2}\)\s*)*\d{%d}(?:\d{1,2}\))?\s*)+(?:\d{1,2}\)\s*)*$" % width)
    mark_line = re.compile(r"^\d{1,2}\)(?:\s+\d{1,2}\))*$")
    entry_line = re.compile(r"^\d{%d}(?:\d{1,2}\))?\s+[%s(]" % (width, UPPER))
    code_tok = re.compile(r"(?:(\d{1,2})\)\s*)?(\d{%d})(?:(\d{1,2})\))?" % width)
    out = []
    i = 0
    n = len(lines)

    def is_codes(text):
        return bool(code_line.match(text)) and re.search(r"\d{%d}" % width, text)

    while i < n:
        line = lines[i].strip()
        if not is_codes(line):
            i += 1
            continue
        codes, names, explaining = [], [], False
        pending = []   # marks printed below the column: the next codes without one take them
        while i < n:
            line = lines[i].strip()
            if is_codes(line):
                for m in code_tok.finditer(line):
                    mark = m.group(3) or m.group(1)
                    if not mark and pending:
                        mark = pending.pop(0)
                    codes.append([m.group(2), mark])
                explaining = False
            elif mark_line.match(line):
                for mark in re.findall(r"\d+", line):
                    if codes and not codes[-1][1]:
                        codes[-1][1] = mark
                    else:
                        pending.append(mark)
            elif entry_line.match(line) or line.startswith("Dział "):
                break
            elif not line or NOISE.match(line):
                pass
            elif FOOTNOTE_LINE.match(line):
                explaining = True      # a footnote's own lines follow
            elif BLOCK_EXPLANATION.match(line):
                explaining = True
                tail = re.search(r"\.\)?\s+([%s][%s][^.]*)$" % (UPPER, LOWER), line)
                if tail and not re.search(r"\d", tail.group(1)) and not BLOCK_EXPLANATION.match(tail.group(1)):
                    names.append(tail.group(1))
                    explaining = False
            elif re.match(r"^[%s]" % LOWER, line):
                if names and not explaining:
                    names[-1] += " " + line
            elif line.startswith("(uchylony"):
                names.append(None)
                explaining = False
            else:
                explaining = False
                names.extend(p for p in split_glued(line) if not BLOCK_EXPLANATION.match(p))
            i += 1
        if len(codes) != len(names):
            shown = "\n  ".join(str(x) for x in names)
            raise SystemExit(f"codes {[c for c, _ in codes]} have {len(names)} names:\n  {shown}")
        for (code, mark), name in zip(codes, names):
            out.append((code, clean_name(name) if name else None, mark))
    return out


REPEALED = []   # (code, table) of "(uchylony)" entries: no name, left out


def merge_entries(regular, blocks, table):
    """Entries found line by line and those paired from blocks, by code; the first
    naming of a code wins. Repealed entries are noted and left out."""
    out = {}
    for code, name, mark in list(regular) + list(blocks):
        if code in out:
            continue
        if not name or name.startswith("(uchylony"):
            if (code, table) not in REPEALED:
                REPEALED.append((code, table))
            out[code] = None
            continue
        out[code] = (name, mark)
    return [(code, v[0], v[1]) for code, v in sorted(out.items()) if v]


def parse_chapters(lines, divisions):
    known = {d for d, _ in divisions}

    def accept(code, prev, ctx):
        div = ctx["division"]
        return div is not None and code[:3] == div and (prev is None or prev[:3] != div or code > prev)

    regular = [(c, n, m) for c, n, d, m in parse_entries(lines, 5, accept) if c[:3] in known]
    blocks = [(c, n, m) for c, n, m in paired_blocks(lines, 5) if c[:3] in known]
    return merge_entries(regular, blocks, "S_ROZDZ")


def parse_paragraphs(lines, table):
    def accept(code, prev, ctx):
        return prev is None or code > prev

    regular = [(c, n, m) for c, n, _, m in parse_entries(lines, 3, accept)]
    return merge_entries(regular, paired_blocks(lines, 3), table)


MONTHS_PL = {m: i + 1 for i, m in enumerate([
    "stycznia", "lutego", "marca", "kwietnia", "maja", "czerwca", "lipca", "sierpnia",
    "września", "października", "listopada", "grudnia"])}
FOOTNOTE_DEF = re.compile(r"^\s*(\d{1,2})\) ([A-ZŁŚŻ][%s]+ .*)$" % LOWER)
FOOTNOTE_TEXT = re.compile(r"^(Dodan|W brzmieniu|Przez|Ze zmianą|Wszedł|Uchylon|Objaśnienia|Zdanie)")
IN_FORCE = re.compile(r"(?:z dniem|z mocą od dnia) (\d{1,2}) (%s) (\d{4})" % "|".join(MONTHS_PL))


def footnotes(lines):
    """Footnote number -> its text, read across its line breaks: a line that begins with a
    small letter continues it, and so does any line while its sentence is unfinished (a date
    such as "z dniem" / "1 stycznia 2017 r." may be broken anywhere)."""
    notes, last = {}, None
    for raw in lines:
        line = raw.strip()
        m = FOOTNOTE_DEF.match(raw)
        if m and not re.match(r"^\d", m.group(2)):
            last = m.group(1)
            # a line of the table may look like a footnote; the real one says what it did
            if last in notes and not FOOTNOTE_TEXT.match(notes[last]) and FOOTNOTE_TEXT.match(m.group(2)):
                del notes[last]
            notes.setdefault(last, m.group(2))
            if notes[last] != m.group(2):
                last = None
        elif last and (not line or NOISE.match(line)):
            continue        # a page break inside the footnote
        elif last and (re.match(r"^[%s]" % LOWER, line) or not notes[last].rstrip().endswith(".")):
            notes[last] += " " + line
        else:
            last = None
    return notes


def adds_entry(text):
    """The footnote says that its entry was added (not reworded or renamed)."""
    return text.startswith("Dodany") or (text.startswith("Wszedł w życie") and "zmiana" not in text)


def footnote_start(notes, mark):
    """The first day of an entry that footnote `mark` says was added: the date the
    footnote names itself, else the date of the footnote it refers to; None for a
    footnote that only rewords an entry (or names no date the text holds)."""
    text = notes.get(mark or "")
    if not text or not adds_entry(text):
        return None

    def date_of(t):
        found = IN_FORCE.findall(t)
        if not found:
            return None
        d, mon, y = found[-1]
        return "%s-%02d-%02d" % (y, MONTHS_PL[mon], int(d))

    own = date_of(text)
    if own:
        return own
    ref = re.search(r"odnośniku (\d{1,2})", text)
    return date_of(notes.get(ref.group(1), "")) if ref else None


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


# Annex 4 joins the expenditure paragraphs into these groups (letters ours); the
# paragraphs of each come from the ranges printed under the table, in this order.
# The European programmes' group is told by the fourth digit, so no paragraph is in it.
EXPENDITURE_GROUPS = [
    ("A", "Dotacje i subwencje", True),
    ("B", "Świadczenia na rzecz osób fizycznych", True),
    ("C", "Wydatki bieżące jednostek budżetowych", True),
    ("D", "Wydatki majątkowe", True),
    ("E", "Obsługa długu publicznego", True),
    ("F", "Wydatki na realizację programów finansowanych z udziałem środków, o których mowa w art. 5 "
          "ust. 1 pkt 2 ustawy, w tym wydatki budżetu środków europejskich", False),
    ("G", "Środki własne Unii Europejskiej", True),
]


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        # the extracted text mixes composed and decomposed Polish letters
        return unicodedata.normalize("NFC", f.read()).splitlines()


def expend_part_of(data_dir):
    lines = read_lines(os.path.join(data_dir, "klasyfikacja-budzetowa.md"))
    return section(lines, "KLASYFIKACJA PARAGRAFÓW WYDATKÓW")


def expenditure_groups(part):
    """[(letter, name, set of paragraphs)] from the range lines of the group table."""
    table = section(part, "Wymienione niżej paragrafy łączy się w grupy",
                    "Wymienione niżej paragrafy w jednostkach samorządu")
    ranges = [l.strip() for l in table if re.match(r"^\d{3} do \d{3}", l.strip())]
    with_ranges = [g for g in EXPENDITURE_GROUPS if g[2]]
    if len(ranges) != len(with_ranges):
        raise SystemExit(f"expenditure groups: {len(ranges)} range lines for {len(with_ranges)} groups")
    members = {}
    for (letter, _, _), text in zip(with_ranges, ranges):
        text = re.sub(r"(\d{3})\d{2}\)", r"\1", text)       # footnote marks
        codes = set()
        for item in re.split(r",\s*|\s+i\s+", text):
            m = re.match(r"^(\d{3})(?:\s+do\s+(\d{3}))?$", item.strip())
            if not m:
                raise SystemExit(f"expenditure groups: cannot read '{item}'")
            lo, hi = int(m.group(1)), int(m.group(2) or m.group(1))
            codes.update("%03d" % c for c in range(lo, hi + 1))
        members[letter] = codes
    return [(letter, name, members.get(letter, set())) for letter, name, _ in EXPENDITURE_GROUPS]


def group_of(groups, paragraph):
    return next((g for g, _, codes in groups if paragraph in codes), None)


def classification(path):
    lines = read_lines(path)
    chapters_part = section(lines, "KLASYFIKACJA ROZDZIAŁÓW", "KLASYFIKACJA PARAGRAFÓW DOCHODÓW")
    income_part = section(lines, "KLASYFIKACJA PARAGRAFÓW DOCHODÓW", "KLASYFIKACJA PARAGRAFÓW WYDATKÓW")
    expend_part = section(lines, "KLASYFIKACJA PARAGRAFÓW WYDATKÓW")
    divisions = parse_divisions(chapters_part)
    chapters = parse_chapters(chapters_part, divisions)

    def after_marker(part):
        i = next(i for i, l in enumerate(part) if l.strip() == "Paragrafy")
        return part[i + 1:]

    income = parse_paragraphs(after_marker(income_part), "S_PARD")
    expend = parse_paragraphs(after_marker(expend_part), "S_PARW")
    notes = footnotes(lines)
    marks = division_marks(section(lines, "KLASYFIKACJA DZIAŁÓW", "KLASYFIKACJA ROZDZIAŁÓW"), divisions)

    def dated(rows):
        return [r + (footnote_start(notes, r[-1]) or VALID_FROM,) for r in rows]

    divisions = dated([(d, n, marks.get(d)) for d, n in divisions])
    division_start = {d: start for d, _, _, start in divisions}
    # a chapter is never in force before its division
    chapters = [(c, n, m, max(start, division_start[c[:3]])) for c, n, m, start in dated(chapters)]
    return (divisions, chapters, dated(income), dated(expend),
            parse_fourth_digits(income_part), parse_fourth_digits(expend_part))


def undated_entries(path):
    """Codes of the entries whose footnote says they were added but gives no date that the
    text holds: they stay valid from the start of the shipped range."""
    lines = read_lines(path)
    notes = footnotes(lines)
    out = []
    for rows in classification(path)[:4]:
        for r in rows:
            if adds_entry(notes.get(r[2] or "", "")) and footnote_start(notes, r[2]) is None:
                out.append(r[0])
    return out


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
    write_csv(args.out, "S_CZESCIB", ["CZESCBUDZET", "NAZWA", "ARCH"], budget_parts(terc))
    write_csv(args.out, "S_DDP", ["PT", "NAZWA", "NAZWASKROT"], DEBT_UNIT_GROUPS)
    write_csv(args.out, "S_RB3XSYMB", ["TYPSPR", "SYMBOL", "OPIS"], [("RB33", s, o) for s, o in RB33_SYMBOLS])

    div, chap, pard, parw, pard4, parw4 = classification(os.path.join(args.data, "klasyfikacja-budzetowa.md"))
    write_csv(args.out, "S_DZIAL", ["DZIAL", "HISTORIA", "NAZWA", "DPOCZ", "DKON"],
              [(d, 0, n, start, VALID_TO) for d, n, _, start in div])
    write_csv(args.out, "S_ROZDZ", ["DZIAL", "ROZDZIAL", "HIST", "NAZWA", "DPOCZ", "DKON"],
              [(r[:3], r, 0, n, start, VALID_TO) for r, n, _, start in chap])
    write_csv(args.out, "S_PARD", ["PAR", "HIST", "NAZWA", "GPW", "DPOCZ", "DKON"],
              [(p, 0, n, PARAGRAPH_TYPES, start, VALID_TO) for p, n, _, start in pard])
    groups = expenditure_groups(expend_part_of(args.data))
    write_csv(args.out, "S_GPARW", ["GRUPA", "NAZWA"], [(g, n) for g, n, _ in groups])
    write_csv(args.out, "S_PARW", ["PAR", "HIST", "GRUPA", "NAZWA", "GPW", "DPOCZ", "DKON"],
              [(p, 0, group_of(groups, p), n, PARAGRAPH_TYPES, start, VALID_TO) for p, n, _, start in parw])
    write_csv(args.out, "S_PARD4", ["PAR4", "NAZWA"], [(d, n) for d, n in pard4])
    for code, table in REPEALED:
        print(f"{table}: {code} repealed, left out")
    write_csv(args.out, "S_PARW4", ["PAR4", "NAZWA"], [(d, n) for d, n in parw4])
    return 0


if __name__ == "__main__":
    sys.exit(main())
