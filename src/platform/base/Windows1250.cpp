#include "platform/base/Windows1250.h"

#include <QStringEncoder>

namespace pellar {

namespace {

// One character (a code point) at i: its length in UTF-16 units.
qsizetype charLength(const QString &text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}

} // namespace

QString firstCharOutsideWindows1250(const QString &text)
{
    QString lacking;
    toWindows1250(text, &lacking);
    return lacking;
}

QByteArray toWindows1250(const QString &text, QString *lacking)
{
    if (lacking)
        lacking->clear();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i).unicode() < 0x80) { // ASCII is the same in the code page
            out += char(text.at(i).unicode());
            ++i;
            continue;
        }
        const qsizetype length = charLength(text, i);
        const QString one = text.mid(i, length);
        // A character holds when it comes back from the code page as itself: the converter marks
        // some misses as errors and writes others as a substitute byte.
        QStringEncoder encoder("windows-1250", QStringConverter::Flag::Stateless);
        QStringDecoder decoder("windows-1250", QStringConverter::Flag::Stateless);
        const QByteArray bytes = encoder.encode(one);
        const bool holds = !encoder.hasError() && !bytes.isEmpty() && QString(decoder.decode(bytes)) == one;
        if (holds) {
            out += bytes;
        } else {
            if (lacking && lacking->isEmpty())
                *lacking = one;
            out += '?';
        }
        i += length;
    }
    return out;
}

} // namespace pellar
