#pragma once

#include <QString>

class Accounts;
class Clock;
class Storage;

// What every request handler works with.
struct ServiceContext {
    Storage& db;
    Clock& clock;
    Accounts& accounts;
    QString baseUrl; // "http://127.0.0.1:<port>", for links printed to the code log
};
