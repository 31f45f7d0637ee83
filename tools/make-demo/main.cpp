// pellar-make-demo DIR [PASSWORD]: a ready installation on the local back end for trying the
// program: the configuration under DIR/config (to be used as XDG_CONFIG_HOME), the data folder
// DIR/dane with the schema and dictionaries, the first start done for a commune with the
// administrator "ADM", a few budget units in the register, the first two quarters of 2004 opened
// with the school's income and expenditure reports of both filled in, the debt and financial-plan
// reports filled in (with the tax pair and a year-end Rb-31 in IV kwartał 2003), a group of two
// units, a paragraph group, an entry on each tab of the plan of reports and sample archives of the
// export.
// With PELLAR_DEMO_GDBPATH and PELLAR_DEMO_GDBBUFORPATH set (two empty databases of a Firebird
// server, host[/port]:/path/file.fdb) the data go there instead; the server login is taken from
// ISC_USER and ISC_PASSWORD, as the server's own tools take it, and kept in the demo's settings.

#include "exchange/DemoArchives.h"
#include "DemoRb50.h"
#include "DebtDemo.h"
#include "DemoReports.h"
#include "RegistryDemo.h"
#include "BalanceDemo.h"
#include "exchange/ExportDispatch.h"
#include "forms/budget/DemoBudgetReports.h"
#include "forms/plans/RbPlanDemo.h"
#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "registry/NewPeriod.h"
#include "registry/dmZarzadzZq.h"
#include "setup/installers/Installers.h"
#include "shell/AppConfig.h"
#include "shell/PeriodHelpers.h"
#include "shell/Configuration.h"
#include "shell/StartWizData.h"
#include "shell/dmMainZq.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace pellar;

namespace {

void say(const QString &text)
{
    QTextStream(stderr) << text << '\n';
}

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    return true;
}

// Answers every question with its default, so the tool never waits for anyone.
class QuietDialogs : public DialogService
{
public:
    Answer show(const Message &message) override
    {
        say(message.text);
        return message.buttons == Buttons::YesNo || message.buttons == Buttons::YesNoCancel ? Answer::Yes
                                                                                             : Answer::Ok;
    }
};

WomUnit pick(const QList<WomUnit> &units, const QString &name)
{
    for (const WomUnit &unit : units)
        if (unit.NAZWA.compare(name, Qt::CaseInsensitive) == 0)
            return unit;
    return units.isEmpty() ? WomUnit{} : units.first();
}

struct DemoUnit
{
    int id;
    const char *name;
    const char *regon;
    const char *street;
};

const DemoUnit kUnits[] = {
    {1, "Urząd Miasta Bolesławiec", "230821339", "Pl. Piłsudskiego 1"},
    {2, "Szkoła Podstawowa nr 1 im. Tadeusza Kościuszki", "000218574", "ul. Szkolna 10"},
    {3, "Miejski Ośrodek Pomocy Społecznej", "230378730", "ul. Kościuszki 2"},
    {4, "Przedszkole Miejskie nr 2", "000993621", "ul. Ogrodowa 5"},
};

void addRegisterUnits(const WomUnit &commune)
{
    for (const DemoUnit &unit : kUnits) {
        SqlQuery q(mainDatabase(),
                   QStringLiteral("INSERT INTO ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, MIEJSC, ULICA, KODPOCZ, POCZTA, "
                                  "OBSLUG, REGON, REGON_2, WK, PK, GK, GT, PT, TYP_Zq, EDYCJA, DPOCZ, DKON, OPERATOR) "
                                  "VALUES (:ID, :WOM, 1, :NAME, 'Bolesławiec', :STREET, '59-700', 'Bolesławiec', 'T', "
                                  ":REGON, '', :WK, :PK, :GK, :GT, :PT, 'J', 'T', :DPOCZ, :DKON, 'ADM')"));
        q.setParam(QStringLiteral("ID"), unit.id);
        q.setParam(QStringLiteral("WOM"), commune.ID_Wom);
        q.setParam(QStringLiteral("NAME"), QString::fromUtf8(unit.name));
        q.setParam(QStringLiteral("STREET"), QString::fromUtf8(unit.street));
        q.setParam(QStringLiteral("REGON"), QString::fromLatin1(unit.regon));
        q.setParam(QStringLiteral("WK"), commune.WK);
        q.setParam(QStringLiteral("PK"), commune.PK);
        q.setParam(QStringLiteral("GK"), commune.GK);
        q.setParam(QStringLiteral("GT"), commune.GT);
        q.setParam(QStringLiteral("PT"), commune.PT);
        q.setParam(QStringLiteral("DPOCZ"), QDate(2000, 1, 1));
        q.setParam(QStringLiteral("DKON"), OpenEndDate());
        q.exec();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString usage = QStringLiteral("Użycie: pellar-make-demo KATALOG [HASŁO]");
    if (args.size() > 1 && (args.at(1) == QLatin1String("--help") || args.at(1) == QLatin1String("-h"))) {
        QTextStream(stdout) << usage << '\n';
        return 0;
    }
    // An option is never taken for the folder to make: "--help" is no name for an installation.
    if (args.size() < 2 || args.at(1).startsWith(QLatin1Char('-'))) {
        say(usage);
        return 2;
    }
    const QDir dir(QDir(args.at(1)).absolutePath());
    const QString password = args.size() > 2 ? args.at(2) : QStringLiteral("demo");
    const QString gdbPath = qEnvironmentVariable("PELLAR_DEMO_GDBPATH").trimmed();
    const QString gdbBufferPath = qEnvironmentVariable("PELLAR_DEMO_GDBBUFORPATH").trimmed();
    const bool server = !gdbPath.isEmpty();
    if (server && gdbBufferPath.isEmpty()) {
        say(QStringLiteral("Podaj też bazę bufora serwera w PELLAR_DEMO_GDBBUFORPATH."));
        return 2;
    }
    // On the server the settings mark a made installation: its databases cannot be taken away here.
    const QString made = server ? QStringLiteral("config/WomZq.ini") : QStringLiteral("dane/") + kLocalDatabaseFileName;
    if (dir.exists(made)) {
        say(QStringLiteral("Instalacja demonstracyjna już istnieje: ") + dir.path());
        return 0;
    }
    setDialogService(std::make_unique<QuietDialogs>());

    // The shared configuration, as the setup program writes it.
    const QString configDir = dir.filePath(QStringLiteral("config"));
    const QString configFile = QDir(configDir).filePath(QStringLiteral("WomZq.ini"));
    QDir().mkpath(configDir);
    QDir().mkpath(dir.filePath(QStringLiteral("dane")));
    QString settings = QStringLiteral("[configZq]\nPathData=%1\nPathMain=%2\n")
                           .arg(dir.filePath(QStringLiteral("dane")), dir.path());
    if (server) {
        settings += QStringLiteral("GDBPath=%1\nGDBBuforPath=%2\n").arg(gdbPath, gdbBufferPath);
        const QString user = qEnvironmentVariable("ISC_USER");
        const QString serverPassword = qEnvironmentVariable("ISC_PASSWORD");
        if (!user.isEmpty())
            settings += kServerUserKey + QLatin1Char('=') + user + QLatin1Char('\n');
        if (!serverPassword.isEmpty())
            settings += kServerPasswordKey + QLatin1Char('=') + serverPassword + QLatin1Char('\n');
    }
    if (!writeText(QDir(configDir).filePath(QStringLiteral("win.ini")),
                   QStringLiteral("[Halbrin]\nWomZq=%1\nPellar=%1\n").arg(configFile)) ||
        !writeText(configFile, settings)) {
        say(QStringLiteral("Nie można zapisać konfiguracji w ") + configDir);
        return 1;
    }
    if (server) // it holds the server's password
        QFile::setPermissions(configFile, QFile::ReadOwner | QFile::WriteOwner);
    qputenv("XDG_CONFIG_HOME", configDir.toLocal8Bit());
    ConfigurationEnvironment environment = systemConfigurationEnvironment();
    environment.executableFileName = QStringLiteral("WomZq");
    QString reason;
    if (!readConfiguration(appConfig(), environment, &reason)) {
        say(kConfigurationReadError + QLatin1Char(' ') + reason);
        return 1;
    }

    // The printout templates, put into the template folder as the installer does it.
    QString failure;
    if (!installTemplates(QStringLiteral(PELLAR_DATA_DIR "/templates"), appConfig().PathFrm, &failure)) {
        say(failure);
        return 1;
    }

    // The first start: the commune Bolesławiec (miasto) and its administrator.
    const auto firstStart = [&password]() {
        TStartWizData data(mainDatabase());
        StartWizChoice choice;
        choice.kind = WomKind::Gmina;
        choice.province = pick(data.provinces(), QStringLiteral("DOLNOŚLĄSKIE"));
        choice.county = pick(data.counties(choice.province.WK, countyListKind(choice.kind)),
                             QStringLiteral("bolesławiecki"));
        choice.commune = pick(data.communes(choice.province.WK, choice.county.PK), QStringLiteral("Bolesławiec"));
        data.finish(choice, QStringLiteral("ADM"), password);
        return true;
    };
    // A half-made installation would pass for a ready one at the next run: take it away.
    const auto abandon = [&dir, &made, server] {
        if (mainDataModuleExists())
            FreeMainDataModule();
        QFile::remove(dir.filePath(made));
        if (server)
            say(QStringLiteral("Bazy serwera trzeba założyć od nowa przed następną próbą."));
        return 1;
    };
    QString stop;
    try {
        if (!CreateMainDataModule(firstStart, &stop)) {
            say(stop + QLatin1Char(' ') + (mainDataModuleExists() ? dtmMainZq().failureDetail() : QString()));
            return abandon();
        }
        MemTable &params = dtmMainZq().rxqrParams();
        WomUnit commune;
        commune.ID_Wom = params.fieldByName(QStringLiteral("IDWOM")).value();
        commune.WK = params.fieldByName(QStringLiteral("WK")).asString();
        commune.PK = params.fieldByName(QStringLiteral("PK")).asString();
        commune.GK = params.fieldByName(QStringLiteral("GK")).asString();
        commune.GT = params.fieldByName(QStringLiteral("GT")).asString();
        commune.PT = params.fieldByName(QStringLiteral("PT")).asString();
        addRegisterUnits(commune);
        // The seat of the voivodeship's regional audit chamber: the quarterly reports' addressee.
        const QString seat = QStringLiteral("Wrocławiu");
        SqlQuery chamber(mainDatabase(), QStringLiteral("UPDATE PARAMS SET RIOW=:RIOW"));
        chamber.setParam(QStringLiteral("RIOW"), seat);
        chamber.exec();
        params.edit();
        params.fieldByName(QStringLiteral("RIOW")).setValue(seat);
        params.post();
        // The office's own address, as an operator fills it in the parameters dialog.
        SqlQuery office(mainDatabase(),
                        QStringLiteral("UPDATE WomDOP SET URZAD=:URZAD, MIEJSC=:MIEJSC, ULICA=:ULICA, "
                                       "KODPOCZ=:KODPOCZ, POCZTA=:POCZTA, TELEFON=:TELEFON, KONTAKT=:KONTAKT, "
                                       "EMAIL=:EMAIL WHERE ID_Wom=:ID"));
        office.setParam(QStringLiteral("URZAD"), QStringLiteral("Urząd Miasta Bolesławiec"));
        office.setParam(QStringLiteral("MIEJSC"), QStringLiteral("Bolesławiec"));
        office.setParam(QStringLiteral("ULICA"), QStringLiteral("Pl. Piłsudskiego 1"));
        office.setParam(QStringLiteral("KODPOCZ"), QStringLiteral("59-700"));
        office.setParam(QStringLiteral("POCZTA"), QStringLiteral("Bolesławiec"));
        office.setParam(QStringLiteral("TELEFON"), QStringLiteral("75 645 64 00"));
        office.setParam(QStringLiteral("KONTAKT"), QStringLiteral("Anna Nowak, Wydział Finansowy"));
        office.setParam(QStringLiteral("EMAIL"), QStringLiteral("budzet@example.pl"));
        office.setParam(QStringLiteral("ID"), commune.ID_Wom);
        office.exec();

        // IV kwartał 2003 with balance sheets, then the first quarter of 2004.
        AddBalanceDemo();
        // While 2003 is the period set up: the office's tax-income and lost-income reports (U is
        // due last in 2003) and the school's year-end Rb-31 with its result and supplementary data.
        {
            QString rb31Why;
            if (!FillTaxDemoReports(commune.ID_Wom.toInt(), 1) ||
                MakeDemoYearEndRb31(commune.ID_Wom.toInt(), 2, QStringLiteral("G"), QStringLiteral("03"),
                                    &rb31Why) < 1) {
                say(QStringLiteral("Nie udało się zapisać sprawozdań za IV kwartał 2003. ") + rb31Why);
                return abandon();
            }
        }
        // The first quarter of 2004, with its units served and planned reports.
        PeriodChoice period;
        period.year = 2004;
        period.item = 0;
        OpenChosenPeriod(period, false, false, false);
        AddRegistryDemo(commune.ID_Wom);
        // The office's public-debt pair, on the plan entries just added.
        if (!FillPublicDebtDemoReports(commune.ID_Wom.toInt(), 1)) {
            say(QStringLiteral("Nie udało się zapisać sprawozdań o długu publicznym."));
            return abandon();
        }
        // The second quarter too, with the school's income and expenditure reports in both.
        period.item = 1;
        OpenChosenPeriod(period, false, false, false);
        if (!FillDemoReports(commune.ID_Wom.toInt(), 2) || !FillDebtDemoReports(commune.ID_Wom.toInt(), 2)) {
            say(QStringLiteral("Nie udało się zapisać sprawozdań demonstracyjnych."));
            return abandon();
        }
        // The office's Rb-50 and Rb-27ZZ with the voivodeship's budget part.
        if (!FillDemoRb50Reports(commune.ID_Wom.toInt(), 1, commune.WK)) {
            say(QStringLiteral("Nie udało się zapisać sprawozdań Rb-50 i Rb-27ZZ."));
            return abandon();
        }

        QString why;
        // Filled Rb-27S (approved) and Rb-28S (with errors) of the social-care centre.
        const ArchivePlace place = CurrentArchivePlace();
        ReportContext unit;
        unit.ID_Zq = 3;
        unit.ID_Wom = place.idWom;
        unit.ROK = place.rok;
        unit.OKRES = place.okres;
        unit.OKRES2 = place.okres2;
        unit.TYPWom = place.typWom;
        unit.DKON = PeriodEndNextDay(place.rok, place.okres).addDays(-1);
        unit.OPERATOR = QStringLiteral("ADM");
        if (!MakeDemoBudgetReports(unit, QStringLiteral(PELLAR_DATA_DIR "/rules/definicjaZq.pas"), &why)) {
            say(why);
            return abandon();
        }

        // Filled financial-plan reports of the school, as its operator would have saved them.
        QString planWhy;
        const MemField typWom = params.findField(QStringLiteral("TYPWom"));
        const QString communeType = typWom.isValid() && !typWom.asString().isEmpty() ? typWom.asString()
                                                                                      : QStringLiteral("G");
        if (MakeDemoPlanReports(commune.ID_Wom.toInt(), 2, communeType, QStringLiteral("04"), QStringLiteral("1"),
                                &planWhy) < 4)
            say(QStringLiteral("Nie wszystkie plany finansowe zostały wypełnione. ") + planWhy);

        // A few approved reports of other units, dispatched by the export into the demo folder.
        if (ApproveDemoPlannedReports(unit, QStringLiteral(PELLAR_DATA_DIR "/rules/definicjaZq.pas"), 4, &why) < 0) {
            say(why);
            return abandon();
        }
        MarkDemoReportsWithData();
        if (MakeDemoArchives(dir.filePath(QStringLiteral("wysylka")), &why) < 0) {
            say(QStringLiteral("Nie udało się przygotować przykładowych archiwów: ") + why);
            return abandon();
        }
    } catch (const std::exception &error) {
        const auto *db = dynamic_cast<const DatabaseError *>(&error);
        say(QStringLiteral("Nie udało się przygotować instalacji: ") +
            (db ? db->logText() : QString::fromLocal8Bit(error.what())));
        return abandon();
    }
    FreeMainDataModule();
    say(QStringLiteral("Instalacja demonstracyjna gotowa: ") + dir.path());
    return 0;
}
