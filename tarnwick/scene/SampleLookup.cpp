// The global sample list: lookup by name and freeing.
#include "tarnwick/scene/SampleLookup.h"

namespace tarnwick {

SampleList sample_list;

std::unique_ptr<velumo::SamplerT<float>> find_sample_in(const SampleList& list, const std::string& name) {
    for (const velumo::SamplerT<float>* sample : list) {
        if (sample == nullptr || sample->name != name) continue;
        // an entry without an array plays as an empty sample rather than reading through null
        const int32_t frames = sample->data != nullptr ? sample->frame_count : 0;
        auto player  = std::make_unique<velumo::SamplerT<float>>(sample->data, frames, sample->sample_rate, false);
        player->name = sample->name;
        return player;
    }
    return nullptr;
}

std::unique_ptr<velumo::SamplerT<float>> find_sample(const std::string& name) {
    return find_sample_in(sample_list, name);
}

void free_samples(SampleList& list) {
    for (velumo::SamplerT<float>*& sample : list) {
        delete sample;
        sample = nullptr;
    }
    list.clear();
}

std::vector<std::string> sample_list_names() {
    std::vector<std::string> names;
    for (const velumo::SamplerT<float>* sample : sample_list) {
        if (sample != nullptr) names.push_back(sample->name);
    }
    return names;
}

} // namespace tarnwick
