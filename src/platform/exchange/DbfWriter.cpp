/*
 * Writes a dBASE table and its memo file one record at a time. open checks and normalises the
 * layout, writes the whole header with the update date and record count left zero, and, for a
 * layout with a memo column, a first memo block reserved for the next free block number.
 * appendRecord encodes each value into its fixed-width field and appends memo texts in whole
 * blocks; close adds the end mark, patches date and count, and commits the memo file before the
 * table. Any failure stores a Polish sentence and discards both files, so the writer must be
 * opened again before further use.
 */
#include "platform/exchange/DbfWriter.h"

#include "platform/base/DiskFull.h"
#include "platform/base/SharedFolder.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringEncoder>
#include <QtEndian>

#include <cmath>

namespace pellar {

namespace {

constexpr char Codec[] = "windows-1250";
constexpr quint8 LanguageDriver1250 = 0xC8;
// The memo file's unit: block 0 holds the next free block number and texts start at block 1.
constexpr int MemoBlock = 512;

// Only ASCII letters, digits and underscores, starting with a letter, since the name is copied
// byte for byte into the header.
bool validFieldName(const QString &name)
{
    if (name.isEmpty() || !name.at(0).isLetter())
        return false;
    for (QChar c : name) {
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == u'_'))
            return false;
    }
    return true;
}

// The field's width when the layout leaves a fixed-width type at 0.
int widthOf(const DbfField &field)
{
    switch (field.type) {
    case DbfFieldType::Date:
        return 8;
    case DbfFieldType::Logical:
        return 1;
    case DbfFieldType::Memo:
        return 10;
    default:
        return field.length;
    }
}

// A double taken at the shortest text that reads back as it, rounded half away from zero to
// `decimals`: 0.1 + 0.2 gives 0.30, 1.005 gives 1.01, as a person reading the number expects.
std::optional<qint64> roundedUnits(double d, int decimals)
{
    if (!std::isfinite(d))
        return std::nullopt;
    const auto exact = DbfDecimal::parse(QString::number(d, 'f', QLocale::FloatingPointShortest));
    if (!exact)
        return std::nullopt;
    const int drop = exact->scale() - decimals;
    // When the text has no more decimals than the column, only scaling up remains, which fails
    // only on overflow.
    if (drop <= 0)
        return exact->unitsAtScale(decimals);
    // Past 18 dropped digits every 17-digit number rounds to 0 already; the divisor stays in range.
    qint64 divisor = 1;
    for (int k = 0; k < std::min(drop, 18); ++k)
        divisor *= 10;
    // Division truncates toward zero and the rest keeps the sign of units, so rounding goes away
    // from zero: 1.005 (1005, scale 3) to 2 decimals gives divisor 10, u 100, rest 5, and since
    // 2*5 >= 10, u becomes 101, that is 1.01; -1.005 gives -101.
    qint64 u = exact->units() / divisor;
    const qint64 rest = exact->units() % divisor;
    if (2 * (rest < 0 ? -rest : rest) >= divisor)
        u += rest < 0 ? -1 : 1;
    return u;
}

} // namespace

// Everything of one open table: the normalised layout, the shortened names, both output files, the
// next memo block to hand out and the records written so far; it exists only between a successful
// open and close or discard.
struct DbfWriter::State
{
    QString path;
    DbfLayout layout;
    QStringList names;
    SharedSaveFile dbf;
    std::unique_ptr<SharedSaveFile> dbt;
    quint32 nextMemoBlock = 1;
    int records = 0;
    // One encoder serves every field of the table; its error state is reset after each failure.
    QStringEncoder encoder{Codec};
};

DbfWriter::DbfWriter() = default;

DbfWriter::~DbfWriter()
{
    discard();
}

QString DbfWriter::memoPathFor(const QString &dbfPath)
{
    const QFileInfo info(dbfPath);
    const QString suffix = info.suffix();
    // The stem is the path without the last dot and suffix; the memo suffix is lower case only
    // when the table's suffix has letters and all of them are lower case, so "x.dbf" gives "x.dbt"
    // while "x.Dbf" and "x.123" give ".DBT".
    const QString stemPath = suffix.isEmpty() ? dbfPath : dbfPath.left(dbfPath.size() - suffix.size() - 1);
    const bool lower = !suffix.isEmpty() && suffix == suffix.toLower() && suffix != suffix.toUpper();
    return stemPath + (lower ? QStringLiteral(".dbt") : QStringLiteral(".DBT"));
}

int DbfWriter::recordCount() const
{
    return m_state ? m_state->records : 0;
}

bool DbfWriter::fail(const QString &message)
{
    // Every error path returns through here: the message is kept and any partly written files are
    // dropped, so no state survives a failure.
    m_error = message;
    discard();
    return false;
}

bool DbfWriter::failWriting(const QFileDevice &file, const QString &sentence)
{
    // The disk's lack of room is said as every other save says it; any other failure with the
    // system's reason.
    const QString folder = QFileInfo(file.fileName()).absolutePath();
    const QString reason = file.errorString();
    // When the file's error text reads as a full disk, or the folder is found lacking room, the
    // shared disk-full message is used; otherwise the system's reason is appended to the sentence
    // when there is one.
    if (isDiskFullText(reason) || lacksRoom(folder, 1))
        return fail(diskFullMessage(folder));
    return fail(reason.isEmpty() ? sentence + QLatin1Char('.') : sentence + QStringLiteral(": ") + reason + QLatin1Char('.'));
}

void DbfWriter::discard()
{
    if (!m_state)
        return;
    m_state->dbf.cancelWriting();
    if (m_state->dbt)
        m_state->dbt->cancelWriting();
    m_state.reset();
}

bool DbfWriter::open(const QString &dbfPath, const DbfLayout &layout)
{
    // Reopening drops any earlier unclosed table and its error, so each open starts fresh.
    discard();
    m_error.clear();
    const QString fileName = QFileInfo(dbfPath).fileName();
    if (layout.isEmpty())
        return fail(QStringLiteral("Tabela %1 nie ma żadnej kolumny.").arg(fileName));

    auto state = std::make_unique<State>();
    state->path = dbfPath;
    bool hasMemo = false;
    // Starts at 1 for the deletion flag byte that leads every record.
    int recordLength = 1;
    QSet<QString> seen;
    for (const DbfField &field : layout) {
        DbfField f = field;
        // Duplicates are checked on the shortened upper-case name, so two long names sharing their
        // first ten characters collide.
        const QString name = dbfFieldName(field.name);
        f.length = widthOf(field);
        const QString bad = QStringLiteral("Kolumna %1 tabeli %2 ma niepoprawną definicję.").arg(field.name, fileName);
        if (!validFieldName(name))
            return fail(bad);
        if (seen.contains(name))
            return fail(QStringLiteral("Dwie kolumny tabeli %1 mają po skróceniu tę samą nazwę %2.").arg(fileName, name));
        seen.insert(name);
        switch (f.type) {
        case DbfFieldType::Character:
            if (f.length < 1 || f.length > 254)
                return fail(bad);
            break;
        case DbfFieldType::Numeric:
            // Decimals need room for a leading digit and the dot: a width of 5 allows at most 3
            // decimals, as in "0.000".
            if (f.length < 1 || f.length > 20 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.length - 2))
                return fail(bad);
            break;
        case DbfFieldType::Date:
        case DbfFieldType::Logical:
        case DbfFieldType::Memo:
            // For D, L and M the declared length must be 0 or the type's fixed width (8, 1, 10);
            // any declared decimals are set to 0.
            if (f.length != widthOf(field) || (field.length != 0 && field.length != f.length))
                return fail(bad);
            f.decimals = 0;
            hasMemo = hasMemo || f.type == DbfFieldType::Memo;
            break;
        default:
            return fail(bad);
        }
        recordLength += f.length;
        state->layout.append(f);
        state->names.append(name);
    }
    // The record length must fit the 16-bit slot it gets in the header.
    if (recordLength > 0xFFFF || layout.size() > 255)
        return fail(QStringLiteral("Rekord tabeli %1 jest za długi.").arg(fileName));

    state->dbf.setFileName(dbfPath);
    if (!state->dbf.open(QIODevice::WriteOnly))
        return failWriting(state->dbf, QStringLiteral("Nie można utworzyć pliku %1").arg(QDir::toNativeSeparators(dbfPath)));

    // Header; the date and the record count are filled in by close().
    const int headerLength = 32 + 32 * int(layout.size()) + 1;
    // Zero-filled, so the update date and record count at bytes 1 to 7 stay zero until close();
    // three columns give 32 + 96 + 1 = 129 bytes.
    QByteArray header(headerLength, '\0');
    header[0] = char(hasMemo ? 0x83 : 0x03);
    qToLittleEndian<quint16>(quint16(headerLength), header.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), header.data() + 10);
    header[29] = char(LanguageDriver1250);
    for (int i = 0; i < state->layout.size(); ++i) {
        const DbfField &f = state->layout.at(i);
        // Each column takes a 32-byte descriptor: name bytes from 0 (zero padded), type letter at
        // 11, width at 16, decimals at 17.
        char *d = header.data() + 32 + 32 * i;
        const QByteArray name = state->names.at(i).toLatin1();
        memcpy(d, name.constData(), size_t(name.size()));
        d[11] = char(f.type);
        d[16] = char(f.length);
        d[17] = char(f.decimals);
    }
    // 0x0D ends the descriptor list.
    header[headerLength - 1] = 0x0D;
    if (state->dbf.write(header) != header.size())
        return failWriting(state->dbf, QStringLiteral("Nie można zapisać pliku %1").arg(fileName));

    // The memo file is made only for layouts with a memo column; its zero first block is patched
    // with the next free block in close().
    if (hasMemo) {
        const QString memoPath = memoPathFor(dbfPath);
        state->dbt = std::make_unique<SharedSaveFile>(memoPath);
        if (!state->dbt->open(QIODevice::WriteOnly))
            return failWriting(*state->dbt,
                               QStringLiteral("Nie można utworzyć pliku %1").arg(QDir::toNativeSeparators(memoPath)));
        QByteArray first(MemoBlock, '\0'); // next free block, set by close()
        if (state->dbt->write(first) != first.size())
            return failWriting(*state->dbt,
                               QStringLiteral("Nie można zapisać pliku %1").arg(QFileInfo(memoPath).fileName()));
    }
    m_state = std::move(state);
    return true;
}

bool DbfWriter::appendRecord(const QVariantList &values)
{
    if (!m_state)
        return fail(m_error.isEmpty() ? QStringLiteral("Tabela dBASE nie jest otwarta do zapisu.") : m_error);
    State &s = *m_state;
    const QString fileName = QFileInfo(s.path).fileName();
    if (values.size() > s.layout.size())
        return fail(QStringLiteral("Wiersz tabeli %1 ma więcej wartości niż kolumn.").arg(fileName));

    // The first byte is the deletion flag; a blank marks the record as live.
    QByteArray record(1, ' ');
    for (int i = 0; i < s.layout.size(); ++i) {
        const DbfField &f = s.layout.at(i);
        // Missing trailing values count as null and give blank fields.
        const QVariant value = i < values.size() ? values.at(i) : QVariant();
        const auto where = [&] { return QStringLiteral("%1 (wiersz %2)").arg(s.names.at(i)).arg(s.records + 1); };
        const auto encode = [&](const QString &text, QByteArray &out) {
            out = s.encoder.encode(text);
            if (!s.encoder.hasError())
                return true;
            // After a character the code page lacks, the encoder is reset so its error does not
            // carry into later texts, and the table fails.
            s.encoder.resetState();
            return fail(QStringLiteral("Pole %1 tabeli %2 zawiera znak, którego nie można zapisać w kodowaniu Windows-1250.")
                            .arg(where(), fileName));
        };
        QByteArray field;
        const bool blank = !value.isValid() || value.isNull();
        switch (f.type) {
        case DbfFieldType::Character: {
            const QString text = blank ? QString() : value.toString();
            if (!encode(text, field))
                return false;
            // Checked in encoded bytes, which for the single-byte Windows-1250 are as many as the
            // characters.
            if (field.size() > f.length)
                return fail(QStringLiteral("Tekst pola %1 tabeli %2 jest dłuższy niż %3 znaków.")
                                .arg(where(), fileName)
                                .arg(f.length));
            field = field.leftJustified(f.length, ' ');
            break;
        }
        case DbfFieldType::Numeric: {
            if (blank) {
                field = QByteArray(f.length, ' ');
                break;
            }
            std::optional<qint64> units;
            // A DbfDecimal must fit the column's decimals exactly, doubles are rounded instead,
            // and any other type goes through its text, so an integer parses with scale 0.
            if (value.metaType() == QMetaType::fromType<DbfDecimal>()) {
                units = value.value<DbfDecimal>().unitsAtScale(f.decimals);
            } else if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
                units = roundedUnits(value.toDouble(), f.decimals);
            } else {
                const auto parsed = DbfDecimal::parse(value.toString());
                if (parsed)
                    units = parsed->unitsAtScale(f.decimals);
            }
            if (!units)
                return fail(QStringLiteral("Pole %1 tabeli %2 nie zawiera poprawnej liczby o %3 miejscach po przecinku.")
                                .arg(where(), fileName)
                                .arg(f.decimals));
            // Printed with exactly the column's decimals: units 12345 in an N column of width 8
            // with 2 decimals give "  123.45" after justification.
            field = DbfDecimal::fromScaled(*units, f.decimals).toString().toLatin1();
            // Width is checked after printing because the sign and dot count too: -1234.56 needs 8
            // characters.
            if (field.size() > f.length)
                return fail(QStringLiteral("Liczba w polu %1 tabeli %2 nie mieści się w %3 znakach.")
                                .arg(where(), fileName)
                                .arg(f.length));
            field = field.rightJustified(f.length, ' ');
            break;
        }
        case DbfFieldType::Date: {
            QDate date;
            if (!blank)
                date = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
            if (!blank && !date.isValid())
                return fail(QStringLiteral("Pole %1 tabeli %2 nie zawiera poprawnej daty.").arg(where(), fileName));
            // The yyyyMMdd form needs a four-digit year, so years outside 1 to 9999 are refused; a
            // blank date becomes eight spaces.
            if (date.isValid() && (date.year() < 1 || date.year() > 9999))
                return fail(QStringLiteral("Pole %1 tabeli %2 nie zawiera poprawnej daty.").arg(where(), fileName));
            field = date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray(8, ' ');
            break;
        }
        case DbfFieldType::Logical: {
            std::optional<bool> flag;
            if (blank) {
                // A null flag is written as "?", the dBASE mark for an unknown value.
                field = "?";
                break;
            }
            if (value.metaType().id() == QMetaType::QString) {
                // Where the database keeps a flag as text: "T" (or "Y", "1") is true, "F" ("N", "0", "") false.
                const QString text = value.toString().trimmed().toUpper();
                if (text == u"T" || text == u"Y" || text == u"1" || text == u"TRUE")
                    flag = true;
                else if (text.isEmpty() || text == u"F" || text == u"N" || text == u"0" || text == u"FALSE")
                    flag = false;
            } else if (value.canConvert<bool>()) {
                // Non-string types use QVariant's own bool conversion; a type without one fails
                // below.
                flag = value.toBool();
            }
            if (!flag)
                return fail(QStringLiteral("Pole %1 tabeli %2 nie zawiera poprawnej wartości logicznej.").arg(where(), fileName));
            field = *flag ? "T" : "F";
            break;
        }
        case DbfFieldType::Memo: {
            const QString text = blank ? QString() : value.toString();
            // Empty text takes no memo block and leaves the pointer blank.
            if (text.isEmpty()) {
                field = QByteArray(10, ' ');
                break;
            }
            QByteArray data;
            if (!encode(text, data))
                return false;
            // A 0x1A inside the text would read as the memo's end mark, so it is refused.
            if (data.contains('\x1A'))
                return fail(QStringLiteral("Pole %1 tabeli %2 zawiera niedozwolony znak sterujący.").arg(where(), fileName));
            data.append("\x1A\x1A");
            // Rounds up to whole blocks: 600 encoded bytes plus the two end marks make 602, so 2
            // blocks, padded with zeros to 1024 bytes.
            const qint64 blocks = (data.size() + MemoBlock - 1) / MemoBlock;
            // Keeps every block number within nine digits, which fits the 10-character pointer.
            if (s.nextMemoBlock + blocks > 999999999)
                return fail(QStringLiteral("Plik memo tabeli %1 jest za duży.").arg(fileName));
            data = data.leftJustified(blocks * MemoBlock, '\0');
            if (s.dbt->write(data) != data.size())
                return failWriting(*s.dbt, QStringLiteral("Nie można zapisać pliku memo tabeli %1").arg(fileName));
            // The pointer is the text's first block, right-aligned in 10 characters; a text
            // starting at block 1 and taking 2 blocks moves the next one to block 3.
            field = QByteArray::number(s.nextMemoBlock).rightJustified(10, ' ');
            s.nextMemoBlock += quint32(blocks);
            break;
        }
        }
        record.append(field);
    }
    // The record reaches the table only after every field encoded, and the count grows only when
    // the write succeeds.
    if (s.dbf.write(record) != record.size())
        return failWriting(s.dbf, QStringLiteral("Nie można zapisać pliku %1").arg(fileName));
    ++s.records;
    return true;
}

bool DbfWriter::close()
{
    if (!m_state)
        return fail(m_error.isEmpty() ? QStringLiteral("Tabela dBASE nie jest otwarta do zapisu.") : m_error);
    State &s = *m_state;
    const QString fileName = QFileInfo(s.path).fileName();
    const QDate today = QDate::currentDate();
    char head[8];
    // The update date takes three bytes, year minus 1900, month and day; the record count follows
    // as a little-endian 32-bit number, landing at byte 4 of the file.
    head[0] = char(today.year() - 1900);
    head[1] = char(today.month());
    head[2] = char(today.day());
    qToLittleEndian<quint32>(quint32(s.records), head + 3);
    // The end mark is appended while the position is still after the last record, before seeking
    // back to byte 1 to patch date and count.
    if (!(s.dbf.write("\x1A", 1) == 1 && s.dbf.seek(1) && s.dbf.write(head, 7) == 7))
        return failWriting(s.dbf, QStringLiteral("Nie można zapisać pliku %1").arg(fileName));
    if (s.dbt) {
        char next[4];
        qToLittleEndian<quint32>(s.nextMemoBlock, next);
        // The memo file first, so that a new table never points into an old memo file.
        if (!(s.dbt->seek(0) && s.dbt->write(next, 4) == 4 && s.dbt->commit()))
            return failWriting(*s.dbt,
                               QStringLiteral("Nie można zapisać pliku %1").arg(QFileInfo(memoPathFor(s.path)).fileName()));
    }
    // The state is dropped only after both commits succeed; a failed commit goes through fail,
    // which cancels whatever is still uncommitted.
    if (!s.dbf.commit())
        return failWriting(s.dbf, QStringLiteral("Nie można zapisać pliku %1").arg(fileName));
    m_state.reset();
    return true;
}

bool writeDbfTable(const QString &dbfPath, const DbfLayout &layout, const QList<QVariantList> &rows, QString *error)
{
    DbfWriter writer;
    // Stops at the first failing row; by then the writer has already discarded its files, and its
    // message is copied out when asked for.
    bool ok = writer.open(dbfPath, layout);
    for (const QVariantList &row : rows) {
        if (!ok)
            break;
        ok = writer.appendRecord(row);
    }
    ok = ok && writer.close();
    if (!ok && error)
        *error = writer.errorString();
    return ok;
}

} // namespace pellar
