#!/usr/bin/env python3
"""Writes the spreadsheet export templates zq_D2.xlsx and zq_W2.xlsx into data/templates.

The templates hold, on their one sheet, the bands REPORTHEADER, BODY and REPORTFOOTER as
defined names. Body cells hold the export's cell codes: 1 division, 2 chapter, 3 paragraph
(text format "@", so that 010 keeps its zero), and 20.. the amount columns of the report row.
Header cells 1 and 2 become the period's last day and the year. Run from the project root:
    python3 scripts/make-xlsx-templates.py
"""
import os
import sys
import zipfile
from xml.sax.saxutils import escape

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

STYLES = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="{MAIN}"><numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0.00"/></numFmts>\
<fonts count="4"><font><sz val="10"/><name val="Arial"/><family val="2"/></font>\
<font><b/><sz val="14"/><name val="Arial"/><family val="2"/></font>\
<font><b/><sz val="9"/><name val="Arial"/><family val="2"/></font>\
<font><i/><sz val="9"/><name val="Arial"/><family val="2"/></font></fonts>\
<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>\
<fill><patternFill patternType="solid"><fgColor rgb="FFECECEC"/><bgColor indexed="64"/></patternFill></fill></fills>\
<borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>\
<border><left style="thin"><color indexed="64"/></left><right style="thin"><color indexed="64"/></right>\
<top style="thin"><color indexed="64"/></top><bottom style="thin"><color indexed="64"/></bottom><diagonal/></border></borders>\
<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>\
<cellXfs count="9">\
<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>\
<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1" applyAlignment="1"><alignment horizontal="center" vertical="center"/></xf>\
<xf numFmtId="0" fontId="2" fillId="0" borderId="0" xfId="0" applyFont="1" applyAlignment="1"><alignment horizontal="center" vertical="center" wrapText="1"/></xf>\
<xf numFmtId="0" fontId="2" fillId="2" borderId="1" xfId="0" applyFont="1" applyFill="1" applyBorder="1" applyAlignment="1"><alignment horizontal="center" vertical="center" wrapText="1"/></xf>\
<xf numFmtId="49" fontId="0" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" applyBorder="1" applyAlignment="1"><alignment horizontal="center"/></xf>\
<xf numFmtId="164" fontId="0" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" applyBorder="1"/>\
<xf numFmtId="0" fontId="3" fillId="0" borderId="0" xfId="0" applyFont="1"/>\
<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment horizontal="right"/></xf>\
<xf numFmtId="0" fontId="2" fillId="0" borderId="0" xfId="0" applyFont="1" applyAlignment="1"><alignment horizontal="center"/></xf>\
</cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>
"""

# Style indexes of STYLES.
TITLE, HEADING, COLHEAD, CODE, AMOUNT, NOTE, RIGHT, BOLDCENTER = 1, 2, 3, 4, 5, 6, 7, 8

INCOME = {
    "file": "zq_D2.xlsx",
    "sheet": "dochody",
    "symbol": "Rb-27S",
    "title": "SPRAWOZDANIE Z WYKONANIA PLANU DOCHODÓW BUDŻETOWYCH SAMORZĄDOWEJ JEDNOSTKI BUDŻETOWEJ",
    # (heading, code in the body)
    "columns": [("Plan", 20), ("Należności", 21), ("Potrącenia", 22),
                ("Dochody wykonane (wpływy minus zwroty)", 23), ("Dochody otrzymane", 24),
                ("Należności pozostałe do zapłaty ogółem", 25), ("w tym zaległości", 26), ("Nadpłaty", 27),
                ("Skutki obniżenia górnych stawek podatków", 28),
                ("Skutki udzielonych ulg, odroczeń, umorzeń i zwolnień", 29)],
}
EXPENDITURE = {
    "file": "zq_W2.xlsx",
    "sheet": "Wydatki",
    "symbol": "Rb-28S",
    "title": "SPRAWOZDANIE Z WYKONANIA PLANU WYDATKÓW BUDŻETOWYCH SAMORZĄDOWEJ JEDNOSTKI BUDŻETOWEJ",
    "columns": [("Plan", 20), ("Zaangażowanie", 21), ("Wydatki wykonane", 22), ("Zobowiązania ogółem", 23),
                ("w tym wymagalne", 24), ("Wydatki, które nie wygasły z upływem roku budżetowego", 25)],
}


def col(n):
    s = ""
    while n:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s


class Sheet:
    def __init__(self):
        self.cells = {}  # (row, col) -> (kind, value, style)
        self.strings = []

    def text(self, r, c, value, style=0):
        if value not in self.strings:
            self.strings.append(value)
        self.cells[(r, c)] = ("s", self.strings.index(value), style)

    def number(self, r, c, value, style=0):
        self.cells[(r, c)] = ("n", value, style)

    def blank(self, r, c, style):
        self.cells[(r, c)] = ("b", None, style)


def build(kind):
    ncols = 3 + len(kind["columns"])
    last = col(ncols)
    s = Sheet()
    # REPORTHEADER: rows 1-5.
    s.text(1, 1, kind["symbol"], TITLE)
    s.text(1, 4, kind["title"], HEADING)
    s.text(2, 1, "za okres od początku roku do dnia", RIGHT)
    s.number(2, 7, 1, BOLDCENTER)   # the period's last day
    s.number(2, 8, 2, BOLDCENTER)   # the year
    s.text(2, 9, "roku", 0)
    s.text(3, 1, "Kwoty w złotych, z groszami", NOTE)
    for i, heading in enumerate(["Dział", "Rozdział", "Paragraf"] + [c[0] for c in kind["columns"]]):
        s.text(4, i + 1, heading, COLHEAD)
        s.text(5, i + 1, f"({i + 1})", COLHEAD)
    # BODY: row 6.
    for i in range(3):
        s.text(6, i + 1, str(i + 1), CODE)
    for i, (_, code) in enumerate(kind["columns"]):
        s.number(6, 4 + i, code, AMOUNT)
    # REPORTFOOTER: rows 7-8 (a blank line, then the note).
    s.text(8, 1, "Zestawienie wykonane w programie Pellar", NOTE)
    merges = [f"A1:C1", f"D1:{last}1", "A2:F2", f"A8:{last}8"]
    names = [("REPORTHEADER", f"$A$1:${last}$5"), ("BODY", f"$A$6:${last}$6"),
             ("REPORTFOOTER", f"$A$7:${last}$8")]
    widths = [7, 9, 9] + [15] * len(kind["columns"])
    heights = {1: 36, 4: 48}
    return s, merges, names, widths, heights


def sheet_xml(s, merges, widths, heights):
    out = [f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="{MAIN}" xmlns:r="{REL}">']
    out.append('<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>')
    out.append('<sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews>')
    out.append('<sheetFormatPr defaultRowHeight="12.75"/>')
    out.append("<cols>" + "".join(
        f'<col min="{i + 1}" max="{i + 1}" width="{w}" customWidth="1"/>' for i, w in enumerate(widths)) + "</cols>")
    out.append("<sheetData>")
    rows = sorted({r for r, _ in s.cells} | set(heights))
    for r in rows:
        attrs = f' ht="{heights[r]}" customHeight="1"' if r in heights else ""
        out.append(f'<row r="{r}"{attrs}>')
        for (rr, c) in sorted(k for k in s.cells if k[0] == r):
            kind, value, style = s.cells[(rr, c)]
            ref = f"{col(c)}{r}"
            st = f' s="{style}"' if style else ""
            if kind == "s":
                out.append(f'<c r="{ref}"{st} t="s"><v>{value}</v></c>')
            elif kind == "n":
                out.append(f'<c r="{ref}"{st}><v>{value}</v></c>')
            else:
                out.append(f'<c r="{ref}"{st}/>')
        out.append("</row>")
    out.append("</sheetData>")
    out.append(f'<mergeCells count="{len(merges)}">' + "".join(f'<mergeCell ref="{m}"/>' for m in merges)
               + "</mergeCells>")
    out.append('<pageMargins left="0.4" right="0.4" top="0.5" bottom="0.5" header="0.3" footer="0.3"/>')
    out.append('<pageSetup paperSize="9" orientation="landscape" fitToHeight="0"/>')
    out.append("</worksheet>")
    return "".join(out)


def workbook(kind):
    s, merges, names, widths, heights = build(kind)
    sheet = kind["sheet"]
    defined = "".join(f'<definedName name="{n}">{escape(sheet)}!{ref}</definedName>' for n, ref in names)
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
            '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
            '<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>'
            '</Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/>'
            '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>'
            '</Relationships>',
        "docProps/app.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">'
            '<Application>Pellar</Application></Properties>',
        "xl/workbook.xml":
            f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="{MAIN}" xmlns:r="{REL}">'
            '<bookViews><workbookView activeTab="0"/></bookViews>'
            f'<sheets><sheet name="{escape(sheet)}" sheetId="1" r:id="rId1"/></sheets>'
            f'<definedNames>{defined}</definedNames></workbook>',
        "xl/_rels/workbook.xml.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
            f'<Relationship Id="rId2" Type="{REL}/styles" Target="styles.xml"/>'
            f'<Relationship Id="rId3" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>'
            '</Relationships>',
        "xl/styles.xml": STYLES,
        "xl/sharedStrings.xml":
            f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst xmlns="{MAIN}" count="{len(s.strings)}" '
            f'uniqueCount="{len(s.strings)}">' + "".join(f"<si><t>{escape(t)}</t></si>" for t in s.strings) + "</sst>",
        "xl/worksheets/sheet1.xml": sheet_xml(s, merges, widths, heights),
    }
    return parts


def write(path, parts):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode("utf-8"))


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "templates")
    for kind in (INCOME, EXPENDITURE):
        write(os.path.join(out, kind["file"]), workbook(kind))
        print(os.path.join(out, kind["file"]))


if __name__ == "__main__":
    main()
