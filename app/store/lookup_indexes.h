// Indexes the lists' joins look rows up by. An index changes no stored row, so it is added to
// any database at start-up, also to files written before it existed.
#pragma once

namespace app {

// Adds the indexes the database lacks; a database that cannot take them works without.
void AddLookupIndexes();

}  // namespace app
