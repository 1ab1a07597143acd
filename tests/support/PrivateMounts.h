#pragma once
// What a test needs to mount a file system of its own: a mount namespace of
// the process's own, a loop device bound to an image (through private
// device nodes, never the system's /dev), and the check that a folder is a
// mount point. Needs root.
#include <filesystem>
#include <string>

namespace velumo_test {

// Once per process: mounts made later are this process's and its children's
// alone. Where no namespace can be had, a mount is still removed by whoever
// made it.
void own_mount_namespace();

// A free loop device bound to `image`, freed by the kernel at its last close:
// the descriptor of its private node `node` (made in `scratch`), or -1 with
// `reason` set.
int bind_loop_device(const std::filesystem::path& image, const std::filesystem::path& scratch,
                     std::filesystem::path& node, std::string& reason);

// a file system of its own on `folder`: another device than the folder above
bool is_mount_point(const std::filesystem::path& folder);

} // namespace velumo_test
