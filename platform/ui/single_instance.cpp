#include "platform/ui/single_instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QLocalSocket>
#include <QPointer>

#include <cstdio>

#include <unistd.h>

namespace kyt {

namespace {

constexpr int ConnectTimeoutMs = 1000;
// The first instance answers only after it has dealt with the request (it may open a
// document), so the second start waits as long as a user would.
constexpr int AnswerTimeoutMs = 60000;
// sun_path holds 108 bytes; QLocalServer prefixes the temporary folder.
constexpr int MaxNameLength = 64;

enum Request : quint8 { RequestRaise = 1, RequestOpen = 2 };
constexpr char Acknowledge = 'k';

void warn(const QString& text) {
    std::fprintf(stderr, "kyt: %s\n", text.toLocal8Bit().constData());
}

} // namespace

QString CheckPrevious::RecordName(const QString& programPath) {
    QString name = programPath;
    name.remove(QLatin1Char('/'));
    const QString user = QString::number(::getuid());
    if (name.size() + user.size() + 1 > MaxNameLength) {
        const QByteArray hash =
            QCryptographicHash::hash(programPath.toUtf8(), QCryptographicHash::Sha1).toHex();
        name = name.right(MaxNameLength - 18 - user.size()) + QLatin1Char('-') +
               QString::fromLatin1(hash.left(16));
    }
    return name + QLatin1Char('.') + user;
}

CheckPrevious::CheckPrevious(QString recordName, QObject* parent)
    : QObject(parent), name_(std::move(recordName)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &CheckPrevious::onNewConnection);
}

CheckPrevious::~CheckPrevious() {
    server_.close();
}

bool CheckPrevious::handOver(const QString& documentPath) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    if (documentPath.isEmpty())
        out << quint8(RequestRaise);
    else
        out << quint8(RequestOpen) << documentPath.toUtf8();
    socket.write(message);
    socket.flush();
    // The request counts as delivered once written; the answer only tells that it was handled.
    if (!socket.waitForReadyRead(AnswerTimeoutMs))
        warn(QStringLiteral("the running instance did not confirm the request"));
    socket.disconnectFromServer();
    return true;
}

bool CheckPrevious::RestoreIfRunning(const QString& documentPath) {
    if (handOver(documentPath))
        return true;
    if (server_.listen(name_))
        return false;
    if (server_.serverError() == QAbstractSocket::AddressInUseError) {
        // Either another start won the race a moment ago, or a crashed instance left its socket.
        if (handOver(documentPath))
            return true;
        QLocalServer::removeServer(name_);
        if (server_.listen(name_))
            return false;
    }
    warn(QStringLiteral("cannot set up the single-instance channel (%1); running as an "
                        "independent instance")
             .arg(server_.errorString()));
    return false;
}

void CheckPrevious::onNewConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            quint8 request = 0;
            QByteArray path;
            in >> request;
            if (request == RequestOpen)
                in >> path;
            if (!in.commitTransaction())
                return; // wait for the rest of the message
            const QPointer<QLocalSocket> guard(socket);
            if (request == RequestOpen)
                emit DocumentHandedOver(QString::fromUtf8(path));
            else if (request == RequestRaise)
                emit RaiseRequested();
            if (guard) {
                guard->write(&Acknowledge, 1);
                guard->flush();
            }
        });
    }
}

} // namespace kyt
