/*
 * Checks how TConfigFolders derives its ten folders from the root, the main, data and
 * configuration folders, how it writes WIN.INI and the configuration file, which paths it refuses
 * and how leaving the first page behaves. Each case builds a fresh TConfigFolders, mostly on the
 * fixture's temporary root, and compares folders in allFolderKeys order against the suffix lists
 * below. Messages go through scripted dialogs, so each question's answer is queued before the call
 * and the messages shown are counted afterwards.
 */
#include "setup/ConfigFolders.h"

#include "platform/base/Dialogs.h"
#include "setup/SetupFixture.h"

#include <QFileInfo>

using namespace pellar;
using namespace pellar::test;

namespace {

class ConfigFoldersTest : public SetupUser
{
protected:
    // The ten folders in the order they are written.
    static QStringList foldersOf(const TConfigFolders &f)
    {
        QStringList result;
        for (FolderKey key : allFolderKeys())
            result << f.folder(key);
        return result;
    }
    // An empty suffix stands for the base itself; for example under("/m", {"", "dane"}) gives "/m"
    // and "/m/dane".
    static QStringList under(const QString &base, const QStringList &suffixes)
    {
        QStringList result;
        for (const QString &s : suffixes)
            result << (s.isEmpty() ? base : base + u'/' + s);
        return result;
    }
};

// Defaults under the root, mixed case, in allFolderKeys order; the empty first entry is the main
// folder itself.
const QStringList kDefaultSuffixes = {QString(),
                                      QStringLiteral("Dane"),
                                      QStringLiteral("Dane/Frm"),
                                      QStringLiteral("Dane/Temp"),
                                      QStringLiteral("Dane/Bufor"),
                                      QStringLiteral("ArchZIP"),
                                      QStringLiteral("Arch"),
                                      QStringLiteral("Tools"),
                                      QStringLiteral("Backup"),
                                      QStringLiteral("Poczta")};

// Lower-case suffixes, expected where folders are derived from a folder set by the caller rather
// than defaulted under the root.
const QStringList kDerivedSuffixes = {QString(),
                                      QStringLiteral("dane"),
                                      QStringLiteral("dane/frm"),
                                      QStringLiteral("dane/temp"),
                                      QStringLiteral("dane/bufor"),
                                      QStringLiteral("archzip"),
                                      QStringLiteral("arch"),
                                      QStringLiteral("tools"),
                                      QStringLiteral("backup"),
                                      QStringLiteral("poczta")};

TEST_F(ConfigFoldersTest, Derivations)
{
    const QString r = QStringLiteral("/home/u/WomZq");
    const QStringList defaults = under(r, kDefaultSuffixes);
    const QStringList fromM = under(QStringLiteral("/m"), kDerivedSuffixes);
    struct Case
    {
        const char *name;
        std::function<void(TConfigFolders &)> act;
        QStringList folders;
        QString configFile;
    };
    // Each case runs on its own TConfigFolders built from r, so no case sees another's changes.
    const Case cases[] = {
        {"defaults", [](TConfigFolders &) {}, defaults, r + QStringLiteral("/WomZq.ini")},
        {"main folder M gives every folder",
         [](TConfigFolders &f) { f.setFolder(FolderKey::Main, QStringLiteral("/m")); }, fromM,
         r + QStringLiteral("/WomZq.ini")},
        {"main folder overwrites folders changed by hand",
         [](TConfigFolders &f) {
             // Frm and Data are changed by hand first, yet the expected folders are all derived
             // from /m: setting Main overwrites them.
             f.setFolder(FolderKey::Frm, QStringLiteral("/own/frm"));
             f.setFolder(FolderKey::Data, QStringLiteral("/own/data"));
             f.setFolder(FolderKey::Main, QStringLiteral("/m"));
         },
         fromM, r + QStringLiteral("/WomZq.ini")},
        {"data folder D gives the three below it and the main ones again",
         [](TConfigFolders &f) {
             // Tools is set before Data, and the expected Tools is back under r: setting Data
             // re-derives the main-derived folders as well.
             f.setFolder(FolderKey::Tools, QStringLiteral("/t"));
             f.setFolder(FolderKey::Data, QStringLiteral("/d"));
         },
         {r, QStringLiteral("/d"), QStringLiteral("/d/frm"), QStringLiteral("/d/temp"),
          QStringLiteral("/d/bufor"), r + QStringLiteral("/archzip"), r + QStringLiteral("/arch"),
          r + QStringLiteral("/tools"), r + QStringLiteral("/backup"), r + QStringLiteral("/poczta")},
         r + QStringLiteral("/WomZq.ini")},
        {"a folder of its own",
         [](TConfigFolders &f) { f.setFolder(FolderKey::Poczta, QStringLiteral("/mail")); },
         defaults.mid(0, 9) + QStringList{QStringLiteral("/mail")}, r + QStringLiteral("/WomZq.ini")},
        {"emptied folder returns to its default under R",
         [](TConfigFolders &f) {
             f.setFolder(FolderKey::Main, QStringLiteral("/m"));
             // Emptying Temp after Main was set to /m gives r plus "Dane/Temp", the mixed-case
             // default under the root, not a folder under /m.
             f.setFolder(FolderKey::Temp, QString());
         },
         {QStringLiteral("/m"), QStringLiteral("/m/dane"), QStringLiteral("/m/dane/frm"),
          r + QStringLiteral("/Dane/Temp"), QStringLiteral("/m/dane/bufor"), QStringLiteral("/m/archzip"),
          QStringLiteral("/m/arch"), QStringLiteral("/m/tools"), QStringLiteral("/m/backup"),
          QStringLiteral("/m/poczta")},
         r + QStringLiteral("/WomZq.ini")},
        {"configuration folder W",
         [](TConfigFolders &f) {
             f.setConfigFolder(QStringLiteral("/x"));
             // Setting the configuration folder alone leaves the folders as they were (see the
             // emptied-folder case below); DeriveFromConfigFolder moves them under W with the
             // default suffixes.
             f.DeriveFromConfigFolder();
         },
         under(QStringLiteral("/x"), kDefaultSuffixes), QStringLiteral("/x/WomZq.ini")},
        {"W ending in a separator doubles none",
         [](TConfigFolders &f) {
             // The main folder keeps "/x/" as given, while every folder below it gets a single
             // separator, such as "/x/Dane".
             f.setConfigFolder(QStringLiteral("/x/"));
             f.DeriveFromConfigFolder();
         },
         QStringList{QStringLiteral("/x/")} + under(QStringLiteral("/x"), kDefaultSuffixes).mid(1),
         QStringLiteral("/x/WomZq.ini")},
        {"quotes stripped",
         [](TConfigFolders &f) {
             // Surrounding quotes are removed from both paths while inner spaces stay, so the
             // files go to "/m n/..." and "/q w/WomZq.ini".
             f.setConfigFolder(QStringLiteral("\"/q w\""));
             f.setFolder(FolderKey::Main, QStringLiteral("\"/m n\""));
         },
         under(QStringLiteral("/m n"), kDerivedSuffixes), QStringLiteral("/q w/WomZq.ini")},
        {"emptied configuration folder returns to R",
         [](TConfigFolders &f) {
             f.setConfigFolder(QStringLiteral("/x"));
             f.setConfigFolder(QString());
         },
         defaults, r + QStringLiteral("/WomZq.ini")},
        {"defaults again",
         [](TConfigFolders &f) {
             f.setFolder(FolderKey::Main, QStringLiteral("/m"));
             f.setConfigFolder(QStringLiteral("/x"));
             // SetDefaultFolders resets the configuration folder as well as the folders, so the
             // file path is back under r.
             f.SetDefaultFolders();
         },
         defaults, r + QStringLiteral("/WomZq.ini")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TConfigFolders folders(r);
        c.act(folders);
        EXPECT_EQ(foldersOf(folders), c.folders);
        EXPECT_EQ(folders.ConfigFilePath(), c.configFile);
    }
}

TEST_F(ConfigFoldersTest, WrittenFilesLineByLine)
{
    TConfigFolders folders(root());
    // Only Backup is changed, so only the PathBackup line differs from the defaults under the
    // root.
    folders.setFolder(FolderKey::Backup, QStringLiteral("/kopie"));
    QDir().mkpath(root());
    // An earlier WIN.INI keeps its other lines.
    write(winIni(), "[Inne]\nA=1\n");
    QString error;
    ASSERT_TRUE(folders.SaveConfiguration(QStringLiteral("0011AABBCCDD"), &error)) << error.toStdString();
    const QString file = root() + QStringLiteral("/WomZq.ini");
    EXPECT_EQ(lines(winIni()), (QStringList{QStringLiteral("[Inne]"), QStringLiteral("A=1"), QString(),
                                            QStringLiteral("[Halbrin]"), QStringLiteral("WomZq=") + file,
                                            QStringLiteral("Pellar=") + file}));
    // The section starts with the UWAGA line, then one Path key per folder in allFolderKeys order.
    QStringList section = {
        QStringLiteral("UWAGA=DANE MODYFIKOWAĆ TYLKO Z UŻYCIEM PROGRAMU KONFIGURACYJNEGO Pellar"),
        QStringLiteral("PathMain=") + root(),
        QStringLiteral("PathData=") + root() + QStringLiteral("/Dane"),
        QStringLiteral("PathFrm=") + root() + QStringLiteral("/Dane/Frm"),
        QStringLiteral("PathTemp=") + root() + QStringLiteral("/Dane/Temp"),
        QStringLiteral("PathBufor=") + root() + QStringLiteral("/Dane/Bufor"),
        QStringLiteral("PathArchZIP=") + root() + QStringLiteral("/ArchZIP"),
        QStringLiteral("PathArch=") + root() + QStringLiteral("/Arch"),
        QStringLiteral("PathTools=") + root() + QStringLiteral("/Tools"),
        QStringLiteral("PathBackup=/kopie"),
        QStringLiteral("PathPoczta=") + root() + QStringLiteral("/Poczta")};
    // With a first argument the file holds a section named by it, a blank line, then [configZq]
    // with the same lines.
    const QStringList expected = QStringList{QStringLiteral("[0011AABBCCDD]")} + section +
                                 QStringList{QString()} + QStringList{QStringLiteral("[configZq]")} + section;
    EXPECT_EQ(lines(file), expected);

    // Without an adapter address only the common section is written.
    QFile::remove(file);
    ASSERT_TRUE(folders.SaveConfiguration(QString(), &error));
    EXPECT_EQ(lines(file), QStringList{QStringLiteral("[configZq]")} + section);
}

TEST_F(ConfigFoldersTest, UnwritableConfigurationIsReportedByName)
{
    // A regular file where the configuration folder must be: nobody can write below it, root neither.
    const QString blocker = path(QStringLiteral("plik"));
    // A regular file where a folder is needed blocks creating anything below it, whatever the
    // user's rights.
    write(blocker, "x");
    TConfigFolders folders(root());
    folders.setConfigFolder(blocker + QStringLiteral("/inst"));
    QString error;
    EXPECT_FALSE(folders.SaveConfiguration(QStringLiteral("0011AABBCCDD"), &error));
    // Only the start is matched: the message names the first key, its section and the full file
    // path.
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("Nie można zapisać klucza UWAGA w sekcji [0011AABBCCDD] pliku ") +
                         blocker + QStringLiteral("/inst/WomZq.ini")))
        << error.toStdString();

    // WIN.INI that cannot be written stops before the configuration file.
    QDir(home()).removeRecursively();
    QDir().mkpath(QFileInfo(home()).path());
    // Home replaced by a file makes .config/win.ini unwritable; the message names the [Halbrin]
    // key, so WIN.INI is written before the configuration file.
    write(home(), "not a folder");
    TConfigFolders second(root());
    EXPECT_FALSE(second.SaveConfiguration(QString(), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Nie można zapisać klucza WomZq w sekcji [Halbrin]")))
        << error.toStdString();
}

TEST_F(ConfigFoldersTest, PathsTheMainProgramCannotUseAreRefused)
{
    TConfigFolders folders(root());
    // The default folders pass every check.
    EXPECT_EQ(folders.checkFolders(allFolderKeys(), true), QString());
    folders.setFolder(FolderKey::Arch, QStringLiteral("arch"));
    // The message is the folder's label, the quoted path and the rule, joined by \r.
    EXPECT_EQ(folders.checkFolders(allFolderKeys(), true),
              QStringLiteral(
                  "Ścieżka do archiwum eksportowanych danych:\r\"arch\"\rŚcieżka musi być pełna, to jest "
                  "zaczynać się od znaku \"/\"."));
    // Only the keys passed are checked, so the relative Arch path does not show when checking Main
    // alone.
    EXPECT_EQ(folders.checkFolders({FolderKey::Main}, false), QString());
    // A slash plus 255 letters is 256 characters, one more than the 255 allowed.
    const QString longPath = QStringLiteral("/") + QString(255, u'a');
    folders.setFolder(FolderKey::Arch, longPath);
    EXPECT_TRUE(
        folders.checkFolders(allFolderKeys(), false).contains(QStringLiteral("dłuższa niż 255 znaków")));
    folders.setConfigFolder(QStringLiteral("wzgledna"));
    // With no folder keys the configuration folder is still checked when the second argument is
    // true, and a relative one is refused first.
    EXPECT_TRUE(
        folders.checkFolders({}, true).startsWith(QStringLiteral("Ścieżka dostępu do głównego pliku")));
}

TEST_F(ConfigFoldersTest, LeavingTheFirstPage)
{
    struct Case
    {
        const char *name;
        bool manual;
        QString folder; // typed configuration folder (manual mode)
        bool folderExists;
        Answer answer; // to "Katalog ... nie istnieje."
        // target is the value LeaveStartPage returns; 0 means the first page is kept.
        int target;
        QString configFile; // created empty, or "" when none may be
        int messages;
    };
    const QString w = path(QStringLiteral("w"));
    // A missing folder declined falls back to the root (target 3, file under root()); a relative
    // folder is refused with one message and target 0, creating no file.
    const Case cases[] = {
        {"default mode creates R", false, QString(), false, Answer::No, 3, QString(), 0},
        {"manual, folder exists", true, w, true, Answer::No, 1, w + QStringLiteral("/WomZq.ini"), 0},
        {"manual, folder missing, yes", true, w, false, Answer::Yes, 1, w + QStringLiteral("/WomZq.ini"), 1},
        {"manual, folder missing, no", true, w, false, Answer::No, 3, root() + QStringLiteral("/WomZq.ini"),
         1},
        {"manual, relative folder refused", true, QStringLiteral("w"), false, Answer::No, 0, QString(), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are removed before every case, since earlier cases create them.
        QDir(root()).removeRecursively();
        QDir(w).removeRecursively();
        if (c.folderExists)
            QDir().mkpath(w);
        ScopedScriptedDialogs dialogs;
        // One answer is queued per case; cases that ask no question leave it unused.
        dialogs->enqueue(c.answer);
        TConfigFolders folders(root());
        if (c.manual)
            folders.setConfigFolder(c.folder);
        EXPECT_EQ(folders.LeaveStartPage(c.manual), c.target);
        EXPECT_EQ(dialogs->messages().size(), c.messages);
        // Any target other than 0 means the configuration folder now exists as a directory.
        if (c.target != 0) {
            EXPECT_TRUE(QFileInfo(folders.configFolder()).isDir());
        }
        if (!c.configFile.isEmpty()) {
            EXPECT_TRUE(QFileInfo(c.configFile).isFile());
            // The configuration file is created but left empty at this stage.
            EXPECT_EQ(QFileInfo(c.configFile).size(), 0);
        }
        if (c.target == 1) {
            // Target 1 derives the folders from the configuration folder w with the default
            // suffixes, so Data is w plus "/Dane".
            EXPECT_EQ(folders.folder(FolderKey::Data), w + QStringLiteral("/Dane"));
        }
        if (c.answer == Answer::Yes) {
            // Only the case answered Yes is certain to have asked the question as its first
            // message, with \r before the second sentence.
            EXPECT_EQ(dialogs->messages().at(0).text,
                      QStringLiteral("Katalog ") + w +
                          QStringLiteral(" nie istnieje.\rCzy chcesz go utworzyć?"));
        }
    }
}

TEST_F(ConfigFoldersTest, FolderThatCannotBeCreatedKeepsTheFirstPage)
{
    const QString blocker = path(QStringLiteral("plik"));
    write(blocker, "x");
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual" : "default");
        ScopedScriptedDialogs dialogs;
        dialogs->enqueue(Answer::Yes);
        // The root lies below the blocking file, so the default mode cannot create it either; the
        // manual mode tries another folder below the same file.
        TConfigFolders folders(blocker + QStringLiteral("/WomZq"));
        if (manual)
            folders.setConfigFolder(blocker + QStringLiteral("/inny"));
        EXPECT_EQ(folders.LeaveStartPage(manual), 0);
        ASSERT_FALSE(dialogs->messages().isEmpty());
        // In both modes the last message names the configuration folder in use, since that is the
        // folder that could not be created.
        EXPECT_EQ(dialogs->messages().last().text,
                  QStringLiteral("Nie można utworzyć katalogu %1.").arg(folders.configFolder()));
    }
}

} // namespace
