// A field of a caller or message record set from the text of a column of
// an export, checked against what the field holds: its length, its number
// range, the Y or N of a flag and the PC character set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/isamtool/record_kind.h"

namespace isamtool {

// A new record of the kind, as the list reader starts every block.
std::vector<uint8_t> NewRecord(RecordKind kind);

// The index in FieldsOf(kind) of the column named by its tag or its member
// name, in any letter case; -1 for no field of the kind.
int FieldIndexOf(RecordKind kind, const std::string& column);

// The characters text field `field` holds; 0 for a number or a flag.
size_t TextWidthOf(RecordKind kind, int field);

// Stores `text` (UTF-8; a number in decimal; a flag Y or N) in field
// `field` of `record`. False with `why` set when the field cannot hold it.
bool StoreField(RecordKind kind, int field, const std::string& text, std::vector<uint8_t>& record,
                std::string& why);

// What the importer does to a record after its block: a caller without a
// work or data phone gets the home phone.
void CompleteRecord(RecordKind kind, std::vector<uint8_t>& record);

}  // namespace isamtool
