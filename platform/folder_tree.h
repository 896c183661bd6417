// Removing a folder tree without ever leaving it.
//
// The tree is walked through open folder handles, never by re-resolving
// paths, so a folder swapped for a link while the walk runs is not followed.
// A link is removed as a link (its target is untouched), and a folder that
// lies on another file system (something mounted inside the tree) is neither
// entered nor removed: the user's data linked or mounted into an installation
// survives its removal.
#pragma once

#include <functional>
#include <string>

namespace vorn::platform {

enum class TreeStep {
    FolderOpened, // a folder is about to be emptied
    Entry,        // an entry of it is about to be removed (name given)
};
using TreeStepHook = std::function<void(TreeStep step, const std::u16string &name)>;

// Removes `folder` with everything in it, depth first. When `folder` is itself
// a link, only the link is removed. Entries that cannot be removed are passed
// over; the result is 0 when the folder itself is gone, otherwise the errno of
// its removal (ENOTEMPTY when something was left inside). The system's root
// folder is refused with EBUSY before anything is touched.
int removeTree(const std::u16string &folder, const TreeStepHook &hook = {});

} // namespace vorn::platform
