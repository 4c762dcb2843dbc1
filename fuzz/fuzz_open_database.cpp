// A mutated playlist file opened the way the program opens it: the
// connection, "SELECT * FROM PLIst" with the eleven field objects, every row
// read, then an edit, a new row and a delete posted. Whatever the file
// holds, nothing may crash or trip a sanitizer, and every failure must be
// one of the program's errors with a message.
#include "FuzzCheck.h"
#include "data/DriverManager.h"
#include "data/Exceptions.h"
#include "data/TDataSource.h"
#include "data/TField.h"
#include "data/TZConnection.h"
#include "data/TZQuery.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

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

} // namespace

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
        Step(query, "edit", [&] {
            query->First();
            query->Edit();
            query->FieldByName("ATitel")->SetAsString("Fuzzed 'title' \"quoted\"");
            query->FieldByName("Af6")->Clear();
            query->Post();
        });
        Step(query, "insert", [&] {
            query->Insert();
            query->FieldByName("ATitel")->SetAsString("New row");
            query->Post();
        });
        Step(query, "append with a key", [&] {
            query->Append();
            query->FieldByName("PLID")->SetAsString("77");
            query->Post();
        });
        Step(query, "delete", [&] {
            query->First();
            if (!query->IsEmpty())
                query->Delete();
        });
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
