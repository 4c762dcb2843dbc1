#include "data/dataset/TDataSource.h"

#include "data/PlaylistQueryFixture.h"
#include "data/base/Exceptions.h"
#include "data/base/PropValue.h"
#include "data/base/TComponent.h"
#include "data/engine/TZConnection.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pe {
namespace {

using test::CreatePlaylist;
using test::PlaylistQuery;
using test::TempDir;

// A link that notes, for each notification, whether it came from its own
// Edit call.
class OwnEditLink : public TDataLink {
public:
    std::vector<std::string> events;

    void DataSetChanged() override { Note("DataSetChanged"); }
    void EditingChanged() override { Note("EditingChanged"); }
    void RecordChanged(TField*) override { Note("RecordChanged"); }

private:
    void Note(const std::string& event) { events.push_back(event + (InOwnEdit() ? " (own)" : "")); }
};

// The non-visual components take their place on the design surface, "left"
// and "top", as whole numbers that change nothing; any other form of it, or
// another spelling, is an error of the window description.
TEST(DesignTimePositionTest, NonVisualComponentsTakeLeftAndTopAsWholeNumbersOnly)
{
    PropValue number;
    number.integer = 96;
    PropValue text;
    text.kind = PropValue::Kind::String;
    text.text = "96";
    struct Case {
        const char* property;
        const PropValue& value;
        const char* error;  // nullptr: taken
    };
    const Case cases[] = {
        {"left", number, nullptr},
        {"top", number, nullptr},
        {"left", text, "left"},
        {"Left", number, ".Left: Unknown property: \"Left\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        LoadContext context;
        TDataSource source(nullptr);
        source.SetName("DataSource1");
        TZConnection connection(nullptr);
        connection.SetName("ZConnection1");
        for (TComponent* component :
             {static_cast<TComponent*>(&source), static_cast<TComponent*>(&connection)}) {
            if (!c.error) {
                EXPECT_NO_THROW(component->SetProperty(c.property, c.value, context));
                continue;
            }
            try {
                component->SetProperty(c.property, c.value, context);
                ADD_FAILURE() << "taken by " << component->Name();
            } catch (const EReadError& error) {
                EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
            }
        }
    }
}

class TDataSourceTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("playlist.db");
};

TEST_F(TDataSourceTest, NotificationsOfALinksOwnEditCallAreMarkedForThatLinkOnly)
{
    CreatePlaylist(path, 2);
    PlaylistQuery q(path);
    OwnEditLink asking, other;
    asking.SetDataSource(q.source);
    other.SetDataSource(q.source);
    EXPECT_FALSE(asking.InOwnEdit());

    ASSERT_TRUE(asking.Edit());
    EXPECT_EQ(asking.events, std::vector<std::string>{"EditingChanged (own)"});
    EXPECT_EQ(other.events, std::vector<std::string>{"EditingChanged"});
    EXPECT_FALSE(asking.InOwnEdit()) << "the mark ends with the call";

    // Already editing: no new request, nothing heard.
    asking.events.clear();
    ASSERT_TRUE(asking.Edit());
    EXPECT_TRUE(asking.events.empty());

    // The same notifications raised by the dataset itself are not the link's own.
    q.query->Cancel();
    asking.events.clear();
    q.query->Edit();
    EXPECT_EQ(asking.events, std::vector<std::string>{"EditingChanged"});
}

TEST_F(TDataSourceTest, EditingFollowsTheDataSetState)
{
    CreatePlaylist(path, 1);
    PlaylistQuery q(path);
    OwnEditLink link;
    EXPECT_FALSE(link.Editing()) << "no data source";
    link.SetDataSource(q.source);
    EXPECT_FALSE(link.Editing());
    q.query->Edit();
    EXPECT_TRUE(link.Editing());
    q.query->Cancel();
    q.query->Insert();
    EXPECT_TRUE(link.Editing());
    q.query->Cancel();
    EXPECT_FALSE(link.Editing());
    q.query->Close();
    EXPECT_FALSE(link.Editing());
}

}  // namespace
}  // namespace pe
