/*
 * Starts child programs for tests and builds the environment they run in without a display.
 * spawn_child turns its setup into posix_spawn file actions and signal attributes, and lowers this
 * process's own file size limit around the spawn so that the child inherits it.
 * headless_environment copies the current environment with chosen names replaced, in a form that
 * can be passed as `env`.
 */
#include "support/ChildSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <algorithm>

#include "velumo/core/StopSignals.h"

extern char** environ;

namespace velumo_test {

// The lists are taken by value because argv and envp point into their strings. `args` must hold at
// least the program. Returns 0 when the spawn fails; otherwise the caller has to wait for the
// child.
pid_t spawn_child(std::vector<std::string> args, std::vector<std::string> env, const ChildSetup& setup) {
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The child performs these actions in the order added, so a descriptor overrides a file given
    // for the same stream.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!setup.stdin_file.empty()) posix_spawn_file_actions_addopen(&actions, 0, setup.stdin_file.c_str(), O_RDONLY, 0);
    if (setup.stdin_descriptor >= 0) posix_spawn_file_actions_adddup2(&actions, setup.stdin_descriptor, 0);
    const int output_flags = O_WRONLY | O_CREAT | (setup.append_output ? O_APPEND : O_TRUNC);
    if (!setup.stdout_file.empty())
        posix_spawn_file_actions_addopen(&actions, 1, setup.stdout_file.c_str(), output_flags, 0644);
    if (setup.stdout_descriptor >= 0) posix_spawn_file_actions_adddup2(&actions, setup.stdout_descriptor, 1);
    if (!setup.stderr_file.empty())
        posix_spawn_file_actions_addopen(&actions, 2, setup.stderr_file.c_str(), output_flags, 0644);
    // Comes after the stdout actions so that stderr follows stdout to its final target.
    if (setup.stderr_to_stdout) posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Added last, so relative redirect paths above still resolve against the parent's folder.
    if (!setup.working_folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.working_folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Ignored signals stay ignored across exec, so those the child must react to are set back to
    // default.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGXFSZ, SIGPIPE}) sigaddset(&defaults, signal);
    for (const int signal : velumo::stop_signals) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // the child inherits the limit; this process writes nothing until it is put back
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited   = saved;
    // Only the soft limit changes, capped at the hard one because setrlimit refuses more; the
    // untouched hard limit lets the saved value be restored.
    limited.rlim_cur = std::min(setup.file_size_limit, saved.rlim_max);
    setrlimit(RLIMIT_FSIZE, &limited);
    pid_t     pid     = 0;
    const int started = setup.search_path
                            ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data())
                            : posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    // After a failure the content of `pid` is unspecified.
    if (started != 0) pid = 0;
    setrlimit(RLIMIT_FSIZE, &saved);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::vector<std::string> headless_environment(const std::filesystem::path& home, const std::string& audio_driver,
                                              const std::vector<std::string>& also_dropped) {
    std::vector<std::string> dropped{"DISPLAY", "WAYLAND_DISPLAY", "HOME", "SDL_AUDIODRIVER", "SDL_VIDEODRIVER"};
    dropped.insert(dropped.end(), also_dropped.begin(), also_dropped.end());
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The name must be followed directly by '=': HOME drops "HOME=/x" but keeps "HOMEPAGE=x".
        const bool        drop  = std::any_of(dropped.begin(), dropped.end(), [&](const std::string& name) {
            return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
        });
        if (!drop) env.push_back(entry);
    }
    // The old entries were dropped above, so each of these names appears once.
    env.push_back("HOME=" + home.string());
    env.push_back("SDL_AUDIODRIVER=" + audio_driver);
    env.push_back("SDL_VIDEODRIVER=offscreen");
    return env;
}

} // namespace velumo_test
