/*
 * Normalises and checks the budget classification codes of a position row. PadClassificationCode
 * brings a typed code to its stored form. CodeDictionary picks the store's dictionary query for a
 * grid column by report kind. IsCodeInDictionary and IsRowClassificationValid then look codes up
 * in those dictionaries.
 */
#include "forms/budget/ClassificationEntry.h"

#include "core/dmSprawZq.h"

namespace pellar {

QString PadClassificationCode(int column, const QString &code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    switch (column) {
    case ColDzial:
    case ColPar:
        // Division and paragraph codes shorter than three characters are left-padded with zeros,
        // so "75" becomes "075" and "5" becomes "005". Longer codes, including "401_1", stay as
        // typed.
        return trimmed.size() < 3 ? trimmed.rightJustified(3, QLatin1Char('0')) : trimmed;
    case ColPar4:
        return trimmed.rightJustified(1, QLatin1Char('0'));
    default:
        return trimmed;
    }
}

MemTable *CodeDictionary(TdtmSprawZq &store, const BudgetLayout &layout, int column, const QString &dzial)
{
    const bool income = layout.kind == QLatin1String("D");
    switch (column) {
    case ColDzial:
        return &store.rxqrS_Dzial();
    // The chapter dictionary is reopened for the given division on every call, so its rows are
    // that division's chapters.
    case ColRozdzial:
        store.OpenChaptersForDivision(dzial);
        return &store.rxqrS_Rozdz();
    case ColPar:
        // Any kind other than "D" gets the expenditure paragraph dictionaries.
        return income ? &store.rxqrS_ParD() : &store.rxqrS_ParW();
    case ColPar4:
        return income ? &store.rxqrS_ParD4() : &store.rxqrS_ParW4();
    default:
        return nullptr;
    }
}

bool IsCodeInDictionary(TdtmSprawZq &store, const BudgetLayout &layout, int column, const QString &dzial,
                        const QString &code)
{
    if (code.isEmpty())
        return false;
    MemTable *dict = CodeDictionary(store, layout, column, dzial);
    if (!dict || !dict->isActive())
        return false;
    // keys is indexed by column, so ColDzial, ColRozdzial, ColPar and ColPar4 have to be 0 to 3 in
    // that order. Other columns have already returned false through a null dictionary.
    static const char *keys[] = {"DZIAL", "ROZDZIAL", "PAR", "PAR4"};
    if (column == ColPar && code.size() > 3)
        return false; // a renamed duplicate ("401_1") is no paragraph
    return !dict->lookup(QString::fromLatin1(keys[column]), QVariantList{code},
                         QString::fromLatin1(keys[column]))
                .isNull();
}

bool IsRowClassificationValid(TdtmSprawZq &store, const BudgetLayout &layout, const QString &dzial,
                              const QString &rozdzial, const QString &par, const QString &par4)
{
    // Checks run in column order and stop at the first unknown code. The chapter check reopens the
    // chapter dictionary for this division, and the fourth digit counts only when the layout shows
    // it.
    if (!IsCodeInDictionary(store, layout, ColDzial, dzial, dzial))
        return false;
    if (!IsCodeInDictionary(store, layout, ColRozdzial, dzial, rozdzial))
        return false;
    if (!IsCodeInDictionary(store, layout, ColPar, dzial, par))
        return false;
    return !layout.fourDigit || IsCodeInDictionary(store, layout, ColPar4, dzial, par4);
}

} // namespace pellar
