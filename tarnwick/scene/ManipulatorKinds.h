/*
 * Supplies the answers that the shared code in TarnwickManipulator asks for through virtual calls.
 * On the audio thread modulate asks target() which record to add to; on the main thread the tweak
 * parameter takes its step, bounds, factor and text from here, and load clamps a stored offset to
 * the same bounds. The classes hold no state of their own: each constructor just hands its
 * starting offset to the base. The base does not clamp that default, so it has to lie within the
 * kind's bounds.
 */
#pragma once
// The five modulating manipulators. Each adds `max_offset` x weight to one
// modulation record of the generators it reaches; they differ only in the
// record, the offset's unit and bounds, and the default. Pitch, radius and
// volume offsets are ratios (0.2 is +20%); cutoff and Q offsets are octaves.
#include "tarnwick/scene/Generator.h"
#include "tarnwick/scene/Manipulator.h"

namespace tarnwick {

class TarnwickManipulatorPitch : public TarnwickManipulator {
public:
    TarnwickManipulatorPitch() : TarnwickManipulator(0.2f) {}
    std::string type_id() const override { return "manipulator_pitch"; }
    std::string display_name() const override { return "Manipulator Pitch"; }
    int         target() const override { return MODULATION_PITCH; }
    // The coarse step is ten times this, so the fine step moves the text by 1% and the coarse one
    // by 10%.
    float       offset_step() const override { return 0.01f; }
    float       offset_display_factor() const override { return 100.0f; }
    // With the maximum of 3 below, the text runs from "-100%" to "+300%".
    float       offset_min() const override { return -1.0f; }
    float       offset_max() const override { return 3.0f; }
};

class TarnwickManipulatorRadius : public TarnwickManipulator {
public:
    TarnwickManipulatorRadius() : TarnwickManipulator(0.2f) {}
    std::string type_id() const override { return "manipulator_radius"; }
    std::string display_name() const override { return "Manipulator Radius"; }
    // This is a record of the reached generator. The manipulator's own reach, manipulator_radius,
    // is not affected.
    int         target() const override { return MODULATION_RADIUS; }
    float       offset_step() const override { return 0.01f; }
    float       offset_display_factor() const override { return 100.0f; }
    float       offset_min() const override { return -1.0f; }
    float       offset_max() const override { return 3.0f; }
};

class TarnwickManipulatorVolume : public TarnwickManipulator {
public:
    // Negative, so a new one lowers what it reaches: "-50%" at full weight, -25% at weight 0.5.
    TarnwickManipulatorVolume() : TarnwickManipulator(-0.5f) {}
    std::string type_id() const override { return "manipulator_volume"; }
    std::string display_name() const override { return "Manipulator Volume"; }
    int         target() const override { return MODULATION_VOLUME; }
    float       offset_step() const override { return 0.01f; }
    float       offset_display_factor() const override { return 100.0f; }
    float       offset_min() const override { return -1.0f; }
    float       offset_max() const override { return 15.0f; }
};

class TarnwickManipulatorCutoff : public TarnwickManipulator {
public:
    // Four octaves down is a factor of 2^-4, or 1/16, at full weight; at weight 0.5 it is two
    // octaves, a quarter.
    TarnwickManipulatorCutoff() : TarnwickManipulator(-4.0f) {}
    std::string type_id() const override { return "manipulator_cutoff"; }
    std::string display_name() const override { return "Manipulator Cutoff"; }
    int         target() const override { return MODULATION_CUTOFF; }
    float       offset_step() const override { return 0.1f; }
    // The stored number is already in the displayed unit, unlike the ratios, which need 100 to
    // read as percent.
    float       offset_display_factor() const override { return 1.0f; }
    float       offset_min() const override { return -10.0f; }
    float       offset_max() const override { return 10.0f; }
    // Needed because the base formats a ratio and would show -4 as "-400%".
    std::string format_offset() const override { return format_octave_offset(max_offset); }
};

class TarnwickManipulatorQ : public TarnwickManipulator {
public:
    // Two octaves up is a factor of 4; the bounds of -6 and 6 are factors of 1/64 and 64.
    TarnwickManipulatorQ() : TarnwickManipulator(2.0f) {}
    std::string type_id() const override { return "manipulator_q"; }
    std::string display_name() const override { return "Manipulator Q"; }
    int         target() const override { return MODULATION_Q; }
    float       offset_step() const override { return 0.1f; }
    float       offset_display_factor() const override { return 1.0f; }
    float       offset_min() const override { return -6.0f; }
    float       offset_max() const override { return 6.0f; }
    std::string format_offset() const override { return format_octave_offset(max_offset); }
};

} // namespace tarnwick
