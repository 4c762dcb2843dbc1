// The grid's key table: each key, with its modifiers and the cell editor
// closed or open, names one action. The controller carries the actions
// out; the view only turns the toolkit's key into a GridKeyEvent.
#pragma once

#include <vector>

namespace pe {

// A key as the grid sees it.
enum class GridKey {
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Left,
    Right,
    Tab,
    Enter,
    F2,
    Backspace,
    Delete,
    Escape,
    Insert,
    Character,
    LetterC,  // the C key with Ctrl held (copy)
    Other
};

struct GridKeyEvent {
    GridKey key = GridKey::Other;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    char32_t character = 0;  // GridKey::Character
};

// The actions of the key table.
enum class GridAction {
    None,          // consumed, nothing happens
    PassToEditor,  // not consumed: the open editor handles it (caret moves, copy, paste)
    PriorRow,
    NextRow,
    PageUp,
    PageDown,
    FirstRow,
    LastRow,
    FirstColumn,
    LastColumn,
    PriorColumn,
    NextColumn,
    PriorCellAtCaretStart,
    NextCellAtCaretEnd,
    TabForward,
    TabBackward,
    OpenEditor,            // caret after the text
    CloseEditorNextCell,   // Enter in the editor
    CloseEditorPriorCell,  // Shift+Enter in the editor
    DeselectEditorText,    // F2 in the editor
    TypeCharacter,
    OpenEditorCleared,  // Backspace with the editor closed
    CancelRow,
    CloseEditorDiscard,
    InsertRow,
    DeleteRow,
    CopyCell,
};

enum class EditorCondition { Any, Closed, Open };
enum class ModifierCondition { Any, Yes, No };

struct GridKeyBinding {
    GridKey key;
    ModifierCondition ctrl;
    ModifierCondition shift;
    EditorCondition editor;
    GridAction action;
};

// The table, in the order it is searched.
const std::vector<GridKeyBinding>& GridKeyTable();

// The action of the first row that matches the key and the editor state;
// PassToEditor when no row does.
GridAction KeyTableAction(const GridKeyEvent& event, bool editorOpen);

}  // namespace pe
