/*
 * Turns a GDK key press into the grid's own key event. The modifiers are read first, then the key
 * value is tried against the table, then as Ctrl+C, then as a printable character. The first match
 * wins, so the order of the tests matters. A key that matches nothing keeps the default key with
 * its modifiers set.
 */
#include "ui/grid/view/GridKeyTranslation.h"

#include <gdk/gdkkeysyms.h>

namespace pe {

namespace {

// The grid's key of each key value; the keypad's keys are the same keys.
// Shift+Tab comes as ISO_Left_Tab.
struct KeyValue {
    guint keyval;
    GridKey key;
    bool shift;
};
constexpr KeyValue kKeyValues[] = {
    {GDK_Up, GridKey::Up, false},
    {GDK_KP_Up, GridKey::Up, false},
    {GDK_Down, GridKey::Down, false},
    {GDK_KP_Down, GridKey::Down, false},
    {GDK_Page_Up, GridKey::PageUp, false},
    {GDK_KP_Page_Up, GridKey::PageUp, false},
    {GDK_Page_Down, GridKey::PageDown, false},
    {GDK_KP_Page_Down, GridKey::PageDown, false},
    {GDK_Home, GridKey::Home, false},
    {GDK_KP_Home, GridKey::Home, false},
    {GDK_End, GridKey::End, false},
    {GDK_KP_End, GridKey::End, false},
    {GDK_Left, GridKey::Left, false},
    {GDK_KP_Left, GridKey::Left, false},
    {GDK_Right, GridKey::Right, false},
    {GDK_KP_Right, GridKey::Right, false},
    {GDK_Tab, GridKey::Tab, false},
    {GDK_KP_Tab, GridKey::Tab, false},
    {GDK_ISO_Left_Tab, GridKey::Tab, true},
    {GDK_Return, GridKey::Enter, false},
    {GDK_KP_Enter, GridKey::Enter, false},
    {GDK_ISO_Enter, GridKey::Enter, false},
    {GDK_F2, GridKey::F2, false},
    {GDK_BackSpace, GridKey::Backspace, false},
    {GDK_Delete, GridKey::Delete, false},
    {GDK_KP_Delete, GridKey::Delete, false},
    {GDK_Escape, GridKey::Escape, false},
    {GDK_Insert, GridKey::Insert, false},
    {GDK_KP_Insert, GridKey::Insert, false},
};

}  // namespace

GridKeyEvent TranslateKey(const GdkEventKey* event)
{
    GridKeyEvent key;
    key.shift = (event->state & GDK_SHIFT_MASK) != 0;
    key.ctrl = (event->state & GDK_CONTROL_MASK) != 0;
    key.alt = (event->state & GDK_MOD1_MASK) != 0;
    for (const KeyValue& value : kKeyValues) {
        if (value.keyval == event->keyval) {
            key.key = value.key;
            // The table can add Shift but not remove it: ISO_Left_Tab counts as Shift+Tab even if
            // the state lacks the Shift bit.
            key.shift = key.shift || value.shift;
            return key;
        }
    }
    // Tested before the character case, which would otherwise report a plain "c". Both cases are
    // accepted because Shift or Caps Lock yields the capital.
    if (key.ctrl && (event->keyval == GDK_c || event->keyval == GDK_C)) {
        key.key = GridKey::LetterC;
        return key;
    }
    const guint32 unicode = gdk_keyval_to_unicode(event->keyval);
    // GDK gives 0 for a key without a character, so the lower bound rejects it along with the
    // control codes; DEL and 0x80 to 0x9F are control codes too.
    if (unicode >= 0x20 && unicode != 0x7F && !(unicode >= 0x80 && unicode < 0xA0)) {
        key.key = GridKey::Character;
        key.character = unicode;
    }
    return key;
}

}  // namespace pe
