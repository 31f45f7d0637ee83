#pragma once

// "Kontrola zawartości pliku zip" and its contents window "Zawartość pliku ZIP".

#include "platform/base/ui/DocumentOpener.h"

#include <QDialog>
#include <QUrl>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace pellar {

class TdtmKontrZip;

class TfrmSpraw : public QDialog
{
    Q_OBJECT

public:
    TfrmSpraw(TdtmKontrZip &module, QWidget *parent = nullptr);

    QTableWidget *grid = nullptr;
    QLineEdit *edUnit = nullptr;
    QLabel *lblKind = nullptr;
    QLabel *lblKind2 = nullptr;
    QPlainTextEdit *memRemarks = nullptr;
    QLineEdit *edStamp = nullptr;
    QPushButton *btnTestZn = nullptr;
    QPushButton *btnWhatToDo = nullptr;

    void btnTestZnClick();
    void BitBtn2Click();

private:
    void currentChanged();
    TdtmKontrZip &m_module;
};

class TfrmKontrZip : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmKontrZip(TdtmKontrZip &module, QWidget *parent = nullptr);

    /// Chooses the archive to examine; empty when none was chosen. Tests put their own in.
    std::function<QString()> chooseFile;
    /// Chooses where to save the log; empty when cancelled.
    std::function<QString(const QString &proposed)> chooseSaveFile;
    /// Shows the contents window (modal by default); tests drive it instead.
    std::function<void(TfrmSpraw &)> showContents;

    QLabel *lblPath = nullptr;
    QPlainTextEdit *memLog = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnOther = nullptr;
    QPushButton *btnSave = nullptr;

    /// The check of the window's opening; runs once, on the first activation.
    void startFirstCheck();
    void BitBtn2Click();
    void BitBtn3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startCheck(bool first);
    void refreshLog();

    TdtmKontrZip &m_module;
    QString m_remembered;
    bool m_started = false;
};

/// Opens the archive check; true unless the window was cancelled.
bool OpenArchiveCheck(QWidget *parent = nullptr);

} // namespace pellar
