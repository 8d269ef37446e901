#include "app/store/lookup_indexes.h"

#include "app/store/database.h"

namespace app {

void AddLookupIndexes() {
    // The history list joins every call to the contacts whose phone is its number, or the
    // number less one or two leading characters: each is a look-up by phone.
    ExecStatement("create index if not exists addr_phone on addr(phone)");
}

}  // namespace app
