// The program's string table: texts by string id.
#pragma once

namespace velta::ui {

// The UTF-8 text of a string id, or nullptr when the table has none.
const char* FindStringResource(int id);

}  // namespace velta::ui
