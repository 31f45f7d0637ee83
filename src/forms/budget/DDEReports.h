#pragma once

// The band-template spreadsheet report: a template workbook whose sheet holds named bands
// (report header, group headers and footers, body, report footer, bands of the caller's own)
// is copied, and the bands are pasted one under (or beside) the other onto an output sheet,
// their cells filled from the caller's answers; the workbook is then saved as OutputBlank.

#include "forms/budget/ExcelDDEClient.h"

#include <QList>
#include <QObject>
#include <QString>

class QTemporaryFile;

#include <array>
#include <functional>

namespace pellar {

class TReportAbstract : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    std::function<void(QObject *)> OnStartReport;
    std::function<void(QObject *)> OnEndReport;
    /// (sender, error number, 0, text)
    std::function<void(QObject *, quint32, quint32, const QString &)> OnReportError;
    std::function<void(QObject *, bool &)> OnMoveTop;
    std::function<void(QObject *, bool &)> OnMoveNext;
    std::function<void(QObject *, const QString &, int)> OnSectionBegin;
    std::function<void(QObject *, const QString &, int)> OnSectionEnd;
    std::function<void(QObject *, const QString &, int, bool &)> OnSectionCheck;
    /// (sender, band, number, sData, bCheck, OutR, OutC, InR, InC)
    std::function<void(QObject *, const QString &, int, QString &, bool &, int, int, int, int)> OnDataRequest;
    std::function<void(QObject *, const QString &, QString &, QString &)> OnRequestByName;
    std::function<void(QObject *, const QString &, int &, QString &)> OnRequestByNum;
    std::function<void(QObject *)> OnSectionPrepare;

    /// True when the run ended normally (the workbook saved).
    virtual bool RunVertical() = 0;
    virtual bool ExecuteVertical() = 0;
    virtual bool RunHorizontal() = 0;
    virtual bool ExecuteHorizontal() = 0;
    virtual bool RunCombined() = 0;
    virtual bool ExecuteCombined() = 0;
    virtual int AddVerticalBand(const QString &name) = 0;
    virtual int AddHorizontalBand(const QString &name) = 0;
    virtual void PrintVerticalBand(const QString &name) = 0;
    virtual void PrintHorizontalBand(const QString &name) = 0;
};

// Report error numbers and texts.
inline constexpr quint32 kReportNotConnected = 1524; // "Not Excel connected"
inline constexpr quint32 kReportFileNotFound = 1525; // "Open file not found"
inline constexpr quint32 kReportOpenError = 1127;    // "Open Error"
inline constexpr quint32 kReportLimitExceeded = 1133;
inline constexpr quint32 kReportIllegalCall = 1134;
inline constexpr quint32 kReportBandTooLong = 1135; // a band's text could not be read
inline constexpr quint32 kReportSaveError = 1128;   // the result could not be saved

class TExcelDDEReport : public TReportAbstract
{
    Q_OBJECT
public:
    explicit TExcelDDEReport(QObject *parent = nullptr);
    ~TExcelDDEReport() override;

    TDdeMgrClient *DdeMgrClient() const { return m_client->DdeMgrClient(); }
    void SetDdeMgrClient(TDdeMgrClient *mgr) { m_client->SetDdeMgrClient(mgr); }
    QString InputBlank;
    QString InputSheet;
    QString OutputBlank;
    QString OutputSheet;
    QChar CharByNum = QLatin1Char('#');
    QChar CharByName = QLatin1Char('~');

    TExcelDDEClient &Client() { return *m_client; }

    bool RunVertical() override { return RunVerticalReport(); }
    bool ExecuteVertical() override { return RunVerticalReport(); }
    bool RunHorizontal() override { return RunHorizontalReport(); }
    bool ExecuteHorizontal() override { return RunHorizontalReport(); }
    bool RunCombined() override { return RunCombinedReport(); }
    bool ExecuteCombined() override { return RunCombinedReport(); }
    int AddVerticalBand(const QString &name) override { return addBand(name, false); }
    int AddHorizontalBand(const QString &name) override { return addBand(name, true); }
    void PrintVerticalBand(const QString &name) override { printBand(name, false); }
    void PrintHorizontalBand(const QString &name) override { printBand(name, true); }

    /// The template cell (row, column on the template sheet) of a cell of a band read in this
    /// run; (0, 0) when the band is not defined.
    CellPos TemplateCell(int bandNumber, int rowInBand, int colInBand, bool horizontal = false) const;

    static constexpr int kBandCount = 33;
    static const std::array<const char *, 11> kVerticalNames;
    static const std::array<const char *, 11> kHorizontalNames;

private:
    struct BandCell
    {
        QString text;
        int row = 0;
        int col = 0;
    };
    struct Band
    {
        QString name;
        int number = 0;
        bool defined = false;
        int size = 0;
        CellPos first;
        QList<BandCell> cells;
        QList<int> widths;
    };
    using BandTable = std::array<Band, kBandCount + 1>; // numbered from 1

    /// Thrown inside a run to stop it after its error was reported.
    struct Stop
    {
    };

    bool RunVerticalReport();
    bool RunHorizontalReport();
    bool RunCombinedReport();
    bool runSingle(bool horizontal);
    bool guardedRun(const std::function<void()> &body, const std::function<bool(bool save)> &cleanUp);
    /// Reads the bands, lets the caller add its own, pastes header, bodies and footer.
    void fillOutput(bool horizontal, bool checkpoints, bool outputBeforePreparing);

    void reportError(quint32 code, const QString &text);
    void startRun();
    bool connectAndOpen(QString &tempPath, QTemporaryFile &temp);
    void checkpoint();
    void prepareOutputSheet(bool horizontal);
    void readBand(const QString &name, int number, bool horizontal);
    void readStandardBands(bool horizontal);
    void emitBand(int number, bool preset, bool horizontal);
    void recordLoop(bool horizontal);
    QString fillPlaceholders(const Band &band, const QString &text, bool horizontal, bool &written);
    bool finishWorkbook();
    void endStep();
    int addBand(const QString &name, bool horizontal);
    void printBand(const QString &name, bool horizontal);
    void freeBands(bool horizontal);
    BandTable &table(bool horizontal) { return horizontal ? m_horizontal : m_vertical; }
    const BandTable &table(bool horizontal) const { return horizontal ? m_horizontal : m_vertical; }

    TExcelDDEClient *m_client;
    BandTable m_vertical;
    BandTable m_horizontal;
    int m_row = 1;
    int m_column = 1;
    int m_nextVertical = 13;
    int m_nextHorizontal = 13;
    bool m_preparing = false;
    bool m_savedIgnoreErrors = false;
    QString m_workbook;
};

} // namespace pellar
