// The named scale table.
#include "tarnwick/scene/MusicalScales.h"

namespace tarnwick {

// Each table row holds a reference to its semitone list, so the lists must be static and declared
// before the table; statics are destroyed in reverse order, so the table also goes first.
const std::vector<NamedScale>& named_scales() {
    // the semitone lists live as long as the table that refers to them; built with it,
    // so no other file's start-up code can reach the table before its lists exist
    static const std::vector<uint8_t> chromatic{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    static const std::vector<uint8_t> fifth{0, 7};
    static const std::vector<uint8_t> octave{0};
    static const std::vector<uint8_t> major{0, 2, 4, 5, 7, 9, 11};
    static const std::vector<uint8_t> minor{0, 2, 3, 5, 7, 8, 10};
    // The natural minor with its last step raised from 10 to 11.
    static const std::vector<uint8_t> harmonic_minor{0, 2, 3, 5, 7, 8, 11};
    static const std::vector<uint8_t> dorian{0, 2, 3, 5, 7, 9, 10};
    static const std::vector<uint8_t> phrygian{0, 1, 3, 5, 7, 8, 10};
    // Differs from major only in the fourth note, 6 instead of 5; mixolydian differs only in the
    // last, 10 instead of 11.
    static const std::vector<uint8_t> lydian{0, 2, 4, 6, 7, 9, 11};
    static const std::vector<uint8_t> mixolydian{0, 2, 4, 5, 7, 9, 10};
    static const std::vector<uint8_t> major_pentatonic{0, 2, 4, 7, 9};
    static const std::vector<uint8_t> minor_pentatonic{0, 3, 5, 7, 10};
    // The minor pentatonic with 6 added between 5 and 7.
    static const std::vector<uint8_t> blues{0, 3, 5, 6, 7, 10};
    static const std::vector<uint8_t> whole_tone{0, 2, 4, 6, 8, 10};
    // Equal steps of 3, so the next one, 12, is already the root an octave up.
    static const std::vector<uint8_t> diminished{0, 3, 6, 9};
    static const std::vector<uint8_t> major_chord{0, 4, 7};
    static const std::vector<uint8_t> minor_chord{0, 3, 7};
    static const std::vector<uint8_t> major_chord_7{0, 4, 7, 11};
    static const std::vector<uint8_t> minor_chord_7{0, 3, 7, 10};
    // A row's position is its index, so a row inserted before MAJOR would move it from 3 to 4 and
    // shift every later scale; new scales belong at the end.
    static const std::vector<NamedScale> table{
        {"CHROMATIC", chromatic},
        {"FIFTH", fifth},
        {"OCTAVE", octave},
        {"MAJOR", major},
        {"MINOR", minor},
        {"HARMONIC_MINOR", harmonic_minor},
        {"DORIAN", dorian},
        {"PHRYGIAN", phrygian},
        {"LYDIAN", lydian},
        {"MIXOLYDIAN", mixolydian},
        {"MAJOR_PENTATONIC", major_pentatonic},
        {"MINOR_PENTATONIC", minor_pentatonic},
        {"BLUES", blues},
        {"WHOLE_TONE", whole_tone},
        {"DIMINISHED", diminished},
        {"MAJOR_CHORD", major_chord},
        {"MINOR_CHORD", minor_chord},
        {"MAJOR_CHORD_7", major_chord_7},
        {"MINOR_CHORD_7", minor_chord_7},
    };
    return table;
}

// The match is exact and case-sensitive: "MINOR" gives 4, "minor" gives -1, which a caller must
// rule out before indexing the table.
int find_scale_index(const std::string& name) {
    const auto& table = named_scales();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

} // namespace tarnwick
