#pragma once
// The project database's write-ahead log. The database runs in WAL mode without automatic checkpoints,
// so what a program commits may sit in "interp.sdb-wal" beside the file until a checkpoint moves it in:
// the file alone is the whole database only after one. Packing or copying the file therefore
// checkpoints it first, and a connection that keeps a read open sees neither what others wrote since
// nor lets a checkpoint pass.

#include <filesystem>
#include <string>
#include <vector>

namespace Orlo::DB {

class CDatabase;

/// Moves everything the log of the database file holds into the file and empties the log, on a connection
/// of its own; when that connection is the file's last (a project closed before it is packed, a work
/// folder left behind by a program that ended abnormally), the log and its index go as it closes. `CError`
/// when another connection's read keeps part of the log in use. A missing file, or one without a log, is
/// left as it is.
void CheckpointDatabaseFile(const std::filesystem::path& dbPath);

/// The statements of the connection whose read is open (stepped onto a row and neither stepped to their
/// end nor reset), by their SQL, and "an open transaction" when one is. Empty on a closed connection.
std::vector<std::string> OpenReads(CDatabase& db);

}  // namespace Orlo::DB
