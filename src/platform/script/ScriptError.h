#pragma once

#include <QString>

#include <stdexcept>

namespace pellar {

/// A failure while compiling or running a script. Host objects throw it (line 0) for a bad
/// call; the engine adds the line of the statement that was running.
class ScriptError : public std::runtime_error
{
public:
    explicit ScriptError(const QString &message, int line = 0);

    /// The bare message, without the line.
    QString message() const { return m_message; }
    int line() const { return m_line; }
    /// "Błąd w linii N: message", or the bare message when no line is known.
    QString text() const;

private:
    QString m_message;
    int m_line;
};

/// The step budget ran out: no try/except in the script can catch it.
class ScriptAbort : public ScriptError
{
public:
    using ScriptError::ScriptError;
};

} // namespace pellar
