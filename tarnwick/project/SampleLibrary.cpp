// The sample library (see SampleLibrary.h). Copies go to a hidden temporary
// name in the project's folder first, are synced and only then take their
// name, so a copy cut short (or a power cut after the save) never leaves a
// damaged sample that a later save would take for the project's own.
#include "tarnwick/engine/AudioDeviceSettings.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/SampleLibrary.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/SavedFileLines.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/SceneLock.h"
#include "velumo/audio/SampleLoading.h"
#include "velumo/core/AtomicWrite.h"
#include "velumo/core/FolderCase.h"
#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/TextUtils.h"
#include "velumo/core/WriteTarget.h"
#include "velumo/runtime/LoadSample.h"

namespace fs = std::filesystem;

namespace tarnwick {

SampleLibraryContext sample_library_context;

namespace {

template <typename T>
T context_value(const std::function<T()>& f) {
    return f ? f() : T{};
}

bool is_sample_file(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".wav" || ext == ".mp3";
}

// Copies `from` to `to`, never over an existing entry, through a synced
// temporary file (see AtomicWrite.h). Returns the reason on failure, "" on
// success. An existing `to` here is no sample file (the scan would have
// listed it), so it is reported rather than taken for a copy, as `shown`:
// where the user will find it.
std::string copy_without_overwrite(const fs::path& from, const fs::path& to, const fs::path& shown) {
    std::error_code ec;
    if (const std::optional<std::string> other =
            velumo::other_spelling_in(to.parent_path().string(), to.filename().string())) {
        // a folder that does not tell upper from lower case: the copy would be the other sample's
        std::string reason = "'";
        reason += *other;
        reason += "' is the same name there, where upper and lower case are not told apart";
        return reason;
    }
    if (fs::exists(fs::symlink_status(to, ec))) {
        // appended, not `"'" + string`, which GCC 12 takes for an overlapping copy
        std::string reason = "'";
        reason += shown.string();
        reason += "' exists and is not a sample file";
        return reason;
    }
    const int failure = velumo::copy_file_atomically(from.string(), to.string());
    return failure == 0 ? std::string{} : std::strerror(failure);
}

} // namespace

std::vector<std::string> sample_files_below(const std::string& folder, std::error_code& ec) {
    ec.clear();
    std::vector<fs::path> paths;
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        ec.clear();
        return {};
    }
    // unreadable sub-folders are skipped: the index holds the readable files
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    const fs::recursive_directory_iterator end;
    while (!ec && it != end) {
        std::error_code type_ec;
        if (it->is_regular_file(type_ec) && is_sample_file(it->path())) paths.push_back(it->path());
        it.increment(ec);
    }
    // in the order of paths, not of strings: which of two files of one name wins stays as it was
    std::sort(paths.begin(), paths.end());
    return std::vector<std::string>(paths.begin(), paths.end());
}

std::map<std::string, std::string> scan_sample_folder(const std::string& folder, const std::string& shown) {
    std::map<std::string, std::string> index;
    std::error_code                    ec;
    const std::vector<std::string>     files = sample_files_below(folder, ec);
    const std::string&                 named = shown.empty() ? folder : shown;
    if (ec) velumo::warning("could not read all of '", velumo::quoted_name(named), "': ", ec.message());

    for (const std::string& file : files) {
        const fs::path    path = file;
        const std::string name = path.stem().string();
        auto              kept = index.find(name);
        if (kept == index.end()) {
            index.emplace(name, path.string());
            continue;
        }
        velumo::warning("sample '", name, "' exists twice in '", velumo::quoted_name(named), "'. using '",
                        fs::path(kept->second).filename().string(), "', ignoring '", path.filename().string(), "'");
    }
    return index;
}

namespace {

// A NaN or an infinity in a sample would reach the mix (and stay in every
// filter it passes): such values are heard as silence, with one line per file.
void silence_non_finite(velumo::SamplerT<float>& sample, const std::string& path) {
    int64_t replaced = 0;
    for (int32_t i = 0; i < sample.frame_count; ++i) {
        if (!std::isfinite(sample.data[i])) {
            sample.data[i] = 0.0f;
            ++replaced;
        }
    }
    if (replaced > 0) {
        velumo::warning("sample '", velumo::quoted_name(path), "' holds ", replaced,
                        " values that are not finite numbers; they play as silence");
    }
}

} // namespace

SampleList load_samples(const std::string& project_folder) {
    const std::string library = context_value(sample_library_context.library_folder);
    auto              index   = scan_sample_folder(library);
    if (!project_folder.empty()) {
        for (const auto& [name, path] : scan_sample_folder((fs::path(project_folder) / "samples").string()))
            index[name] = path;
    }
    if (index.empty()) {
        velumo::warning("no .wav or .mp3 files found in '", velumo::quoted_name(library), "'",
                        project_folder.empty() ? "" : " or in the project");
    }

    const float render_rate = sample_library_context.offline_render_rate ? sample_library_context.offline_render_rate()
                              : benchmark.offline                         ? static_cast<float>(audio_sample_rate)
                                                                          : 0.0f;
    const bool  offline     = render_rate > 0.0f;
    SampleList  result;
    for (const auto& [name, path] : index) {
        // a stop ends the run: the samples not yet loaded are not waited
        // for, and one whose decoding it cut short is none
        if (velumo::stop_signal() != 0) break;
        velumo::console("loading sample: ", velumo::quoted_name(path));
        // a render's rate stands where a device's would: it opens none and misses none
        // (a conversion a stop cut short gives no sample)
        velumo::SamplerT<float>* sample = offline
                                              ? velumo::load_sample(path, true, static_cast<uint32_t>(render_rate))
                                              : velumo::loadSample(path, true);
        if (velumo::stop_signal() != 0) {
            delete sample;
            break;
        }
        if (sample == nullptr) {
            velumo::warning("failed to load sample: ", velumo::quoted_name(path));
            continue;
        }
        silence_non_finite(*sample, path);
        sample->name = name;
        result.push_back(sample);
    }
    return result;
}

std::vector<std::string> replace_sample_list(
    SampleList& list, SampleList new_list,
    const std::function<std::vector<TarnwickGeneratorSampler*>()>& collect) {
    {
        MainThreadSceneLock lock;
        if (collect) {
            for (TarnwickGeneratorSampler* generator : collect()) {
                if (generator == nullptr) continue;
                // null when the name is gone: the generator falls silent but keeps its name
                generator->install_player(find_sample_in(new_list, generator->sample_name));
            }
        }
        list.swap(new_list);
    }
    SampleList& old_list = new_list;

    std::set<std::string> old_names, new_names;
    for (const auto* s : old_list)
        if (s != nullptr) old_names.insert(s->name);
    for (const auto* s : list)
        if (s != nullptr) new_names.insert(s->name);
    std::set<std::string> all = old_names;
    all.insert(new_names.begin(), new_names.end());

    std::vector<std::string> report;
    for (const std::string& name : all) {
        const char* mark = !new_names.count(name) ? "- " : !old_names.count(name) ? "+ " : "~ ";
        report.push_back(mark + name);
        velumo::console(report.back());
    }
    free_samples(old_list);
    return report;
}

void reload_samples() {
    const auto& context = sample_library_context;
    SampleList  fresh   = load_samples(context.project_folder ? context.project_folder() : project_path);
    // a reload a stop cut short holds only some of the samples: the run
    // ends with the list it had, every sampler still playing its own
    if (velumo::stop_signal() != 0) {
        free_samples(fresh);
        return;
    }
    replace_sample_list(sample_list, std::move(fresh),
                        context.sampler_generators ? context.sampler_generators
                                                   : std::function<std::vector<TarnwickGeneratorSampler*>()>(
                                                         collect_sampler_generators));
    if (sample_library_context.osd_message) sample_library_context.osd_message("RELOAD SAMPLES");
}

bool copy_used_samples(const std::string& project_folder, const std::string& library_folder,
                       const std::set<std::string>& used_names, SavedFileLines* lines, const std::string& named) {
    const fs::path    target_folder = fs::path(project_folder) / "samples";
    const std::string shown         = (fs::path(named.empty() ? project_folder : named) / "samples").string();
    const auto        library       = scan_sample_folder(library_folder);
    const auto        in_project    = scan_sample_folder(target_folder.string(), shown);

    bool copied = false;
    bool all    = true;
    // The folders made for the copies: when none of them got there (a stop,
    // failures), they go again, and the project is left as it was.
    std::vector<std::string> made;
    const auto               unmake_if_empty = [&made] {
        for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str()); // each only while empty
    };
    for (const std::string& name : used_names) {
        auto source = library.find(name);
        if (source == library.end() || in_project.count(name)) continue;
        // a stop ends the save: the copy under way removed its temporary file,
        // and the run that ends says what it left
        if (velumo::stop_signal_unless_held() != 0) {
            unmake_if_empty();
            return false;
        }

        const int unmade = velumo::create_folders_synced(target_folder.string(), made.empty() ? &made : nullptr);
        const fs::path    destination = target_folder / fs::path(source->second).filename();
        const std::string reason      = unmade != 0 ? std::strerror(unmade)
                                                    : copy_without_overwrite(source->second, destination,
                                                                             fs::path(shown) / destination.filename());
        if (!reason.empty() && velumo::stop_signal_unless_held() != 0) {
            unmake_if_empty();
            return false;
        }
        if (!reason.empty()) {
            velumo::warning("could not copy sample '", velumo::quoted_name(source->second), "' into the project: ",
                            reason);
            all = false;
            continue;
        }
        if (lines != nullptr) {
            lines->add("copied sample '" + velumo::quoted_name(source->second) + "' to ",
                       fs::path("samples") / destination.filename());
        } else {
            velumo::console("copied sample '", velumo::quoted_name(source->second), "' to '",
                            velumo::quoted_name(destination.string()), "'");
        }
        copied = true;
    }
    // the copies' names live in the folder: synced once for all of them
    if (!copied) {
        unmake_if_empty();
        return all;
    }
    if (const int unsynced = velumo::sync_folder(AT_FDCWD, target_folder.string()); unsynced != 0) {
        velumo::warning("could not sync the folder '", velumo::quoted_name(shown), "': ",
                        std::strerror(unsynced),
                        ". the copied samples may not last");
        return false;
    }
    return all;
}

} // namespace tarnwick
