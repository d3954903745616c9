#pragma once

#include "PostgresServer.h"

#include <QStringList>

#include <gtest/gtest.h>

// One private PostgreSQL server for a whole test binary (starting one takes seconds): started, with the
// databases named, before the first test, and stopped and removed after the last. A test file adds it
// with ::testing::AddGlobalTestEnvironment(new PrivateServerEnvironment({...})) and reaches the server
// through g_server; a server that could not start leaves its reason in g_serverFailure.
inline PostgresServer* g_server = nullptr;
inline QString g_serverFailure;

class PrivateServerEnvironment : public ::testing::Environment {
public:
    explicit PrivateServerEnvironment(QStringList databases = {}) : m_databases(std::move(databases)) {}

    void SetUp() override {
        g_server = new PostgresServer;
        bool ok = g_server->start();
        for (const QString& database : m_databases)
            ok = ok && g_server->createDatabase(database);
        if (!ok)
            g_serverFailure = g_server->error();
        ASSERT_TRUE(g_serverFailure.isEmpty()) << g_serverFailure.toStdString();
    }
    void TearDown() override {
        delete g_server;
        g_server = nullptr;
    }

private:
    QStringList m_databases;
};
