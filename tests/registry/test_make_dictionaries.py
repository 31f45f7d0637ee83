#!/usr/bin/env python3
"""The dictionary maker's reading of the classification text, on small pieces of such text,
and the shipped dictionaries it made."""
import csv
import importlib.util
import os
import re
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_maker = importlib.util.spec_from_file_location("make_dictionaries",
                                                os.path.join(ROOT, "scripts", "make-dictionaries.py"))
md = importlib.util.module_from_spec(_maker)
_maker.loader.exec_module(md)


DATA = os.environ.get("PELLAR_SHARED_DATA", os.path.join(os.path.dirname(ROOT), "shared", "data"))


def seed(table):
    with open(os.path.join(ROOT, "data", "seed", table + ".csv"), encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter=";"))


NOTES = [
    "6) W brzmieniu ustalonym przez § 1 rozporządzenia (Dz. U. poz. 257), które weszło w życie z mocą od dnia 1 stycznia 2019 r.",
    "8) Dodany przez § 1 pkt 2 rozporządzenia Ministra Finansów z dnia 25 lipca 2016 r. zmieniającego rozporządzenie w sprawie",
    "szczegółowej klasyfikacji (Dz. U. poz. 1121), które weszło w życie z dniem 1 stycznia 2017 r.",
    "10) Przez § 1 pkt 1 rozporządzenia (Dz. U. poz. 1382), które weszło w życie z dniem 1 stycznia 2022 r.",
    "11) Dodany przez § 1 pkt 1 lit. a tiret drugie rozporządzenia, o którym mowa w odnośniku 10.",
    "12) W brzmieniu ustalonym przez § 1 pkt 1 lit. b rozporządzenia, o którym mowa w odnośniku 10.",
    "13) Dodany przez § 1 rozporządzenia, o którym mowa w odnośniku 10; wszedł w życie z mocą od dnia 1 lipca 2021 r.",
    "22) Wszedł w życie z dniem 6 sierpnia 2020 r.; rozdział ma po raz pierwszy zastosowanie",
    "23) Wszedł w życie z dniem 6 sierpnia 2020 r.; zmiana nazwy rozdziału ma po raz pierwszy zastosowanie",
    "35) Dodany przez § 1 pkt 3 lit. b rozporządzenia, o którym mowa w odnośniku 2.",
    "41) Dodany przez § 1 rozporządzenia (Dz. U. poz. 1), które weszło w życie z mocą od dnia",
    "1 stycznia 2021 r.",
    "42) Dodany przez § 2 rozporządzenia (Dz. U. poz. 2), które weszło w życie z dniem",
    "Dziennik Ustaw – 14 – Poz. 513",
    "1 marca 2019 r.",
    "Dział 900 – Gospodarka komunalna",
]


class FootnoteDates(unittest.TestCase):
    def test_cases(self):
        notes = md.footnotes(NOTES)
        for mark, start in [
            ("8", "2017-01-01"),     # its own date, on its continuation line
            ("11", "2022-01-01"),    # the date of the footnote it refers to
            ("13", "2021-07-01"),    # its own date before the referred one
            ("22", "2020-08-06"),    # an entry that came into force
            ("23", None),            # a new name only
            ("12", None),            # reworded
            ("6", None),             # reworded, though it names a date
            ("35", None),            # refers to a footnote the text does not hold
            ("41", "2021-01-01"),    # "z mocą od dnia" / the date on lines of their own
            ("42", "2019-03-01"),    # the date after a page's header
            (None, None),
        ]:
            with self.subTest(mark=mark):
                self.assertEqual(md.footnote_start(notes, mark), start)

    def test_division_marks_glued_to_codes(self):
        divisions = [("852", "Pomoc społeczna"), ("855", "Rodzina"), ("730", "Szkolnictwo wyższe i nauka")]
        lines = ["852 Pomoc społeczna", "8558) Rodzina", "7306)", "ex 85.51–85.52 (Dz. U. poz. 1121)"]
        self.assertEqual(md.division_marks(lines, divisions), {"855": "8", "730": "6"})


class CodeBlocks(unittest.TestCase):
    def test_codes_paired_with_names_in_order(self):
        lines = ["60012", "60013 6001413)", "14)",
                 "Generalna Dyrekcja Dróg Krajowych i Autostrad Drogi publiczne wojewódzkie",
                 "W rozdziale tym nie ujmuje się wydatków na drogi gminne. Drogi publiczne gminne",
                 "Rozdział ten obejmuje coś.", "i jeszcze więcej.",
                 "Dział 630 – Turystyka", "63001 Ośrodki informacji turystycznej"]
        self.assertEqual(md.paired_blocks(lines, 5), [
            ("60012", "Generalna Dyrekcja Dróg Krajowych i Autostrad", None),
            ("60013", "Drogi publiczne wojewódzkie", None),
            ("60014", "Drogi publiczne gminne", "13")])

    def test_marks_below_the_column_go_to_the_next_codes_without_one(self):
        lines = ["60019 60020", "14)", "14)", "Płatne parkowanie", "Przystanki", "60021", "Dworce"]
        self.assertEqual([(c, m) for c, _, m in md.paired_blocks(lines, 5)],
                         [("60019", None), ("60020", "14"), ("60021", "14")])

    def test_repealed_entry_has_no_name(self):
        self.assertEqual(md.paired_blocks(["85401 85402", "(uchylony)30)", "Specjalne ośrodki wychowawcze"], 5),
                         [("85401", None, None), ("85402", "Specjalne ośrodki wychowawcze", None)])

    def test_a_code_without_a_name_stops_the_script(self):
        with self.assertRaises(SystemExit):
            md.paired_blocks(["60012", "60013", "Drogi publiczne wojewódzkie"], 5)


class ExpenditureGroups(unittest.TestCase):
    def test_ranges_read_into_groups(self):
        part = ["Wymienione niżej paragrafy łączy się w grupy w następujący sposób:",
                "200 do 202, 211",
                "302 do 303 i 307",
                "400 do 401",
                "601 do 602, 669 i 680",
                "801 do 802",
                "851 do 85243)",
                "Wymienione niżej paragrafy w jednostkach samorządu terytorialnego"]
        groups = md.expenditure_groups(part)
        self.assertEqual([g for g, _, _ in groups], list("ABCDEFG"))
        for paragraph, group in [("201", "A"), ("211", "A"), ("210", None), ("307", "B"), ("306", None),
                                 ("669", "D"), ("680", "D"), ("852", "G"), ("853", None)]:
            with self.subTest(paragraph=paragraph):
                self.assertEqual(md.group_of(groups, paragraph), group)


class ShippedDictionaries(unittest.TestCase):
    def test_every_entry_named_and_within_its_division(self):
        divisions = {r["DZIAL"] for r in seed("S_DZIAL")}
        chapters = seed("S_ROZDZ")
        self.assertEqual(len(divisions), 33)
        self.assertEqual(len(chapters), 665)
        self.assertEqual(len(seed("S_PARD")), 219)
        self.assertEqual(len(seed("S_PARW")), 264)
        for r in chapters:
            self.assertTrue(r["NAZWA"], r["ROZDZIAL"])
            self.assertEqual(r["ROZDZIAL"][:3], r["DZIAL"])
            self.assertIn(r["DZIAL"], divisions)

    def test_names_and_dates_where_the_page_parts_codes_from_names(self):
        chapters = {r["ROZDZIAL"]: r for r in seed("S_ROZDZ")}
        for code, name, start in [
            ("60012", "Generalna Dyrekcja Dróg Krajowych i Autostrad", "2000-01-01"),
            ("60018", "Działalność Rządowego Funduszu Rozwoju Dróg", "2022-01-01"),
            ("60095", "Pozostała działalność", "2000-01-01"),
            ("75624", "Dywidendy", "2000-01-01"),
            ("75659", "Wpłaty z podatku od towarów i usług w przypadku procedury szczególnej – schemat unijny",
             "2021-07-01"),
            ("85516", "System opieki nad dziećmi w wieku do lat 3", "2020-08-06"),
            ("75661", "Wpłaty z podatku od towarów i usług w przypadku procedury szczególnej – schemat importu",
             "2021-07-01"),
        ]:
            with self.subTest(code=code):
                self.assertEqual(chapters[code]["NAZWA"], name)
                self.assertEqual(chapters[code]["DPOCZ"], start)
                self.assertEqual(chapters[code]["DKON"], "2080-12-31")
        self.assertNotIn("01010", chapters)   # repealed

    def test_divisions_and_chapters_from_the_day_they_were_added(self):
        divisions = {r["DZIAL"]: r for r in seed("S_DZIAL")}
        chapters = {r["ROZDZIAL"]: r for r in seed("S_ROZDZ")}
        self.assertEqual(divisions["855"]["DPOCZ"], "2017-01-01")
        self.assertEqual(divisions["852"]["DPOCZ"], "2000-01-01")
        self.assertEqual(chapters["85501"]["DPOCZ"], "2017-01-01")
        self.assertEqual(chapters["85516"]["DPOCZ"], "2020-08-06")
        for r in chapters.values():
            with self.subTest(chapter=r["ROZDZIAL"]):
                self.assertGreaterEqual(r["DPOCZ"], divisions[r["DZIAL"]]["DPOCZ"])

    def test_entries_added_without_a_date_the_text_holds(self):
        # their footnotes refer to a regulation the consolidated text does not quote
        source = os.path.join(DATA, "klasyfikacja-budzetowa.md")
        if not os.path.exists(source):
            self.skipTest("the regulation's text is not beside the checkout: " + source)
        self.assertEqual(md.undated_entries(os.path.join(DATA, "klasyfikacja-budzetowa.md")),
                         ["70005", "75110", "75605", "75638", "025", "026"])

    def test_no_preposition_glued_to_the_next_word(self):
        # A word that is a preposition or conjunction followed by a word the dictionaries hold
        # on its own, unless it is a word of its own.
        words = set()
        for table in ["S_DZIAL", "S_ROZDZ", "S_PARD", "S_PARW", "S_PARD4", "S_PARW4"]:
            for r in seed(table):
                words.update(re.findall(r"\w+", r["NAZWA"] or ""))
        genuine = {"dofinansowanie", "naprawa", "ośrodki", "ośrodków", "uprawnych", "oddziałach", "pomocy",
                   "poprzez", "upraw", "zagraniczne", "zagranicą", "zaświadczeń", "zlikwidowanych"}
        glued = sorted(w for w in words if w.lower() not in genuine
                       for p in ("w", "z", "na", "do", "od", "po", "za", "ze", "we", "i", "lub", "oraz",
                                 "przez", "dla", "o", "u")
                       if w.lower().startswith(p) and len(w) - len(p) >= 4 and w[len(p):] in words)
        self.assertEqual(glued, [])
        chapters = {r["ROZDZIAL"]: r["NAZWA"] for r in seed("S_ROZDZ")}
        self.assertIn("przebywające na urlopach", chapters["85514"])
        for table in ["S_PARD", "S_PARW"]:
            with self.subTest(table=table):
                self.assertIn("bieżące z zakresu", {r["PAR"]: r["NAZWA"] for r in seed(table)}["206"])

    def test_program_lists(self):
        parts = {r["CZESCBUDZET"]: r["NAZWA"] for r in seed("S_CZESCIB")}
        self.assertEqual(parts["85/02"], "Województwo dolnośląskie")
        self.assertEqual(len([p for p in parts if p.startswith("85/")]), 16)
        self.assertEqual(parts["82"], "Subwencje ogólne dla jednostek samorządu terytorialnego")
        self.assertEqual([r["PT"] for r in seed("S_DDP")], ["01", "02", "03", "04", "05", "06"])
        self.assertEqual({r["TYPSPR"] for r in seed("S_RB3XSYMB")}, {"RB33"})
        groups = {r["PAR"]: r["GRUPA"] for r in seed("S_PARW")}
        self.assertEqual((groups["201"], groups["302"], groups["401"], groups["605"], groups["811"]),
                         ("A", "B", "C", "D", "E"))


if __name__ == "__main__":
    unittest.main()
