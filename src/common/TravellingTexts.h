#pragma once

// The typed texts that travel in the exchange files (the units' and the groups' names,
// addresses, people; the operators' identifiers and names): one check for every window that
// types them.

#include <QString>
#include <QVariantMap>

#include <span>

namespace pellar {

/// A column of a row that travels, with the caption of its field.
struct TravellingText
{
    const char *field;
    const char *caption;
};

/// Refuses the first of the row's texts that Windows-1250 cannot hold: an error box naming the
/// field's caption and the character, its column into refusedField, and false.
bool CheckTravellingTexts(const QVariantMap &row, std::span<const TravellingText> texts,
                          QString *refusedField = nullptr);

} // namespace pellar
