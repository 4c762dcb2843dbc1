// The grid's cell editor as state, free of any toolkit: whether it is open,
// the text it shows, whether the user changed that text, how it opened; and
// what the editor of a field takes from the user.
#pragma once

#include <string>

namespace pe {

class TField;

// How the editor shows its text when it opens.
enum class EditorOpenMode { CaretAtEnd, SelectAll };

class GridCellEditor {
public:
    bool IsOpen() const noexcept { return open_; }
    const std::string& Text() const noexcept { return text_; }
    // The user changed the text since it opened or was last written.
    bool Changed() const noexcept { return changed_; }
    EditorOpenMode Mode() const noexcept { return mode_; }

    // Opens showing text; changed when the text is the user's (a typed
    // character, a cleared cell).
    void Open(EditorOpenMode mode, std::string text, bool changed);
    // Closed: no text, nothing changed.
    void Close() noexcept;
    // A value changed elsewhere, shown in place of the text.
    void ShowText(std::string text) { text_ = std::move(text); }
    // The user changed the text; nothing while closed.
    void TextChanged(const std::string& text);
    void SetChanged(bool changed) noexcept { changed_ = changed; }

    // Fields whose editor takes typed characters (the memo fields take none).
    static bool AcceptsCharacters(const TField* field);
    // Whether the editor of field takes the typed character c.
    static bool AcceptsCharacter(const TField* field, char32_t c);
    // Whether text may be inserted into the editor of field (pasted text
    // into PLID: only the characters the field accepts).
    static bool AcceptsText(const TField* field, const std::string& text);

private:
    bool open_ = false;
    std::string text_;
    bool changed_ = false;
    EditorOpenMode mode_ = EditorOpenMode::CaretAtEnd;
};

}  // namespace pe
