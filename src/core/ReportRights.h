#pragma once

// The operator rights the report operations check themselves, whatever the window offered.
// By default the active operator's rights of group "Uprawnienia" answer (shell/UserRights.h);
// a scoped check replaces them for a while (tests, the import's own rules).

#include <QString>

#include <functional>

namespace pellar {

// Options of group "Uprawnienia" checked by the report store.
inline const QString kRightModify = QStringLiteral("Modyfikacja");
inline const QString kRightClose = QStringLiteral("Zamykanie sprawozdań");
inline const QString kRightDelete = QStringLiteral("Usuwanie sprawozdań");
inline const QString kRightInitPeriod = QStringLiteral("Inicjalizacja okresu spr.");

using RightsCheck = std::function<bool(const QString &option)>;

// Replaces the check; returns the previous one.
RightsCheck setReportRightsCheck(RightsCheck check);
// True when the active operator holds the option.
bool hasReportRight(const QString &option);

// Sets a check for the life of a scope and puts the previous one back (tests, the import).
class ScopedReportRights
{
public:
    explicit ScopedReportRights(RightsCheck check) : m_previous(setReportRightsCheck(std::move(check))) {}
    ~ScopedReportRights() { setReportRightsCheck(std::move(m_previous)); }
    ScopedReportRights(const ScopedReportRights &) = delete;
    ScopedReportRights &operator=(const ScopedReportRights &) = delete;

private:
    RightsCheck m_previous;
};

} // namespace pellar
