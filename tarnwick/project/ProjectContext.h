#pragma once
// What opening, creating and saving projects need from the rest of the
// application. Start-up fills it in; an unset function does nothing (or
// reads as empty), so the project code runs in tests and tools without a
// window, a resource folder or an editor.
//
// Threads: `end_pending_operations` and `reset_editor_state` are called on
// the main thread with `scene_mutex` held, while the old scene still exists;
// `edit_in_progress` on the main thread, with or without it; the rest on the
// main thread without it.
#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

struct ProjectContext {
    std::function<std::string()> projects_folder; // projects_path()
    // sample rate of the audio device, 0 without one (get_audio_sample_rate)
    std::function<float()> device_sample_rate;
    // the held operations and the pending creation end before the scene is replaced
    std::function<void()> end_pending_operations;
    // every editor pointer and the undo slot let go of the old scene
    std::function<void()>                   reset_editor_state;
    // an edit is half made (begun, on screen, not yet recorded): unsaved work too
    std::function<bool()>                   edit_in_progress;
    std::function<void(const std::string&)> osd_message;
    std::function<void()>                   update_window_title;
    // the folders whose projects ship with the program even without the
    // marker file (the program's data folder): see ShippedProjects.h
    std::function<std::vector<std::string>()> shipped_folders;
};

extern ProjectContext project_context;

} // namespace tarnwick
