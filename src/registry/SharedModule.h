#pragma once

// A data module shared by reference count: created under the hourglass on the first acquire and
// freed with the last release; a failure of either shows its message and returns false.

#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"

#include <QString>

namespace pellar {

template <typename Module> class SharedModule
{
public:
    SharedModule(QString acquireFailed, QString releaseFailed, QString id)
        : m_acquireFailed(std::move(acquireFailed)), m_releaseFailed(std::move(releaseFailed)),
          m_id(std::move(id))
    {
    }

    bool acquire()
    {
        try {
            CursorGuard hourglass;
            if (!m_module) {
                m_refs = 0;
                m_module = new Module();
            }
            ++m_refs;
            return true;
        } catch (...) {
            showError(m_acquireFailed, m_id + QStringLiteral(".acquire"));
            return false;
        }
    }

    bool release()
    {
        try {
            if (--m_refs <= 0) {
                Module *module = m_module;
                m_module = nullptr;
                m_refs = 0;
                delete module;
            }
            return true;
        } catch (...) {
            showError(m_releaseFailed, m_id + QStringLiteral(".release"));
            return false;
        }
    }

    Module *get() const { return m_module; }

private:
    QString m_acquireFailed, m_releaseFailed, m_id;
    Module *m_module = nullptr;
    int m_refs = 0;
};

} // namespace pellar
