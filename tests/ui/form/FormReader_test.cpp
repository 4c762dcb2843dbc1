/*
 * Reads textual form descriptions into trees of recording components and checks the values, links,
 * ownership and errors that come out. Most tests build a root object, parse a text with
 * ParseFormDescription and hand the result to ReadComponentTree, which fills the root and creates
 * the nested objects. The recorders append their property, link, loaded and destroy events to one
 * shared journal, so a test can compare the order of steps as well as the final state. The fixture
 * empties that journal before each of its tests. The last test loads a real form instead and needs
 * a display.
 */
#include "data/base/Exceptions.h"
#include "ui/form/ClassRegistry.h"
#include "ui/form/FormReader.h"
#include "ui/form/TForm.h"
#include "ui/main/unit1.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <map>

namespace pe {
namespace {

// Records what the reader does, in order.
std::vector<std::string>& Journal()
{
    // Outlives the components that write to it, so entries made by their destructors can still be
    // read afterwards.
    static std::vector<std::string> journal;
    return journal;
}

// Accepts whatever property it is given and keeps it under its full name, except "Link", which
// becomes a reference, and "Broken", which is left to the base class.
class TRecorder : public TComponent {
public:
    using TComponent::TComponent;
    ~TRecorder() override
    {
        // Owned components go first, so their entries precede this one's; a root's own "destroy"
        // entry therefore comes last.
        DestroyComponents();
        Journal().push_back("destroy " + Name());
    }
    const char* ClassName() const noexcept override { return "TRecorder"; }
    void SetProperty(const std::string& name, const PropValue& value, LoadContext& context) override
    {
        if (name == "Link") {
            // The target may not exist yet, so only its name is handed over here; the callback
            // sets the link later. It captures this, so the component must still be alive when
            // references are resolved.
            context.AddReference(value.AsIdentifier(name), name, [this](TComponent* target) {
                link = target;
                Journal().push_back("resolve " + Name() + ".Link");
            });
            return;
        }
        // The base class does not know this name and raises the "Unknown property" error that the
        // tests look for.
        if (name == "Broken")
            return TComponent::SetProperty(name, value, context);
        values[name] = value;
        Journal().push_back("set " + Name() + "." + name + (IsLoading() ? " loading" : ""));
    }
    // The parent is the enclosing object in the text, while the owner is the root: Child1 has
    // Parent as its parent but is listed among the root's components.
    void SetParentComponent(TComponent* parent) override { this->parent = parent; }
    void Loaded() override
    {
        // The entry is written before the throw, so a component that fails here still shows up as
        // loaded. The mere presence of FailLoading triggers the failure, whatever its value.
        TComponent::Loaded();
        Journal().push_back("loaded " + Name());
        if (values.count("FailLoading"))
            throw EDatabaseError("cannot load " + Name());
    }

    // Dotted names such as "SQL.Strings" are single keys, and a repeated property overwrites the
    // earlier value.
    std::map<std::string, PropValue> values;
    TComponent* link = nullptr;
    TComponent* parent = nullptr;
};

// Gives the root a class name of its own. It is not registered in SetUp because the tests
// construct the root themselves; the reader only has to create the nested objects.
class TRecorderRoot : public TRecorder {
public:
    using TRecorder::TRecorder;
    const char* ClassName() const noexcept override { return "TRecorderRoot"; }
};

class FormReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Journal().clear();
        RegisterComponentClass("TRecorder", NewComponent<TRecorder>);
    }
};

// The Caption literal covers three rules at once: a doubled quote stands for one quote, #10
// inserts a line feed, and + joins the pieces. First links forward to Last, and Child1 links back
// to the root.
const char* const kDescription = R"(object Root: TRecorderRoot
  Count = -42
  Caption = 'It''s a '#10'line' + ' joined'
  Enabled = False
  Position = poDesigned
  Options = [dgEditing, dgTitles]
  Empty = []
  SQL.Strings = (
    'SELECT * FROM PLIst'
    'second'
  )
  Columns = <
    item
      Title.Caption = 'PLID'
      FieldName = 'PLID'
    end
    item
      FieldName = 'ATitel'
    end>
  object First: TRecorder
    Link = Last
  end
  object Parent: TRecorder
    object Child1: TRecorder
      Link = Root
    end
    object Child2: TRecorder
    end
  end
  object Last: TRecorder
  end
end
)";

TEST_F(FormReaderTest, ReadsEveryKindOfValue)
{
    TRecorderRoot root(nullptr);
    ReadComponentTree(root, ParseFormDescription(kDescription));
    EXPECT_EQ(-42, root.values["Count"].AsInteger("Count"));
    EXPECT_EQ("It's a \nline joined", root.values["Caption"].AsString("Caption"));
    EXPECT_FALSE(root.values["Enabled"].AsBoolean("Enabled"));
    EXPECT_EQ("poDesigned", root.values["Position"].AsIdentifier("Position"));
    EXPECT_EQ((std::vector<std::string>{"dgEditing", "dgTitles"}), root.values["Options"].AsSet("Options"));
    EXPECT_TRUE(root.values["Empty"].AsSet("Empty").empty());
    EXPECT_EQ((std::vector<std::string>{"SELECT * FROM PLIst", "second"}),
              root.values["SQL.Strings"].AsStringList("SQL.Strings"));
    // Each item is a list of name and value pairs in written order, so columns[0][0] is
    // Title.Caption and the FieldName after it would be columns[0][1].
    const auto& columns = root.values["Columns"].AsCollection("Columns");
    ASSERT_EQ(2u, columns.size());
    EXPECT_EQ("Title.Caption", columns[0][0].first);
    EXPECT_EQ("PLID", columns[0][0].second.AsString("Title.Caption"));
    EXPECT_EQ("ATitel", columns[1][0].second.AsString("FieldName"));
    // Asking for the wrong type throws; the number -42 is not converted to text.
    EXPECT_THROW(root.values["Count"].AsString("Count"), EReadError);
}

TEST_F(FormReaderTest, ResolvesReferencesAfterReadingAndLoadsRootFirstThenInReadingCompletionOrder)
{
    TRecorderRoot root(nullptr);
    ReadComponentTree(root, ParseFormDescription(kDescription));
    auto* first = dynamic_cast<TRecorder*>(root.FindComponent("First"));
    auto* child1 = dynamic_cast<TRecorder*>(root.FindComponent("Child1"));
    ASSERT_TRUE(first && child1);
    EXPECT_EQ(root.FindComponent("Last"), first->link);  // a forward reference
    EXPECT_EQ(&root, child1->link);
    EXPECT_EQ(root.FindComponent("Parent"), child1->parent);
    EXPECT_EQ(&root, first->parent);
    // Every component is owned by the root, in creation order.
    std::vector<std::string> names;
    for (TComponent* c : root.Components())
        names.push_back(c->Name());
    EXPECT_EQ((std::vector<std::string>{"First", "Parent", "Child1", "Child2", "Last"}), names);

    std::vector<std::string> order;
    bool resolvedBeforeLoaded = true, sawLoaded = false;
    for (const std::string& entry : Journal()) {
        // rfind with position 0 matches only at the start, making it a prefix test; substr(7) then
        // drops the seven characters of "loaded ".
        if (entry.rfind("loaded ", 0) == 0) {
            order.push_back(entry.substr(7));
            sawLoaded = true;
        }
        if (entry.rfind("resolve ", 0) == 0 && sawLoaded)
            resolvedBeforeLoaded = false;
        if (entry.rfind("set ", 0) == 0) {
            EXPECT_NE(std::string::npos, entry.find(" loading")) << entry;
        }
    }
    EXPECT_TRUE(resolvedBeforeLoaded);
    // After the root, an object counts as complete at its "end", so Child1 and Child2 come before
    // the Parent that encloses them, although Parent was created first.
    EXPECT_EQ((std::vector<std::string>{"Root", "First", "Child1", "Child2", "Parent", "Last"}), order);
}

TEST_F(FormReaderTest, DestroysOwnedComponentsInReverseCreationOrder)
{
    {
        TRecorderRoot root(nullptr);
        root.SetName("Root");
        ReadComponentTree(root, ParseFormDescription(kDescription));
        // Drops the entries made while reading; the closing brace then destroys the root, leaving
        // only "destroy" entries to compare.
        Journal().clear();
    }
    EXPECT_EQ((std::vector<std::string>{"destroy Last", "destroy Child2", "destroy Child1", "destroy Parent",
                                        "destroy First", "destroy Root"}),
              Journal());
}

struct BadDescription {
    const char* text;
    const char* messagePart;
};

// Adds the parameter interface to the existing fixture, so the journal reset and class
// registration also run for every case.
class FormReaderErrors : public FormReaderTest, public ::testing::WithParamInterface<BadDescription> {};

TEST_P(FormReaderErrors, NameTheProblem)
{
    TRecorderRoot root(nullptr);
    try {
        // Parsing and reading share the try block, since some cases fail on syntax and others on
        // unknown classes, names or properties.
        ReadComponentTree(root, ParseFormDescription(GetParam().text));
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_NE(std::string::npos, e.Message().find(GetParam().messagePart)) << e.Message();
    }
}

// Each case pairs a faulty text with a fragment its message must contain. The twenty-digit Count
// is larger than any 64-bit integer can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormReaderErrors,
    ::testing::Values(
        BadDescription{"object Root: TRecorderRoot\n  object A: TNoSuchClass\n  end\nend\n", "TNoSuchClass"},
        BadDescription{"object Root: TRecorderRoot\n  object A: TRecorder\n    Link = Nobody\n  end\nend\n",
                       "Nobody"},
        BadDescription{"object Root: TRecorderRoot\n  Broken = 1\nend\n", "Unknown property: \"Broken\""},
        BadDescription{"object Root: TRecorderRoot\n  Caption = 'open\nend\n", "line 2"},
        BadDescription{"object Root: TRecorderRoot\n  Count = ,\nend\n", "line 2"},
        BadDescription{"object Root: TRecorderRoot\n  Count = 99999999999999999999\nend\n", "bad number"},
        BadDescription{"object Root: TRecorderRoot\n  Count = 1\n", "\"end\" expected"},
        BadDescription{"object Root: TOther\nend\n", "TOther"},
        BadDescription{"object Root: TRecorderRoot\nend\nextra", "text after the end"}));

TEST_F(FormReaderTest, AComponentThatFailsItsOwnPropertiesIsDestroyedAtOnceAndTheOthersStay)
{
    TRecorderRoot root(nullptr);
    const char* text = "object Root: TRecorderRoot\n object A: TRecorder\n end\n"
                       " object B: TRecorder\n Broken = 1\n end\nend\n";
    EXPECT_THROW(ReadComponentTree(root, ParseFormDescription(text)), EReadError);
    // The only entry: neither object had a property stored, and the failure came before any Loaded
    // call.
    EXPECT_EQ((std::vector<std::string>{"destroy B"}), Journal());
    ASSERT_EQ(1u, root.Components().size());
    EXPECT_EQ("A", root.Components()[0]->Name());
}

TEST_F(FormReaderTest, DeepNestingIsRefusedWithAClearError)
{
    std::string objects, collection = "object Root: TRecorderRoot\n X = ";
    for (int i = 0; i < 20000; ++i) {
        objects += "object A: TRecorder\n";
        collection += "<item Y = ";
    }
    // Nested objects and nested collections are tried separately. Neither text is ever closed, yet
    // the error must be about depth, not about a missing end.
    for (const std::string& text : {"object Root: TRecorderRoot\n" + objects, collection}) {
        try {
            ParseFormDescription(text);
            FAIL() << "no error";
        } catch (const EReadError& e) {
            EXPECT_NE(std::string::npos, e.Message().find("nested too deeply")) << e.Message();
        }
    }
}

TEST_F(FormReaderTest, AnErrorInAnEndOfLoadingCallStopsTheLaterOnes)
{
    TRecorderRoot root(nullptr);
    const char* text = "object Root: TRecorderRoot\n object A: TRecorder\n FailLoading = 1\n end\n"
                       " object B: TRecorder\n end\nend\n";
    // The exception thrown by A's Loaded leaves ReadComponentTree with its own type, not turned
    // into an EReadError.
    EXPECT_THROW(ReadComponentTree(root, ParseFormDescription(text)), EDatabaseError);
    EXPECT_EQ(Journal().end(), std::find(Journal().begin(), Journal().end(), "loaded B"));
}

TEST_F(FormReaderTest, AReferenceToAComponentOfTheWrongClassIsAnError)
{
    // Makes TDataSource creatable from the text; the fixture registers only TRecorder.
    RegisterFormClasses();
    TRecorderRoot root(nullptr);
    const char* text = "object Root: TRecorderRoot\n object Source1: TDataSource\n DataSet = Source2\n end\n"
                       " object Source2: TDataSource\n end\nend\n";
    try {
        ReadComponentTree(root, ParseFormDescription(text));
        FAIL() << "no error";
    } catch (const EReadError& e) {
        // Source2 exists but has the wrong class, so the message names the component, the property
        // and the target rather than reporting an unknown name.
        EXPECT_EQ("Invalid property value for Source1.DataSet: Source2 is not a dataset", e.Message());
    }
}

// Its class name has no stored description, and that name appears in the expected message.
class TNoResourceForm : public TForm {
public:
    using TForm::TForm;
    const char* ClassName() const noexcept override { return "TNoResourceForm"; }
};

TEST(StoredDescription, MissingOneIsAnErrorWhenRequired)
{
    // Unlike gtk_init, this returns false when no display can be opened, so the test can be
    // skipped instead of ending the whole run.
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no X display";
    TNoResourceForm form(nullptr);
    // The same form is loaded under both settings: with the flag off a missing description is
    // tolerated, with it on the same call throws EResNotFound.
    RequireDerivedFormResource = false;
    EXPECT_NO_THROW(form.LoadFromStoredDescription());
    RequireDerivedFormResource = true;
    try {
        form.LoadFromStoredDescription();
        FAIL() << "no error";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(
            "Form resource TNoResourceForm not found. For resourceless forms CreateNew constructor must be "
            "used. See the global variable RequireDerivedFormResource.",
            e.Message());
    }
    RequireDerivedFormResource = false;
}

}  // namespace
}  // namespace pe
