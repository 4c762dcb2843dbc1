// The data components of the main window, built in code: a root standing in
// for the window owns ZConnection1, ZQuery1 with its eleven field objects and
// DataSource1, created in that order, on a database file in a temporary folder.
#pragma once

#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"
#include "data/dataset/TField.h"
#include "data/dataset/TZQuery.h"
#include "data/engine/DriverManager.h"
#include "data/engine/TZConnection.h"
#include "support/TestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace pe::test {

inline const std::vector<std::string>& PlaylistFieldNames()
{
    static const std::vector<std::string> names = {"PLID", "ATitel", "APfad", "ARegist", "AOpenv", "Af1",
                                                   "Af2",  "Af3",    "Af4",   "Af5",     "Af6"};
    return names;
}

// A data link that records what it hears, and can hand over a pending value
// when asked for it.
class RecordingLink : public TDataLink {
public:
    std::vector<std::string> events;
    TField* pendingField = nullptr;  // written by UpdateData when set
    std::string pendingText;

    void ActiveChanged() override { events.push_back("ActiveChanged"); }
    void DataSetChanged() override { events.push_back("DataSetChanged"); }
    void DataSetScrolled(int distance) override { events.push_back("Scrolled " + std::to_string(distance)); }
    void RecordChanged(TField* field) override
    {
        events.push_back("RecordChanged " + (field ? field->FieldName() : std::string("-")));
    }
    void EditingChanged() override { events.push_back("EditingChanged"); }
    // "read 10+3", "inserted 1", "posted 1", "cancelled 1" ("cancelled 1 new"
    // when a new row went), "deleted 1", "file removed 2+1" (and "file
    // changed", "file inserted" with their counts).
    void RowsChanged(TRowsChange change, int at, int count) noexcept override
    {
        static const char* const names[] = {"read",    "inserted",     "posted",       "cancelled",
                                            "deleted", "file changed", "file removed", "file inserted"};
        std::string event = Concat({names[static_cast<int>(change)], " ", std::to_string(at)});
        if (change == TRowsChange::rcRead || change >= TRowsChange::rcFileChanged)
            event += Concat({"+", std::to_string(count)});
        else if (change == TRowsChange::rcCancelled && count > 0)
            event += " new";
        events.push_back(event);
    }
    void UpdateData() override
    {
        events.push_back("UpdateData");
        if (pendingField) {
            TField* field = pendingField;
            pendingField = nullptr;
            field->SetAsString(pendingText);
        }
    }
};

class PlaylistQuery {
public:
    // Builds the components on dbPath; opens the query unless told not to.
    explicit PlaylistQuery(const std::string& dbPath, bool open = true,
                           const std::string& sql = "SELECT * FROM PLIst")
        : form(std::make_unique<TComponent>(nullptr))
    {
        RegisterDatabaseDrivers();
        connection = new TZConnection(form.get());
        connection->SetName("ZConnection1");
        connection->SetProtocol("sqlite-3");
        connection->SetDatabase(dbPath);
        query = new TZQuery(form.get());
        query->SetName("ZQuery1");
        query->SetConnection(connection);
        query->SetSQL({sql});
        for (const std::string& name : PlaylistFieldNames()) {
            TField* field = name == "PLID" ? static_cast<TField*>(new TLargeintField(form.get()))
                                           : static_cast<TField*>(new TMemoField(form.get()));
            field->SetName("ZQuery1" + name);
            field->SetFieldName(name);
            field->SetDataSet(query);
            fields.push_back(field);
        }
        source = new TDataSource(form.get());
        source->SetName("DataSource1");
        source->SetDataSet(query);
        connection->Connect();
        if (open)
            query->Open();
    }

    TField& Field(const std::string& name) const { return *query->FieldByName(name); }
    std::string Text(const std::string& name) const { return Field(name).AsString(); }

    std::unique_ptr<TComponent> form;
    TZConnection* connection = nullptr;
    TZQuery* query = nullptr;
    std::vector<TField*> fields;
    TDataSource* source = nullptr;
};

// The user's actions, as the grid and the edit box perform them.
inline void TypeTitle(PlaylistQuery& q, int recNo, const std::string& title)
{
    q.query->SetRecNo(recNo);
    q.query->Edit();
    q.Field("ATitel").SetAsString(title);
    q.query->Post();
}

inline void DeleteRow(PlaylistQuery& q, int recNo)
{
    q.query->SetRecNo(recNo);
    q.query->Delete();
}

inline void AppendRow(PlaylistQuery& q, const std::string& title)
{
    q.query->Append();
    q.Field("ATitel").SetAsString(title);
    q.query->Post();
}

}  // namespace pe::test
