#pragma once
// Tests of "the folder is read-only" need a process that folder permissions
// bind. CI runs as root, which may write anywhere, so the body then runs in a
// forked child that has become the unprivileged user `nobody` first.
#include <functional>
#include <optional>

namespace velumo_test {

// The body's result; nullopt when root could not be given up. In the child
// only the result crosses back: log lines and other effects stay there.
std::optional<bool> run_without_root(const std::function<bool()>& body);

// Lets `nobody` reach a folder that a root test created (mkdtemp makes 0700).
void open_folder_to_everyone(const char* path);

} // namespace velumo_test
