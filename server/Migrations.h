#pragma once

#include "server/Database.h"

#include <string>
#include <vector>

namespace hoplark::server {

struct Migration {
    int version;
    std::string description;
    std::string sqlite;
    std::string postgres;
};

// Every schema change ever made, oldest first. Released entries are never edited: a change is a new entry.
const std::vector<Migration>& schemaMigrations();

// Brings the schema up to date inside one transaction and returns its version. Several instances
// starting at once on one PostgreSQL database take turns (advisory lock). Throws when the database was
// written by a newer server.
int migrateSchema(Database& db);

} // namespace hoplark::server
