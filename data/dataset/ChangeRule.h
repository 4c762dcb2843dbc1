// The one rule for whether a data control may change the current row: the
// grid and the edit box both ask it.
#pragma once

namespace pe {

class TDataLink;
class TField;

// A control may change the row when neither it (its own ReadOnly) nor its
// link is read-only, its dataset is open and changeable, and, where it
// changes one field, that field is not read-only.
bool ControlMayChange(const TDataLink& link, bool controlReadOnly, const TField* field = nullptr) noexcept;

}  // namespace pe
