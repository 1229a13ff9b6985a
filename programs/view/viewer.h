// The viewer's windows: a frame with the contents (or the search results) on the left and the
// topic on the right, over a line of keys.
#pragma once
#include "programs/view/book.h"

namespace view {

// Shows the shelf until the user leaves; answers the program's exit code.
int RunViewer(Shelf shelf);

}  // namespace view
