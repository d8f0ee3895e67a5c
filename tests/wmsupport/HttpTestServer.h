#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for download tests: GET of `path` answers 200 with a fixed
// body and its Content-Length, sent in small pieces so the client sees progress; any other path
// answers 404. In paced mode the body goes out one piece per step(), so a test can make the client
// see the transfer in several parts whatever the machine's speed. Without a length the body simply
// ends when the connection closes.
#include <QByteArray>
#include <QPointer>
#include <functional>
#include <memory>
#include <QTcpServer>
#include <QTcpSocket>

namespace testutil {

class HttpTestServer : public QObject {
public:
    HttpTestServer(QByteArray path, QByteArray body, qint64 chunk = 16384, bool paced = false)
        : m_path(std::move(path)), m_body(std::move(body)), m_chunk(chunk), m_paced(paced)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return m_server.isListening(); }
    QByteArray url(const QByteArray& path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort()) + path;
    }
    int requests() const { return m_requests; }
    void setSendLength(bool send) { m_sendLength = send; }
    // Paced mode: sends the next piece of the body being served.
    void step()
    {
        if (m_next)
            m_next();
    }

    // A port on 127.0.0.1 with nothing listening.
    static quint16 refusedPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

private:
    void serve(QTcpSocket* socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_request += socket->readAll();
            if (!m_request.contains("\r\n\r\n"))
                return;
            ++m_requests;
            const QList<QByteArray> first = m_request.left(m_request.indexOf("\r\n")).split(' ');
            m_request.clear();
            if (first.size() < 2 || first[1] != m_path) {
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                              "Connection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                          "Connection: close\r\n" +
                          (m_sendLength ? "Content-Length: " + QByteArray::number(m_body.size()) +
                                              "\r\n"
                                        : QByteArray()) +
                          "\r\n");
            auto sent = std::make_shared<qint64>(0);
            QPointer<QTcpSocket> guarded(socket);
            auto next = [this, guarded, sent] {
                if (!guarded)
                    return;
                if (*sent >= m_body.size()) {
                    if (guarded->bytesToWrite() == 0)
                        guarded->disconnectFromHost();
                    return;
                }
                const QByteArray piece = m_body.mid(*sent, m_chunk);
                *sent += piece.size();
                guarded->write(piece);
            };
            if (m_paced) {
                m_next = next;
                next();
                connect(socket, &QTcpSocket::bytesWritten, socket, [guarded, sent, this] {
                    if (guarded && *sent >= m_body.size() && guarded->bytesToWrite() == 0)
                        guarded->disconnectFromHost();
                });
            } else {
                connect(socket, &QTcpSocket::bytesWritten, socket, next);
            }
        });
    }

    QTcpServer m_server;
    QByteArray m_path;
    QByteArray m_body;
    qint64 m_chunk;
    bool m_paced;
    bool m_sendLength = true;
    std::function<void()> m_next;
    QByteArray m_request;
    int m_requests = 0;
};

} // namespace testutil
