#pragma once

// The spreadsheet server the DDE clients talk to: open workbooks held in process, driven by the
// macro commands ("[OPEN(...)]", "[SELECT(...)]" ...) and by cell pokes and requests, answering
// as the desktop spreadsheet program would. Cells are named "W<row>K<column>" (or R/C).

#include "platform/workbook/Workbook.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace pellar {

class SpreadsheetServer
{
public:
    /// Service "Excel" with topic "System" or a sheet of the active workbook (case ignored).
    bool acceptsConversation(const QString &service, const QString &topic) const;
    /// One macro command; false when it is unknown, malformed or cannot be done.
    bool execute(const QString &command);
    /// Writes one cell of the topic's sheet as typed input.
    bool poke(const QString &topic, const QString &item, const QString &text);
    /// "Selection" on "System"; a cell, a range or a name on a sheet topic.
    std::optional<QString> request(const QString &topic, const QString &item);

    int workbookCount() const { return int(m_books.size()); }
    /// The active workbook (nullptr when none is open).
    xlsx::Workbook *activeWorkbook();
    QString activeWorkbookName() const;
    void closeAll();

    /// Text of a cell as the sheet shows it ("1234,5", "010").
    static QString shownText(const xlsx::Cell *cell);
    /// "W2K3" / "W2K3:W10K7" / "W2:W5" / "K3" / "R1C1" to a range; nullopt when malformed.
    static std::optional<xlsx::CellRange> parseReference(const QString &text);

    /// A parsed macro command: its name and arguments (strings unquoted).
    struct Argument
    {
        enum class Kind
        {
            Missing,
            Text,
            Number,
            Boolean
        };
        Kind kind = Kind::Missing;
        QString text;
        double number = 0;
    };
    static bool parseCommand(const QString &command, QString &name, QList<Argument> &args);

private:
    struct Book
    {
        QString name; ///< file name part
        xlsx::Workbook workbook;
        QHash<QString, xlsx::CellRange> selections; ///< by upper-case sheet name
    };
    Book *active();
    xlsx::Sheet *activeSheet();
    xlsx::CellRange &selection();
    int sheetOfTopic(const QString &topic) const;
    std::optional<std::pair<int, xlsx::CellRange>> resolve(Book &book, int sheet, const QString &ref);
    bool resolveExternal(const QString &text, Book *&book, int &sheet, xlsx::CellRange &range);
    QString rangeText(const xlsx::Sheet &sheet, xlsx::CellRange range) const;
    QString selectionText();

    bool open(const QString &path);
    bool saveAs(const QString &path);
    bool select(const QList<Argument> &args);
    bool copySheet(const QList<Argument> &args);
    bool deleteSheet(const QList<Argument> &args);
    bool selectSheet(const QList<Argument> &args);
    bool clear(const QList<Argument> &args);
    bool formula(const QList<Argument> &args);
    bool size(const QList<Argument> &args, bool columns);
    bool copyBand(const QList<Argument> &args);

    QList<Book> m_books;
    int m_active = -1;
};

} // namespace pellar
