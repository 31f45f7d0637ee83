/*
 * Turns a prepared report into CSV text: rows() groups each page's text objects by their rounded
 * top edge, orders each group left to right and joins it with semicolons; write() encodes the
 * lines in Windows-1250 with CR LF and saves them in one commit, and proposedFileName() builds the
 * suggested name.
 */
#include "platform/report/ReportCsvExport.h"

#include "platform/base/SharedFolder.h"
#include "platform/base/Windows1250.h"

#include <QMap>

#include <algorithm>

namespace pellar {

namespace {

QString csvField(QString text)
{
    // CR LF is replaced first, so it becomes one space rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // A field holding ";" or a quote is wrapped in quotes with inner quotes doubled: a"b;c becomes
    // "a""b;c".
    if (text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"'))) {
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

} // namespace

QStringList ReportCsvExport::rows(const PreparedReport &report)
{
    QStringList out;
    for (const ReportPreparedPage &page : report.pages) {
        // Line key: the top edge in tenths of a millimetre.
        QMap<qint64, QList<const ReportPlacedObject *>> lines;
        for (const ReportPlacedObject &o : page.objects)
            if (o.type == ReportObjectType::Text)
                lines[qRound64(o.rect.top() * 10)].append(&o);
        // The map runs its keys in ascending order, so rows come out top to bottom.
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            QList<const ReportPlacedObject *> cells = it.value();
            // The stable sort keeps placement order for cells with the same left edge.
            std::stable_sort(cells.begin(), cells.end(),
                             [](const auto *a, const auto *b) { return a->rect.left() < b->rect.left(); });
            QStringList fields;
            bool empty = true;
            for (const ReportPlacedObject *o : std::as_const(cells)) {
                fields.append(csvField(o->text.trimmed()));
                if (!o->text.trimmed().isEmpty())
                    empty = false;
            }
            // A line is dropped only when every cell is blank after trimming; blank cells on a
            // kept line still give empty fields.
            if (!empty)
                out.append(fields.join(QLatin1Char(';')));
        }
    }
    return out;
}

QString ReportCsvExport::csvLackingNotice(const QString &lacking)
{
    return QStringLiteral("Wydruk zawiera znaki, których nie można zapisać w pliku CSV (kodowanie Windows-1250), "
                          "np. \"%1\". W pliku zastąpiono je znakiem \"?\".")
        .arg(lacking);
}

bool ReportCsvExport::write(const PreparedReport &report, const QString &path, QString *error, QString *notice)
{
    QString text;
    for (const QString &row : rows(report))
        text += row + QLatin1String("\r\n");
    QString lacking;
    const QByteArray bytes = toWindows1250(text, &lacking);
    if (notice)
        *notice = lacking.isEmpty() ? QString() : csvLackingNotice(lacking);
    SharedSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Nie można zapisać pliku %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QString ReportCsvExport::proposedFileName(const QString &baseName, const QString &year2, const QString &period)
{
    QString name = baseName + QStringLiteral("_20") + year2;
    static const QMap<QString, QString> roman = {
        {QStringLiteral("A"), QStringLiteral("I")},   {QStringLiteral("B"), QStringLiteral("II")},
        {QStringLiteral("D"), QStringLiteral("IV")},  {QStringLiteral("E"), QStringLiteral("V")},
        {QStringLiteral("G"), QStringLiteral("VII")}, {QStringLiteral("H"), QStringLiteral("VIII")},
        {QStringLiteral("J"), QStringLiteral("X")},   {QStringLiteral("K"), QStringLiteral("XI")},
    };
    // A single digit 1 to 4 is a quarter; a code outside the table, such as "C", adds no suffix.
    if (period.size() == 1 && period[0] >= u'1' && period[0] <= u'4')
        name += QStringLiteral("_kwartal_") + period;
    else if (roman.contains(period))
        name += QLatin1Char('-') + roman.value(period);
    return name;
}

} // namespace pellar
