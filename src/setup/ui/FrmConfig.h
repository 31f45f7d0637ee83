#pragma once

// The configuration wizard: the folder of the configuration file, the folders of the
// installation (or the defaults), a summary; finishing writes WIN.INI and the configuration.

#include "setup/ConfigFolders.h"

#include <QDialog>

#include <functional>
#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pellar {

class TWizardNotebook;

/// A folder edit with a button that browses for a folder.
class TFolderEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TFolderEdit(QWidget *parent = nullptr);
    QLineEdit *edit() const { return m_edit; }
    QPushButton *button() const { return m_button; }

Q_SIGNALS:
    /// Typed or chosen by the operator (not set by the program).
    void edited(const QString &text);

private:
    QLineEdit *m_edit;
    QPushButton *m_button;
};

inline const QString kConfiguratorCaption = QStringLiteral("Konfigurator programu Pellar");

class TFrmConfig : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmConfig(const QString &root, QWidget *parent = nullptr);
    ~TFrmConfig() override;

    /// Names the computer's section; the system's adapter by default.
    std::function<QString()> adapterAddress;

    const TConfigFolders &folders() const { return m_folders; }
    /// What went wrong inside the wizard (empty when nothing did); it ended with Cancel then.
    const QString &failure() const { return m_failure; }

    TWizardNotebook *WizardNotebook1() const { return m_book; }
    QPushButton *btnBack() const { return m_btnBack; }
    QPushButton *btnNext() const { return m_btnNext; }
    QPushButton *btnAnuluj() const { return m_btnAnuluj; }
    QCheckBox *CheckBox1() const { return m_checkBox; }
    TFolderEdit *KostrilEdit() const { return m_kostrilEdit; }
    TFolderEdit *folderEdit(FolderKey key) const { return m_edits.at(key); }
    QLabel *KostrilLabel() const { return m_kostrilLabel; }
    QLabel *summaryLabel(FolderKey key) const { return m_summary.at(key); }
    QLabel *lblHeader() const { return m_lblHeader; }
    QLabel *lblInfo() const { return m_lblInfo; }

private:
    QWidget *buildStartPage();
    QWidget *buildFolderPage(const QList<FolderKey> &keys);
    QWidget *buildSummaryPage();
    void CheckBox1Click();
    void showFolders();
    void beforeNext(bool finalState, int &newPageIndex);
    void beforeBack(int &newPageIndex);
    void finish(bool finalState);
    template <typename F> void guarded(F &&work);

    TConfigFolders m_folders;
    QString m_failure;
    TWizardNotebook *m_book = nullptr;
    QPushButton *m_btnBack = nullptr;
    QPushButton *m_btnNext = nullptr;
    QPushButton *m_btnAnuluj = nullptr;
    QCheckBox *m_checkBox = nullptr;
    TFolderEdit *m_kostrilEdit = nullptr;
    QLabel *m_kostrilLabel = nullptr;
    QLabel *m_lblHeader = nullptr;
    QLabel *m_lblInfo = nullptr;
    std::map<FolderKey, TFolderEdit *> m_edits;
    std::map<FolderKey, QLabel *> m_summary;
};

} // namespace pellar
