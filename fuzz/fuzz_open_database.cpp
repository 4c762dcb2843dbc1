// A mutated playlist file opened the way the program opens it: the
// connection, "SELECT * FROM PLIst" with the eleven field objects, every row
// read, then an edit, a new row and a delete posted. Whatever the file
// holds, nothing may crash or trip a sanitizer, and every failure must be
// one of the program's errors with a message. Each write is checked with a
// second connection: PLIst, as a multiset of rows compared by storage class
// and bytes, differs only in the row acted on (files with triggers, which
// may write anything, and PLIst as a view are left out of this check).
// Then another connection changes the database's definitions between the
// rows read and a write (a change chosen by the input: the table rebuilt
// with PLID no longer its key, a column added, another table made...); once
// such a change went through, no write may change PLIst at all.
#include "FuzzCheck.h"
#include "data/base/Exceptions.h"
#include "data/dataset/TDataSource.h"
#include "data/dataset/TField.h"
#include "data/dataset/TZQuery.h"
#include "data/engine/DriverManager.h"
#include "data/engine/TZConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using pe::fuzz::Broken;

const char* const kFieldNames[] = {"PLID", "ATitel", "APfad", "ARegist", "AOpenv", "Af1",
                                   "Af2",  "Af3",    "Af4",   "Af5",     "Af6"};

// A private folder in memory-backed storage, removed when the run ends.
const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/dev/shm/playlistedit-fuzz-XXXXXX";
        char fallback[] = "/tmp/playlistedit-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            made = mkdtemp(fallback);
        if (made == nullptr)
            Broken("no temporary folder");
        std::string path = made;
        static std::string forCleanup = path;
        std::atexit([] {
            for (const char* suffix : {"", "-journal", "-wal", "-shm"})
                std::remove((forCleanup + "/playlist.db" + suffix).c_str());
            rmdir(forCleanup.c_str());
        });
        return path;
    }();
    return folder;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        std::remove((path + suffix).c_str());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
        Broken("cannot write " + path);
}

// Runs one step of the user's work; a failure must be one of the program's
// errors with a message, after which a pending edit is given up the way
// the user would.
void Step(pe::TZQuery* query, const char* what, const std::function<void()>& step)
{
    try {
        step();
    } catch (const pe::Exception& error) {
        if (error.Message().empty())
            Broken(std::string(what) + ": an error without a message (" + error.ClassName() + ")");
        // Cancel may report the same error again (a row that cannot be
        // shown), but a second Cancel at the latest must get out.
        for (int attempt = 0; attempt < 2 && query->Active() && query->State() != pe::TDataSetState::dsBrowse;
             ++attempt) {
            try {
                query->Cancel();
            } catch (const pe::Exception& cancelError) {
                if (cancelError.Message().empty())
                    Broken(std::string(what) + ": Cancel failed without a message");
            } catch (const std::exception& cancelError) {
                Broken(std::string(what) +
                       ": Cancel failed with an error not the program's own: " + cancelError.what());
            }
        }
        if (query->Active() && query->State() != pe::TDataSetState::dsBrowse)
            Broken(std::string(what) + ": Cancel cannot leave the edit after: " + error.Message());
    } catch (const std::exception& error) {
        Broken(std::string(what) + ": an error that is not the program's own: " + error.what());
    }
}

void ReadCurrentRow(pe::TZQuery* query)
{
    for (pe::TField* field : query->Fields()) {
        const std::string value = field->AsString();
        const std::string shown = field->DisplayText();
        if (field->DataType() == pe::TFieldType::ftMemo && shown != (field->IsNull() ? "(memo)" : "(MEMO)"))
            Broken("text field shows " + pe::fuzz::Escaped(shown));
        (void)field->AsLargeInt();
        (void)value;
    }
}

// ---- The file as a second connection reads it ----

// One value: its storage class as a letter, then its bytes.
std::string Encoded(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 value = sqlite3_column_int64(stmt, column);
        return "i" + std::string(reinterpret_cast<const char*>(&value), sizeof value);
    }
    case SQLITE_FLOAT: {
        const double value = sqlite3_column_double(stmt, column);
        return "r" + std::string(reinterpret_cast<const char*>(&value), sizeof value);
    }
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return "t" +
               std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return "b" +
               std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
    }
    default:
        return "n";
    }
}

using FileRow = std::vector<std::string>;

// PLIst in the engine's order, with its column names and which of them are
// generated; nothing when the file cannot be read whole or the check does
// not apply (a damaged file, triggers, a view, a virtual table).
struct FileTable {
    std::vector<std::string> names;
    std::vector<bool> generated;
    std::vector<FileRow> rows;
};

bool SameName(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<FileTable> ReadFileTable(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    std::optional<FileTable> table;
    auto run = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            row(stmt);
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE;
    };
    // A damaged file (an index that disagrees with its table, say) lets the
    // engine change anything; the check holds for sound files only.
    bool sound = false;
    bool applies = false;
    bool triggers = false;
    FileTable read;
    std::map<std::string, bool> generatedByName;
    const bool ok = run("PRAGMA integrity_check",
                        [&](sqlite3_stmt* stmt) {
                            const auto* result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                            sound = result && std::strcmp(result, "ok") == 0;
                        }) &&
                    run("SELECT type, name, sql FROM sqlite_master",
                        [&](sqlite3_stmt* stmt) {
                            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
                            const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
                            if (type && std::strcmp(type, "trigger") == 0)
                                triggers = true;
                            if (type && name && std::strcmp(type, "table") == 0 && SameName(name, "PLIst"))
                                applies = !(sql && std::strncmp(sql, "CREATE VIRTUAL", 14) == 0);
                        }) &&
                    run("SELECT name, hidden FROM pragma_table_xinfo('PLIst')",
                        [&](sqlite3_stmt* stmt) {
                            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                            const int hidden = sqlite3_column_int(stmt, 1);
                            if (name)
                                generatedByName[name] = hidden == 2 || hidden == 3;
                        }) &&
                    run("SELECT * FROM PLIst", [&](sqlite3_stmt* stmt) {
                        if (read.names.empty()) {
                            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                                const char* name = sqlite3_column_name(stmt, c);
                                read.names.emplace_back(name ? name : "");
                                const auto it = generatedByName.find(read.names.back());
                                read.generated.push_back(it != generatedByName.end() && it->second);
                            }
                        }
                        FileRow row;
                        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                            row.push_back(Encoded(stmt, c));
                        read.rows.push_back(std::move(row));
                    });
    if (ok && sound && applies && !triggers)
        table = std::move(read);
    sqlite3_close(db);
    return table;
}

// The rows only before and only after, as multisets.
struct Delta {
    std::vector<FileRow> removed;
    std::vector<FileRow> added;
};

Delta DeltaOf(const FileTable& before, const FileTable& after)
{
    std::multiset<FileRow> old(before.rows.begin(), before.rows.end());
    std::multiset<FileRow> now(after.rows.begin(), after.rows.end());
    Delta delta;
    std::set_difference(old.begin(), old.end(), now.begin(), now.end(), std::back_inserter(delta.removed));
    std::set_difference(now.begin(), now.end(), old.begin(), old.end(), std::back_inserter(delta.added));
    return delta;
}

void Upkeep(const std::string& path);

// Runs a write step, after upkeep by another program, and checks that the
// file changed in at most the rows it may: at most maxRemoved rows gone and maxAdded rows new.
template <typename Check>
void CheckedWrite(pe::TZQuery* query, const std::string& path, const char* what,
                  const std::function<void()>& step, std::size_t maxRemoved, std::size_t maxAdded,
                  Check&& check)
{
    Upkeep(path);
    const std::optional<FileTable> before = ReadFileTable(path);
    Step(query, what, step);
    if (!before)
        return;
    const std::optional<FileTable> after = ReadFileTable(path);
    if (!after || after->names != before->names)
        return;
    const Delta delta = DeltaOf(*before, *after);
    if (delta.removed.size() > maxRemoved || delta.added.size() > maxAdded)
        Broken(std::string(what) + ": " + std::to_string(delta.removed.size()) + " rows gone and " +
               std::to_string(delta.added.size()) + " rows new");
    check(*before, delta);
}

// What another program may do to the database's definitions while the
// window is open, each run as one transaction on a connection of its own.
const char* const kDefinitionChanges[] = {
    // The table rebuilt with PLID no longer the row id, and other rows.
    ("DROP TABLE PLIst; CREATE TABLE PLIst (PLID INTEGER, ATitel TEXT, APfad TEXT, ARegist TEXT, "
     "AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT); "
     "INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'a'), (2, 'b'), (4, 'four');"),
    // The same rows in a table without any key or constraint.
    "CREATE TABLE fuzz_copy AS SELECT * FROM PLIst; DROP TABLE PLIst; ALTER TABLE fuzz_copy RENAME TO PLIst;",
    // The rows kept, the row ids made anew.
    ("ALTER TABLE PLIst RENAME TO fuzz_old; CREATE TABLE PLIst AS SELECT * FROM fuzz_old ORDER BY 1 DESC; "
     "DROP TABLE fuzz_old;"),
    "ALTER TABLE PLIst ADD COLUMN fuzz_extra TEXT DEFAULT 'extra';",
    "CREATE UNIQUE INDEX fuzz_index ON PLIst (PLID);",
    // Nothing of PLIst itself.
    "CREATE TABLE fuzz_other (x);",
};

// Chooses a change by the input's bytes (FNV-1a), so that each file meets
// one of them.
std::size_t ChangeFor(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return static_cast<std::size_t>(hash % std::size(kDefinitionChanges));
}

std::optional<std::int64_t> SchemaVersion(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    std::optional<std::int64_t> version;
    if (sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

// PLIst's definition as the program compares it: its columns (names,
// declared types, NOT NULL, defaults, key positions) and whether its key has
// an index of its own.
std::optional<std::string> PlistDefinition(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    std::optional<std::string> definition;
    if (sqlite3_prepare_v2(db,
                           "SELECT (SELECT group_concat(name || ':' || type || ':' || \"notnull\" || ':' || "
                           "quote(dflt_value) || ':' || pk, '|') FROM pragma_table_info('PLIst')) || '/' || "
                           "(SELECT count(*) FROM pragma_index_list('PLIst') WHERE origin = 'pk')",
                           -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        definition = text ? text : "";
    }
    sqlite3_finalize(stmt);
    return definition;
}

// Runs the change on a second connection; true when PLIst's definition
// changed (a moved schema cookie alone, such as another table's change,
// stops no write).
bool ChangeDefinitions(const std::string& path, std::size_t change)
{
    sqlite3* db = nullptr;
    bool changed = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        const std::optional<std::int64_t> before = SchemaVersion(db);
        const std::optional<std::string> definitionBefore = PlistDefinition(db);
        const std::string sql = std::string("BEGIN; ") + kDefinitionChanges[change] + " COMMIT;";
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
        const std::optional<std::int64_t> after = SchemaVersion(db);
        changed = before && after && *before != *after && definitionBefore != PlistDefinition(db);
    }
    sqlite3_close(db);
    return changed;
}

// Upkeep by another program between two steps: VACUUM (which may renumber
// the row ids of a table without an INTEGER PRIMARY KEY) and ANALYZE, by
// turns. Either may be refused while the window's connection reads the
// file; that is upkeep that did not happen, not a fault.
void Upkeep(const std::string& path)
{
    static unsigned turn = 0;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        sqlite3_exec(db, turn++ % 2 == 0 ? "VACUUM;" : "ANALYZE;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        pe::RegisterDatabaseDrivers();
        return true;
    }();
    (void)registered;
    const std::string path = Folder() + "/playlist.db";
    WriteFile(path, data, size);

    // The window's data components, created in stored order and destroyed
    // in reverse with the root.
    auto form = std::make_unique<pe::TComponent>(nullptr);
    auto* connection = new pe::TZConnection(form.get());
    connection->SetName("ZConnection1");
    connection->Properties() = {"AutoEncodeStrings="};
    connection->SetProtocol("sqlite-3");
    connection->SetDatabase(path);
    auto* query = new pe::TZQuery(form.get());
    query->SetName("ZQuery1");
    query->SetConnection(connection);
    query->SetSQL({"SELECT * FROM PLIst"});
    for (const char* name : kFieldNames) {
        pe::TField* field = std::string(name) == "PLID"
                                ? static_cast<pe::TField*>(new pe::TLargeintField(form.get()))
                                : static_cast<pe::TField*>(new pe::TMemoField(form.get()));
        field->SetName(std::string("ZQuery1") + name);
        field->SetFieldName(name);
        field->SetDataSet(query);
    }
    auto* source = new pe::TDataSource(form.get());
    source->SetName("DataSource1");
    source->SetDataSet(query);

    Step(query, "open", [&] {
        connection->Connect();
        query->Open();
    });
    if (query->Active()) {
        Step(query, "read", [&] {
            const int count = query->RecordCount();
            if (count < 0)
                Broken("negative record count");
            query->First();
            for (int row = 0; row < count && !query->Eof(); ++row) {
                ReadCurrentRow(query);
                query->Next();
            }
        });
        // The title typed on the first row, which is the engine's first row.
        const std::string typed = "Fuzzed 'title' \"quoted\"";
        CheckedWrite(
            query, path, "edit",
            [&] {
                query->First();
                query->Edit();
                query->FieldByName("ATitel")->SetAsString(typed);
                query->FieldByName("Af6")->Clear();
                query->Post();
            },
            1, 1,
            [&](const FileTable& before, const Delta& delta) {
                if (delta.removed.empty() && delta.added.empty())
                    return;
                if (delta.removed.size() != 1 || delta.added.size() != 1 || before.rows.empty() ||
                    delta.removed[0] != before.rows[0])
                    Broken("edit: a row other than the first one changed");
                const FileRow& old = delta.removed[0];
                const FileRow& now = delta.added[0];
                for (std::size_t c = 0; c < before.names.size(); ++c) {
                    const std::string& name = before.names[c];
                    if (before.generated[c])
                        continue;
                    if (SameName(name, "ATitel")) {
                        if (now[c] != "t" + typed && now[c] != "b" + typed && now[c] != old[c])
                            Broken("edit: the title written is " + pe::fuzz::Escaped(now[c]));
                    } else if (SameName(name, "Af6")) {
                        if (now[c] != "n" && now[c] != old[c])
                            Broken("edit: Af6 written as " + pe::fuzz::Escaped(now[c]));
                    } else if (now[c] != old[c]) {
                        Broken("edit: column " + name + " changed from " + pe::fuzz::Escaped(old[c]) +
                               " to " + pe::fuzz::Escaped(now[c]));
                    }
                }
            });
        auto noneGone = [](const FileTable&, const Delta&) {};
        CheckedWrite(
            query, path, "insert",
            [&] {
                query->Insert();
                query->FieldByName("ATitel")->SetAsString("New row");
                query->Post();
            },
            0, 1, noneGone);
        CheckedWrite(
            query, path, "append with a key",
            [&] {
                query->Append();
                query->FieldByName("PLID")->SetAsString("77");
                query->Post();
            },
            0, 1, noneGone);
        CheckedWrite(
            query, path, "delete",
            [&] {
                query->First();
                if (!query->IsEmpty())
                    query->Delete();
            },
            1, 0, noneGone);
        // The other program's change comes between the rows read (and a
        // title typed) and the writes; once it changed PLIst's definition,
        // each write is refused and PLIst stays exactly as that program left
        // it (a change elsewhere leaves each write to the one-row rule).
        Step(query, "edit before a change of definitions", [&] {
            query->First();
            query->Edit();
            query->FieldByName("ATitel")->SetAsString("Typed before the change");
        });
        const bool changed = ChangeDefinitions(path, ChangeFor(data, size));
        const std::size_t mayChange = changed ? 0 : 1;
        CheckedWrite(
            query, path, "post after a change of definitions", [&] { query->Post(); }, mayChange, mayChange,
            noneGone);
        CheckedWrite(
            query, path, "append after a change of definitions",
            [&] {
                query->Append();
                query->FieldByName("ATitel")->SetAsString("New after the change");
                query->Post();
            },
            0, mayChange, noneGone);
        CheckedWrite(
            query, path, "delete after a change of definitions",
            [&] {
                query->First();
                if (!query->IsEmpty())
                    query->Delete();
            },
            mayChange, 0, noneGone);
        Step(query, "last", [&] {
            query->Last();
            ReadCurrentRow(query);
        });
    }
    try {
        form.reset();
    } catch (const std::exception& error) {
        Broken(std::string("shutdown threw: ") + error.what());
    }
    return 0;
}
