/*
 * Builds a shared income report for the engine tests: an XML template, two in-memory list data
 * sets and a variable handler, all wired into a ReportEngine by setUpIncomeReport. The chapter set
 * drives the MasterData band, and the position set drives the DetailData band under it, paired on
 * DZIAL and ROZDZIAL. A group on DZIAL wraps the chapters with a header and a footer total. Tests
 * call setUpIncomeReport first and may then replace the template or a data set before calling
 * prepare.
 */
#pragma once

// A small income report: chapters (master), positions (detail), groups by division, totals.
#include "platform/report/ListDataSet.h"
#include "platform/report/ReportEngine.h"

#include <memory>

namespace pellar::test {

// The template has eight bands on one A4 portrait page with 10 mm margins. Bracketed parts are
// expressions the engine fills in: fields, variables, [PAGE#], [LINE#], and SUM or COUNT over a
// named data band. The DetailData band names its master and the key fields that pair its rows with
// the current chapter.
inline QString incomeTemplateXml()
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="zq_frSprD">
  <page size="A4" orientation="portrait" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10">
    <band type="ReportTitle" name="Tytul" height="12">
      <text name="title" x="0" y="0" w="190" h="8" size="12" bold="true" align="center">Sprawozdanie [symbol_spraw] – [nazwa_zq]</text>
    </band>
    <band type="PageHeader" name="Naglowek" height="6">
      <text name="pageNo" x="140" y="0" w="50" h="5" size="8" align="right">Strona [PAGE#] z [TOTALPAGES]</text>
    </band>
    <band type="GroupHeader" name="ghDzial" height="6" condition="[frSum.&quot;DZIAL&quot;]">
      <text name="dzialNaglowek" x="0" y="0" w="190" h="6" bold="true">Dział [DZIAL]</text>
    </band>
    <band type="MasterData" name="Rozdzialy" dataset="frSum" height="6">
      <text name="rozdzial" x="5" y="0" w="40" h="6">Rozdział [ROZDZIAL]</text>
      <text name="lp" x="50" y="0" w="10" h="6">[LINE#]</text>
    </band>
    <band type="DetailData" name="Pozycje" dataset="frD" master="Rozdzialy" keys="DZIAL;ROZDZIAL" height="6">
      <text name="par" x="10" y="0" w="30" h="6" frame="LTRB">[PAR]</text>
      <text name="kwota" x="40" y="0" w="50" h="6" frame="LTRB" align="right" format="### ### ##0.00">[frD."R1"]</text>
    </band>
    <band type="GroupFooter" name="gfDzial" group="ghDzial" height="6">
      <text name="sumaDzial" x="0" y="0" w="90" h="6" align="right" format="#,##0.00">Razem dział [DZIAL]: [SUM([frD."R1"], Pozycje)]</text>
    </band>
    <band type="ReportSummary" name="Podsumowanie" height="12">
      <text name="ogolem" x="0" y="0" w="90" h="6" align="right" format="#,##0.00">Ogółem: [SUM([R1], Pozycje)]</text>
      <text name="ilosc" x="0" y="6" w="90" h="6">Rozdziałów: [COUNT(Rozdzialy)], pozycji: [COUNT(Pozycje)]</text>
    </band>
    <band type="PageFooter" name="Stopka" height="8">
      <line x="0" y="0" w="190" h="0"/>
      <text name="stopka" x="0" y="1" w="190" h="6" size="8">[stopka]</text>
    </band>
  </page>
</report>
)");
}

// Builds one data row from name/value pairs; a repeated name keeps the last value, because
// QVariantMap::insert replaces an existing key.
inline QVariantMap row(std::initializer_list<std::pair<QString, QVariant>> values)
{
    QVariantMap m;
    for (const auto &v : values)
        m.insert(v.first, v.second);
    return m;
}

// Three chapters in two divisions, sorted by DZIAL so the DZIAL group changes only once, after the
// second row.
inline std::unique_ptr<ListDataSet> chapters()
{
    const auto ch = [](const char *d, const char *r) {
        return row({{QStringLiteral("DZIAL"), QString::fromLatin1(d)}, {QStringLiteral("ROZDZIAL"), QString::fromLatin1(r)}});
    };
    return std::make_unique<ListDataSet>(QVector<QVariantMap>{ch("750", "75011"), ch("750", "75023"), ch("801", "80101")});
}

// The amounts cover fractions below one, thousands separators, a million and a negative value. The
// two 80101 rows cancel to exactly 1 000 000,00 in the division total.
inline std::unique_ptr<ListDataSet> positions()
{
    const auto pos = [](const char *d, const char *r, const char *par, double amount) {
        return row({{QStringLiteral("DZIAL"), QString::fromLatin1(d)},
                    {QStringLiteral("ROZDZIAL"), QString::fromLatin1(r)},
                    {QStringLiteral("PAR"), QString::fromLatin1(par)},
                    {QStringLiteral("R1"), amount}});
    };
    return std::make_unique<ListDataSet>(QVector<QVariantMap>{
        pos("750", "75011", "0690", 0.10), pos("750", "75011", "0970", 0.20), pos("750", "75023", "0830", 1234.56),
        pos("801", "80101", "0690", 1000000.01), pos("801", "80101", "0920", -0.01),
        pos("852", "85201", "0970", 99.99)}); // no chapter row: never printed
}

// The engine takes ownership of both data sets through unique_ptr. The handler sets a value for
// three names only and leaves the value untouched for any other name.
inline void setUpIncomeReport(ReportEngine &engine)
{
    ReportTemplate t;
    QString error;
    ReportTemplate::fromXml(incomeTemplateXml(), &t, &error);
    engine.setTemplate(t);
    engine.registerDataSet(QStringLiteral("frSum"), chapters());
    engine.registerDataSet(QStringLiteral("frD"), positions());
    engine.setVariableHandler([](const QString &name, QVariant &value) {
        if (name == QLatin1String("symbol_spraw"))
            value = QStringLiteral("Rb-27S");
        else if (name == QLatin1String("nazwa_zq"))
            value = QStringLiteral("Gmina Łódź");
        else if (name == QLatin1String("stopka"))
            value = QStringLiteral("A1B2C3 Korekta Nr 2");
    });
}

} // namespace pellar::test
