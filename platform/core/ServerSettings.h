#pragma once

#include <QString>

namespace tb {

// Where a register on a PostgreSQL server is: what the installation setting holds and what the data
// layer connects with. Port 0 leaves the client library's default (5432); the setting reads a port that is
// no number as -1.
struct ServerSettings {
    QString host; // a name, an address, or the folder of the server's Unix socket
    int port = 0;
    QString database;
    QString user;
    QString password;
    QString sslMode;     // as the client library takes it: disable, prefer, require, verify-ca, verify-full
    QString sslRootCert; // the certificate authority's file, for verify-ca and verify-full
    int connectTimeout = 0; // seconds; 0: the data layer's own (10)
    QString schema;         // empty: the user's default
};

} // namespace tb
