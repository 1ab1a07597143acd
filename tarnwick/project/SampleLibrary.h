#pragma once
// The sample library: finding WAV and MP3 files in the library folder and a
// project's "samples" folder, loading them into `sample_list`, reloading
// with a report of what changed, and copying the library samples a project
// uses into its own folder.
//
// A sample's name is its file name without the last extension; a project
// file wins over a library file of the same name. Names from a project file
// are only ever looked up in a folder index, never joined into a path, so a
// hostile name cannot reach outside the folders; copies take the file name
// of the indexed file.
//
// Threads: main thread only. Loading and freeing happen outside
// `scene_mutex`; `reload_samples` takes it only to give every sampler
// generator a player over the new list (or none) and to swap the lists, in
// that order, so no player can outlive the array it borrows.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "tarnwick/scene/SampleLookup.h"

namespace tarnwick {

class TarnwickGeneratorSampler;
class SavedFileLines;

// What the library needs from the rest of the application. Start-up fills
// in what it has; an unset function falls back to the application's own
// state where there is one (the open project's `project_path`, the offline
// render's `audio_sample_rate`, `collect_sampler_generators`) and reads as
// empty otherwise (no library folder, no on-screen message).
struct SampleLibraryContext {
    std::function<std::string()> library_folder; // samples_path()
    std::function<std::string()> project_folder; // the open project's folder, "" when untitled
    // the render rate in an offline render (samples are loaded at their own
    // rate, then converted to it); 0 in every other mode (loadSample converts
    // to the device's rate)
    std::function<float()> offline_render_rate;
    // every sampler generator reachable from the root scene, rooms included;
    // called under scene_mutex
    std::function<std::vector<TarnwickGeneratorSampler*>()> sampler_generators;
    std::function<void(const std::string&)>                  osd_message;
};

extern SampleLibraryContext sample_library_context;

// Every .wav/.mp3 (any case) below `folder`, sorted: the files a load may
// read there. Directory links are not followed, file links are. Empty when
// the folder does not exist; `ec` holds why it could not be read to its end.
std::vector<std::string> sample_files_below(const std::string& folder, std::error_code& ec);

// name -> path of every .wav/.mp3 (any case) below `folder`; the path that
// sorts first wins a duplicate name, with a warning. Empty, silently, when
// the folder does not exist. Directory links are not followed, file links are.
// The warnings name the folder `shown` when given: where the user will find
// it once the folder it lies in has taken its kept name.
std::map<std::string, std::string> scan_sample_folder(const std::string& folder, const std::string& shown = "");

// The library, overlaid by the project's "samples" folder when
// `project_folder` is not empty, loaded in ascending name order; files that
// fail to load are left out with a warning. A stop signal (StopSignals.h)
// ends the loading between two files, or within one (its reading, decoding
// or conversion, which drops it), with nothing said: the list then holds
// those loaded so far, for a run that is ending. The caller owns the result.
SampleList load_samples(const std::string& project_folder);

// RELOAD(SAMPLES): load anew, re-attach every sampler generator, swap,
// report "- ", "+ ", "~ " per name, free the old list, "RELOAD SAMPLES".
// A stop that cut the loading short leaves the old list in place, silently.
void reload_samples();

// The steps of reload_samples after loading: under scene_mutex the
// generators (`collect` runs under it) each get a player of `new_list`, or
// none when their name is gone, and `list` takes `new_list`'s place; then
// the report lines are logged and the old samples freed. Returns the lines.
std::vector<std::string> replace_sample_list(
    SampleList& list, SampleList new_list,
    const std::function<std::vector<TarnwickGeneratorSampler*>()>& collect);

// Copies every name of `used_names` that the library has and the project's
// "samples" folder lacks into that folder, flat, each synced before it takes
// its name. A file that cannot be copied is a warning and the rest goes on.
// False when any copy failed, or (with a warning) when the folder holding
// the copies cannot be synced, so that they might not outlast a power cut:
// either way the save has failed. A stop signal ends the copying (the copy
// under way removes its temporary file) and answers false without a line:
// the run that ends tells. The "samples" folder, when this made it and no
// copy got there, goes again. Each copy's line goes to `lines`, to be said
// once the folder has the name it keeps; without `lines` it is said at once.
// The warnings about the "samples" folder name it inside `named`, the name
// the project's folder keeps (`project_folder` itself when empty).
bool copy_used_samples(const std::string& project_folder, const std::string& library_folder,
                       const std::set<std::string>& used_names, SavedFileLines* lines = nullptr,
                       const std::string& named = "");

} // namespace tarnwick
