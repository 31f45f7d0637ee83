#include "platform/base/FileNames.h"

namespace pellar {

namespace {

bool forbidden(QChar c)
{
    static const QString kForbidden = QStringLiteral("/\\:*?\"<>|");
    return c.unicode() < 0x20 || c.unicode() == 0x7f || kForbidden.contains(c);
}

// Blanks and dots at the ends are dropped or lost by some systems.
QString trimmedEnds(QString text)
{
    while (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char('.')))
        text.chop(1);
    while (!text.isEmpty() && text.front().isSpace())
        text.remove(0, 1);
    return text;
}

} // namespace

QString FileNameFromText(const QString &text, const QString &suffix, int maxBytes)
{
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text)
        clean += forbidden(c) ? QLatin1Char('_') : c;
    clean = trimmedEnds(clean);

    int room = maxBytes - int(suffix.toUtf8().size());
    QString kept;
    for (int i = 0; i < clean.size();) {
        // A character beyond the basic plane is two halves that stay together.
        const int length = clean.at(i).isHighSurrogate() && i + 1 < clean.size() ? 2 : 1;
        const int bytes = int(clean.mid(i, length).toUtf8().size());
        if (bytes > room)
            break;
        room -= bytes;
        kept += clean.mid(i, length);
        i += length;
    }
    kept = trimmedEnds(kept);
    return kept.isEmpty() ? QString() : kept + suffix;
}

} // namespace pellar
