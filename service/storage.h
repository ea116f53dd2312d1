#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The SQLite store. Every statement is prepared and takes its values as bound
// parameters; a failing statement throws, so a handler's transaction rolls back.
class Storage {
public:
    ~Storage();

    // Opens (and creates when needed) the database file and its tables.
    bool open(const QString& path, QString* error);

    // Runs one statement; the query is positioned before the first row.
    QSqlQuery run(const QString& sql, const QVariantList& values = {});
    // The first column of the first row, or an invalid value when there is none.
    QVariant scalar(const QString& sql, const QVariantList& values = {});

    void begin();
    void commit();
    void rollback();

    bool isEmpty();

private:
    void createSchema();
    QString m_connection;
};

// Commits at the end of a scope that finished normally, rolls back otherwise.
class Transaction {
public:
    explicit Transaction(Storage& db) : m_db(db) { m_db.begin(); }
    ~Transaction() {
        if (!m_done) {
            m_db.rollback();
        }
    }
    void commit() {
        m_db.commit();
        m_done = true;
    }

private:
    Storage& m_db;
    bool m_done = false;
};

// Null for an empty text, so optional times stay NULL in the tables.
QVariant nullable(const QString& text);
