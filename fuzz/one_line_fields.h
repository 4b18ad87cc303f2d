#pragma once
// The check the card readers' fuzz targets share: a field read from one line holds no line end.

#include <cstdlib>
#include <string>

#include "store/fields.h"

// Stops the run when a field holds a line end; the note is checked only where noteToo (a
// card of another program may have a note of many lines).
inline void CheckOneLineFields(const store::ContactCard& card, bool noteToo) {
    for (const store::Field& field : store::kFields)
        if ((noteToo || !store::IsNoteField(field)) &&
            (card.*field.member).find_first_of("\r\n") != std::string::npos)
            std::abort();
}
