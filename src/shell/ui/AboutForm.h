#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QLabel;

namespace pellar {

/// The about box: the system's name and the database version.
class TAboutForm : public QDialog
{
    Q_OBJECT

public:
    TAboutForm(const QString &databaseVersion, const QDate &databaseVersionDate, QWidget *parent = nullptr);

    QLabel *versionLabel() const { return m_version; }

private:
    QLabel *m_version;
};

} // namespace pellar
