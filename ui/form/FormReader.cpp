/*
 * Turns the stored text tree into live components in two separate passes. Parser reads the text by
 * recursive descent into plain ObjectDescription values, copying each name and string, so nothing
 * built refers back to the text. ReadComponentTree then walks that tree from the root and creates,
 * names, parents and fills each component before descending into its children. One LoadContext and
 * one list of loaded components run through the whole second pass. References are resolved only
 * after the last component is read, and the Loaded calls come after that.
 */
#include "ui/form/FormReader.h"

#include "data/base/AsciiChar.h"
#include "data/base/Exceptions.h"
#include "data/base/TComponent.h"
#include "ui/form/ClassRegistry.h"

#include <charconv>
#include <memory>

namespace pe {

namespace {

// Holds only a view of the text, so the text must outlive the parser. Between calls pos_ never
// passes the end of the text, and line_ is the line pos_ stands on.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    ObjectDescription ParseRoot()
    {
        ObjectDescription root = ParseObject();
        SkipBlanks();
        if (pos_ < text_.size())
            Fail("text after the end of the description");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw EReadError("Error in the stored window description, line " + std::to_string(line_) + ": " +
                         what);
    }

    void SkipBlanks()
    {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            // The only place that counts lines: words, numbers and strings cannot run across a
            // line end. The test comes before the general blank test so that no newline is skipped
            // uncounted.
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (IsDescriptionBlank(c)) {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                // Stops in front of the newline, which the next turn of the loop then counts.
                while (pos_ < text_.size() && text_[pos_] != '\n')
                    ++pos_;
            } else {
                break;
            }
        }
    }

    // The dot belongs to a word, so SQL.Strings is read as one property name.
    static bool IsWordChar(char c) { return IsAsciiLetterOrDigit(c) || c == '_' || c == '.'; }

    std::string Word()
    {
        SkipBlanks();
        std::size_t start = pos_;
        while (pos_ < text_.size() && IsWordChar(text_[pos_]))
            ++pos_;
        if (start == pos_)
            Fail("a name expected");
        return std::string(text_.substr(start, pos_ - start));
    }

    // Consumes the blanks but not the word; callers rely on this when they test for the end of the
    // text right afterwards. The character behind must not continue the word: "end" matches in
    // "end>" but not in "endless" or "end.x".
    bool PeekWord(std::string_view word)
    {
        SkipBlanks();
        if (text_.substr(pos_, word.size()) != word)
            return false;
        std::size_t after = pos_ + word.size();
        return after >= text_.size() || !IsWordChar(text_[after]);
    }

    void Expect(char c)
    {
        SkipBlanks();
        if (pos_ >= text_.size() || text_[pos_] != c)
            Fail(std::string("'") + c + "' expected");
        ++pos_;
    }

    bool Accept(char c)
    {
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Nesting deeper than this is refused rather than exhausting the stack.
    static constexpr int kMaxDepth = 64;

    // Counts one level for the life of a scope, so every return and exception out of a finished
    // constructor gives the level back. Objects and values share the count: the root is level 1
    // and its property values level 2. An object at level 64 is accepted, but a property in it
    // would be level 65 and fails.
    class Nesting {
    public:
        explicit Nesting(Parser& parser) : parser_(parser)
        {
            if (++parser_.depth_ > kMaxDepth)
                parser_.Fail("nested too deeply");
        }
        ~Nesting() { --parser_.depth_; }

    private:
        Parser& parser_;
    };

    ObjectDescription ParseObject()
    {
        Nesting nesting(*this);
        if (!PeekWord("object"))
            Fail("\"object\" expected");
        Word();
        ObjectDescription object;
        // Taken before the name is read, so it is the line of the word "object" even if the name
        // stands further down.
        object.line = line_;
        object.name = Word();
        Expect(':');
        object.className = Word();
        for (;;) {
            // "end" and "object" are tested before a property name is read, so neither word can
            // name a property.
            if (PeekWord("end")) {
                Word();
                return object;
            }
            if (PeekWord("object")) {
                object.children.push_back(ParseObject());
                continue;
            }
            // PeekWord has already skipped the blanks, so this is true only when nothing but
            // blanks and comments was left.
            if (pos_ >= text_.size())
                Fail("\"end\" expected");
            std::string name = Word();
            Expect('=');
            // Appended without looking for an earlier entry: a repeated name stays in the list
            // twice, in stored order.
            object.properties.emplace_back(name, ParseValue());
        }
    }

    // A quoted string, possibly joined with '+' and #nn character codes.
    std::string ParseStringExpression()
    {
        std::string result;
        for (;;) {
            SkipBlanks();
            if (Accept('\'')) {
                for (;;) {
                    if (pos_ >= text_.size() || text_[pos_] == '\n')
                        Fail("unterminated string");
                    char c = text_[pos_++];
                    if (c == '\'') {
                        // A doubled quote stands for one quote: 'it''s' gives it's. In '' the
                        // second quote closes the string at once, giving an empty one.
                        if (pos_ < text_.size() && text_[pos_] == '\'') {
                            result += '\'';
                            ++pos_;
                            continue;
                        }
                        break;
                    }
                    result += c;
                }
            } else if (Accept('#')) {
                // The digits must follow '#' directly. With none, from_chars gets an empty range
                // and reports an error. The code becomes a single byte, so #255 is the highest
                // accepted.
                std::size_t start = pos_;
                while (pos_ < text_.size() && IsAsciiDigit(text_[pos_]))
                    ++pos_;
                unsigned code = 0;
                auto [end, error] = std::from_chars(text_.data() + start, text_.data() + pos_, code);
                if (error != std::errc() || end == text_.data() + start || code > 255)
                    Fail("bad character code");
                result += static_cast<char>(code);
            } else {
                Fail("a string expected");
            }
            // Parts written without a blank between them join ('a'#10'b').
            if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#'))
                continue;
            // A '+' may follow after blanks or on the next line, and then another part is
            // required. Without it the string ends here, which is why ( 'a' 'b' ) holds two items
            // but ( 'a' + 'b' ) one.
            if (!Accept('+'))
                return result;
        }
    }

    bool AtStringStart()
    {
        SkipBlanks();
        return pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#');
    }

    // The first character alone decides the kind of value; there is no backtracking.
    PropValue ParseValue()
    {
        Nesting nesting(*this);
        SkipBlanks();
        if (pos_ >= text_.size())
            Fail("a value expected");
        PropValue value;
        char c = text_[pos_];
        if (c == '\'' || c == '#') {
            value.kind = PropValue::Kind::String;
            value.text = ParseStringExpression();
        } else if (c == '-' || c == '+' || IsAsciiDigit(c)) {
            std::size_t start = pos_++;
            while (pos_ < text_.size() && IsAsciiDigit(text_[pos_]))
                ++pos_;
            // from_chars takes a leading '-' but not a '+', so the plus is stepped over. A sign
            // without digits leaves nothing to convert and fails, as does a number too large for
            // the integer field.
            const char* first = text_.data() + start + (c == '+' ? 1 : 0);
            auto [end, error] = std::from_chars(first, text_.data() + pos_, value.integer);
            if (error != std::errc() || end != text_.data() + pos_)
                Fail("bad number");
            value.kind = PropValue::Kind::Integer;
        } else if (c == '[') {
            ++pos_;
            value.kind = PropValue::Kind::Set;
            // [] is an empty set. Once there is a first item, each comma must be followed by
            // another word, so [a,] fails.
            if (!Accept(']')) {
                do
                    value.items.push_back(Word());
                while (Accept(','));
                Expect(']');
            }
        } else if (c == '(') {
            ++pos_;
            value.kind = PropValue::Kind::StringList;
            while (!Accept(')')) {
                if (!AtStringStart())
                    Fail("a string or ')' expected");
                value.items.push_back(ParseStringExpression());
            }
        } else if (c == '<') {
            ++pos_;
            value.kind = PropValue::Kind::Collection;
            while (!Accept('>')) {
                if (!PeekWord("item"))
                    Fail("\"item\" or '>' expected");
                Word();
                PropList item;
                while (!PeekWord("end")) {
                    if (pos_ >= text_.size())
                        Fail("\"end\" expected");
                    std::string name = Word();
                    Expect('=');
                    item.emplace_back(name, ParseValue());
                }
                Word();
                value.collection.push_back(std::move(item));
            }
        } else {
            std::string word = Word();
            // The spelling must match exactly; "true" would become an identifier.
            if (word == "True" || word == "False") {
                value.kind = PropValue::Kind::Boolean;
                value.boolean = word == "True";
            } else {
                value.kind = PropValue::Kind::Identifier;
                value.text = word;
            }
        }
        return value;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int depth_ = 0;
};

// Works depth first. Every component is owned by root, however deep it sits, while parent is the
// component directly around it. For a root R with children A (holding B) and C, loaded ends up as
// R, B, A, C.
void ReadChildren(TComponent& root, TComponent& parent, const ObjectDescription& description,
                  LoadContext& context, std::vector<TComponent*>& loaded)
{
    for (const ObjectDescription& child : description.children) {
        // Held here while its own properties are read: a component that
        // fails them is destroyed at once and leaves root's list.
        std::unique_ptr<TComponent> created = CreateComponentOfClass(child.className, &root);
        created->SetName(child.name);
        // The component is named, marked as loading and placed in its parent before any property
        // arrives, so the property setters can count on all three.
        created->BeginLoading();
        created->SetParentComponent(&parent);
        for (const auto& [name, value] : child.properties)
            created->SetProperty(name, value, context);
        // Read whole: root keeps it from here on, also when a child of its
        // own fails.
        TComponent* component = created.release();
        ReadChildren(root, *component, child, context, loaded);
        // A component joins the end-of-loading list when its own reading,
        // children included, is complete.
        loaded.push_back(component);
    }
}

}  // namespace

ObjectDescription ParseFormDescription(std::string_view text)
{
    return Parser(text).ParseRoot();
}

void ReadComponentTree(TComponent& root, const ObjectDescription& description)
{
    // Tested before root is touched, so a description of the wrong class leaves it unchanged.
    if (description.className != root.ClassName())
        throw EReadError("The stored window description is of class " + description.className + ", not " +
                         root.ClassName());
    LoadContext context;
    std::vector<TComponent*> loaded{&root};
    root.SetName(description.name);
    root.BeginLoading();
    for (const auto& [name, value] : description.properties)
        root.SetProperty(name, value, context);
    ReadChildren(root, root, description, context, loaded);
    // Has to wait for the whole tree, since a property may name a component that is stored after
    // it. It comes before the Loaded calls so that those find their references set; an exception
    // up to this point means no component gets Loaded.
    context.ResolveReferences(root);
    for (TComponent* component : loaded)
        component->Loaded();
}

}  // namespace pe
