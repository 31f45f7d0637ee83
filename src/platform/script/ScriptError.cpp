/*
 * Builds the line-prefixed message used by both what() and text(); a line of 0 or less leaves the
 * message bare.
 */
#include "platform/script/ScriptError.h"

namespace pellar {

static QString lineText(const QString &message, int line)
{
    if (line <= 0)
        return message;
    return QStringLiteral("Błąd w linii %1: %2").arg(line).arg(message);
}

ScriptError::ScriptError(const QString &message, int line)
    : std::runtime_error(lineText(message, line).toStdString()), m_message(message), m_line(line)
{
}

QString ScriptError::text() const
{
    return lineText(m_message, m_line);
}

} // namespace pellar
