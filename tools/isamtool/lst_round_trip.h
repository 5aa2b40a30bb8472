// What the importers' list readers make of the values an lst export
// writes, so that the export can name every value that would not load
// back as it is stored. The readers upper-case a tag line, end a value at
// its first "]", strip a caller value's blanks and read a number only
// within its field's width; a CR, an LF or a Ctrl-Z would end a line or
// the list, so the export never writes one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/caller_list_writer.h"
#include "tools/isamtool/record_fields.h"

namespace isamtool {

// `text` with every character that ends a line or the list made a blank.
std::string ListSafe(const std::string& text);

// The tags of a caller whose `stored` values, written as `written`, load
// back as something else.
std::vector<std::string> CallerTagsLost(const std::vector<FieldValue>& stored,
                                        const CallerValues& written);

// The value the message reader gives a tag line of `tag` written with
// `written`, cut to the field's `width` (0: not a text field).
std::string MessageTagLoadsAs(const std::string& tag, const std::string& written, size_t width);
// The number the message reader gives a tag line of `tag` written with `written`.
int64_t MessageNumberLoadsAs(const std::string& tag, const std::string& written);
// The text a body line written as `written` (margin included) loads as.
std::string BodyLineLoadsAs(const std::string& written, size_t width);

}  // namespace isamtool
