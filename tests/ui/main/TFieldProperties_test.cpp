// The field objects' stored settings, read the way the main window reads
// them: from a window description through the window reader.
#include "data/base/Exceptions.h"
#include "data/dataset/TField.h"
#include "data/dataset/TZQuery.h"
#include "ui/form/FormReader.h"
#include "ui/main/unit1.h"

#include <gtest/gtest.h>

#include <string>

namespace pe {
namespace {

// Reads the description into a root of class TComponent.
void Read(TComponent& root, const std::string& description)
{
    // Class names in a description can be resolved only after registration. Each Read repeats the
    // call, so it has to tolerate being made more than once.
    RegisterFormClasses();
    ReadComponentTree(root, ParseFormDescription(description));
}

TEST(TFieldPropertiesTest, StoredSettingsAreApplied)
{
    TComponent form(nullptr);
    Read(form, R"(object Form1: TComponent
  object ZQuery1: TZQuery
    object ZQuery1ATitel: TMemoField
      FieldKind = fkData
      FieldName = 'ATitel'
      Index = 0
      LookupCache = False
      ProviderFlags = [pfInUpdate, pfInWhere]
      ReadOnly = False
      Required = False
      BlobType = ftMemo
      Transliterate = False
    end
  end
end
)");
    // Both components are looked up on the form, although the field is nested inside the query.
    // The casts give null for a missing name or a wrong class, and the assertion below stops the
    // test before either pointer is used.
    auto* query = dynamic_cast<TZQuery*>(form.FindComponent("ZQuery1"));
    auto* memo = dynamic_cast<TMemoField*>(form.FindComponent("ZQuery1ATitel"));
    ASSERT_TRUE(query && memo);
    EXPECT_EQ(memo->FieldName(), "ATitel");
    EXPECT_EQ(memo->DataSet(), query);
    EXPECT_EQ(memo->Index(), 0);
    EXPECT_FALSE(memo->ReadOnly());
    EXPECT_FALSE(memo->Required());
    EXPECT_EQ(memo->BlobType(), "ftMemo");
    EXPECT_FALSE(memo->Transliterate());
    // Neither value is in the description: the width is a default, and the display name falls back
    // to the field name.
    EXPECT_EQ(memo->DisplayWidth(), 10);
    EXPECT_EQ(memo->DisplayName(), "ATitel");
}

TEST(TFieldPropertiesTest, StoredIndexPlacesTheFieldInFieldOrder)
{
    TComponent form(nullptr);
    Read(form, R"(object Form1: TComponent
  object ZQuery1: TZQuery
    object First: TLargeintField
      FieldName = 'PLID'
    end
    object Second: TMemoField
      FieldName = 'ATitel'
      Index = 0
    end
  end
end
)");
    auto* query = dynamic_cast<TZQuery*>(form.FindComponent("ZQuery1"));
    ASSERT_TRUE(query);
    ASSERT_EQ(query->Fields().size(), 2u);
    // First is read before Second and starts at index 0. The stored index 0 of Second then puts it
    // in front and moves First to 1.
    EXPECT_EQ(query->Fields()[0], form.FindComponent("Second"));
    EXPECT_EQ(query->Fields()[0]->Index(), 0);
    EXPECT_EQ(query->Fields()[1]->Index(), 1);
}

// The name becomes the suffix of the test's name, so it must be unique and made of letters and
// digits. The message part is searched for as a substring, which leaves the rest of the wording
// free.
struct BadFieldSetting {
    const char* name;
    const char* description;
    const char* messagePart;
};

class TFieldBadSettings : public ::testing::TestWithParam<BadFieldSetting> {};

TEST_P(TFieldBadSettings, AreRefusedWithAReadError)
{
    TComponent form(nullptr);
    try {
        Read(form, GetParam().description);
        // FAIL records the failure and returns from the test. An exception of another type is not
        // caught here and fails the test too.
        FAIL() << "read without an error";
    } catch (const EReadError& error) {
        EXPECT_NE(error.Message().find(GetParam().messagePart), std::string::npos) << error.Message();
    }
}

// clang-format off
const BadFieldSetting kBadSettings[] = {
    {"CalculatedField",
     "object Form1: TComponent\n object ZQuery1: TZQuery\n  object F: TMemoField\n   FieldKind = fkCalculated\n  end\n end\nend\n",
     "fkCalculated"},
    {"UnknownSetting",
     "object Form1: TComponent\n object ZQuery1: TZQuery\n  object F: TMemoField\n   NoSuchSetting = True\n  end\n end\nend\n",
     "NoSuchSetting"},
    {"FieldOutsideADataSet",
     "object Form1: TComponent\n object F: TMemoField\n end\nend\n",
     "must be read inside a dataset"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, TFieldBadSettings, ::testing::ValuesIn(kBadSettings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pe
