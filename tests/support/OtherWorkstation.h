#pragma once

// What a second workstation needs in a test: its own connection to the test's database, and a
// dialog service that lets its work run while a question of this workstation is open.

#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <utility>

namespace pellar::test {

/// A connection cloned from the main one, closed and removed again when the test leaves it.
class OtherConnection
{
public:
    explicit OtherConnection(QString name) : m_name(std::move(name))
    {
        m_open = QSqlDatabase::cloneDatabase(mainDatabase(), m_name).open();
    }
    ~OtherConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    OtherConnection(const OtherConnection &) = delete;
    OtherConnection &operator=(const OtherConnection &) = delete;

    bool isOpen() const { return m_open; }
    const QString &name() const { return m_name; }

private:
    QString m_name;
    bool m_open = false;
};

/// Runs the other workstation's work as the message or question `id` is shown, before it is
/// answered from `answers`.
class WhileShown : public DialogService
{
public:
    WhileShown(DialogService &answers, QString id, std::function<void()> meanwhile)
        : m_answers(answers), m_id(std::move(id)), m_meanwhile(std::move(meanwhile))
    {
    }
    Answer show(const Message &message) override
    {
        if (message.id == m_id && m_meanwhile)
            std::exchange(m_meanwhile, {})();
        return m_answers.show(message);
    }

private:
    DialogService &m_answers;
    QString m_id;
    std::function<void()> m_meanwhile;
};

} // namespace pellar::test
