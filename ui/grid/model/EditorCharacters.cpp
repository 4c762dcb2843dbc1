/*
 * Checks a typed character against what the header's table allows for the field type, taking only
 * ASCII digits as digits.
 */
#include "ui/grid/model/EditorCharacters.h"

namespace pe {

bool EditorTakesCharacter(TFieldType type, char32_t c) noexcept
{
    switch (TypedCharactersOf(type)) {
    case TypedCharacters::Any:
        return true;
    case TypedCharacters::Integer:
        return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-';
    case TypedCharacters::None:
        return false;
    }
    return false;
}

}  // namespace pe
