/*
 * Checks how fields take and give values: when a value may change, what empty text, malformed
 * integers and memo text turn into, and what a refused value leaves behind. The TFieldTest cases
 * write a small playlist file, open it through PlaylistQuery and, apart from the browse-state
 * case, call Edit before setting values. Nothing is posted, so the assertions see the query's
 * pending record and not the file.
 */
#include "data/dataset/TField.h"

#include "data/PlaylistQueryFixture.h"
#include "data/base/Exceptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace pe {
namespace {

using test::CreatePlaylist;
using test::PlaylistQuery;
using test::TempDir;

class TFieldTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("playlist.db");
};

// The stored settings, read from a window description, are tested with the
// window reader (tests/ui); here the index given before the dataset.
TEST(TFieldIndexTest, AnIndexGivenBeforeTheDataSetTakesEffectWithIt)
{
    TZQuery query(nullptr);
    TLargeintField first(nullptr), second(nullptr);
    first.SetDataSet(&query);
    second.SetIndex(0);  // remembered until the field has its dataset
    second.SetDataSet(&query);
    ASSERT_EQ(query.Fields().size(), 2u);
    EXPECT_EQ(query.Fields()[0], &second);
    EXPECT_EQ(second.Index(), 0);
    EXPECT_EQ(first.Index(), 1);
}

TEST_F(TFieldTest, ValuesChangeOnlyInEditOrInsertState)
{
    CreatePlaylist(path, 1);
    PlaylistQuery q(path);
    // The query is open but Edit has not been called, so both setters must throw, and the old
    // title and the unmodified state must survive.
    EXPECT_THROW(q.Field("ATitel").SetAsString("x"), EDatabaseError);
    EXPECT_THROW(q.Field("PLID").SetAsLargeInt(3), EDatabaseError);
    EXPECT_EQ(q.Text("ATitel"), "Title 1");
    EXPECT_FALSE(q.query->Modified());
}

TEST_F(TFieldTest, EmptyTextStoresNullForEveryField)
{
    CreatePlaylist(path, 1);
    PlaylistQuery q(path);
    q.query->Edit();
    q.Field("ATitel").SetAsString("");
    q.Field("PLID").SetText("");
    EXPECT_TRUE(q.Field("ATitel").IsNull());
    // Lower-case "(memo)" stands for NULL and upper-case "(MEMO)" for a value that is present, so
    // the case of the letters matters here.
    EXPECT_EQ(q.Field("ATitel").DisplayText(), "(memo)");
    EXPECT_TRUE(q.Field("PLID").IsNull());
    EXPECT_EQ(q.Field("PLID").DisplayText(), "");
    EXPECT_TRUE(q.query->Modified());
    q.Field("APfad").SetText("(MEMO)");  // a memo's edit text becomes its value
    EXPECT_EQ(q.Text("APfad"), "(MEMO)");
    q.Field("APfad").Clear();
    EXPECT_TRUE(q.Field("APfad").IsNull());
}

TEST_F(TFieldTest, PlidTextThatIsNoIntegerIsRefusedAndChangesNothing)
{
    CreatePlaylist(path, 1);
    PlaylistQuery q(path);
    q.query->Edit();
    // The twenty nines exceed the 64-bit maximum 9223372036854775807; the other texts break the
    // form: a sign without digits, a second sign, or characters after the digits.
    for (const char* text : {"-", "+", "1-2", "99999999999999999999", "12a", "--3"}) {
        SCOPED_TRACE(text);
        try {
            q.Field("PLID").SetAsString(text);
            FAIL() << "accepted";
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.Message(), std::string("ZQuery1PLID : \"") + text +
                                           "\" is not a valid 64-bit integer value for the field \"PLID\"");
        }
        // All passes share one edit, so a refused text that left a trace would also fail the
        // passes after it.
        EXPECT_EQ(q.Text("PLID"), "1");
        EXPECT_FALSE(q.query->Modified());
        EXPECT_EQ(q.query->State(), TDataSetState::dsEdit);
    }
    q.Field("PLID").SetText("+42");
    EXPECT_EQ(q.Field("PLID").AsLargeInt(), 42);
    // This is the smallest 64-bit value. Its magnitude is one more than the largest positive
    // value, so reading the digits as a positive number and negating afterwards would overflow.
    q.Field("PLID").SetText("-9223372036854775808");
    EXPECT_EQ(q.Text("PLID"), "-9223372036854775808");
}

TEST_F(TFieldTest, TextFieldsGiveTheirValueOnlyThroughAsString)
{
    CreatePlaylist(path, 1);
    PlaylistQuery q(path);
    q.query->Edit();
    q.Field("ATitel").SetAsString("A \"quoted\" title\nwith a line break: \xC3\xA4\xC3\xB6");
    EXPECT_EQ(q.Text("ATitel"), "A \"quoted\" title\nwith a line break: \xC3\xA4\xC3\xB6");
    EXPECT_EQ(q.Field("ATitel").DisplayText(), "(MEMO)");
    EXPECT_EQ(q.Field("ATitel").Text(), "(MEMO)");
    // A text field given a number keeps its decimal text, which AsLargeInt turns back into 12.
    q.Field("Af1").SetAsLargeInt(12);
    EXPECT_EQ(q.Text("Af1"), "12");
    EXPECT_EQ(q.Field("Af1").AsLargeInt(), 12);
}

}  // namespace
}  // namespace pe
