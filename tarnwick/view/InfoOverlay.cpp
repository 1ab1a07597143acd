// The INFO overlay's lines, level meter and parameter cursor.
#include "tarnwick/view/InfoOverlay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/ParameterEditor.h"
#include "tarnwick/editor/LeaveProject.h"
#include "tarnwick/engine/AudioEvent.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/Version.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/view/OnScreenDisplay.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/RunState.h"

namespace tarnwick {

namespace {

constexpr size_t label_width   = 8;
constexpr int    meter_columns = 24;
constexpr float  meter_height  = 38.0f;
// an underrun this recent is marked " NOW"
constexpr int64_t underrun_recent_ms = 999;
// the parameter cursor blinks 30 frames on, 30 off
constexpr int cursor_blink_frames = 30;

const std::string nine_blanks(9, ' ');

std::string label(const char* name) { return pad_to_width(name, label_width); }

// The code points a line has: up to the OPS overlay, one blank column kept
// before it, or with OPS hidden up to the window's edge (the body font is
// monospaced). 0 when there is no character width to count in: nothing is
// cut then.
size_t line_columns(velumo::PGraphics& g, float x) {
    const float advance = g.textWidth("M");
    if (!(advance > 0.0f)) return 0;
    const float right = show_ops ? ops_overlay_left(g.width) - advance : g.width;
    return static_cast<size_t>(std::max(1.0f, std::floor((right - x) / advance)));
}

// the text as it fits in `columns` (see line_columns), its end replaced by "..." when cut
std::string fitted(const std::string& text, size_t columns) {
    return columns == 0 ? text : cut_to_width(text, columns);
}

// One fact: a project name or a selection can be as long as a user makes
// it, and is cut rather than drawn over the key list.
void line(velumo::PGraphics& g, const char* name, const std::string& value, float& y, float x, size_t columns) {
    draw_osd_line(g, fitted(osd_line_text(label(name), value), columns), "", y, x);
}

std::string underrun_text() {
    const int32_t count = underrun_count.load(std::memory_order_relaxed);
    std::string   text  = std::to_string(count);
    const int64_t now   = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // without any underrun there is no last one to be recent
    if (count > 0 && now - last_underrun_ms.load(std::memory_order_relaxed) <= underrun_recent_ms) text += " NOW";
    return text;
}

std::string room_text() {
    std::string text = "ROOT";
    for (const TarnwickGeneratorRoom* room : room_stack) {
        if (room != nullptr) text += " > " + room->label();
    }
    if (solo) text += "  SOLO";
    return text;
}

std::string operation_text() {
    // what is typed into: a parameter's value, the project's or a room's NAME, or a comment
    if (const TarnwickTextEditable* text = editing_text()) {
        if (text == &value_entry) return "EDIT " + value_entry_parameter;
        if (text == &project_name_text) return "EDIT NAME";
        return dynamic_cast<TarnwickGeneratorRoom*>(parameter_target) != nullptr ? "EDIT NAME" : "EDIT COMMENT";
    }
    if (pending_create != nullptr) return "CREATE " + pending_create->keyword;
    return std::string(held_operation_label);
}

// the width of the widest line, which every box of the block takes
float block_width(velumo::PGraphics& g, const std::vector<std::string>& lines) {
    float widest = 0.0f;
    if (!osd_background_pass) return widest; // only the boxes need it
    for (const std::string& text : lines) widest = std::max(widest, g.textWidth(text));
    return widest;
}

float bar_height(float v) {
    if (v < 0.0f || !std::isfinite(v)) return 1.0f;
    if (v > 1.0f) return meter_height;
    return std::max(1.0f, meter_height * std::sqrt(v));
}

// the two lines of the level meter; the bars in the text pass only, and
// only those inside the line's columns
void level_meter(velumo::PGraphics& g, float& y, float x, size_t columns) {
    const float       baseline = y;
    const std::string head     = label("SCOPE") + overlay_separator;
    const std::string text     = fitted(head + std::string(meter_columns, ' '), columns);
    draw_osd_line(g, text, "", y, x);
    draw_osd_line(g, std::string(text.size(), ' '), "", y, x);
    if (osd_background_pass) return;
    const float right = x + g.textWidth(text);

    const std::vector<float>& peaks = info_frame.output_peaks;
    if (peaks.empty()) return;
    g.pushStyle();
    g.noStroke();
    const float left   = x + g.textWidth(head);
    const float width  = g.textWidth(std::string(meter_columns, ' '));
    const float slot   = width / static_cast<float>(peaks.size());
    const float centre = baseline + (g.textDescent() - g.textAscent()) / 2.0f + 11.0f;
    for (size_t i = 0; i < peaks.size(); ++i) {
        const float h    = bar_height(peaks[i]);
        const float from = left + (static_cast<float>(i) + 0.5f) * slot - 1.5f;
        if (from + 3.0f > right) break;
        g.rect(from, centre - h / 2.0f, 3.0f, h);
    }
    g.popStyle();
}

// The message lines after nine blanks, each message wrapped to the room left
// of the OPS overlay (one blank column kept before it) or, with OPS hidden,
// to the window: a long message never runs into the key list's text.
std::vector<std::string> message_lines(size_t columns) {
    // no wrapping without a character width to count in
    const size_t width = columns == 0 ? 0 : std::max(columns, nine_blanks.size() + 1) - nine_blanks.size();
    std::vector<std::string> lines;
    for (const std::string& message : osd_lines) {
        for (const std::string& piece : wrap_to_width(message, width)) lines.push_back(nine_blanks + piece);
    }
    return lines;
}

// The PARAM line and the parameter editor's list, the selected row starred.
std::vector<std::string> parameter_lines() {
    const auto&              list = info_frame.parameter_lines;
    std::vector<std::string> lines{osd_line_text(label("PARAM"), info_frame.parameter_header)};
    for (size_t i = 0; i < list.size(); ++i) {
        const bool selected = static_cast<int>(i) == info_frame.parameter_selected;
        lines.push_back((selected ? std::string(8, ' ') + "*" : nine_blanks) + list[i]);
    }
    return lines;
}

// The messages, then the PARAM line and the list, down to the window's
// bottom edge: when they do not all fit, the last line that does says how
// many lines are hidden below it ("... 7 MORE"), in the block it ends.
// `shown_rows` receives how many lines of the parameter block are its own
// (the mark not counted).
void fit_to_bottom(velumo::PGraphics& g, float y, std::vector<std::string>& messages,
                   std::vector<std::string>& parameters, size_t& shown_rows) {
    shown_rows       = parameters.size();
    const auto fits  = [&](size_t row) { return y + static_cast<float>(row) * osd_line_height + g.textDescent() <= g.height; };
    const size_t total = messages.size() + parameters.size();
    size_t       room  = 0;
    while (room < total && fits(room)) ++room;
    if (room == total) return;
    const size_t      kept = room == 0 ? 0 : room - 1;
    const std::string mark = nine_blanks + "... " + std::to_string(total - kept) + " MORE";
    if (kept < messages.size()) {
        messages.resize(kept);
        parameters.clear();
        shown_rows = 0;
        if (room > 0) messages.push_back(mark);
    } else {
        shown_rows = kept - messages.size();
        parameters.resize(shown_rows);
        parameters.push_back(mark);
    }
}

// The messages, one block (OnScreenDisplay.h).
void draw_message_block(velumo::PGraphics& g, const std::vector<std::string>& lines, float& y, float x) {
    const float box_width = block_width(g, lines);
    for (const std::string& text : lines) draw_osd_block_line(g, text, box_width, y, x);
}

// The parameter block, one block (OnScreenDisplay.h): the list sits over the
// scene, whose icons would otherwise show between the names and the values.
// The cursor blinks in the selected row while a value is typed.
void draw_parameter_block(velumo::PGraphics& g, const std::vector<std::string>& lines, size_t shown_rows, float& y,
                          float x) {
    const float box_width = block_width(g, lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& text     = lines[i];
        const float        baseline = y;
        draw_osd_block_line(g, text, box_width, y, x);
        const bool selected = i > 0 && i < shown_rows && static_cast<int>(i - 1) == info_frame.parameter_selected;
        const bool blink_on = (velumo::frameCount / cursor_blink_frames) % 2 == 0;
        if (selected && !osd_background_pass && info_frame.parameter_cursor >= 0 && blink_on) {
            const size_t bytes = std::min(text.size(), 9 + static_cast<size_t>(info_frame.parameter_cursor));
            draw_text_cursor(g, x + g.textWidth(text.substr(0, bytes)), baseline);
        }
    }
}

} // namespace

std::string recording_text(bool recording, uint64_t frames, uint32_t rate) {
    if (!recording) return "OFF";
    const float   seconds_f = rate == 0 ? 0.0f : static_cast<float>(frames) / static_cast<float>(rate);
    const auto    seconds   = static_cast<int64_t>(std::trunc(seconds_f));
    char          buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>((seconds / 60) % 60), static_cast<long long>(seconds % 60));
    return std::string("ON ") + buffer;
}

std::vector<OverlayArea> draw_leave_warning(velumo::PGraphics& g, float x, float& y) {
    const std::string warning = leave_warning_text();
    if (warning.empty()) return {};
    g.fill(foreground_color());
    g.textFont(osd_body_font);
    const size_t             columns = line_columns(g, x);
    std::vector<std::string> lines   = wrap_to_width(warning, columns);
    // each line's box is one line high, centred on its text (OnScreenDisplay.cpp)
    std::vector<OverlayArea> drawn;
    float                    top = y + (g.textDescent() - g.textAscent()) / 2.0f - osd_line_height / 2.0f;
    for (const std::string& line : lines) {
        drawn.push_back(OverlayArea{x, top, g.textWidth(line), osd_line_height});
        top += osd_line_height;
    }
    if (const std::string note = leave_warning_note(); !note.empty())
        for (std::string& line : wrap_to_width(note, columns)) lines.push_back(std::move(line));
    draw_message_block(g, lines, y, x);
    g.textFont(nullptr);
    return drawn;
}

void draw_info_overlay(velumo::PGraphics& g, float x, float y) {
    const InfoFrame& f = info_frame;
    g.fill(foreground_color());
    g.textFont(osd_header_font);
    draw_osd_line(g, info_header, "", y, x);
    g.textFont(osd_body_font);
    const size_t columns = line_columns(g, x);

    line(g, "VERSION", tarnwick_version, y, x, columns);
    line(g, "FPS", velumo::nf(velumo::frame_rate, 2), y, x, columns);
    level_meter(g, y, x, columns);
    line(g, "UNDERRUN", underrun_text(), y, x, columns);
    line(g, "PROJECT", (f.project_name.empty() ? "UNTITLED" : f.project_name) + (f.unsaved ? " ( UNSAVED )" : ""), y, x,
         columns);
    line(g, "ENTITIES", velumo::nf(f.entity_count, 3), y, x, columns);
    line(g, "ROOM", room_text(), y, x, columns);
    line(g, "SELECTED", f.selection_text, y, x, columns);
    if (!f.cluster_note.empty()) line(g, "CLUSTER", f.cluster_note, y, x, columns);

    line(g, "OPS", operation_text(), y, x, columns);
    if (editing_text() == nullptr && pending_create != nullptr) {
        const auto& variants = pending_create->variants;
        for (size_t i = 0; i < variants.size(); ++i) {
            draw_osd_line(g, fitted(nine_blanks + std::to_string(i + 1) + " " + variants[i], columns), "", y, x);
        }
    }
    line(g, "SELECT", keyboard_select ? "KEYBOARD" : "MOUSE", y, x, columns);
    line(g, "PLAY", playing ? "ON" : "OFF", y, x, columns);
    if (f.osc_open) {
        line(g, "OSC", f.osc_address + (velumo::millis() < f.osc_activity_until_ms ? "  *" : ""), y, x, columns);
    }
    line(g, "RECORD", recording_text(f.recording, f.frames_recorded, f.recording_rate), y, x, columns);
    std::vector<std::string> messages   = message_lines(columns);
    std::vector<std::string> parameters = parameter_lines();
    size_t                   shown_rows = 0;
    fit_to_bottom(g, y, messages, parameters, shown_rows);
    for (std::string& text : parameters) text = fitted(text, columns);
    for (std::string& text : messages) text = fitted(text, columns);
    draw_message_block(g, messages, y, x);
    draw_parameter_block(g, parameters, shown_rows, y, x);
    g.textFont(nullptr);
}

} // namespace tarnwick
