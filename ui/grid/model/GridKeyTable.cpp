/*
 * Maps a key, its Ctrl and Shift state and whether the cell editor is open to one action, by
 * searching a fixed table from the top. The table is plain data: each row holds a condition for
 * each modifier and for the editor, and the first row whose conditions all hold decides. Nothing
 * is carried out here; the caller gets the action and acts on it.
 */
#include "ui/grid/model/GridKeyTable.h"

namespace pe {

// What each key does with the cell editor closed and open.
const std::vector<GridKeyBinding>& GridKeyTable()
{
    using K = GridKey;
    using M = ModifierCondition;
    using E = EditorCondition;
    using A = GridAction;
    // Built once, on the first call, and shared by later ones. No two rows match the same event as
    // they stand, but the search stops at the first match, so a broad row added above narrower
    // ones for its key would hide them.
    static const std::vector<GridKeyBinding> table{
        {K::Up, M::Any, M::Any, E::Any, A::PriorRow},
        {K::Down, M::Any, M::Any, E::Any, A::NextRow},
        {K::PageUp, M::Any, M::Any, E::Any, A::PageUp},
        {K::PageDown, M::Any, M::Any, E::Any, A::PageDown},
        {K::Home, M::Yes, M::Any, E::Closed, A::FirstRow},
        {K::End, M::Yes, M::Any, E::Closed, A::LastRow},
        {K::Home, M::No, M::Any, E::Closed, A::FirstColumn},
        {K::End, M::No, M::Any, E::Closed, A::LastColumn},
        {K::Home, M::Any, M::Any, E::Open, A::PassToEditor},
        {K::End, M::Any, M::Any, E::Open, A::PassToEditor},
        {K::Left, M::Any, M::Any, E::Closed, A::PriorColumn},
        {K::Right, M::Any, M::Any, E::Closed, A::NextColumn},
        {K::Left, M::Any, M::Any, E::Open, A::PriorCellAtCaretStart},
        {K::Right, M::Any, M::Any, E::Open, A::NextCellAtCaretEnd},
        {K::Tab, M::Any, M::No, E::Any, A::TabForward},
        {K::Tab, M::Any, M::Yes, E::Any, A::TabBackward},
        {K::Enter, M::Any, M::Any, E::Closed, A::OpenEditor},
        {K::Enter, M::Any, M::No, E::Open, A::CloseEditorNextCell},
        {K::Enter, M::Any, M::Yes, E::Open, A::CloseEditorPriorCell},
        {K::F2, M::Any, M::Any, E::Closed, A::OpenEditor},
        {K::F2, M::Any, M::Any, E::Open, A::DeselectEditorText},
        {K::Character, M::No, M::Any, E::Any, A::TypeCharacter},
        {K::Backspace, M::Any, M::Any, E::Closed, A::OpenEditorCleared},
        {K::Backspace, M::Any, M::Any, E::Open, A::PassToEditor},
        {K::Delete, M::No, M::Any, E::Closed, A::None},
        {K::Delete, M::Yes, M::Any, E::Closed, A::DeleteRow},
        {K::Delete, M::Any, M::Any, E::Open, A::PassToEditor},
        {K::Escape, M::Any, M::Any, E::Closed, A::CancelRow},
        {K::Escape, M::Any, M::Any, E::Open, A::CloseEditorDiscard},
        // Shift+Insert and Ctrl+Insert are the editor's paste and copy.
        {K::Insert, M::No, M::No, E::Any, A::InsertRow},
        {K::Insert, M::Any, M::Yes, E::Open, A::PassToEditor},
        {K::Insert, M::Yes, M::No, E::Open, A::PassToEditor},
        {K::LetterC, M::Yes, M::Any, E::Closed, A::CopyCell},
        {K::LetterC, M::Yes, M::Any, E::Open, A::PassToEditor},
    };
    return table;
}

namespace {

bool Matches(ModifierCondition condition, bool pressed)
{
    // For Yes and No the comparison yields the wanted state: No gives false, which equals pressed
    // only when the modifier is up.
    return condition == ModifierCondition::Any || (condition == ModifierCondition::Yes) == pressed;
}

}  // namespace

GridAction KeyTableAction(const GridKeyEvent& event, bool editorOpen)
{
    for (const GridKeyBinding& binding : GridKeyTable()) {
        // The event's alt flag plays no part in the match, so Alt+Down finds the same row as Down.
        if (binding.key != event.key || !Matches(binding.ctrl, event.ctrl) ||
            !Matches(binding.shift, event.shift))
            continue;
        if (binding.editor == EditorCondition::Closed && editorOpen)
            continue;
        if (binding.editor == EditorCondition::Open && !editorOpen)
            continue;
        return binding.action;
    }
    // A combination without a row, such as Ctrl+Insert with the editor closed, is left unconsumed.
    // That differs from a row with the action None, such as plain Delete with the editor closed,
    // which swallows the key.
    return GridAction::PassToEditor;
}

}  // namespace pe
