#include "platform/data/RowLock.h"

#include "platform/data/Database.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <QtSql/private/qsqldriver_p.h>

#include <ibase.h>

#include <atomic>

namespace pellar {

namespace {

std::atomic<int> &waitLimitMs()
{
    static std::atomic<int> limit{kRowLockWaitMs};
    return limit;
}

// The Firebird driver's private data begins with these two handles after the common part of every
// driver; that is where the driver keeps the transaction its statements run in. Checked for each
// driver before it is used (`slotOf`).
struct FirebirdDriverData : QSqlDriverPrivate
{
    isc_db_handle attachment;
    isc_tr_handle transaction;
};

FirebirdDriverData *driverData(QSqlDriver *driver)
{
    return static_cast<FirebirdDriverData *>(static_cast<QSqlDriverPrivate *>(QObjectPrivate::get(driver)));
}

isc_db_handle attachmentOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<isc_db_handle>())
        return 0;
    return *static_cast<const isc_db_handle *>(handle.constData());
}

qint64 transactionId(isc_tr_handle transaction)
{
    ISC_STATUS_ARRAY status{};
    char item = isc_info_tra_id;
    char buffer[32]{};
    if (isc_transaction_info(status, &transaction, 1, &item, sizeof buffer, buffer) || buffer[0] != isc_info_tra_id)
        return -1;
    const short length = short(isc_vax_integer(buffer + 1, 2));
    return isc_vax_integer(buffer + 3, length);
}

// Whether the driver keeps its transaction where this file expects: the attachment there is the
// one the driver names, and a transaction Qt begins shows there as the one the server calls
// current. Asked once per driver.
bool slotIsKnown(QSqlDatabase &db)
{
    static QHash<const QSqlDriver *, bool> known;
    QSqlDriver *driver = db.driver();
    const auto it = known.constFind(driver);
    if (it != known.constEnd())
        return *it;
    bool ok = false;
    FirebirdDriverData *data = driverData(driver);
    const isc_db_handle attachment = attachmentOf(db);
    if (attachment && data->attachment == attachment && data->transaction == 0 && db.transaction()) {
        const isc_tr_handle seen = data->transaction;
        QSqlQuery q(db);
        const bool read = q.exec(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE")) && q.next();
        ok = seen != 0 && read && q.value(0).toLongLong() == transactionId(seen);
        q.finish();
        db.rollback();
        ok = ok && data->transaction == 0;
    }
    if (!ok)
        logDatabaseFailure(DatabaseError(QString(), QStringLiteral("The Firebird driver keeps its transaction where "
                                                                   "it was not expected; writes wait without a lock "
                                                                   "time-out.")));
    known.insert(driver, ok);
    QObject::connect(driver, &QObject::destroyed, [driver] { known.remove(driver); });
    return ok;
}

QString statusText(const ISC_STATUS *status)
{
    QString text;
    char buffer[512];
    const ISC_STATUS *vector = status;
    while (fb_interpret(buffer, sizeof buffer, &vector))
        text += (text.isEmpty() ? QString() : QStringLiteral(" - ")) + QString::fromLocal8Bit(buffer);
    return text;
}

} // namespace

bool isLockWaitText(const QString &driverText)
{
    static const QRegularExpression busy(QStringLiteral("database is locked|database table is locked|"
                                                        "lock time-out on wait transaction"),
                                         QRegularExpression::CaseInsensitiveOption);
    return busy.match(driverText).hasMatch();
}

int setRowLockWaitLimitMs(int ms)
{
    return waitLimitMs().exchange(ms);
}

int serverLockTimeoutSeconds()
{
    // Half the limit for each of the statement's two waits, in whole seconds.
    const int halfMs = std::max(1, waitLimitMs().load() / 2);
    return std::max(1, (halfMs + 999) / 1000);
}

bool beginServerTransaction(QSqlDatabase &db, QString *driverText)
{
    if (!db.isOpen() || !slotIsKnown(db)) {
        const bool ok = db.transaction();
        if (!ok && driverText)
            *driverText = db.lastError().text();
        return ok;
    }
    FirebirdDriverData *data = driverData(db.driver());
    if (data->transaction) {
        if (driverText)
            *driverText = QStringLiteral("a transaction is already open on the connection");
        return false;
    }
    const ISC_LONG seconds = serverLockTimeoutSeconds();
    const char tpb[] = {isc_tpb_version3,
                        isc_tpb_write,
                        isc_tpb_read_committed,
                        isc_tpb_rec_version,
                        isc_tpb_wait,
                        isc_tpb_lock_timeout,
                        4,
                        char(seconds & 0xff),
                        char((seconds >> 8) & 0xff),
                        char((seconds >> 16) & 0xff),
                        char((seconds >> 24) & 0xff)};
    ISC_STATUS_ARRAY status{};
    isc_db_handle attachment = data->attachment;
    isc_tr_handle transaction = 0;
    isc_start_transaction(status, &transaction, 1, &attachment, static_cast<unsigned short>(sizeof tpb), tpb);
    if (status[0] == 1 && status[1]) {
        if (driverText)
            *driverText = statusText(status);
        return false;
    }
    // Qt's commit and rollback end it, and its statements run in it, as in one Qt began.
    data->transaction = transaction;
    return true;
}

} // namespace pellar
