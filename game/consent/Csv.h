#pragma once

#include <string>
#include <string_view>
#include <vector>

// Reads comma-separated text (UTF-8, a leading byte-order mark is skipped). Fields may be enclosed in double
// quotes: inside, a doubled quote is one quote and line breaks are kept (each as a single line feed); what
// follows the closing quote up to the next comma is appended to the field; a quote that never closes takes
// the rest of the text. Unquoted fields run to the next comma or line end, untrimmed. Empty lines are
// skipped. Rows come back in order, each with its fields.
std::vector<std::vector<std::string>> readCsv(std::string_view text);
