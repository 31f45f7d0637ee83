/*
 * Runs the four-page configuration wizard: the start page with the configuration folder and the
 * manual checkbox, two pages of folder edits, and a summary. Every edit writes into m_folders, and
 * showFolders copies m_folders back into every edit and summary label, so the edits always show
 * what m_folders holds. The notebook's Back and Next callbacks and every edit handler run inside
 * guarded, so an exception closes the dialog as rejected and leaves its text in m_failure. All
 * pages must exist before the first CheckBox1Click, because showFolders looks up every key in
 * m_edits and m_summary.
 */
#include "setup/ui/FrmConfig.h"

#include "common/AdapterAddress.h"
#include "common/ui/WizardNotebook.h"
#include "platform/base/Dialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace pellar {

namespace {

// The same header goes on every page; the info line is chosen by page index, so kInfoLines holds
// one entry per notebook page, four in all.
const QString kHeader = QStringLiteral("Konfiguracja podstawowych parametrów programu");
const QStringList kInfoLines = {
    QStringLiteral("Określenie ścieżki dostępu do głównego zbioru konfiguracyjnego"),
    QStringLiteral("Określenie podstawowych ścieżek dostępu "),
    QStringLiteral("Określenie pozostałych scieżek dostępu"),
    QStringLiteral("Wszystkie ustawienia ścieżek dostępu programu"),
};
// The two lists together must cover allFolderKeys(): showFolders reads m_edits with at(), which
// throws for a key that has no edit.
const QList<FolderKey> kMainFolders = {FolderKey::Main, FolderKey::Data, FolderKey::Frm};
const QList<FolderKey> kOtherFolders = {FolderKey::Temp,  FolderKey::Bufor, FolderKey::ArchZIP,
                                        FolderKey::Arch,  FolderKey::Tools, FolderKey::Backup,
                                        FolderKey::Poczta};

// QLineEdit::setText clears the selection and undo history and moves the cursor to the end, so the
// same text is not set again while the operator is typing in that edit.
void setIfDifferent(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

TFolderEdit::TFolderEdit(QWidget *parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_button = new QPushButton(QStringLiteral("..."), this);
    m_button->setFixedWidth(32);
    m_button->setAutoDefault(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    // textEdited fires only for typing, not for setText, so showFolders rewriting the edits never
    // feeds back into m_folders.
    connect(m_edit, &QLineEdit::textEdited, this, &TFolderEdit::edited);
    connect(m_button, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QString(), m_edit->text());
        // An empty result means the browse dialog was cancelled; the edit then keeps its text.
        if (!chosen.isEmpty()) {
            m_edit->setText(chosen);
            // setText does not emit textEdited, so a chosen folder is reported by hand and reaches
            // m_folders the same way as a typed one.
            Q_EMIT edited(chosen);
        }
    });
}

// adapterAddress is public and can be replaced before finishing; if it is cleared, an empty
// address is passed to SaveConfiguration.
TFrmConfig::TFrmConfig(const QString &root, QWidget *parent)
    : QDialog(parent), adapterAddress([] { return pellar::adapterAddress(); }), m_folders(root)
{
    setObjectName(QStringLiteral("FrmConfig"));
    setWindowTitle(kConfiguratorCaption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(816, 535);

    auto *header = new QWidget(this);
    header->setFixedHeight(80);
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    header->setPalette(white);
    m_lblHeader = new QLabel(header);
    QFont bold = m_lblHeader->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    m_lblHeader->setFont(bold);
    m_lblInfo = new QLabel(header);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 12, 20, 12);
    headerLayout->addWidget(m_lblHeader);
    headerLayout->addWidget(m_lblInfo);

    m_book = new TWizardNotebook(this);
    m_book->setRevision(TWizardNotebook::Revision::Setup);
    m_book->addPage(buildStartPage(), QStringLiteral("Start"));
    m_book->addPage(buildFolderPage(kMainFolders), QStringLiteral("Podstawowe"));
    m_book->addPage(buildFolderPage(kOtherFolders), QStringLiteral("Uzupelniajace"));
    m_book->addPage(buildSummaryPage(), QStringLiteral("Sum"));

    m_btnBack = new QPushButton(QStringLiteral("<< &Wstecz"), this);
    m_btnNext = new QPushButton(TWizardNotebook::nextCaption(), this);
    m_btnAnuluj = new QPushButton(QStringLiteral("&Anuluj"), this);
    m_btnBack->setAutoDefault(false);
    m_btnAnuluj->setAutoDefault(false);
    m_btnNext->setDefault(true);
    // "Anuluj" writes nothing; nor does Esc or the title-bar button.
    connect(m_btnAnuluj, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 8, 12, 12);
    buttons->addStretch();
    buttons->addWidget(m_btnBack);
    buttons->addWidget(m_btnNext);
    buttons->addSpacing(16);
    buttons->addWidget(m_btnAnuluj);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addWidget(m_book, 1);
    layout->addLayout(buttons);

    m_book->setBtnNext(m_btnNext);
    m_book->setBtnBack(m_btnBack);
    m_book->setLblHeader(m_lblHeader);
    m_book->setLblInfo(m_lblInfo);
    m_book->setHeaderCaption(QStringList(kInfoLines.size(), kHeader));
    m_book->setInfoCaption(kInfoLines);
    m_book->setOnButtonBeforeNextClick([this](TWizardNotebook *, bool finalState, int &target) {
        guarded([&] { beforeNext(finalState, target); });
    });
    m_book->setOnButtonBeforeBackClick(
        [this](TWizardNotebook *, int &target) { guarded([&] { beforeBack(target); }); });
    m_book->setOnButtonNextClick(
        [this](TWizardNotebook *, bool finalState) { guarded([&] { finish(finalState); }); });
    // The header and info lines are set by hand here, and Back is hidden, because the wizard
    // starts on the first page with nothing before it.
    m_book->setPageIndex(0);
    m_book->loaded();
    // The first page's own lines from the start.
    m_lblHeader->setText(kHeader);
    m_lblInfo->setText(kInfoLines.at(0));
    m_btnBack->hide();

    // With the checkbox unchecked at start, this loads the default folders into m_folders and
    // fills every edit and summary label.
    CheckBox1Click();
}

TFrmConfig::~TFrmConfig() = default;

QWidget *TFrmConfig::buildStartPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new QLabel(
        QStringLiteral("Należy podać ścieżkę dostępu do głównego pliku konfiguracyjnego womZq.ini"), page));
    m_kostrilEdit = new TFolderEdit(page);
    m_kostrilEdit->setObjectName(QStringLiteral("KostrilEdit"));
    layout->addWidget(m_kostrilEdit);
    m_checkBox = new QCheckBox(
        QStringLiteral("Chcę ręcznie ustawić ścieżki, w których program zostanie zainstalowany"), page);
    layout->addSpacing(12);
    layout->addWidget(m_checkBox);
    layout->addStretch();
    connect(m_checkBox, &QCheckBox::toggled, this, [this] { guarded([this] { CheckBox1Click(); }); });
    connect(m_kostrilEdit, &TFolderEdit::edited, this, [this](const QString &text) {
        guarded([&] {
            // The typed configuration folder goes into m_folders first; showFolders then brings
            // every field in line with whatever m_folders now holds.
            m_folders.setConfigFolder(text);
            showFolders();
        });
    });
    return page;
}

QWidget *TFrmConfig::buildFolderPage(const QList<FolderKey> &keys)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 16, 24, 16);
    for (FolderKey key : keys) {
        layout->addWidget(new QLabel(folderCaption(key), page));
        auto *edit = new TFolderEdit(page);
        edit->setObjectName(folderKeyName(key));
        layout->addWidget(edit);
        layout->addSpacing(8);
        // Each key keeps its edit here for showFolders and CheckBox1Click, which find edits only
        // through m_edits.
        m_edits[key] = edit;
        connect(edit, &TFolderEdit::edited, this, [this, key](const QString &text) {
            guarded([&] {
                m_folders.setFolder(key, text);
                showFolders();
            });
        });
    }
    layout->addStretch();
    return page;
}

QWidget *TFrmConfig::buildSummaryPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 8, 24, 8);
    layout->setSpacing(1);
    auto addPair = [&](const QString &caption) {
        layout->addWidget(new QLabel(caption, page));
        auto *value = new QLabel(page);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(value);
        layout->addSpacing(3);
        return value;
    };
    m_kostrilLabel = addPair(QStringLiteral("Ścieżka dostępu do głównego pliku konfiguracyjnego womZq.ini"));
    // The summary has one label per key of allFolderKeys(), beneath the configuration file path.
    for (FolderKey key : allFolderKeys())
        m_summary[key] = addPair(folderSummaryCaption(key));
    layout->addStretch();
    return page;
}

// Exceptions from the callbacks must not reach the event loop, so each handler runs through here.
// After the first failure the dialog is rejected, and the caller turns m_failure into an error. A
// later failure overwrites the text.
template <typename F> void TFrmConfig::guarded(F &&work)
{
    // Nothing may escape into the event loop: a failure ends the wizard without an installation.
    try {
        work();
    } catch (const std::exception &e) {
        m_failure = QString::fromStdString(e.what());
        done(QDialog::Rejected);
    } catch (...) {
        m_failure = QStringLiteral("nieznany błąd");
        done(QDialog::Rejected);
    }
}

// Checked, the configuration folder edit is enabled and m_folders takes the configuration folder
// and the Main folder from their edits. Unchecked, the edit is disabled and m_folders falls back
// to its defaults. Either way every field is shown again.
void TFrmConfig::CheckBox1Click()
{
    const bool manual = m_checkBox->isChecked();
    m_kostrilEdit->setEnabled(manual);
    if (manual) {
        m_folders.setConfigFolder(m_kostrilEdit->edit()->text());
        m_folders.setFolder(FolderKey::Main, m_edits.at(FolderKey::Main)->edit()->text());
    } else {
        m_folders.SetDefaultFolders();
    }
    showFolders();
}

void TFrmConfig::showFolders()
{
    setIfDifferent(m_kostrilEdit->edit(), m_folders.configFolder());
    m_kostrilLabel->setText(m_folders.ConfigFilePath());
    for (FolderKey key : allFolderKeys()) {
        setIfDifferent(m_edits.at(key)->edit(), m_folders.folder(key));
        m_summary.at(key)->setText(m_folders.folder(key));
    }
}

void TFrmConfig::beforeNext(bool, int &target)
{
    // Next from the start page goes wherever LeaveStartPage says. The two folder pages are checked
    // for their own keys only: page 1 for the main folders, page 2 for the others.
    const int page = m_book->PageIndex();
    if (page == 0) {
        const int reached = m_folders.LeaveStartPage(m_checkBox->isChecked());
        showFolders();
        target = reached;
        return;
    }
    const QString refused = m_folders.checkFolders(page == 1 ? kMainFolders : kOtherFolders, false);
    // A refused folder keeps target on the current page, so the operator stays and corrects it.
    if (!refused.isEmpty()) {
        showError(refused, QStringLiteral("setup.badPath"));
        target = page;
    }
}

void TFrmConfig::beforeBack(int &target)
{
    // Back returns straight to the start page when no configuration folder is set or the folders
    // were not set by hand. For example, from the summary (page 3) with the checkbox unchecked,
    // target becomes 0.
    if (m_folders.configFolder().isEmpty() || !m_checkBox->isChecked())
        target = 0;
}

void TFrmConfig::finish(bool finalState)
{
    if (m_book->PageIndex() == 0)
        m_btnBack->hide(); // a refused first page stays the first
    // Next on a page other than the last does no saving.
    if (!finalState)
        return;
    // On the last page every folder is checked before the configuration is written. An empty
    // problem from both steps means success, and the dialog is left to close.
    QString problem = m_folders.checkFolders(allFolderKeys(), true);
    if (problem.isEmpty() &&
        m_folders.SaveConfiguration(adapterAddress ? adapterAddress() : QString(), &problem))
        return;
    // Result 0 keeps the dialog from being accepted; the error is shown and the operator can
    // change a folder or cancel.
    setResult(0); // stays open: another folder, or "Anuluj"
    showError(problem, QStringLiteral("setup.notSaved"));
}

} // namespace pellar
