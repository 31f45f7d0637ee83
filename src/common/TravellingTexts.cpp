/*
 * Checks typed row texts against Windows-1250 before saving. Each listed column is read from the
 * row as text, in list order. The first text holding a character the code page lacks triggers an
 * error box with the field's caption and that character, reports its column and ends the check
 * with false.
 */
#include "common/TravellingTexts.h"

#include "platform/base/Dialogs.h"
#include "platform/base/Windows1250.h"

namespace pellar {

namespace {

const QString kOutsideExchangeCodePage = QStringLiteral(
    "Pole \"%1\" zawiera znak \"%2\", którego nie można zapisać w plikach wymiany danych (kodowanie "
    "Windows-1250). Popraw tekst pola.");

} // namespace

bool CheckTravellingTexts(const QVariantMap &row, std::span<const TravellingText> texts,
                          QString *refusedField)
{
    // A text the exchange files cannot hold would stop every dispatch of the period later.
    for (const TravellingText &t : texts) {
        // A column missing from the row reads as an empty string and passes.
        const QString lacking = firstCharOutsideWindows1250(row.value(QLatin1String(t.field)).toString());
        if (lacking.isEmpty())
            continue;
        if (refusedField)
            *refusedField = QLatin1String(t.field);
        // The caption is decoded as UTF-8, while the field name is taken as Latin-1.
        showError(kOutsideExchangeCodePage.arg(QString::fromUtf8(t.caption), lacking),
                  QStringLiteral("register.codePage"));
        return false;
    }
    return true;
}

} // namespace pellar
