#pragma once

// The two windows over an existing installation: the upgrade question and the reinstallation
// warning.

#include <QDialog>

class QPushButton;

namespace pellar {

/// The window's caption and its two texts, as the operator sees them.
inline const QString kInstallerCaption = QStringLiteral("Instalator programu Pellar");
inline const QString kUpgradeText = QStringLiteral(
    "Instalator wykrył już  zainstalowaną wersję programu \r\n\"Pellar\".\r\nNaciśnij Dalej, aby kontynuować "
    "aktualizację. \r\nJeżeli chesz zakończyć pracę instalatora \r\nnaciśnij ANULUJ.\r\nJażeli chcesz "
    "reinstalować "
    "cały program naciśnij \r\nINSTALUJ PONOWNIE");
inline const QString kReinstallText =
    QStringLiteral("Reinstalacja programu spowoduje usunięcie\r\nwszyskich danych z Twojego systemu ! "
                   "\r\n\r\nUtraconych danych "
                   "nie będzie można odzyskać!\r\n\r\nNacisnij DALEJ, aby kontynuować "
                   "reinstalację\r\nprogramu. Aby przerwać teraz "
                   "pracę instalatora\r\nnaciśnij ANULUJ.");

/// A fixed window with a picture on the left, the text on white and the buttons below.
class TInstallerWindow : public QDialog
{
    Q_OBJECT

public:
    /// The third result, beside Accepted ("&Dalej >") and Rejected ("&Anuluj", Esc, the title bar).
    static constexpr int ResultAll = 2;

    QPushButton *BtnDalej() const { return m_btnDalej; }
    QPushButton *BtnStop() const { return m_btnStop; }

protected:
    TInstallerWindow(const QString &text, bool withReinstall, QWidget *parent);
    void showEvent(QShowEvent *event) override;
    QPushButton *m_btnDalej = nullptr;
    QPushButton *m_btnStop = nullptr;
    QPushButton *m_btnNowa = nullptr;
    bool m_focusOnStop = false;
};

class TFrmUpg : public TInstallerWindow
{
    Q_OBJECT
public:
    explicit TFrmUpg(QWidget *parent = nullptr);
    QPushButton *BtnNowa() const { return m_btnNowa; }
};

class TFrmUpgConf : public TInstallerWindow
{
    Q_OBJECT
public:
    explicit TFrmUpgConf(QWidget *parent = nullptr);
};

/// The setup's picture beside its texts.
class TSetupPicture : public QWidget
{
    Q_OBJECT
public:
    explicit TSetupPicture(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace pellar
