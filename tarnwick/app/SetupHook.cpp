// The set-up hook's steps: see SetupHook.h.
#include "tarnwick/app/SetupHook.h"
#include "tarnwick/editor/WindowSizes.h"

#include <cmath>
#include <cstdio>

#include "tarnwick/app/DrawHook.h"
#include "tarnwick/app/RemoteControl.h"
#include "tarnwick/app/SeamWiring.h"
#include "tarnwick/app/StartupHooks.h"
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorReset.h"
#include "tarnwick/editor/KeyCommands.h"
#include "tarnwick/editor/UndoSlot.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/AudioEvent.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/engine/ReverbEffect.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/RecoveryCopyList.h"
#include "tarnwick/project/ResourceFolder.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/view/EntityIconAtlas.h"
#include "tarnwick/view/OnScreenDisplay.h"
#include "tarnwick/view/Theme.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/ProcessEnd.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/TextUtils.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/GlobalSurface.h"
#include "velumo/graphics/MediaLoading.h"
#include "velumo/graphics/PFont.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/opengl/PWindow.h"
#include "velumo/runtime/AudioQueries.h"
#include "velumo/runtime/Cursors.h"
#include "velumo/runtime/LibraryListener.h"
#include "velumo/runtime/OffscreenGraphics.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SketchSettings.h"
#include "velumo/runtime/SubsystemLibraries.h"

namespace tarnwick {

// The two fonts, the shader and the buffers are owned by these pointers and freed in
// release_window_resources. Null means not loaded, which is also the state after a skipped splash.
velumo::PFont*                    ui_font            = nullptr;
velumo::PFont*                    ui_font_italic     = nullptr;
velumo::PShader*                  splash_blur_shader = nullptr;
std::array<velumo::PGraphics*, 2> splash_buffers{};
// Set by prepare_splash in logical units, before the pixel density is applied.
float                             splash_width = 0.0f, splash_height = 0.0f, splash_blur_radius = 0.0f;

namespace {

const char* const ui_font_file        = "JetBrainsMono-Thin.ttf";
const char* const ui_font_italic_file = "JetBrainsMono-ThinItalic.ttf";

// Transform id 0 takes the model matrix from the uniform; any other id n reads entry n - 1 of the
// block, so id 1 reads uModel[0] and id 256 the last entry, uModel[255].
const char* const splash_vertex_source = R"(
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec3 a_tex_coord;
layout(location = 4) in uint a_transform_id;
uniform mat4 u_model_matrix;
uniform mat4 u_projection_matrix;
uniform mat4 u_view_matrix;
layout(std140) uniform Transforms { mat4 uModel[256]; };
out vec4 v_color;
out vec2 v_tex_coord;
void main() {
    mat4 model = a_transform_id == 0u ? u_model_matrix : uModel[a_transform_id - 1u];
    gl_Position = u_projection_matrix * u_view_matrix * model * a_position;
    v_color = a_color;
    v_tex_coord = a_tex_coord.xy;
}
)";

// A 5 by 5 blur whose weights are the products of a row and a column weight. The five weights of
// one axis add up to 0.227 + 2 * 0.194 + 2 * 0.121 = 0.857, so all 25 come to about 0.734;
// dividing by the total keeps the picture from darkening to that share. A blur_radius of 1 puts
// the samples one pixel of `resolution` apart.
const char* const splash_fragment_source = R"(
uniform sampler2D u_texture_unit;
uniform vec2 resolution;
uniform float blur_radius;
in vec4 v_color;
in vec2 v_tex_coord;
out vec4 frag_color;
void main() {
    float w[5] = float[](0.227, 0.194, 0.121, 0.054, 0.016);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            float weight = w[abs(i)] * w[abs(j)];
            vec2 offset = vec2(float(i), float(j)) * (1.0 / resolution) * blur_radius;
            sum += texture(u_texture_unit, v_tex_coord + offset) * weight;
            total += weight;
        }
    }
    frag_color = sum / total;
}
)";

// Does not come back, which callers rely on: load_ui_font uses its font after the null check
// without another test.
[[noreturn]] void end_start_up() {
    velumo::end_process_now(1);
}

// Never returns null, since a font that cannot be loaded ends the process. The caller owns the
// font.
velumo::PFont* load_ui_font(const char* file, const std::string& characters) {
    velumo::PFont* font = velumo::loadFont(file, characters, 24.0f);
    if (font == nullptr) {
        velumo::error("UI font could not be loaded from '", velumo::dataPath(file), "'");
        velumo::error("cannot run without the UI fonts. exiting.");
        end_start_up();
    }
    font->pixel_snap = true;
    return font;
}

// Draws the title disc once into the first buffer. The splash is optional: a failure here gives a
// warning at most and leaves set-up to go on, unlike a missing UI font or icon atlas. It paints
// with the current colours, so they must be settled before it runs.
void prepare_splash() {
    splash_blur_shader = velumo::loadShader(splash_vertex_source, splash_fragment_source);
    if (splash_blur_shader == nullptr) {
        velumo::warning("cannot load blur shader, skipping splash screen");
        return;
    }
    const std::string first_line = "TARN", second_line = "WICK";
    // A trial font at size 96, used to find out how wide the title runs before the real size is
    // chosen.
    velumo::PFont*    measure    = velumo::loadFont(ui_font_file, 96.0f);
    velumo::PFont*    upright    = nullptr;
    velumo::PFont*    italic     = nullptr;
    // The disc's diameter: three quarters of the shorter window side, 450 for a window of 800 by
    // 600.
    const float       base       = 0.75f * std::min(velumo::width, velumo::height);
    float             t          = 0.0f;
    if (measure != nullptr) {
        velumo::g->textFont(measure);
        const float w96 = velumo::g->textWidth(second_line);
        // The main surface must let go of the trial font, which is deleted further down.
        velumo::g->textFont(nullptr);
        // Text width grows in step with size, so this scales 96 until the second line spans 56% of
        // the disc. With base 450 and a measured width of 230.4, t = 96 * 252 / 230.4 = 105. A
        // width of zero leaves t at 0, which skips the splash instead of dividing by zero.
        if (w96 > 0.0f) t = 96.0f * base * 0.56f / w96;
    }
    if (t > 0.0f) {
        // Only the title's letters are requested, as these faces draw nothing else.
        upright = velumo::loadFont(ui_font_file, "TARNWICK", t);
        italic  = velumo::loadFont(ui_font_italic_file, "TARNWICK", t);
    }
    // Any of the three may be null here, and deleting null does nothing. The shader goes too, and
    // its pointer is cleared so that release_window_resources does not free it again.
    if (t <= 0.0f || upright == nullptr || italic == nullptr) {
        velumo::warning("cannot load the splash title, skipping splash screen");
        delete measure;
        delete upright;
        delete italic;
        delete splash_blur_shader;
        splash_blur_shader = nullptr;
        return;
    }
    // The square holds the disc plus half a text size on each side: base 450 and t 105 give 555, a
    // margin of 52.5.
    const float S      = std::ceil(base + t);
    splash_width       = S;
    splash_height      = S;
    splash_blur_radius = t * 0.01f;
    const int d        = std::max(1, velumo::pixelDensity());
    for (velumo::PGraphics*& buffer : splash_buffers) {
        // The buffer gets S * d real pixels, then its width and height are set back to S so that
        // drawing goes on in logical units. With S 555 and density 2 it is 1110 pixels wide but is
        // drawn on as 555.
        buffer = velumo::createGraphics(static_cast<int>(S) * d, static_cast<int>(S) * d, -1);
        if (buffer == nullptr) continue;
        buffer->pixelDensity(d);
        buffer->width  = static_cast<float>(static_cast<int>(S));
        buffer->height = static_cast<float>(static_cast<int>(S));
    }
    if (velumo::PGraphics* s = splash_buffers[0]) {
        s->beginDraw();
        s->background(foreground_color(0.0f));
        s->noStroke();
        s->fill(current_foreground);
        s->ellipseDetail(128);
        s->circle(S * 0.5f, S * 0.5f, base);
        s->fill(current_background);
        s->textFont(upright);
        // The second line is centred, and the first starts at the same x instead of being centred
        // on its own. With S 555 and t 105, y1 is 271.2 and y2 lies 0.87 * t = 91.35 below it, at
        // 362.55.
        const float w  = s->textWidth(second_line);
        const float x  = (S - w) * 0.5f;
        const float y1 = (S - 0.12f * t) * 0.5f;
        const float y2 = 0.12f * t + 0.75f * t + y1;
        s->text(second_line, x, y2);
        s->textFont(italic);
        s->text(first_line, x, y1);
        s->textFont(nullptr);
        s->endDraw();
    }
    // Both buffers or neither: if one could not be made, the other is dropped too, so a reader
    // never finds half a pair.
    if (splash_buffers[0] == nullptr || splash_buffers[1] == nullptr) {
        for (velumo::PGraphics*& buffer : splash_buffers) {
            delete buffer;
            buffer = nullptr;
        }
    }
    // the splash is drawn once: its faces are not needed any more
    delete measure;
    delete upright;
    delete italic;
}

// Each way this can fail keeps the system cursor and lets set-up go on. The file is looked for
// first so that a missing image and an unreadable one get different warnings.
void set_cursor_image() {
    const char* const name = "tarnwick-cursor.png";
    const std::string path = velumo::dataPath(name);
    if (!velumo::file_exists(path)) {
        velumo::warning("cursor image not found at '", velumo::quoted_name(path), "', keeping system cursor");
        return;
    }
    velumo::PImage* image = velumo::loadImage(name);
    // An image object can come back without pixels, so it is deleted here as well; for a null
    // image the delete does nothing.
    if (image == nullptr || image->pixels == nullptr) {
        delete image;
        velumo::warning("cursor image could not be loaded from '", velumo::quoted_name(path),
                        "', keeping system cursor");
        return;
    }
    const int w = static_cast<int>(image->width);
    const int h = static_cast<int>(image->height);
    // Passes the image's centre, and 1/32 of its width as the last value: a 128 pixel image gives
    // 64, 64 and 4.
    velumo::cursor(image, w / 2, h / 2, static_cast<float>(w) * 0.03125f);
    delete image;
    velumo::console("cursor: ", velumo::quoted_name(path));
}

}  // namespace

// Must run before open_project or load_samples in setup_hook, which come after it for that reason.
// The slots hold functions, not values, so folders and sample rate are asked for at the time of
// use. end_pending_operations and edit_in_progress are not set here.
void connect_project_contexts() {
    project_context.projects_folder    = [] { return projects_path(); };
    // A negative rate is reported as 0, so users of this slot need to handle 0 but no negative
    // number.
    project_context.device_sample_rate = [] { return static_cast<float>(std::max(0, velumo::get_audio_sample_rate())); };
    project_context.reset_editor_state = [] {
        clear_editor_references();
        reset_editor_state();
    };
    project_context.osd_message          = [](const std::string& text) { osd_message(text); };
    project_context.update_window_title  = [] { update_window_title(); };
    project_context.shipped_folders      = [] { return std::vector<std::string>{velumo::dataPath("")}; };
    sample_library_context.library_folder = [] { return samples_path(); };
    sample_library_context.osd_message    = [](const std::string& text) { osd_message(text); };
}

namespace {

// frees the GPU resources when the framework shuts its libraries down, before the window
class WindowResourceRelease final : public velumo::LibraryListener {
public:
    void setup_pre() override {}
    void setup_post() override {}
    void update() override {}
    void draw_pre() override {}
    void draw_post() override {}
    void event(const velumo::FrameworkEvent&) override {}
    void event_in_update_loop(velumo::FrameworkEvent&) override {}
    // The one callback with work to do; the others are empty because the interface asks for them.
    void shutdown() override { release_window_resources(); }
    bool tears_down_windows() const override { return true; }
};

// Registered by address in setup_hook, so it has to outlive the registration; at namespace scope
// it lasts as long as the program.
WindowResourceRelease window_resource_release;

} // namespace

// Works after a set-up that stopped half way and when called twice: what was never made is null,
// and the pointers deleted here are cleared afterwards. The on-screen display and application
// fonts only borrow the UI fonts, so they are cleared and not deleted.
void release_window_resources() {
    osd_body_font = osd_header_font = nullptr;
    application_text_font           = nullptr;
    delete ui_font;
    delete ui_font_italic;
    ui_font = ui_font_italic = nullptr;
    free_entity_icons();
    for (velumo::PGraphics*& buffer : splash_buffers) {
        delete buffer;
        buffer = nullptr;
    }
    delete splash_blur_shader;
    splash_blur_shader = nullptr;
    delete scene_canvas;
    scene_canvas = nullptr;
}

// The escapes are the UTF-8 bytes of U+21E7, the upward arrow used for Shift. "ALT" must stay a
// literal of its own: joined to the arrow, its A would be read as a further hex digit of \xA7.
std::string ui_character_set() { return std::string(velumo::default_character_set) + "CTRL" + "\xE2\x87\xA7" + "ALT"; }

// A second window is optional: without one, second_window stays null and the program runs on, so
// its users must test the pointer.
void open_second_window() {
    second_window = velumo::createWindow(second_window_width, second_window_height, "tarnwick");
    if (second_window == nullptr) {
        velumo::warning("no second window available: running with the main window only");
        return;
    }
    second_window->setResizable(true);
    // A negative display number means windowed. Numbers count from 0, so with two displays 0 and 1
    // are accepted and 2 gets the warning. As n starts at 0, a count that is not filled in makes
    // each display unavailable.
    if (second_window_display >= 0) {
        int n = 0;
        velumo::sdl_get_display_count(n);
        if (second_window_display < n) {
            second_window->setDisplay(second_window_display);
            second_window->setFullscreen(true);
            velumo::console("second window: fullscreen on display ", second_window_display);
        } else {
            velumo::warning("second window: display ", second_window_display, " not available ( ", n,
                            " connected ). staying windowed.");
        }
    }
    // Clears the shared pointer when the user closes the window, so later code sees that there is
    // none. The window is not deleted here.
    second_window->windowClosed = [](velumo::PWindow&) { second_window = nullptr; };
}

// The release listener is registered before anything is loaded, so each early return below still
// leads to a clean-up at shutdown. Colours come before the splash that is painted with them, the
// project contexts before the project is opened, and the seam check last.
void setup_hook() {
    velumo::register_library_listener(&window_resource_release);

    // 1. UI fonts
    const std::string characters = ui_character_set();
    ui_font                      = load_ui_font(ui_font_file, characters);
    ui_font_italic               = load_ui_font(ui_font_italic_file, characters);
    osd_body_font                = ui_font;
    osd_header_font              = ui_font_italic;
    // Each step below takes up to seconds on a loaded machine. A stop that
    // came meanwhile ends set-up at the next step, and the frame loop then
    // ends the run as after set-up; what is not set up, shutdown does not free.
    if (velumo::stop_signal() != 0) return;

    // 2, 3. theme and scene colours
    if (!theme_name.empty()) load_theme(theme_name, theme);
    // A colour given as an option wins over the theme's, each of the two on its own.
    if (!background_from_option) current_background = theme.background;
    if (!foreground_from_option) current_foreground = theme.foreground;

    // 4. splash
    if (!benchmark.enabled) prepare_splash();
    if (velumo::stop_signal() != 0) return;

    // 5. icon atlas
    if (!load_icon_atlas()) {
        velumo::error("cannot run without the icon atlas. exiting.");
        end_start_up();
    }
    if (velumo::stop_signal() != 0) return;

    // 6 - 9. cursor, commands, frame rate, entity fonts
    set_cursor_image();
    build_command_table();
    install_key_commands();
    connect_frame_seams();
    // A cap of 0 or less leaves the frame rate as it was.
    if (frame_rate_cap > 0) velumo::frameRate(static_cast<float>(frame_rate_cap));
    application_text_font = ui_font;

    // 10, 11. second window and resource folders
    if (second_window_enabled) open_second_window();
    ensure_resource_folders();

    // 12, 13. master reverb and the audio hook's buffers
    delete audio_loop_state().master_reverb;
    // Deleting first keeps a second set-up from leaking the old reverb; on a first run the pointer
    // may be null, which delete accepts.
    audio_loop_state().master_reverb = new ReverbEffect();
    // Negative sizes are raised to 0 before the cast, as -1 would turn into 4294967295. Without an
    // audio object no buffers are prepared.
    if (velumo::a != nullptr) prepare_audio_buffers(static_cast<uint32_t>(std::max(0, velumo::get_audio_buffer_size())));

    // 14. the remembered view was taken by the arguments hook
    if (velumo::stop_signal() != 0) return;

    // 15, 16. project or sample library, caches and title
    connect_project_contexts();
    // Worked out ahead so that a path that is no project never reaches open_project, and so that
    // the message below can give that reason.
    const bool no_project = benchmark.enabled && resolve_project_folder(startup_project).empty();
    if (benchmark.enabled && (no_project || !open_project(startup_project))) {
        // a stop while the project loaded: the benchmark ends as stopped, on its own line
        if (velumo::stop_signal() != 0) return;
        // an empty scene measured in its place would pass for the project's
        // figures; set-up still ends whole, so that shutdown finds what it frees
        // (a path that is no project is said once, here)
        velumo::error("the benchmark cannot open '", startup_project, "': ",
                      no_project ? std::string(not_a_project_reason) + ". " : std::string(), "nothing is measured.");
        // Records the failure but does not leave this function: the caches, the title and the seam
        // check still follow.
        velumo::exit_with_failure();
    } else if (!benchmark.enabled && (startup_project.empty() || !open_project(startup_project))) {
        if (velumo::stop_signal() != 0) return; // the project's samples were cut short: no library in its place
        // Reached without a benchmark when no project was named or the named one did not open. The
        // library is loaded in full before the old list is freed and replaced, so sample_list
        // stays whole while loading.
        SampleList loaded = load_samples("");
        free_samples(sample_list);
        sample_list = std::move(loaded);
    }
    if (velumo::stop_signal() != 0) return;
    // Comes after the project or library step, so the caches are built for the scene the run
    // starts with.
    root_scene.prepare_caches();
    update_window_title();
    // what earlier runs kept and their last lines named, named again (a start that failed says nothing more)
    if (velumo::is_running()) report_recovery_copies();

    // 17 - 19. MIDI clock out, OSC and the recorder's feed, or the benchmark
    open_remote_control();
    // open_remote_control has returned at once for a benchmark, so no port or recorder feed is
    // open here. The audio figures are clamped at 0 for the same reason as the buffer size above.
    if (benchmark.enabled) {
        benchmark.set_audio_config(static_cast<uint32_t>(std::max(0, velumo::get_audio_buffer_size())),
                                   static_cast<uint32_t>(std::max(0, velumo::get_audio_sample_rate())));
        benchmark.reserve();
    }
    // Must stay behind the connect steps above, or their slots would be logged as empty. A set-up
    // ended early by a stop signal returns before this and reports no seams.
    report_empty_seams(StartupPath::window);
}

} // namespace tarnwick
