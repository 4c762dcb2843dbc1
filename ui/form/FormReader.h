// Reads a stored window description into components.
//
// The description is a text tree:
//   object Form1: TForm1
//     Left = 518                      integer
//     Caption = 'Form1'               string ('' for a quote, #10 for a code)
//     Enabled = True                  boolean
//     Position = poDesigned           identifier (also a component reference)
//     Options = [dgEditing, dgTitles] set
//     SQL.Strings = ( 'SELECT 1' )    list of strings
//     Columns = <                     collection
//       item
//         Title.Caption = 'PLID'
//       end>
//     object DBEdit1: TDBEdit         child component
//     end
//   end
#pragma once

#include "data/base/PropValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace pe {

class TComponent;

struct ObjectDescription {
    std::string name;
    std::string className;
    PropList properties;  // in stored order
    std::vector<ObjectDescription> children;
    int line = 0;
};

// Parses the text; throws EReadError naming the line on malformed input.
ObjectDescription ParseFormDescription(std::string_view text);

// Builds root's components from the description: every child is created
// through the class registry (owned by root), named and given its stored
// properties in stored order; references are resolved after the whole
// description is read; then every component gets its end-of-loading call,
// root first and the others in the order their reading completed. The
// description's root class must be root's class.
void ReadComponentTree(TComponent& root, const ObjectDescription& description);

}  // namespace pe
