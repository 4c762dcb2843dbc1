// The data type of a field: what a field of a column shows and accepts.
#pragma once

namespace pe {

enum class TFieldType { ftUnknown, ftLargeint, ftMemo, ftBlob, ftString, ftInteger, ftFloat, ftBoolean };

}  // namespace pe
